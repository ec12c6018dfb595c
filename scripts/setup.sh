#!/usr/bin/env bash
# Installs the Debian packages the project builds and tests with, when any is missing.
# Safe to run again: it does nothing when everything is there.
set -euo pipefail

packages=(
  g++ git cmake ninja-build pkg-config ccache
  libegl-dev libgles-dev libgl1-mesa-dri libsdl2-dev libx11-dev libglx-dev libopenal-dev libsndfile1-dev libsqlcipher-dev
  libbox2d-dev libfreetype-dev libharfbuzz-dev libfribidi-dev libfontconfig-dev fonts-dejavu-core
  fonts-droid-fallback fonts-nanum fonts-noto-color-emoji zlib1g-dev libpng-dev libjpeg-dev
  libtiff-dev libwebp-dev rapidjson-dev libtinyxml2-dev libminizip-dev libplist-dev uthash-dev
  libgtest-dev libgmock-dev libbenchmark-dev locales
  # The windowed tests open their windows on a virtual X server of their own, and click in them
  # through its input-faking extension.
  xvfb libxtst6
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# The number parsers are tested under a locale whose decimal separator is a comma.
if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
  $sudo localedef -i de_DE -f UTF-8 de_DE.UTF-8 >/dev/null 2>&1 || true
fi
