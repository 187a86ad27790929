#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Cross-builds Tavex.dll for 32- and 64-bit Windows with MinGW-w64 and checks that each
# exports exactly the module-definition file's names at their ordinals, undecorated,
# and that the 32-bit exports really are stdcall (the callee pops: Name@N). Arguments are
# passed on to CMake (the test command passes -DTAVEX_WARNINGS_AS_ERRORS=ON).
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=$(nproc 2>/dev/null || echo 2)
def=library/core/Tavex.def
expected=$(grep -E '^[[:space:]]*[A-Za-z_][A-Za-z0-9_]*[[:space:]]+@[0-9]+' "$def" \
           | awk '{sub("@","",$2); print $2, $1}' | sort -n)

for arch in i686 x86_64; do
  dir=build-windows-$arch
  cmake -S . -B "$dir" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-$arch.cmake -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
  cmake --build "$dir" -j"$jobs" --target Tavex
  dll=$dir/library/Tavex.dll
  [ -f "$dll" ] || { echo "no $dll" >&2; exit 1; }

  # The name table lists "[ordinal - base] Name"; add the ordinal base back.
  table=$("$arch"-w64-mingw32-objdump -p "$dll")
  base=$(sed -nE 's/^Ordinal Base[[:space:]]+([0-9]+).*/\1/p' <<<"$table" | head -1)
  actual=$(sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' <<<"$table" \
           | sed -nE 's/^[[:space:]]*\[[[:space:]]*([0-9]+)\][[:space:]]+([^[:space:]]+)$/\1 \2/p' \
           | awk -v base="$base" '{print $1 + base, $2}' | sort -n)
  if [ "$actual" != "$expected" ]; then
    echo "$dll: export table differs from $def" >&2
    diff <(echo "$expected") <(echo "$actual") >&2 || true
    exit 1
  fi
  if [ "$arch" = i686 ]; then
    symbols=$(i686-w64-mingw32-nm "$dll")
    while read -r _ name; do
      grep -qE " T _${name}@[0-9]+$" <<<"$symbols" || { echo "$name is not stdcall in $dll" >&2; exit 1; }
    done <<<"$expected"
  fi
  echo "$dll: $(wc -l <<<"$expected") exports at their ordinals, undecorated"
done
