#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# After scripts/build-windows.sh: installs each Windows build into a scratch prefix and
# links a C host program against the installed import library, as a Windows host
# programmer would. (32-bit hosts ask for the stdcall names _Name@N.)
set -euo pipefail
cd "$(dirname "$0")/.."

work=$(mktemp -d /tmp/tavex-windows-install-XXXXXX)
trap 'rm -rf "$work"' EXIT
for arch in i686 x86_64; do
  dir=build-windows-$arch
  [ -d "$dir" ] || { echo "check-windows-install: run scripts/build-windows.sh first" >&2; exit 1; }
  prefix=$work/$arch
  cmake --install "$dir" --prefix "$prefix" >/dev/null
  for file in bin/Tavex.dll lib/libTavex.dll.a include/tavex.h lib/cmake/Tavex/TavexConfig.cmake; do
    [ -f "$prefix/$file" ] || { echo "check-windows-install: $arch lacks $file" >&2; exit 1; }
  done
  "$arch"-w64-mingw32-gcc tests/install/consumer/consumer.c -I"$prefix/include" -L"$prefix/lib" -lTavex \
    -o "$work/consumer-$arch.exe"
  # The host must import the plain names the DLL exports.
  # Read the whole table first: grep -q leaving early would end objdump with SIGPIPE,
  # which pipefail counts as a failure.
  imports=$("$arch"-w64-mingw32-objdump -p "$work/consumer-$arch.exe")
  grep -qE '^[[:space:]]+[0-9a-f]+[[:space:]]+[0-9]+[[:space:]]+PlayShowPage_Net$' <<<"$imports" \
    || { echo "check-windows-install: the $arch host does not import PlayShowPage_Net by its plain name" >&2; exit 1; }
  echo "$prefix: Tavex.dll, import library and header install; a C host links against them"
done
