#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the program need. Idempotent:
# when everything is present it only asks dpkg and returns.
#   scripts/install-deps.sh            packages for build, tests, benchmarks and running
#   scripts/install-deps.sh fuzz       also clang and its fuzzing runtime
set -euo pipefail

packages=(
  # toolchain
  g++ cmake ninja-build ccache mold pkg-config python3
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev
  # base libraries
  libboost1.81-all-dev libboost-json1.81-dev libboost-url1.81-dev libexpat1-dev zlib1g-dev libxxhash-dev libapr1-dev libaprutil1-dev
  # geometry and images
  libmeshoptimizer-dev libglm-dev libpng-dev libjpeg62-turbo-dev libopenjp2-7-dev libtinygltf-dev nlohmann-json3-dev
  # network: HTTP client, TLS, HTTP/2, WebSocket
  libcurl4-openssl-dev libssl-dev libnghttp2-dev libwebsocketpp-dev openssl
  # terrain patch transform reference
  libfftw3-dev
  # independent peers the tests compare against
  xxhash imagemagick libopenjp2-tools python3-numpy python3-websockets libxml2-utils
  dante-server microsocks nginx-light nghttp2-server nghttp2-client tinyproxy
  # a display for the program where there is none
  xvfb xauth
  # native window, GL context and input, with the peers their tests drive (window manager, input, clipboard,
  # window properties, GL report)
  libsdl2-dev libgl-dev libgl1-mesa-dri mesa-utils openbox xdotool xclip x11-utils xdg-utils x11-xserver-utils libxtst-dev
)

for group in "$@"; do
  case "$group" in
    fuzz) packages+=(clang libclang-rt-14-dev) ;;
    *) echo "install-deps: unknown group '$group'" >&2; exit 2 ;;
  esac
done

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "install-deps: installing ${missing[*]}"
sudo=""
if [ "$(id -u)" -ne 0 ]; then
  sudo="sudo"
fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
