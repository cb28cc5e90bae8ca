#!/usr/bin/env bash
# Installs what is missing, builds everything with warnings as errors, and runs every test.
#
#   scripts/test.sh                          # build/ , the normal build
#   scripts/test.sh --sanitize address,undefined --build-dir build-asan
#   scripts/test.sh --sanitize thread --build-dir build-tsan --label host   # one suite only
#   scripts/test.sh --build-type Release --build-dir build-release          # optimised as shipped
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build"
sanitize=""
label=""
build_type=""
while [ $# -gt 0 ]; do
    case "$1" in
        --build-dir) build="$2"; shift 2 ;;
        --sanitize) sanitize="$2"; shift 2 ;;
        --label) label="$2"; shift 2 ;;
        --build-type) build_type="$2"; shift 2 ;;
        *) echo "test.sh: unknown option $1" >&2; exit 2 ;;
    esac
done
case "$build" in /*) ;; *) build="$root/$build" ;; esac

"$root/scripts/install-deps.sh"

jobs="$(nproc)"
extra=()
if [ -n "$sanitize" ]; then
    # Sanitized runs test behaviour, not speed: no benchmarks.
    extra+=(-DKOBAL_SANITIZE="$sanitize" -DKOBAL_BUILD_BENCH=OFF -DCMAKE_BUILD_TYPE="${build_type:-Debug}")
elif [ -n "$build_type" ]; then
    extra+=(-DCMAKE_BUILD_TYPE="$build_type")
fi
cmake -S "$root" -B "$build" -DKOBAL_WERROR=ON "${extra[@]}"
if [ -n "$label" ]; then
    cmake --build "$build" -j "$jobs" --target "${label}_tests"
else
    cmake --build "$build" -j "$jobs"
fi

# The leak checker does not follow the GL driver's dynamic thread-local blocks (it reads a bogus block and
# its tracer faults at exit, in some environments only): it leaves dynamic TLS out of its scan.
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:intercept_tls_get_addr=0}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
export TSAN_OPTIONS="${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1}"
export SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"
# Mesa's shader disk cache writes from a thread of its own that can outlive a test program: off in tests.
export MESA_SHADER_CACHE_DISABLE="${MESA_SHADER_CACHE_DISABLE:-true}"
export KOBAL_LOG_LEVEL="${KOBAL_LOG_LEVEL:-warning}"
ctest_args=(--test-dir "$build" --output-on-failure -j "$jobs" --timeout 600)
if [ -n "$label" ]; then
    ctest_args+=(-L "^${label}\$")
fi
ctest "${ctest_args[@]}"
