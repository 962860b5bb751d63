#!/usr/bin/env bash
# Set-up, build and test driver.
#   ./build.sh run    build the engine (installing missing Debian packages when root) and start it
#   ./build.sh build  build the generic and popcnt deliverables and the benchmarks into build/
#   ./build.sh test   build all three deliverables and run every test (x86 builds, the ARM build
#                     under qemu, address + UB sanitizer, thread sanitizer for the thread tests,
#                     games under a real GUI, the self-test of all three programs)
set -euo pipefail
cd "$(dirname "$0")"
jobs=$(nproc 2>/dev/null || echo 4)

need_packages() {
  local missing=()
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ "$(id -u)" -eq 0 ]; then
    echo "Installing: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq </dev/null
    apt-get install -y -qq "${missing[@]}" </dev/null
  else
    echo "Missing Debian packages: ${missing[*]}" >&2
    echo "Install them with: sudo apt-get install -y ${missing[*]}" >&2
    exit 1
  fi
}

base_packages=(g++ cmake make libgtest-dev googletest libbenchmark-dev)
test_packages=(g++-arm-linux-gnueabihf qemu-user xvfb xauth xboard polyglot fairymax stockfish)

configure() {  # configure DIR [cmake args...]
  local dir=$1; shift
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release "$@" >/dev/null
}

build_x86() {
  configure build
  cmake --build build -j "$jobs"
}

# Builds several configured directories at once, sharing one pool of make jobs, so that no core
# idles while one build links or waits; a failed build's output is shown in full. In build-arm32 the
# program is linked first and its self-test, minutes long under qemu, starts at once in the
# background, so that it overlaps the rest of the run (see collect_arm_self_test).
build_all() {  # build_all DIR...
  local rules="all: $*"$'\n'
  for dir in "$@"; do
    rules+="$dir:"$'\n'
    if [ "$dir" = build-arm32 ]; then
      rules+=$'\t'"@\$(MAKE) --no-print-directory -C $dir quillmore-arm32 >$dir/build.log 2>&1 || { cat $dir/build.log; exit 1; }"$'\n'
      rules+=$'\t'"@./build.sh start-arm-self-test"$'\n'
    fi
    rules+=$'\t'"@\$(MAKE) --no-print-directory -C $dir >>$dir/build.log 2>&1 && echo \"built $dir\" || { cat $dir/build.log; exit 1; }"$'\n'
  done
  make -j "$jobs" --no-print-directory -f - <<<".PHONY: all $*"$'\n'"$rules"
}

# The ARM self-test starts as a background job (scripts/background-job.sh) the moment its program
# is linked; a test run that ends early takes it down with it. It is given 40 minutes (its own
# time-out of 30 and some room); it usually takes about three.
source scripts/background-job.sh
arm_self_test=build-arm32/self-test
start_arm_self_test() {
  background_start "$arm_self_test" bash scripts/self-test.sh arm
  echo "started the ARM self-test"
}
stop_arm_self_test() { background_stop "$arm_self_test"; }
collect_arm_self_test() { background_collect "$arm_self_test" 2400 "ARM self-test"; }

# Announces a phase with the time spent so far.
phase() { printf '== [%dm%02ds] %s\n' $((SECONDS / 60)) $((SECONDS % 60)) "$*"; }

ctest_in() {  # ctest_in DIR [ctest args...]
  local dir=$1; shift
  (cd "$dir" && ctest --output-on-failure -j "$jobs" "$@")
}

case "${1:-}" in
  run)
    need_packages "${base_packages[@]}"
    build_x86
    exec ./build/quillmore "${@:2}"
    ;;
  build)
    need_packages "${base_packages[@]}"
    build_x86
    ;;
  test)
    need_packages "${base_packages[@]}" "${test_packages[@]}"
    phase "configure: x86-64 (generic, popcnt, benchmarks), 32-bit ARM, address + UB sanitizer, thread sanitizer"
    configure build
    configure build-arm32 -DCMAKE_TOOLCHAIN_FILE=cmake/arm32-toolchain.cmake
    configure build-asan -DQM_SANITIZE=address
    configure build-tsan -DQM_SANITIZE=thread
    phase "build all four (one make job pool of $jobs)"
    rm -f "$arm_self_test".{pid,started,status}
    trap stop_arm_self_test EXIT
    build_all build build-arm32 build-asan build-tsan

    phase "tests: generic and popcnt"
    ctest_in build
    phase "tests: 32-bit ARM under qemu"
    ctest_in build-arm32
    phase "tests: address + undefined behaviour sanitizer"
    ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ctest_in build-asan
    phase "thread tests: thread sanitizer"
    TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" ctest_in build-tsan -R 'Thread'
    phase "games under a real GUI (xboard under Xvfb, UCI through polyglot)"
    bash scripts/gui-test.sh build/quillmore
    phase "self-test of the two x86 programs"
    bash scripts/self-test.sh x86
    phase "self-test of the ARM program (started when it was built)"
    collect_arm_self_test
    phase "All tests passed"
    ;;
  start-arm-self-test)  # used by the test build itself
    start_arm_self_test
    ;;
  *)
    sed -n '2,7p' "$0" | sed 's/^# //'
    exit 2
    ;;
esac
