#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# bsetool import and export as a user runs them, against iconv over the same
# bytes in the same run: hyperfine alternates the two commands, its medians
# give the ratio; peak memory (maximum resident set) from /usr/bin/time -v.
#
#   bench/interchange_programs.sh [BIN_DIR]     BIN_DIR defaults to build-bench/bin
#   RUNS=N bench/interchange_programs.sh         N runs of each command (5)
#
# It writes the inputs of 20,000 and 200,000 questions in each format with
# bench_interchange --write-input into a temporary folder, and prints one
# line a command: median seconds of bsetool and iconv, their ratio, peak
# memory and its ratio to the input's size.
set -euo pipefail
bin=${1:-build-bench/bin}
runs=${RUNS:-5}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

median() { # JSON of hyperfine, command index
    python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["results"][int(sys.argv[2])]["median"])' "$1" "$2"
}
peak() { # peak RSS in KiB of a command
    /usr/bin/time -v "$@" 2>&1 >/dev/null | awk -F': ' '/Maximum resident/ {print $2}'
}

printf '%-8s %-11s %7s %10s %8s %8s %6s %9s %8s\n' what format N "input MB" "bsetool" iconv ratio "peak MB" "/input"
for n in 20000 200000; do
    for f in gift aiken moodle-xml; do
        in=$work/$n.$f
        "$bin/bench_interchange" --write-input "$f" "$n" "$in"
        size=$(stat -c %s "$in")
        hyperfine -N -w 1 -r "$runs" --export-json "$work/import.json" \
            "$bin/bsetool import $f $in -o $work/$n-$f.bse --force" \
            "iconv -f utf-8 -t windows-1251//TRANSLIT $in" >/dev/null 2>&1
        rss=$(peak "$bin/bsetool" import "$f" "$in" -o "$work/$n-$f.bse" --force)
        t=$(median "$work/import.json" 0) i=$(median "$work/import.json" 1)
        awk -v w=import -v f="$f" -v n="$n" -v s="$size" -v t="$t" -v i="$i" -v r="$rss" 'BEGIN {
            printf "%-8s %-11s %7d %10.1f %8.3f %8.3f %6.2f %9.1f %8.2f\n", w, f, n, s/1e6, t, i, t/i, r*1024/1e6, r*1024/s }'
        base=$work/$n-$f.bse
        size=$(stat -c %s "$base")
        hyperfine -N -w 1 -r "$runs" --export-json "$work/export.json" \
            "$bin/bsetool export $f $base -o $work/$n-back.$f" \
            "iconv -f cp1251 -t utf-8 $base" >/dev/null 2>&1
        rss=$(peak "$bin/bsetool" export "$f" "$base" -o "$work/$n-back.$f")
        t=$(median "$work/export.json" 0) i=$(median "$work/export.json" 1)
        awk -v w=export -v f="$f" -v n="$n" -v s="$size" -v t="$t" -v i="$i" -v r="$rss" 'BEGIN {
            printf "%-8s %-11s %7d %10.1f %8.3f %8.3f %6.2f %9.1f %8.2f\n", w, f, n, s/1e6, t, i, t/i, r*1024/1e6, r*1024/s }'
    done
done
