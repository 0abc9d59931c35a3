#!/usr/bin/env bash
# Builds the system's JPEG 2000 library from Debian's source package with AddressSanitizer and the fuzzer's
# coverage, for the fuzz build only: over-reads inside the library then stop the fuzz target. Installs into
# DIR/install (the prefix the fuzz build is configured with) and does nothing when that is already there for
# the packaged version.
#   fuzz/openjpeg-asan.sh DIR
set -euo pipefail
dir=$(mkdir -p "$1" && cd "$1" && pwd)
version=$(dpkg-query -W -f='${source:Version}' libopenjp2-7)
stamp="$dir/install/.version"
if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$version" ]; then
  exit 0
fi

sudo=""
if [ "$(id -u)" -ne 0 ]; then
  sudo="sudo"
fi
src="$dir/src"
rm -rf "$src" "$dir/build" "$dir/install"
mkdir -p "$src"
if ! (cd "$src" && apt-get source -qq "openjpeg2=$version" >/dev/null 2>&1); then
  # Source lines are off on a fresh system: add them for the suites the binary lines name.
  list=/etc/apt/sources.list.d/vx-deb-src.sources
  if [ ! -f "$list" ]; then
    for f in /etc/apt/sources.list.d/*.sources; do
      [ -f "$f" ] || continue
      awk 'BEGIN { RS=""; ORS="\n\n" } /Types:[^\n]*deb([ \n]|$)/ { sub(/Types:[^\n]*/, "Types: deb-src"); print }' "$f"
    done | $sudo tee "$list" >/dev/null
    $sudo apt-get update -qq
  fi
  (cd "$src" && apt-get source -qq "openjpeg2=$version" >/dev/null)
fi
tree=$(find "$src" -mindepth 1 -maxdepth 1 -type d -name 'openjpeg2-*' | head -1)

cmake -S "$tree" -B "$dir/build" -G Ninja -Wno-dev \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang \
  -DCMAKE_C_FLAGS="-fsanitize=address,fuzzer-no-link -fno-omit-frame-pointer" \
  -DCMAKE_INSTALL_PREFIX="$dir/install" \
  -DBUILD_SHARED_LIBS=OFF -DBUILD_STATIC_LIBS=ON -DBUILD_CODEC=OFF -DBUILD_PKGCONFIG_FILES=OFF >/dev/null
cmake --build "$dir/build" -j "${VX_JOBS:-4}" >/dev/null
cmake --install "$dir/build" >/dev/null
echo "$version" >"$stamp"
