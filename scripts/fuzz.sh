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
cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORLUNE_FUZZ=ON -DORLUNE_BENCH=OFF \
  -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link,address,undefined" -DCMAKE_C_FLAGS="-fsanitize=fuzzer-no-link,address,undefined" \
  -DCMAKE_CXX_COMPILER_LAUNCHER=ccache >/dev/null
cmake --build "$dir" --target "${name}_fuzzer" >/dev/null
mkdir -p "$root/fuzz/corpus/$name"
mkdir -p "$dir/artifacts"
# An input that runs longer than 5 s or takes the process past 1 GiB is reported as a finding
# (and saved under artifacts/), instead of slowing the run or growing it unnoticed.
LSAN_OPTIONS="suppressions=$root/fuzz/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}" \
  "$dir/fuzz/${name}_fuzzer" -max_total_time="$seconds" -timeout=5 -rss_limit_mb=1024 -print_final_stats=1 \
  -artifact_prefix="$dir/artifacts/" "$root/fuzz/corpus/$name"
