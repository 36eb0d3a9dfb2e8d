#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# bsetool report and results over generated journals of 10,000, 100,000 and
# 1,000,000 runs against wc -l of the same file, in the same run:
#   bench/journals.sh BINDIR [OLD_BSETOOL]
# BINDIR holds bsetool and make_journal (a Release build with -DQUIZ_BENCH=ON);
# OLD_BSETOOL, if given, is measured beside it. Prints one table row per case:
# median wall time of hyperfine's runs, the ratio to wc -l's median, and
# the peak memory (/usr/bin/time -f %M, the median of three runs).
set -euo pipefail
bin=$1
old=${2:-}
runs=${RUNS:-7}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

peak() { # command... -> median peak RSS in MB of three runs
  for _ in 1 2 3; do /usr/bin/time -f %M "$@" >/dev/null 2>"$work/time" || true; tail -1 "$work/time"; done |
    sort -n | sed -n 2p | awk '{printf "%.1f", $1 / 1024}'
}

echo "| runs | journal | command | median | wc -l | ratio | peak memory | peak / journal |"
echo "|---|---|---|---|---|---|---|---|"
for n in 10000 100000 1000000; do
  journal=$work/j$n.csv
  "$bin/make_journal" "$journal" "$n"
  size=$(stat -c %s "$journal")
  cases=("$bin/bsetool report $journal -o $work/r.html"
         "$bin/bsetool results $journal"
         "$bin/bsetool results --csv $journal")
  [ -n "$old" ] && [ "$n" -le 100000 ] && cases+=("$old report $journal -o $work/o.html")
  for c in "${cases[@]}"; do
    hyperfine -N --warmup 1 --runs "$runs" --output=null --export-json "$work/h.json" \
      "wc -l $journal" "$c" >/dev/null
    floor=$(python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["results"][0]["median"])' "$work/h.json")
    took=$(python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["results"][1]["median"])' "$work/h.json")
    # shellcheck disable=SC2086
    mem=$(peak $c)
    name=${c//$work\//}
    name=${name//$bin\//}
    printf '| %s | %.1f MB | `%s` | %.3f s | %.1f ms | %.1f | %s MB | %.2f |\n' "$n" \
      "$(echo "$size / 1048576" | bc -l)" "$name" "$took" "$(echo "$floor * 1000" | bc -l)" \
      "$(echo "$took / $floor" | bc -l)" "$mem" "$(echo "$mem * 1048576 / $size" | bc -l)"
  done
done
