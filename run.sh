#!/usr/bin/env bash
# Builds everything and runs the program. Arguments are passed on to it.
set -euo pipefail
root=$(cd "$(dirname "$0")" && pwd)
dir=$("$root/scripts/build.sh" normal)
if [ -x "$dir/orlune" ]; then
  exec "$dir/orlune" "$@"
elif [ -x "$dir/tools/test_scene" ]; then
  exec "$dir/tools/test_scene" "$@"
fi
echo "Built the engine libraries and tests. Nothing runs yet: the game and the test scene are not built."
