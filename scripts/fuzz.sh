#!/usr/bin/env bash
# Runs one libFuzzer target: scripts/fuzz.sh NAME [SECONDS]. New inputs land in fuzz/corpus/NAME/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
name=$1; seconds=${2:-60}
dir="$root/build-fuzz"
"$root/scripts/setup.sh"
if ! command -v clang++ >/dev/null || [ ! -d /usr/lib/llvm-14/lib/clang ]; then
  sudo=""; [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get install -y -qq --no-install-recommends clang libclang-rt-14-dev >/dev/null
fi
export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1
# Undefined behaviour halts the run like a crash, so the input is saved under artifacts/ and the
# run fails; fuzz/ubsan-ignore.txt names the few library reports that are left out.
sanitize="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined"
sanitize+=" -fsanitize-ignorelist=$root/fuzz/ubsan-ignore.txt"
# The compiler reads the ignore list; the cache must see its contents too.
export CCACHE_EXTRAFILES="$root/fuzz/ubsan-ignore.txt"
cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORLUNE_FUZZ=ON -DORLUNE_BENCH=OFF \
  -DCMAKE_CXX_FLAGS="$sanitize" -DCMAKE_C_FLAGS="$sanitize" \
  -DCMAKE_CXX_COMPILER_LAUNCHER=ccache >/dev/null
cmake --build "$dir" --target "${name}_fuzzer" >/dev/null
mkdir -p "$root/fuzz/corpus/$name"
mkdir -p "$dir/artifacts"
# The harnesses write the files they hand to readers in a folder of their own under TMPDIR and
# remove it when they exit; a run that stops on a finding cannot, so each run gets its own TMPDIR.
TMPDIR=$(mktemp -d "${TMPDIR:-/tmp}/orlune-fuzz-run-XXXXXX")
export TMPDIR
trap 'rm -rf "$TMPDIR"' EXIT
# An input that runs longer than 5 s or takes the process past 1 GiB is reported as a finding
# (and saved under artifacts/), instead of slowing the run or growing it unnoticed.
LSAN_OPTIONS="suppressions=$root/fuzz/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}" \
  UBSAN_OPTIONS="print_stacktrace=1${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}" \
  "$dir/fuzz/${name}_fuzzer" -max_total_time="$seconds" -timeout=5 -rss_limit_mb=1024 -print_final_stats=1 \
  -artifact_prefix="$dir/artifacts/" "$root/fuzz/corpus/$name"
