#!/usr/bin/env bash
# Fails when a source or header of a library includes a header of a library it may not use.
#   scripts/check-layers.sh [ROOT]     (ROOT: the project folder, by default this script's)
# Prints one line per offending include, "file:line: LIB may not include LIB (header)", and
# exits 1 when there is any. tests/, bench/, fuzz/ and tools/ are not checked.
set -euo pipefail
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
cd "$root"

# The libraries, lowest first: name, its folders, the libraries it may include (besides itself).
# "kiln" stands for every library of the engine core (those in kiln/).
table='
kiln_base      kiln/base kiln/script kiln/support kiln/kazmath             :
kiln_platform  kiln/platform kiln/input                                    : kiln_base
kiln_graphics  kiln/gl kiln/textures                                       : kiln_platform kiln_base
kiln_core      kiln/nodes kiln/core kiln/sprites kiln/draw_nodes kiln/labels kiln/actions kiln/particle_nodes kiln/tilemap_parallax_nodes : kiln_graphics kiln_platform kiln_base
kiln_audio     audio                                                       : kiln
kiln_audio_calls extensions/AudioCalls                                     : kiln_audio kiln
kiln_ui        extensions/widgets                                          : kiln
kiln_loom      extensions/Loom/reader extensions/Loom/action               : kiln_ui kiln
kiln_armature  extensions/Loom/Armature extensions/Loom/components         : kiln_loom kiln_ui kiln_audio kiln
kiln_storage   extensions/LocalStorage                                     : kiln
orlune_game    Classes                                                     : kiln_storage kiln_armature kiln_loom kiln_ui kiln_audio kiln
orlune         proj.linux                                                  : orlune_game kiln_storage kiln_armature kiln_loom kiln_ui kiln_audio kiln
'

folders=$(awk -F: 'NF { n = split($1, w, " "); for (i = 2; i <= n; i++) print w[i] }' <<<"$table")
files=()
for folder in $folders; do
  [ -d "$folder" ] && while IFS= read -r f; do files+=("$f"); done < <(find "$folder" -type f \
    \( -name '*.h' -o -name '*.hpp' -o -name '*.cpp' -o -name '*.c' \) | sort)
done
[ ${#files[@]} -gt 0 ] || { echo "check-layers: no sources under $root" >&2; exit 2; }

grep -Hn '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "${files[@]}" | awk -v table="$table" '
BEGIN {
  nl = split(table, lines, "\n")
  for (i = 1; i <= nl; i++) {
    if (lines[i] !~ /:/) continue
    split(lines[i], halves, ":")
    n = split(halves[1], w, " ")
    for (j = 2; j <= n; j++) owner[w[j]] = w[1]
    # The libraries of the engine core are the ones in kiln/, first in the table.
    if (w[2] ~ /^kiln\//) kiln[w[1]]
    m = split(halves[2], d, " ")
    for (j = 1; j <= m; j++) {
      if (d[j] == "kiln") { for (k in kiln) allowed[w[1], k] }
      else allowed[w[1], d[j]]
    }
  }
}
# The library of a path: the one whose folder is its longest leading folder.
function library(path,    p) {
  p = path
  while (p ~ /\//) {
    sub(/\/[^\/]*$/, "", p)
    if (p in owner) return owner[p]
  }
  return ""
}
# "a/b/../c" -> "a/c"
function normal(path,    n, parts, out, k, i) {
  n = split(path, parts, "/"); k = 0
  for (i = 1; i <= n; i++) {
    if (parts[i] == "." || parts[i] == "") continue
    if (parts[i] == ".." && k > 0) { k--; continue }
    out[++k] = parts[i]
  }
  path = out[1]
  for (i = 2; i <= k; i++) path = path "/" out[i]
  return path
}
{
  file = $0; sub(/:.*/, "", file)
  rest = substr($0, length(file) + 2); line = rest; sub(/:.*/, "", line)
  header = rest; sub(/^[^"]*"/, "", header); sub(/".*/, "", header)
  from = library(file)
  # A path that starts with a library folder is from the project root; any other from the file.
  if (library(header) != "" && header !~ /^\.\.?\//) target = header
  else { dir = file; sub(/\/[^\/]*$/, "", dir); target = normal(dir "/" header) }
  to = library(target)
  if (to == "" || to == from || (from, to) in allowed) next
  printf "%s:%s: %s may not include %s (%s)\n", file, line, from, to, header
  bad = 1
}
END { exit bad }'
