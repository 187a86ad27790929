#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Installs the build into a temporary prefix, reads its manual pages, builds a host
# program against it with find_package(Tavex) and with pkg-config, and runs both, and
# the installed tavex command, against the installed virtual card.
#   install_test.sh BUILD-DIR CONSUMER-SOURCE-DIR C-COMPILER CARD-ADDRESS
set -euo pipefail
build=$1 consumer=$2 cc=$3 card=$4

work=$(mktemp -d /tmp/tavex-install-test-XXXXXX)
. "$(dirname "$0")/../../scripts/lib/cards.sh"
cleanup() {
  cards_stop
  rm -rf "$work"
}
trap cleanup EXIT

prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null
libdir=$(dirname "$(find "$prefix" -name 'libTavex.so.1' | head -1)")
[ -n "$libdir" ] || { echo "no libTavex.so.1 installed" >&2; exit 1; }
[ "$(readelf -d "$libdir/libTavex.so.1" | sed -nE 's/.*soname: \[(.*)\]/\1/p')" = libTavex.so.1 ] \
  || { echo "SONAME is not libTavex.so.1" >&2; exit 1; }

# The installed tree must work from wherever it is put.
mv "$prefix" "$work/moved"
prefix=$work/moved
libdir=$(dirname "$(find "$prefix" -name 'libTavex.so.1' | head -1)")

echo "== man pages"
pages=(tavex tavex-cardsim)
# The gateway and its client are built only where the broker library is installed.
for optional in tavex-gateway tavex-mqtt; do
  if [ -x "$prefix/bin/$optional" ]; then pages+=("$optional"); fi
done
for page in "${pages[@]}"; do
  LC_ALL=C.UTF-8 man -M "$prefix/share/man" "$page" 2>/dev/null | grep -q "^NAME" \
    || { echo "man $page does not find the installed page" >&2; exit 1; }
done

echo "== find_package(Tavex)"
cmake -S "$consumer" -B "$work/cmake-build" -DCMAKE_C_COMPILER="$cc" -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
cmake --build "$work/cmake-build" >/dev/null

echo "== pkg-config tavex"
export PKG_CONFIG_PATH=$libdir/pkgconfig
[ "$(pkg-config --modversion tavex)" = "$(sed -nE 's/^#define TAVEX_VERSION_(MAJOR|MINOR|PATCH) ([0-9]+)/\2/p' "$prefix/include/tavex.h" | paste -sd.)" ] \
  || { echo "tavex.pc and tavex.h disagree on the version" >&2; exit 1; }
# shellcheck disable=SC2046
"$cc" "$consumer/consumer.c" -o "$work/pkg-config-consumer" $(pkg-config --cflags --libs tavex)

echo "== against the virtual card at $card"
card_start "$work/card.out" "$prefix/bin/tavex-cardsim" --address "$card" --events "$work/events.jsonl"

"$work/cmake-build/tavex_consumer" "$card"
LD_LIBRARY_PATH=$libdir "$work/pkg-config-consumer" "$card"
"$prefix/bin/tavex" text --ip "$card" --timeout 500 --retries 2 "欢迎光临"

# Two consumers send page 3 and "AB"; the command sends 欢迎光临 in GBK.
pages=$(grep -c '"name":"play show page"' "$work/events.jsonl" || true)
texts=$(grep -c '"text":"AB"' "$work/events.jsonl" || true)
gbk=$(grep -c '"text_gbk":"bbb6d3adb9e2c1d9"' "$work/events.jsonl" || true)
if [ "$pages" -lt 2 ] || [ "$texts" -lt 2 ] || [ "$gbk" -lt 1 ]; then
  echo "the card did not see every command (pages $pages, texts $texts, GBK texts $gbk)" >&2
  exit 1
fi
echo "install test passed"
