#!/usr/bin/env bash
# Installs the Debian packages Zorvek needs to build, test and run, when any is missing.
# As root it installs them; otherwise it prints the one command that would and stops.
set -euo pipefail

packages=(g++ clang libclang-rt-14-dev cmake make pkg-config qt6-base-dev
          qt6-image-formats-plugins libgtest-dev libbenchmark-dev libhwy-dev liblz4-dev libzip-dev libpixman-1-dev fonts-dejavu-core
          fonts-noto-color-emoji
          desktop-file-utils appstream
          libgif-dev)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  echo "sudo apt-get install -y ${missing[*]}"
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
apt-get update
apt-get install -y "${missing[@]}"
