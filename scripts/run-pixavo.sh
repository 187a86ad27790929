#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Opens the demo window pixavo against virtual cards on this machine: one on the
# network at 127.0.0.2 (UDP 8800, TCP 8900, and connecting to the window's card server on
# port 8902 once "打开服务" is clicked) and one on a serial pseudo-terminal, mapped to COM1.
# What each card decodes is printed here as the buttons are clicked.
#
#   scripts/run-pixavo.sh                  the cards confirm every command
#   scripts/run-pixavo.sh --reply refuse2  the cards refuse (see build/tools/tavex-cardsim --help)
set -euo pipefail
cd "$(dirname "$0")/.."

reply=accept
while [ $# -gt 0 ]; do
  case "$1" in
    --reply) reply="${2:?--reply needs a policy}"; shift 2 ;;
    -h|--help) sed -n '3,10p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "run-pixavo: unknown argument $1" >&2; exit 2 ;;
  esac
done

scripts/install-deps

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j2 --target tavex-cardsim pixavo
if [ ! -x build/demo/pixavo ]; then
  echo "run-pixavo: the demo window was not built (is Qt 6 installed? see the cmake output)" >&2
  exit 1
fi
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  echo "run-pixavo: no display (DISPLAY / WAYLAND_DISPLAY); run it on a desktop session" >&2
  exit 1
fi

cardsim=$PWD/build/tools/tavex-cardsim
out=$PWD/build/run-pixavo
server_port=8902
rm -rf "$out"
mkdir -p "$out"

. scripts/lib/cards.sh
follow_pid=
stop_all() {
  cards_stop
  if [ -n "$follow_pid" ]; then kill -TERM "$follow_pid" 2>/dev/null || true; wait "$follow_pid" 2>/dev/null || true; fi
}
trap stop_all EXIT

start_card() {  # name, options...
  local name=$1
  shift
  card_start "$out/$name.out" "$cardsim" "$@" --reply "$reply" --events "$out/$name-events.jsonl" \
    --log "$out/$name.log" --state "$out/$name-state.json" || { echo "run-pixavo: the $name card failed" >&2; exit 1; }
}

start_card network --address 127.0.0.2 --listen --connect 127.0.0.1:$server_port --http 127.0.0.2:8080
start_card serial --serial --link "$out/ttyCARD" --rs485-address 1 --http 127.0.0.2:8081
echo "== virtual cards"
sed 's/^/  /' "$out/network.out" "$out/serial.out"
echo
echo "== what the cards decode (network: $out/network.log, serial: $out/serial.log)"
tail -n 0 -F "$out/network.log" "$out/serial.log" 2>/dev/null &
follow_pid=$!

# Two 16 x 16 pictures (24-bit BMP, dark and light) for the image-group tab.
write_bmp() {
  printf 'BM\x36\x03\0\0\0\0\0\0\x36\0\0\0\x28\0\0\0\x10\0\0\0\x10\0\0\0\x01\0\x18\0' >"$1"
  printf '\0\0\0\0\0\x03\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0' >>"$1"
  head -c 768 /dev/zero | tr '\0' "$2" >>"$1"
}
write_bmp "$out/dark.bmp" '\000'
write_bmp "$out/light.bmp" '\377'

echo
echo "Opening the window: card IP 127.0.0.2, card server port $server_port, COM1 = $out/ttyCARD."
echo "Pictures for the image-group tab: $out/dark.bmp, $out/light.bmp. Close the window to stop."
echo "Watch the panels change as you click: http://127.0.0.2:8080/ (network card), http://127.0.0.2:8081/ (serial card)."
# Paths relative to the checkout, where the window starts: its fields show them so.
build/demo/pixavo --card-ip 127.0.0.2 --server-port "$server_port" --com-port 1 \
  --map-com "1=build/run-pixavo/ttyCARD" --picture build/run-pixavo/dark.bmp --picture build/run-pixavo/light.bmp || true
