#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite.
#   ./test.sh             the normal build
#   ./test.sh --sanitize  the same suite under AddressSanitizer + UndefinedBehaviorSanitizer
set -euo pipefail
root=$(cd "$(dirname "$0")" && pwd)
variant=normal
[ "${1:-}" = "--sanitize" ] && variant=sanitize
dir=$("$root/scripts/build.sh" "$variant")
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LP_NUM_THREADS=2 ALSOFT_DRIVERS=null MESA_GLES_VERSION_OVERRIDE=2.0
cd "$dir"
ctest --output-on-failure -j"$(nproc)" --timeout 300
