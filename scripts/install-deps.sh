#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the benchmarks use.
# Idempotent: runs apt-get update only when something is missing.
# clang with its sanitizer and libFuzzer runtime is among them: the suite
# builds the fuzz entry points with it (scripts/fuzz-clang-check.sh). With
# --fuzz it also installs the symbolizer, which scripts/fuzz.sh needs.
set -euo pipefail

packages=(
  # toolchain
  g++ cmake ninja-build ccache pkg-config git
  # the linker: many large test programs link in seconds instead of minutes
  lld
  # base
  libfmt-dev libspdlog-dev libmimalloc-dev libutf8proc-dev zlib1g-dev libzip-dev
  nlohmann-json3-dev libtbb-dev libglm-dev libstb-dev
  # window, input, GPU, shaders
  libsdl2-dev libx11-dev libvulkan-dev mesa-vulkan-drivers vulkan-validationlayers libshaderc-dev glslang-dev spirv-tools
  xvfb xauth
  # collision
  libbullet-dev
  # audio
  libopenal-dev libvorbis-dev libmpg123-dev
  # the optional games' xWMA sounds: FFmpeg's WMA decoders
  libavcodec-dev libavutil-dev
  # test sound files: the MP3 encoder
  libmp3lame-dev
  # network
  libngtcp2-dev libngtcp2-crypto-gnutls-dev libgnutls28-dev libasio-dev
  # text
  libfreetype-dev libharfbuzz-dev fonts-inter-variable
  # devices, models
  libhidapi-dev libtinygltf-dev
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev
  # the script benchmark's reference interpreter
  liblua5.4-dev
  # the fuzz entry points' clang build
  clang-19 libclang-rt-19-dev
)

fuzz_packages=(llvm-19)
if [ "${1:-}" = "--fuzz" ]; then
  packages+=("${fuzz_packages[@]}")
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: all ${#packages[@]} packages present"
  exit 0
fi

echo "install-deps: installing ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update
$SUDO apt-get install -y --no-install-recommends "${missing[@]}"
