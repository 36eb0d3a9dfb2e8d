#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# setup.sh while another package manager holds apt's locks, with apt-get,
# dpkg-query and sudo replaced by fakes on the PATH: one package is missing,
# and the package lists' update fails as many times as a case says.
#   apt_lock_test.sh SETUP.SH
set -euo pipefail
setup=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/bin"

cat > "$work/bin/dpkg-query" <<'FAKE'
#!/bin/sh
# Every package is installed but xclip.
[ "$3" = xclip ] || printf 'install ok installed'
FAKE
cat > "$work/bin/sudo" <<'FAKE'
#!/bin/sh
exec "$@"
FAKE
cat > "$work/bin/apt-get" <<'FAKE'
#!/bin/sh
# Logs its command line; "update" fails with $FAKE_ERROR while
# $FAKE_FAILURES earlier updates have not yet failed.
echo "$*" >> "$FAKE_LOG"
case " $* " in *" update "*)
  failed=$(grep -cE '(^| )update( |$)' "$FAKE_LOG")
  if [ "$failed" -le "$FAKE_FAILURES" ]; then echo "$FAKE_ERROR" >&2; exit 100; fi ;;
esac
FAKE
chmod +x "$work/bin/"*

lockError="E: Could not get lock /var/lib/apt/lists/lock. It is held by process 1 (apt-get)"
failures=0
# run FAILURES ERROR: runs setup.sh with a command it does not know, which
# ends it with status 2 once the packages are installed.
run() {
  : > "$work/log"
  status=0
  PATH="$work/bin:$PATH" FAKE_LOG="$work/log" FAKE_FAILURES=$1 FAKE_ERROR=$2 \
    "$setup" no-such-command > "$work/out" 2>&1 || status=$?
}
fail() {
  echo "FAIL: $*" >&2
  sed 's/^/  apt-get /' "$work/log" >&2
  sed 's/^/  out: /' "$work/out" >&2
  failures=$((failures + 1))
}
count() { grep -cE "(^| )$1( |\$)" "$work/log" || true; } # lines with the word

# A lists lock held for a while: the update is tried again, then the install runs.
run 1 "$lockError"
[ "$status" -eq 2 ] || fail "held lists lock: status $status, not 2"
[ "$(count update)" -eq 2 ] || fail "held lists lock: update not tried again"
[ "$(count install)" -eq 1 ] || fail "held lists lock: no install after the update"
grep -q -- '-o DPkg::Lock::Timeout=600 install .* xclip' "$work/log" ||
  fail "install does not wait for the dpkg lock"
grep -q -- '-o DPkg::Lock::Timeout=600 update' "$work/log" ||
  fail "update does not wait for the dpkg lock"

# Any other failure of the update ends setup.sh at once with apt-get's status.
run 1 "E: Failed to fetch http://deb.debian.org/debian/dists/bookworm/InRelease"
[ "$status" -eq 100 ] || fail "failed update: status $status, not 100"
[ "$(count update)" -eq 1 ] || fail "failed update: tried again"
[ "$(count install)" -eq 0 ] || fail "failed update: install ran"
grep -q 'Failed to fetch' "$work/out" || fail "failed update: its message is not shown"

[ "$failures" -eq 0 ]
