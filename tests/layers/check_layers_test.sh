#!/usr/bin/env bash
# The layer check on tiny project trees: each case adds one file with one include to a clean
# tree and expects the check's report (nothing: the tree passes).
#   check_layers_test.sh CHECK_SCRIPT
set -uo pipefail
check=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A clean tree in which every library includes the ones below it.
clean() {
  rm -rf "$work/tree" && mkdir -p "$work/tree" && cd "$work/tree" || exit 2
  local f
  for f in kiln/base/KLObject.h kiln/platform/KLFileUtils.h kiln/gl/KLGLProgram.h kiln/core/KLDirector.h \
           audio/SESound.h extensions/widgets/UIWidget.h extensions/Loom/reader/GUIReader.h Classes/GameLayer.h; do
    mkdir -p "$(dirname "$f")" && printf '#pragma once\n' >"$f"
  done
  printf '#include "KLGLProgram.h"\n#include "kiln/platform/KLFileUtils.h"\n' >kiln/gl/KLGLProgram.cpp
  printf '#include "kiln/gl/KLGLProgram.h"\n#include "../base/KLObject.h"\n' >kiln/core/KLDirector.cpp
  printf '#include "kiln/core/KLDirector.h"\n' >extensions/widgets/UIWidget.cpp
  printf '#include "extensions/widgets/UIWidget.h"\n' >extensions/Loom/reader/GUIReader.cpp
  printf '#include "extensions/Loom/reader/GUIReader.h"\n#include "audio/SESound.h"\n' >Classes/GameLayer.cpp
  mkdir -p proj.linux && printf '#include "Classes/GameLayer.h"\n' >proj.linux/AppDelegate.cpp
}

# file | include | expected report
cases='
kiln/core/KLScene.cpp      | kiln/base/KLObject.h             |
Classes/Hero.cpp           | kiln/core/KLDirector.h           |
kiln/base/KLString.cpp     | kiln/platform/KLFileUtils.h      | kiln/base/KLString.cpp:3: kiln_base may not include kiln_platform (kiln/platform/KLFileUtils.h)
kiln/input/KLTouch.cpp     | kiln/core/KLDirector.h           | kiln/input/KLTouch.cpp:3: kiln_platform may not include kiln_core (kiln/core/KLDirector.h)
kiln/gl/KLGrid.cpp         | ../core/KLDirector.h             | kiln/gl/KLGrid.cpp:3: kiln_graphics may not include kiln_core (../core/KLDirector.h)
kiln/textures/KLImage.h    | extensions/widgets/UIWidget.h    | kiln/textures/KLImage.h:3: kiln_graphics may not include kiln_ui (extensions/widgets/UIWidget.h)
extensions/widgets/UIB.cpp | extensions/Loom/reader/GUIReader.h | extensions/widgets/UIB.cpp:3: kiln_ui may not include kiln_loom (extensions/Loom/reader/GUIReader.h)
audio/SESound.cpp          | Classes/GameLayer.h              | audio/SESound.cpp:3: kiln_audio may not include orlune_game (Classes/GameLayer.h)
'

failures=0
while IFS='|' read -r file include expected; do
  file=$(echo $file) include=$(echo $include) expected=$(echo $expected)
  [ -n "$file" ] || continue
  clean
  mkdir -p "$(dirname "$file")"
  printf '// case\n\n#include "%s"\n' "$include" >"$file"
  report=$(bash "$check" "$work/tree" 2>&1)
  status=$?
  if [ -z "$expected" ]; then want=0; else want=1; fi
  if [ "$status" != "$want" ] || [ "$report" != "$expected" ]; then
    printf 'FAIL %s including %s: exit %s (want %s), report:\n%s\nwanted:\n%s\n' \
      "$file" "$include" "$status" "$want" "$report" "$expected"
    failures=$((failures + 1))
  fi
done <<<"$cases"
[ "$failures" = 0 ] && echo "all cases pass"
exit $((failures > 0))
