#!/usr/bin/env bash
# The one entry point: set-up, build, test, run, benchmark and fuzz.
#   ./build.sh test              install what is missing, build with ASan+UBSan, run every test
#   ./build.sh run [args...]     build the release program and start it (under Xvfb without a display)
#   ./build.sh bench [filter]    build and run the benchmarks
#   ./build.sh fuzz [seconds]    build the fuzz targets with clang and run each for the given time
#   ./build.sh tsan [filter]     build with ThreadSanitizer and run the tests (ctest -R filter)
#   ./build.sh clean [tree|all]  remove the build trees under build/ but the one kept (default: test)
# VX_JOBS sets the number of compile jobs and VX_TEST_JOBS that of parallel tests (both default to the
# number of processors).
set -euo pipefail
cd "$(dirname "$(readlink -f "$0")")"
root=$PWD
jobs=${VX_JOBS:-$(nproc)}
test_jobs=${VX_TEST_JOBS:-$(nproc)}

# The compiler cache is shared by every clone on the machine: CMake's launcher hashes paths relative to the
# clone's root and leaves the working folder out (cmake/VXToolchain.cmake); the same is exported here for
# anything else this script compiles. The cache stays outside the work tree and is bounded in size.
default_cache="${XDG_CACHE_HOME:-$HOME/.cache}/vx-ccache"
export CCACHE_DIR="${CCACHE_DIR:-$default_cache}"
case "$(readlink -m "$CCACHE_DIR")/" in
  "$root"/*)
    echo "build.sh: CCACHE_DIR=$CCACHE_DIR is inside the work tree; using $default_cache" >&2
    export CCACHE_DIR="$default_cache"
    ;;
esac
export CCACHE_BASEDIR="$root"
export CCACHE_NOHASHDIR=true
# A fresh clone's headers are all new: without the two include_file entries the direct mode would not trust them.
export CCACHE_SLOPPINESS="pch_defines,time_macros,include_file_mtime,include_file_ctime"
export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-12G}"
have_ccache() { command -v ccache >/dev/null 2>&1; }

configure() { # dir, cmake args...
  local dir=$1; shift
  cmake -S "$root" -B "$dir" -G Ninja "$@" >/dev/null
}

# The compilations of this run alone (other builds on the machine share the cache and its global counters).
# Started once the packages are in, since the first run installs the cache itself.
stats_log=""
start_stats() {
  if have_ccache; then
    stats_log=$(mktemp "${TMPDIR:-/tmp}/vx-ccache-stats.XXXXXX")
    export CCACHE_STATSLOG="$stats_log"
  fi
}

duration() { # seconds
  printf '%dm%02ds' $(($1 / 60)) $(($1 % 60))
}

cache_figures() {
  if [ -z "$stats_log" ]; then
    echo "no compiler cache installed"
    return
  fi
  awk '
    /^#/ { next }
    $1 == "direct_cache_hit" || $1 == "preprocessed_cache_hit" { hits++ }
    $1 == "cache_miss" { misses++ }
    END {
      total = hits + misses
      if (total == 0) { print "compiler cache: nothing compiled"; exit }
      printf "compiler cache: %d of %d compilations hit (%.1f%%)\n", hits, total, 100 * hits / total
    }' "$stats_log"
}

# Space left where the build trees go; a full disk fails a build half-way with confusing errors.
warn_low_space() {
  local free_kb
  free_kb=$(df -Pk "$root" | awk 'NR == 2 { print $4 }')
  if [ "${free_kb:-0}" -lt $((4 * 1024 * 1024)) ]; then
    echo "build.sh: only $((free_kb / 1024)) MB free under $root; './build.sh clean' removes the other build trees" >&2
  fi
}

# The process id of one process working inside the folder (its working folder or its program is there), if any.
tree_user() { # dir
  local dir pid path
  dir=$(readlink -f "$1")
  for pid in /proc/[0-9]*; do
    for path in "$(readlink "$pid/cwd" 2>/dev/null)" "$(readlink "$pid/exe" 2>/dev/null)"; do
      case "$path/" in
        "$dir"/*) echo "${pid#/proc/}"; return 0 ;;
      esac
    done
  done
  return 1
}

cmd=${1:-test}
shift || true

case "$cmd" in
  test)
    scripts/install-deps.sh
    start_stats
    warn_low_space
    build_start=$SECONDS
    build_seconds=""
    test_seconds=""
    summary() {
      local status=$?
      local line="build.sh test:"
      if [ -n "$build_seconds" ]; then
        line+=" build $(duration "$build_seconds"),"
      else
        line+=" build failed after $(duration $((SECONDS - build_start))),"
      fi
      line+=" $(cache_figures)"
      [ -n "$test_seconds" ] && line+=", tests $(duration "$test_seconds")"
      rm -f "$stats_log"
      echo "$line"
      exit $status
    }
    trap summary EXIT
    configure build/test -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1" -DVX_SANITIZE=ON -DVX_BENCH=ON
    cmake --build build/test -j "$jobs"
    build_seconds=$((SECONDS - build_start))
    export ASAN_OPTIONS="detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1"
    export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
    test_start=$SECONDS
    status=0
    ctest --test-dir build/test --output-on-failure -j "$test_jobs" "$@" || status=$?
    test_seconds=$((SECONDS - test_start))
    exit $status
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
    start_stats
    trap 'rm -f "$stats_log"' EXIT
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
    start_stats
    trap 'rm -f "$stats_log"' EXIT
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
    start_stats
    trap 'rm -f "$stats_log"' EXIT
    configure build/tsan -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1" -DVX_TSAN=ON -DVX_BENCH=OFF
    cmake --build build/tsan -j "$jobs"
    export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1"
    if [ $# -gt 0 ]; then
      ctest --test-dir build/tsan --output-on-failure -j "$test_jobs" -R "$1"
    else
      ctest --test-dir build/tsan --output-on-failure -j "$test_jobs"
    fi
    ;;
  clean)
    keep=${1:-test}
    shopt -s nullglob
    for dir in build/*/; do
      dir=${dir%/}
      if [ "$keep" != all ] && [ "$dir" = "build/$keep" ]; then
        echo "kept $dir ($(du -sh "$dir" | cut -f1))"
        continue
      fi
      if pid=$(tree_user "$dir"); then
        echo "kept $dir: in use by process $pid"
        continue
      fi
      size=$(du -sh "$dir" | cut -f1)
      rm -rf "$dir"
      echo "removed $dir ($size)"
    done
    ;;
  *)
    echo "usage: $0 test|run|bench|fuzz [seconds]|tsan [filter]|clean [tree|all]" >&2
    exit 2
    ;;
esac
