# SPDX-License-Identifier: GPL-3.0-or-later
"""A private PostgreSQL server for tests, in a temporary folder.

Debian's postgresql: initdb into the folder, pg_ctl start on a Unix socket in
that folder and a free port on the loopback address. PostgreSQL refuses to
run as root, so under root the server runs as the unprivileged `postgres`
user; the clients (the tests, the programs) stay whoever they are and reach
it over the socket with trust authentication, as the database user `quiz`.

Used two ways, one piece of code for both:
- from Python: `with PrivateServer() as pg: pg.conninfo ...`;
- as a child process of a C++ test: `python3 pgserver.py serve` prints one
  line, `conninfo CONNINFO` or `skip REASON`, then obeys `stop`/`start`
  lines on its standard input (answering `ok` or `error TEXT`) and shuts the
  server down and removes the folder when its input ends, which happens
  however the test process ends.
"""
import glob
import os
import pwd
import shutil
import socket
import subprocess
import sys
import tempfile

USER = "quiz"
DATABASE = "quiz"


class Unavailable(Exception):
    """No server can be started on this machine; the text says why."""


def _bin_dir():
    found = sorted(glob.glob("/usr/lib/postgresql/*/bin/initdb"),
                   key=lambda p: int(p.split("/")[4]) if p.split("/")[4].isdigit() else 0)
    if not found:
        raise Unavailable("PostgreSQL's initdb is not installed (Debian package postgresql)")
    return os.path.dirname(found[-1])


def _free_port():
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class PrivateServer:
    def __init__(self, max_connections=300):
        self.bin = _bin_dir()
        self.max_connections = max_connections
        self.owner = None
        if os.geteuid() == 0:
            try:
                self.owner = pwd.getpwnam("postgres")
            except KeyError:
                raise Unavailable("running as root and there is no unprivileged user postgres to run the server")
        self.root = None
        self.port = None
        self.running = False

    # --- the server's own processes run as the owner -------------------
    def _demote(self):
        if self.owner is not None:
            os.setgid(self.owner.pw_gid)
            os.initgroups(self.owner.pw_name, self.owner.pw_gid)
            os.setuid(self.owner.pw_uid)

    def _run(self, name, *args, check=True, timeout=120):
        env = {"PATH": "/usr/bin:/bin", "LANG": "C.UTF-8", "LC_ALL": "C.UTF-8"}
        done = subprocess.run([os.path.join(self.bin, name)] + list(args), env=env,
                              preexec_fn=self._demote, cwd=self.root, capture_output=True,
                              text=True, timeout=timeout, stdin=subprocess.DEVNULL)
        if check and done.returncode != 0:
            raise RuntimeError("%s failed: %s%s" % (name, done.stdout, done.stderr))
        return done

    @property
    def data(self):
        return os.path.join(self.root, "data")

    @property
    def conninfo(self):
        return "host=%s port=%d user=%s dbname=%s" % (self.root, self.port, USER, DATABASE)

    def uri(self, database=DATABASE):
        return "postgresql://%s@127.0.0.1:%d/%s" % (USER, self.port, database)

    def start(self):
        self.root = tempfile.mkdtemp(prefix="quiz-pg-")
        os.chmod(self.root, 0o755)
        if self.owner is not None:
            os.chown(self.root, self.owner.pw_uid, self.owner.pw_gid)
        self._run("initdb", "-D", self.data, "-U", USER, "-A", "trust", "-E", "UTF8",
                  "--locale=C.UTF-8", "--no-sync")
        # A port that was free may be taken before the server binds it.
        for _ in range(8):
            self.port = _free_port()
            if self._pg_ctl_start():
                break
        else:
            raise RuntimeError("the server did not start:\n" + self.log())
        self._run("createdb", "-h", self.root, "-p", str(self.port), "-U", USER, DATABASE)
        # Stops the server should this process die without stop(): it waits
        # for the end of a pipe only this process holds.
        self.watchdog = subprocess.Popen([sys.executable, os.path.abspath(__file__), "watch", self.root],
                                         stdin=subprocess.PIPE, stdout=subprocess.DEVNULL,
                                         stderr=subprocess.DEVNULL, start_new_session=True)
        return self

    def _pg_ctl_start(self):
        options = "-k %s -p %d -c listen_addresses=127.0.0.1 -c max_connections=%d -c fsync=on" % (
            self.root, self.port, self.max_connections)
        done = self._run("pg_ctl", "-D", self.data, "-l", os.path.join(self.root, "server.log"),
                         "-w", "-t", "60", "-o", options, "start", check=False)
        self.running = done.returncode == 0
        return self.running

    def resume(self):
        """Starts the stopped server again on the same port."""
        if not self._pg_ctl_start():
            raise RuntimeError("the server did not start again:\n" + self.log())

    def pause(self):
        """Stops the server, keeping its data."""
        self._run("pg_ctl", "-D", self.data, "-w", "-t", "60", "-m", "fast", "stop")
        self.running = False

    def sql(self, query, database=DATABASE):
        """Runs one statement through psql and returns its rows as tuples of text."""
        done = self._run("psql", "-h", self.root, "-p", str(self.port), "-U", USER, "-d", database,
                         "-X", "-A", "-t", "-F", "\x1f", "-v", "ON_ERROR_STOP=1", "-c", query)
        return [tuple(line.split("\x1f")) for line in done.stdout.splitlines() if line]

    def log(self):
        try:
            with open(os.path.join(self.root, "server.log"), errors="replace") as f:
                return f.read()[-4000:]
        except OSError:
            return ""

    def stop(self):
        if self.root is None:
            return
        watchdog, self.watchdog = getattr(self, "watchdog", None), None
        if self.running:
            self._run("pg_ctl", "-D", self.data, "-w", "-t", "60", "-m", "immediate", "stop",
                      check=False)
            self.running = False
        shutil.rmtree(self.root, ignore_errors=True)
        self.root = None
        if watchdog is not None:
            watchdog.stdin.close()
            watchdog.wait(timeout=120)

    def __enter__(self):
        try:
            return self.start()
        except BaseException:
            self.stop()
            raise

    def __exit__(self, *exc):
        self.stop()


def serve():
    try:
        server = PrivateServer()
    except Unavailable as e:
        print("skip " + str(e), flush=True)
        return 0
    try:
        server.start()
        print("conninfo " + server.conninfo, flush=True)
        for line in sys.stdin:
            command = line.strip()
            try:
                if command == "stop":
                    server.pause()
                elif command == "start":
                    server.resume()
                else:
                    raise RuntimeError("unknown command " + command)
                print("ok", flush=True)
            except Exception as e:  # the test sees the reason on its side
                print("error " + str(e).replace("\n", " "), flush=True)
    except Exception as e:
        print("error " + str(e).replace("\n", " "), flush=True)
        return 1
    finally:
        server.stop()
    return 0


def watch(root):
    """Waits for the end of standard input, then stops the server in root
    (if it still runs) and removes the folder."""
    sys.stdin.read()
    data = os.path.join(root, "data")
    if os.path.exists(os.path.join(data, "postmaster.pid")):
        server = PrivateServer()
        server.root = root
        server._run("pg_ctl", "-D", data, "-w", "-t", "60", "-m", "immediate", "stop", check=False)
    shutil.rmtree(root, ignore_errors=True)
    return 0


if __name__ == "__main__":
    if sys.argv[1:] == ["serve"]:
        sys.exit(serve())
    if len(sys.argv) == 3 and sys.argv[1] == "watch":
        sys.exit(watch(sys.argv[2]))
    print("usage: pgserver.py serve", file=sys.stderr)
    sys.exit(2)
