#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The results server at a school's scale, on a private PostgreSQL server with
default settings (max_connections 100), started the way the store's tests
start theirs (tests/support/pgserver.py).

    bench/server.py senders [BIN_DIR] [SENDERS] [ROUNDS] [LIMIT_MS]
        SENDERS couriers sending one run each at the same moment (200 x 3),
        each within LIMIT_MS (the runner's 15000)
    bench/server.py reads [BIN_DIR] [SIZES]
        for each size (10000,100000,1000000) the table loaded by COPY, then
        hyperfine of `psql -c "COPY runs TO STDOUT"`, `bsetool results --csv`,
        `bsetool results` and `bsetool report --json` from the server, and
        the peak resident memory of each (/usr/bin/time -f %M)

BIN_DIR defaults to build-bench/bin. RUNS=N sets hyperfine's runs (5).
"""
import json
import os
import random
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "support"))
from pgserver import PrivateServer  # noqa: E402

COLUMNS = ("run_id, date, utc_offset, topic, base, learner, questions, \"right\", wrong, time,"
           " ended, answers, right_answers, host, continued, focus_lost, away")


def psql(pg, *args, stdin=None):
    return subprocess.run(["psql", "-X", "-q", "-v", "ON_ERROR_STOP=1", "-d", pg.conninfo] +
                          list(args), input=stdin, check=True, capture_output=True)


def runs_copy(count, seed=1):
    """count runs in COPY's text format: 40 topics of 10 to 40 questions,
    3,000 learners on 200 computers over a school year."""
    rng = random.Random(seed)
    topics = []
    for t in range(40):
        k = 10 + t % 31
        topics.append(("Тема %d" % t, "topic%d.bse" % t, k, [1 + rng.randrange(4) for _ in range(k)]))
    out = []
    for i in range(count):
        topic, base, k, keys = topics[i % 40]
        skill = (i * 7919) % 100 / 100
        answers = [key if rng.random() < 0.3 + 0.6 * skill else rng.randrange(5) for key in keys]
        right = sum(1 for a, key in zip(answers, keys) if a == key and a)
        ended = "finished" if i % 23 else ("time" if i % 2 else "cancelled")
        day = i * 300 // count
        stamp = "2026-%02d-%02d %02d:%02d:%02d+03" % (1 + day // 28 % 12, 1 + day % 28, 8 + i % 9,
                                                     i % 60, i * 7 % 60)
        lost = i % 5
        out.append("\t".join([
            "%08x-0000-4000-8000-%012x" % (seed, i), stamp, "10800", topic, base,
            "Ученик %d" % (i % 3000), str(k), str(right), str(k - right),
            "00:%02d:%02d" % (i % 40, i % 60), ended, "{%s}" % ",".join(map(str, answers)),
            "{%s}" % ",".join(map(str, keys)), "pc-%d" % (i % 200), "0", str(lost),
            "00:00:%02d" % (lost * 7)]))
    return ("\n".join(out) + "\n").encode()


def load(pg, bsetool, count):
    subprocess.run([bsetool, "db", "init", pg.conninfo], check=True, capture_output=True)
    psql(pg, "-c", "TRUNCATE runs")
    psql(pg, "-c", "COPY runs (%s) FROM STDIN" % COLUMNS, stdin=runs_copy(count))
    psql(pg, "-c", "VACUUM ANALYZE runs")


def peak_kib(command):
    with tempfile.NamedTemporaryFile() as f:
        subprocess.run(["/usr/bin/time", "-f", "%M", "-o", f.name, "sh", "-c", command + " >/dev/null"],
                       check=True)
        return int(open(f.name).read().split()[-1])


def reads(pg, bin_dir, sizes):
    bsetool = os.path.join(bin_dir, "bsetool")
    runs = os.environ.get("RUNS", "5")
    for size in sizes:
        load(pg, bsetool, size)
        db = "'%s'" % pg.conninfo
        commands = {
            "psql COPY": "psql -X -d %s -c 'COPY runs TO STDOUT'" % db,
            "results --csv": "%s results --db %s --csv" % (bsetool, db),
            "results": "%s results --db %s" % (bsetool, db),
            "report --json": "%s report --db %s --json" % (bsetool, db),
        }
        with tempfile.NamedTemporaryFile(suffix=".json") as out:
            args = ["hyperfine", "-S", "sh", "-w", "1", "-r", runs,
                    "--export-json", out.name]
            for name, command in commands.items():
                args += ["-n", name, command + " >/dev/null"]
            subprocess.run(args, check=True, capture_output=True)
            timed = json.load(open(out.name))["results"]
        floor = timed[0]["median"]
        print("%d runs:" % size)
        for name, result in zip(commands, timed):
            print("  %-14s median %7.3f s (%.2fx COPY), peak %7.1f MB" % (
                name, result["median"], result["median"] / floor,
                peak_kib(commands[name]) / 1024))
        sys.stdout.flush()


def learner_over_tcp(pg):
    """A conninfo as a classroom's computer has it: over TCP, as an
    insert-only role with a password (scram-sha-256) from a password file."""
    password = "bench-%d" % os.getpid()
    psql(pg, "-c", "CREATE ROLE learner LOGIN PASSWORD '%s'" % password)
    hba = os.path.join(pg.data, "pg_hba.conf")
    lines = open(hba).read()
    with open(hba, "w") as f:
        f.write("host all learner 127.0.0.1/32 scram-sha-256\n" + lines)
    psql(pg, "-c", "SELECT pg_reload_conf()")
    passfile = os.path.join(pg.root, "pgpass")
    with open(passfile, "w") as f:
        f.write("127.0.0.1:%d:quiz:learner:%s\n" % (pg.port, password))
    os.chmod(passfile, 0o600)
    os.environ["PGPASSFILE"] = passfile
    return "host=127.0.0.1 port=%d dbname=quiz user=learner" % pg.port


def main(argv):
    mode = argv[1] if len(argv) > 1 else "senders"
    bin_dir = argv[2] if len(argv) > 2 else os.path.join(HERE, "..", "build-bench", "bin")
    with PrivateServer(max_connections=100) as pg:
        if mode == "senders":
            senders = argv[3] if len(argv) > 3 else "200"
            rounds = argv[4] if len(argv) > 4 else "3"
            bsetool = os.path.join(bin_dir, "bsetool")
            subprocess.run([bsetool, "db", "init", pg.conninfo], check=True, capture_output=True)
            learner = learner_over_tcp(pg)
            subprocess.run([bsetool, "db", "init", pg.conninfo, "--learners", "learner"],
                           check=True, capture_output=True)
            limit = argv[5:6] or ["15000"]
            subprocess.run([os.path.join(bin_dir, "server_senders"), learner, pg.conninfo,
                            senders, rounds] + limit, check=True)
        elif mode == "reads":
            sizes = [int(s) for s in (argv[3] if len(argv) > 3 else "10000,100000,1000000").split(",")]
            reads(pg, bin_dir, sizes)
        else:
            print(__doc__, file=sys.stderr)
            return 2
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
