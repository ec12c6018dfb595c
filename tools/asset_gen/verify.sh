#!/bin/sh
# Regenerates the resources into a temporary folder and compares them with the committed
# Resources/: byte for byte, or, for the encoders that may stamp their output (MP3, JPEG), by
# decoded content. Needs what asset_gen.py needs. Exit status 0 when everything matches.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
committed=$(cd "$here/../../Resources" && pwd)
fresh=$(mktemp -d)
trap 'rm -rf "$fresh"' EXIT
convert=/usr/bin/convert; [ -x "$convert" ] || convert=convert
/usr/bin/python3 "$here/asset_gen.py" "$fresh" > /dev/null
status=0
same=0
decoded=0
for file in $(cd "$committed" && find . -type f | sort) $(cd "$fresh" && find . -type f | sort); do
  [ -f "$committed/$file" ] && [ -f "$fresh/$file" ] || { echo "only on one side: $file"; status=1; continue; }
done
for file in $(cd "$committed" && find . -type f | sort); do
  [ -f "$fresh/$file" ] || continue
  if cmp -s "$committed/$file" "$fresh/$file"; then
    same=$((same + 1))
    continue
  fi
  case "$file" in
    *.mp3) a=$(sox "$committed/$file" -t raw - | md5sum); b=$(sox "$fresh/$file" -t raw - | md5sum) ;;
    *.jpg) a=$("$convert" "$committed/$file" rgb:- | md5sum); b=$("$convert" "$fresh/$file" rgb:- | md5sum) ;;
    *) a=1; b=2 ;;
  esac
  if [ "$a" = "$b" ]; then
    decoded=$((decoded + 1))
    echo "same decoded content: $file"
  else
    echo "differs: $file"
    status=1
  fi
done
echo "byte-identical: $same, same decoded content: $decoded"
exit $status
