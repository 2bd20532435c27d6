#!/usr/bin/env bash
# check_install.sh <build dir> <desktop source dir> "<icon sizes>"
set -euo pipefail
build="$1" src="$2" sizes="$3"
id=org.zorvek.Zorvek
desktop-file-validate "$src/$id.desktop"
appstreamcli validate --no-net "$src/$id.metainfo.xml"

prefix="$(mktemp -d)"
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
want=(bin/zorvek
      libexec/zorvek/zorvek-reader
      share/applications/$id.desktop
      share/metainfo/$id.metainfo.xml
      share/icons/hicolor/scalable/apps/$id.svg)
for s in $sizes; do want+=("share/icons/hicolor/${s}x${s}/apps/$id.png"); done
status=0
for f in "${want[@]}"; do
  if [ ! -s "$prefix/$f" ]; then echo "missing after install: $f"; status=1; fi
done
[ -x "$prefix/bin/zorvek" ] || { echo "bin/zorvek is not executable"; status=1; }
[ -x "$prefix/libexec/zorvek/zorvek-reader" ] || {
  echo "libexec/zorvek/zorvek-reader is not executable"; status=1; }
# The installed entry still validates, and each PNG is as wide and high as its folder says.
desktop-file-validate "$prefix/share/applications/$id.desktop"
for s in $sizes; do
  png="$prefix/share/icons/hicolor/${s}x${s}/apps/$id.png"
  magic="$(od -An -tx1 -N8 "$png" | tr -d ' \n')"
  read -r w h < <(od -An -tu4 --endian=big -j16 -N8 "$png")
  if [ "$magic" != 89504e470d0a1a0a ] || [ "$w" != "$s" ] || [ "$h" != "$s" ]; then
    echo "${s}x${s}/apps/$id.png is not a ${s}x${s} PNG"; status=1
  fi
done
exit $status
