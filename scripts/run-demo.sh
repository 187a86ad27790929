#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# The run command: installs what is missing, builds, starts a virtual card on 127.0.0.2
# (listening on UDP 8800 and TCP 8900, and connecting to the host's card server on port
# 8902 as a card does) and one on a serial pseudo-terminal, runs the example host program
# against them, prints what the cards decoded, stops the cards, and says where the
# pictures of their panels are.
#
#   scripts/run-demo.sh                  every command confirmed (result 0)
#   scripts/run-demo.sh --reply refuse2  the cards refuse: result 3 (network voice: 1, its
#                                        reply form has no refusal the library reads)
#   scripts/run-demo.sh --reply refuse3  result 4 on the network, 1 on serial lines
#   scripts/run-demo.sh --reply silent   the cards stay quiet: 2 on the network, 1 on serial
#   (also garbage, late:MS, pieces; see build/tools/tavex-cardsim --help)
set -euo pipefail
cd "$(dirname "$0")/.."

reply=accept
while [ $# -gt 0 ]; do
  case "$1" in
    --reply) reply="${2:?--reply needs a policy}"; shift 2 ;;
    -h|--help) sed -n '3,13p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "run-demo: unknown argument $1" >&2; exit 2 ;;
  esac
done

scripts/install-deps

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j2 --target tavex-cardsim tavex-host-example

cardsim=$PWD/build/tools/tavex-cardsim
host=$PWD/build/tools/tavex-host-example
out=$PWD/build/run-demo
server_port=8902
rm -rf "$out"
mkdir -p "$out"

. scripts/lib/cards.sh
trap cards_stop EXIT

start_card() {  # name, options...
  local name=$1
  shift
  card_start "$out/$name.out" "$cardsim" "$@" --reply "$reply" --events "$out/$name-events.jsonl" \
    --log "$out/$name.log" --state "$out/$name-state.json" --panel-png "$out/$name-panel.png" || { echo "run-demo: the $name card failed" >&2; exit 1; }
}

start_card network --address 127.0.0.2 --listen --connect 127.0.0.1:$server_port
start_card serial --serial --link "$out/ttyCARD" --rs485-address 1
echo "== virtual cards"
sed 's/^/  /' "$out/network.out" "$out/serial.out"

echo
echo "== example host program (run in $out, where the calling service writes cs_logs/)"
echo "   tavex-host-example --server $server_port 127.0.0.2 1 $out/ttyCARD 1"
status=0
(cd "$out" && "$host" --server "$server_port" 127.0.0.2 1 "$out/ttyCARD" 1) || status=$?

cards_stop
echo
echo "== what the network card decoded ($out/network.log)"
sed 's/^/  /' "$out/network.log"
echo
echo "== what the serial card decoded ($out/serial.log)"
sed 's/^/  /' "$out/serial.log"
echo
echo "Events as JSON lines: $out/*-events.jsonl; the cards' state: $out/*-state.json"
echo
echo "== what the cards' panels show at the end (the values they cannot draw are listed beside)"
for name in network serial; do
  echo "  $name card: $out/$name-panel.png"
done
# With the cards accepting, every offered command must have been confirmed.
if [ "$reply" = accept ]; then exit "$status"; fi
