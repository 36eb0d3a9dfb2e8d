#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The programs as a user runs them, each against the floor the same machine
# sets in the same run: hyperfine over whole processes, the two commands of a
# pair alternated round by round, medians over all runs; peak memory from
# /usr/bin/time -f %M; windows on a private Xvfb display, timed from the
# start to the window being mapped.
#
#   bench/programs.sh [BIN_DIR]      BIN_DIR defaults to build-bench/bin
#   ROUNDS=N RUNS=M bench/programs.sh   N rounds of M runs of each command (5 x 3)
#   ONLY="paint10k start" bench/programs.sh   only the rows named (keys below)
#
# It writes a 1,000,000-question base, the same base without its "HELP=" and
# "ANSWER3=" lines, a 100,000- and a 10,000-question base and folders of
# 10,000 and 100,000 topics into a temporary folder, builds a bare Qt program
# and the first-paint hook (bench/first_paint.cpp) there, and prints the table.
# The first-paint rows time each program to its first frame, on Xvfb (xcb)
# and on the offscreen platform, with a fresh program folder state each run
# (no run left behind, no lock of a killed copy).
set -euo pipefail

# --shown CMD...: start CMD, wait until it maps a window, end it.
# --shown-mem OUT CMD...: the same under /usr/bin/time, its peak RSS (KiB) in OUT.
if [ "${1:-}" = --shown ] || [ "${1:-}" = --shown-mem ]; then
    mode=$1
    shift
    if [ "$mode" = --shown-mem ]; then
        out=$1
        shift
        /usr/bin/time -f %M -o "$out" "$@" >/dev/null 2>&1 &
        timer=$!
        pid=
        until [ -n "$pid" ]; do
            pid=$(pgrep -P "$timer" || true)
            kill -0 "$timer" 2>/dev/null || { echo "$1 ended before it started" >&2; exit 1; }
        done
    else
        "$@" >/dev/null 2>&1 &
        pid=$!
    fi
    until xdotool search --onlyvisible --pid "$pid" >/dev/null 2>&1; do
        kill -0 "$pid" 2>/dev/null || { echo "$1 ended before showing a window" >&2; exit 1; }
    done
    # Memory runs let the shown window settle before the end.
    [ "$mode" = --shown-mem ] && sleep 0.5
    kill "$pid"
    wait 2>/dev/null || true
    exit 0
fi

here=$(cd "$(dirname "$0")" && pwd)
self="$here/$(basename "$0")"
bin=$(cd "${1:-build-bench/bin}" && pwd)
rounds=${ROUNDS:-5}
runs=${RUNS:-3}
for tool in hyperfine xdotool Xvfb pkg-config python3; do
    command -v "$tool" >/dev/null || { echo "programs.sh: $tool is missing (./setup.sh installs it)" >&2; exit 2; }
done

work=$(mktemp -d /tmp/quiz-programs.XXXXXX)
xvfb=
runtime=
cleanup() {
    [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
    [ -n "$runtime" ] && rm -rf "$runtime"
    rm -rf "$work"
}
trap cleanup EXIT

echo "programs.sh: writing the data into $work" >&2
big=$work/big.bse
"$bin/bench_format" --write-base "$big" 1000000 >/dev/null
"$bin/bench_format" --write-base "$work/nohints.bse" 1000000 --no-hints >/dev/null
"$bin/bench_format" --write-base "$work/mid.bse" 100000 >/dev/null
"$bin/bench_format" --write-base "$work/small.bse" 10000 >/dev/null
mkdir -p "$work/prog" "$work/empty/Tests" "$work/prog100k"
for p in prog empty prog100k; do
    cp "$bin/test" "$work/$p/"
    [ -e "$bin/AboutTest.txt" ] && cp "$bin/AboutTest.txt" "$work/$p/"
done
"$bin/bench_format" --write-topics "$work/prog/Tests" >/dev/null
"$bin/bench_format" --write-topics "$work/prog100k/Tests" 100000 >/dev/null

echo "programs.sh: building the bare Qt program" >&2
cat >"$work/bare.cpp" <<'EOF'
// A bare Qt Widgets program: reads the file it is given (if any) into memory
// and shows one window.
#include <QApplication>
#include <QFile>
#include <QLabel>
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QByteArray bytes;
    if (argc > 1) {
        QFile f(QString::fromLocal8Bit(argv[1]));
        if (f.open(QIODevice::ReadOnly))
            bytes = f.readAll();
    }
    QLabel window(QString::number(bytes.size()));
    window.resize(442, 215);
    window.show();
    return app.exec();
}
EOF
# shellcheck disable=SC2046
g++ -O2 -fPIC -std=c++17 $(pkg-config --cflags Qt6Widgets) "$work/bare.cpp" -o "$work/bare" \
    $(pkg-config --libs Qt6Widgets)
g++ -O2 -shared -fPIC "$here/first_paint.cpp" -o "$work/first_paint.so" -ldl

# A private X display for the window runs.
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
exec 3>&-
for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    sleep 0.1
done
DISPLAY=:$(cat "$work/display")
# The runtime folder (the runner's instance lock) on tmpfs, as a desktop
# session's /run/user/UID is: on the disk, the lock's fdatasync alone took
# milliseconds the user never waits for.
if [ -d /dev/shm ]; then
    runtime=$(mktemp -d /dev/shm/quiz-runtime.XXXXXX)
else
    runtime=$work/runtime
    mkdir -m 700 "$runtime"
fi
export DISPLAY QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR=$runtime

results=$work/results.tsv
: >"$results"

# Before each run: no run left behind by the copy ended before (it would be
# offered to be taken up), no lock of it (a stale lock is taken over slower).
fresh="rm -f $work/prog/Run-*.state $work/prog100k/Run-*.state $work/empty/Run-*.state $XDG_RUNTIME_DIR/varnekon-test-*.lock"

# pair KEY A B: rounds of hyperfine runs of A and B, the order swapped each
# round; one line "KEY medianA medianB ratio minRoundRatio maxRoundRatio".
# With ONLY set, only the keys it names run.
pair() {
    local key=$1 a=$2 b=$3 r
    if [ -n "${ONLY:-}" ] && [[ " $ONLY " != *" $key "* ]]; then
        return 0
    fi
    echo "programs.sh: $key" >&2
    for r in $(seq "$rounds"); do
        local first=$a second=$b
        [ $((r % 2)) -eq 0 ] && first=$b second=$a
        # A run that fails (a window that never showed) loses its row, not the table.
        if ! hyperfine --style none -w 1 -r "$runs" --prepare "$fresh" \
            --export-json "$work/$key.$r.json" "$first" "$second" >/dev/null; then
            echo "programs.sh: $key: a run failed in round $r; the row is left out" >&2
            return 0
        fi
    done
    python3 - "$key" "$a" "$b" "$work" "$rounds" >>"$results" <<'EOF'
import json, statistics, sys
key, a, b, work, rounds = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4], int(sys.argv[5])
ta, tb, ratios = [], [], []
for r in range(1, rounds + 1):
    res = {x["command"]: x["times"] for x in json.load(open(f"{work}/{key}.{r}.json"))["results"]}
    ta += res[a]
    tb += res[b]
    ratios.append(statistics.median(res[a]) / statistics.median(res[b]))
ma, mb = statistics.median(ta), statistics.median(tb)
print(f"{key}\t{ma * 1000:.1f} ms\t{mb * 1000:.1f} ms\t{ma / mb:.2f}\t{min(ratios):.2f}\t{max(ratios):.2f}")
EOF
}

# memory KEY BYTES CMD...: median peak RSS of three runs against BYTES.
memory() {
    local key=$1 size=$2
    shift 2
    [ -n "${skipmem:-}" ] && return 0
    local peaks=()
    for _ in 1 2 3; do
        "$@"
        peaks+=("$(tail -n1 "$work/mem")")
    done
    python3 - "$key" "$size" "${peaks[@]}" >>"$results" <<'EOF'
import statistics, sys
key, size = sys.argv[1], int(sys.argv[2])
peaks = sorted(int(p) * 1024 for p in sys.argv[3:])
m = statistics.median(peaks)
print(f"{key}\t{m / 1e6:.1f} MB\t{size / 1e6:.1f} MB\t{m / size:.2f}\t{peaks[0] / size:.2f}\t{peaks[-1] / size:.2f}")
EOF
}

tool=$bin/bsetool
echo "programs.sh: timing (rounds of $runs runs, $rounds rounds)" >&2
pair check "$tool check $big" "wc -l $big"
pair dump "$tool dump $big" "iconv -f cp1251 -t utf-8 $big"
pair nohints "$tool check $work/nohints.bse" "$tool check $big"
pair topics "$tool topics $work/prog/Tests" "head -q -n2 $work/prog/Tests/*.bse"
pair start "$self --shown $work/prog/test" "$self --shown $work/bare"
pair startempty "$self --shown $work/empty/test" "$self --shown $work/bare"
pair runner "$self --shown $work/prog/test $big" "$self --shown $work/bare $big"
pair start100k "$self --shown $work/prog100k/test" "$self --shown $work/bare"
# To the first frame: env runs the program with the hook preloaded.
paint() {
    local platform=$1
    shift
    echo "env QT_QPA_PLATFORM=$platform LD_PRELOAD=$work/first_paint.so $*"
}
for platform in xcb offscreen; do
    pair "paint10k-$platform" "$(paint $platform "$work/prog/test")" "$(paint $platform "$work/bare")"
    pair "paint100k-$platform" "$(paint $platform "$work/prog100k/test")" "$(paint $platform "$work/bare")"
    pair "paintempty-$platform" "$(paint $platform "$work/empty/test")" "$(paint $platform "$work/bare")"
    pair "painttest-$platform" "$(paint $platform "$work/empty/test" "$work/small.bse")" \
        "$(paint $platform "$work/bare" "$work/small.bse")"
done

[ -n "${ONLY:-}" ] && [[ " $ONLY " != *mem* ]] && skipmem=1
echo "programs.sh: peak memory" >&2
size_big=$(stat -c %s "$big")
size_mid=$(stat -c %s "$work/mid.bse")
memory checkmem "$size_big" /usr/bin/time -f %M -o "$work/mem" "$tool" check "$big" >/dev/null
memory runnermem "$size_big" "$self" --shown-mem "$work/mem" "$work/prog/test" "$big"
memory editormem "$size_mid" "$self" --shown-mem "$work/mem" "$bin/editor_open" "$work/mid.bse"
memory baremem "$size_big" "$self" --shown-mem "$work/mem" "$work/bare" "$big"
memory bareempty "$size_mid" "$self" --shown-mem "$work/mem" "$work/bare"

python3 - "$results" "$(nproc)" <<'EOF'
import sys
rows = {l.split("\t")[0]: l.rstrip("\n").split("\t")[1:] for l in open(sys.argv[1])}
table = [
    ("check", "`bsetool check BIG`", "`wc -l BIG`", "<= 2"),
    ("dump", "`bsetool dump BIG >/dev/null`", "`iconv -f cp1251 -t utf-8 BIG >/dev/null`", "<= 1.5"),
    ("nohints", "`bsetool check` of BIG without \"HELP=\" and \"ANSWER3=\"", "`bsetool check BIG`", "<= 2"),
    ("topics", "`bsetool topics DIR` over 10,000 topics", "`head -q -n2 DIR/*.bse`", "<= 1.5"),
    ("start", "the runner's start window mapped over 10,000 topics", "a bare Qt program's window mapped", "<= 1.5"),
    ("startempty", "the runner's start window mapped over an empty topic folder", "a bare Qt program's window mapped", "(the runner's own start)"),
    ("runner", "the runner on BIG, test window mapped", "a bare Qt program that reads BIG, window mapped", "<= 1.5"),
    ("start100k", "the runner's start window mapped over 100,000 topics", "a bare Qt program's window mapped", "<= 1.5"),
    ("paint10k-xcb", "Xvfb: the start window's first paint, 10,000 topics", "a bare Qt program's first paint", "<= 1.5"),
    ("paint100k-xcb", "Xvfb: the start window's first paint, 100,000 topics", "a bare Qt program's first paint", "<= 1.5"),
    ("paintempty-xcb", "Xvfb: the start window's first paint, no topics", "a bare Qt program's first paint", "(its own start)"),
    ("painttest-xcb", "Xvfb: the test window's first paint, 10,000 questions", "a bare Qt program that reads the base, first paint", "<= 1.5"),
    ("paint10k-offscreen", "offscreen: the start window's first paint, 10,000 topics", "a bare Qt program's first paint", "<= 1.5"),
    ("paint100k-offscreen", "offscreen: the start window's first paint, 100,000 topics", "a bare Qt program's first paint", "<= 1.5"),
    ("paintempty-offscreen", "offscreen: the start window's first paint, no topics", "a bare Qt program's first paint", "(its own start)"),
    ("painttest-offscreen", "offscreen: the test window's first paint, 10,000 questions", "a bare Qt program that reads the base, first paint", "<= 1.5"),
    ("checkmem", "peak memory of `bsetool check BIG`", "the file's size", "<= 1.1"),
    ("runnermem", "peak memory of the runner on BIG", "the file's size", "<= 1.5"),
    ("editormem", "peak memory of the editor on a 100,000-question base", "the file's size", "<= 2"),
    ("baremem", "peak memory of the bare Qt program that reads BIG", "the file's size", "(floor)"),
    ("bareempty", "peak memory of the bare Qt program alone", "the 100,000-question base's size", "(floor)"),
]
print(f"{sys.argv[2]} cores; medians; ratio range over the rounds in brackets\n")
print("| what the user runs | floor in the same run | measured | floor | ratio | target |")
print("|---|---|---|---|---|---|")
for key, what, floor, target in table:
    if key in rows:
        a, b, ratio, lo, hi = rows[key]
        print(f"| {what} | {floor} | {a} | {b} | {ratio} ({lo}-{hi}) | {target} |")
EOF
