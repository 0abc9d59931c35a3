#!/usr/bin/env bash
# The one entry point: set-up, build, test, run, benchmark and fuzz.
#   ./build.sh test              install what is missing, build with ASan+UBSan, run every test
#   ./build.sh run [args...]     build the release program and start it (under Xvfb without a display)
#   ./build.sh bench [filter]    build and run the benchmarks
#   ./build.sh fuzz [seconds]    build the fuzz targets with clang and run each for the given time
#   ./build.sh tsan [filter]     build with ThreadSanitizer and run the tests (ctest -R filter)
set -euo pipefail
cd "$(dirname "$(readlink -f "$0")")"
root=$PWD
jobs=$(nproc)
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/vx-ccache}"
export CCACHE_SLOPPINESS="pch_defines,time_macros,include_file_mtime,include_file_ctime"
export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-6G}"

configure() { # dir, cmake args...
  local dir=$1; shift
  cmake -S "$root" -B "$dir" -G Ninja "$@" >/dev/null
}

cmd=${1:-test}
shift || true

case "$cmd" in
  test)
    scripts/install-deps.sh
    configure build/test -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1" -DVX_SANITIZE=ON -DVX_BENCH=ON
    cmake --build build/test -j "$jobs"
    export ASAN_OPTIONS="detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1"
    export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
    ctest --test-dir build/test --output-on-failure -j "$jobs" "$@"
    ;;
  run)
    scripts/install-deps.sh
    configure build/release -DCMAKE_BUILD_TYPE=Release -DVX_TESTS=OFF -DVX_BENCH=OFF
    cmake --build build/release -j "$jobs" --target aervale
    if [ -z "${DISPLAY:-}" ]; then
      exec xvfb-run -a -s "-screen 0 1280x1024x24" build/release/bin/aervale "$@"
    fi
    exec build/release/bin/aervale "$@"
    ;;
  bench)
    scripts/install-deps.sh
    configure build/release -DCMAKE_BUILD_TYPE=Release -DVX_TESTS=OFF -DVX_BENCH=ON
    cmake --build build/release -j "$jobs"
    for b in build/release/benchmarks/*_bench; do
      [ -x "$b" ] || continue
      echo "== $(basename "$b")"
      if [ $# -gt 0 ]; then "$b" --benchmark_filter="$1"; else "$b"; fi
    done
    ;;
  fuzz)
    seconds=${1:-10}
    scripts/install-deps.sh fuzz
    # The JPEG 2000 library, instrumented, from the distribution's sources (the normal builds use its package).
    VX_JOBS=$jobs fuzz/openjpeg-asan.sh build/fuzz/openjpeg
    configure build/fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
      -DVX_FUZZ=ON -DVX_TESTS=OFF -DVX_BENCH=OFF -DVX_FUZZ_OPENJP2_PREFIX="$root/build/fuzz/openjpeg/install"
    cmake --build build/fuzz -j "$jobs"
    export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
    status=0
    for f in build/fuzz/fuzz/*_fuzz; do
      [ -x "$f" ] || continue
      reader=$(basename "$f" _fuzz)
      work="build/fuzz/corpus/$reader"
      mkdir -p "$work"
      echo "== $reader for ${seconds}s"
      if ! "$f" -max_total_time="$seconds" -print_final_stats=0 -artifact_prefix="build/fuzz/$reader-" \
           "$work" "fuzz/corpus/$reader" 2>"build/fuzz/$reader.log"; then
        echo "fuzz target $reader failed; see build/fuzz/$reader.log" >&2
        tail -40 "build/fuzz/$reader.log" >&2
        status=1
      fi
    done
    exit $status
    ;;
  tsan)
    scripts/install-deps.sh
    configure build/tsan -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1" -DVX_TSAN=ON -DVX_BENCH=OFF
    cmake --build build/tsan -j "$jobs"
    export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1"
    if [ $# -gt 0 ]; then
      ctest --test-dir build/tsan --output-on-failure -j "$jobs" -R "$1"
    else
      ctest --test-dir build/tsan --output-on-failure -j "$jobs"
    fi
    ;;
  *)
    echo "usage: $0 test|run|bench|fuzz [seconds]|tsan" >&2
    exit 2
    ;;
esac
