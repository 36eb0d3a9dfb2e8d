#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Sets the project up on a Debian machine and runs it.
#   ./setup.sh run            install what is missing, build, start the runner on the sample topics
#   ./setup.sh test           install what is missing, build, run every test through ctest
#   ./setup.sh sanitize-test  the same tests in an AddressSanitizer + UBSan build (build-asan/),
#                             then clang-tidy and clazy over it (.ci/check-tidy)
#   ./setup.sh bench [ARGS]   build and run the benchmarks in bench/ (Release, build-bench/);
#                             without ARGS also the whole programs against their floors
#   ./setup.sh bench programs only the whole programs (bench/programs.sh)
#   ./setup.sh fuzz [SECONDS [NAME...]] build the libFuzzer targets with clang (build-fuzz/) and run
#                             each (or the named ones)
#   ./setup.sh build          install what is missing and build
# Packages come from Debian only, installed through sudo when not run as root.
set -euo pipefail
cd "$(dirname "$0")"

PACKAGES=(
  cmake ninja-build g++ clang libclang-rt-14-dev pkg-config
  qt6-base-dev qt6-svg-dev qt6-translations-l10n libqt6svg6 qt6-qpa-plugins libgl-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  # whole-program benches: timings, peak memory, profiles
  hyperfine time linux-perf
  # Moodle XML; the printable test in a headless browser and its page count
  libpugixml-dev chromium poppler-utils
  fonts-dejavu-core fonts-kaushanscript fonts-comic-neue fonts-liberation2
  # the end-to-end suite: a private X display, a window manager, input and
  # window tools, the accessibility bus
  xvfb xauth openbox xdotool x11-utils x11-xserver-utils xclip imagemagick dbus
  at-spi2-core python3 python3-pyatspi gir1.2-atspi-2.0 python3-gi
  # the runner under a headless Wayland compositor with XWayland, and Qt's
  # Wayland plugin, which a Wayland session would otherwise choose
  weston xwayland qt6-wayland
  # opening a base as a file manager does: gio, and the MIME database tools
  libglib2.0-bin shared-mime-info
  # the style and static checks (.ci/check-style, .ci/check-tidy)
  git clang-format clang-tidy clazy
  # the installed tree and the packages: launcher, metainfo and package checks,
  # dpkg-shlibdeps, the PNG icon from the SVG, man page checks
  desktop-file-utils appstream lintian dpkg-dev fakeroot file librsvg2-bin groff-base man-db
  # the results server: libpq to build against, a server for the tests
  libpq-dev postgresql
  # the teacher's report: headless Chromium for screenshots and printing, pdftoppm
  chromium poppler-utils
  # the results journal as a spreadsheet opens it: LibreOffice Calc, headless
  libreoffice-calc-nogui
)

install_missing() {
  local missing=()
  for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local sudo=()
  [ "$(id -u)" -ne 0 ] && sudo=(sudo)
  echo "setup: installing ${missing[*]}"
  update_lists "${sudo[@]}"
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=$APT_LOCK_WAIT \
    install -y -qq --no-install-recommends "${missing[@]}"
}

# Another package manager may be at work: a fresh desktop installs updates of
# its own at first boot. apt-get waits for the dpkg lock when given a timeout,
# but not for the lock of the package lists, which an update elsewhere holds;
# an update that fails on that lock is tried again for as long.
APT_LOCK_WAIT=600
update_lists() { # SUDO...
  local waited=0 err status
  while true; do
    err=$("$@" apt-get -o DPkg::Lock::Timeout=$APT_LOCK_WAIT update -qq 2>&1 >/dev/null) && break
    status=$?
    if [[ $err != */lists/lock* ]] || [ "$waited" -ge "$APT_LOCK_WAIT" ]; then
      printf '%s\n' "$err" >&2
      return "$status"
    fi
    [ "$waited" -eq 0 ] && echo "setup: waiting for another package manager to finish" >&2
    sleep 5
    waited=$((waited + 5))
  done
  [ -z "$err" ] || printf '%s\n' "$err" >&2
}

# Parallel jobs: one a core, but no more than the free memory holds (a C++
# compile of the Qt sources takes up to 1.5 GB), and never fewer than two.
jobs() {
  local cores mem
  cores=$(nproc 2>/dev/null || echo 2)
  mem=$(awk '/MemAvailable/ { print int($2 / 1572864) }' /proc/meminfo 2>/dev/null || echo "$cores")
  [ "$mem" -lt "$cores" ] && cores=$mem
  [ "$cores" -lt 2 ] && cores=2
  echo "$cores"
}

configure_and_build() { # DIR CMAKE-ARGS...
  local dir=$1; shift
  local werror=OFF
  [ "${CI:-}" = true ] && werror=ON
  cmake -S . -B "$dir" -G Ninja -DQUIZ_WERROR=$werror "$@" >/dev/null
  # -l: no new compile while the machine is already busier than its cores.
  cmake --build "$dir" -j "$(jobs)" -- -l "$(nproc 2>/dev/null || echo 2)"
}

run_ctest() { # DIR
  QT_QPA_PLATFORM=offscreen ctest --test-dir "$1" --output-on-failure -j "$(jobs)"
}

command=${1:-build}
[ $# -gt 0 ] && shift
install_missing
case "$command" in
  build)
    configure_and_build build -DCMAKE_BUILD_TYPE=RelWithDebInfo ;;
  run)
    configure_and_build build -DCMAKE_BUILD_TYPE=RelWithDebInfo
    if [ -x build/bin/test ]; then
      exec build/bin/test "$@"
    fi
    exec build/bin/bsetool topics build/bin/Tests ;;
  test)
    configure_and_build build -DCMAKE_BUILD_TYPE=RelWithDebInfo
    run_ctest build ;;
  sanitize-test)
    configure_and_build build-asan -DCMAKE_BUILD_TYPE=Debug -DQUIZ_SANITIZE=ON -DQUIZ_BENCH=OFF
    ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
    LSAN_OPTIONS=suppressions=$PWD/tests/lsan.supp:print_suppressions=0 \
    UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
      run_ctest build-asan
    .ci/check-tidy build-asan ;;
  bench)
    configure_and_build build-bench -DCMAKE_BUILD_TYPE=Release -DQUIZ_GUI=${QUIZ_BENCH_GUI:-ON}
    if [ "${1:-}" != programs ]; then
      for b in build-bench/bin/bench_*; do "$b" "$@"; done
    fi
    # The whole programs against their floors need the Qt programs.
    if [ "${QUIZ_BENCH_GUI:-ON}" = ON ] && { [ $# -eq 0 ] || [ "$1" = programs ]; }; then
      bench/programs.sh build-bench/bin
    fi ;;
  fuzz)
    seconds=${1:-60}
    CXX=clang++ configure_and_build build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUIZ_FUZZ=ON \
      -DQUIZ_GUI=OFF -DQUIZ_BENCH=OFF
    [ $# -gt 0 ] && shift
    for f in build-fuzz/bin/fuzz_*; do
      name=$(basename "$f")
      # the targets named after SECONDS, or all of them
      if [ $# -gt 0 ] && ! printf '%s\n' "$@" | grep -qx "$name"; then continue; fi
      mkdir -p "fuzz/corpus-work/$name"
      seeds=fuzz/corpus
      [ -d "fuzz/seeds/$name" ] && seeds="fuzz/seeds/$name"
      "$f" -max_total_time="$seconds" -print_final_stats=1 "fuzz/corpus-work/$name" "$seeds"
    done ;;
  *)
    echo "usage: ./setup.sh run|test|sanitize-test|bench|fuzz|build" >&2
    exit 2 ;;
esac
