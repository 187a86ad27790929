# SPDX-License-Identifier: Apache-2.0
# shellcheck shell=bash
# Starting and stopping virtual cards (tavex-cardsim) from scripts; source it:
#
#   . scripts/lib/cards.sh
#   card_start OUT PROGRAM ARGS...  starts PROGRAM ARGS (a tavex-cardsim) with its output
#                                   in the file OUT and returns once the card says it is
#                                   ready; its process id is then in $card_pid. Returns 1
#                                   (the card's output on standard error) when the card
#                                   ends or stays silent for $TAVEX_CARD_START_SECONDS
#                                   (default 20) first.
#   card_stop PID...                ends those cards and waits for them
#   cards_stop                      ends every card card_start started
#
# The card's output reaches OUT through a pipe that is read line by line, so the wait
# ends the moment the ready line arrives (or the card dies) rather than on a poll.

card_pids=()
card_pid=
declare -gA card_readers=()  # card pid -> pid of the cat copying its output

card_start() {
  local out=$1
  shift
  local fifo fd line
  fifo=$(mktemp -u "${TMPDIR:-/tmp}/tavex-card-XXXXXX")
  mkfifo "$fifo"
  : >"$out"
  "$@" >"$fifo" 2>&1 &
  card_pid=$!
  card_pids+=("$card_pid")
  exec {fd}<"$fifo"
  rm -f "$fifo"
  while IFS= read -r -t "${TAVEX_CARD_START_SECONDS:-20}" -u "$fd" line; do
    printf '%s\n' "$line" >>"$out"
    case $line in
      *"tavex-cardsim: ready (pid"* | *'"event":"ready"'*)
        # The rest of the card's output keeps flowing into OUT until the card ends.
        cat <&"$fd" >>"$out" &
        card_readers[$card_pid]=$!
        exec {fd}<&-
        return 0 ;;
    esac
  done
  exec {fd}<&-
  if kill -0 "$card_pid" 2>/dev/null; then
    echo "the virtual card ($*) did not get ready; its output:" >&2
    card_stop "$card_pid"
  else
    wait "$card_pid" 2>/dev/null || true
    echo "the virtual card ($*) did not start; its output:" >&2
  fi
  cat "$out" >&2
  return 1
}

card_stop() {
  local pid
  for pid in "$@"; do kill -TERM "$pid" 2>/dev/null || true; done
  for pid in "$@"; do
    # A card ends on TERM; wait reaps it (and returns at once for one already reaped).
    wait "$pid" 2>/dev/null || true
    # The copy ends with the card's output; after it, OUT is complete.
    if [ -n "${card_readers[$pid]:-}" ]; then
      wait "${card_readers[$pid]}" 2>/dev/null || true
      unset "card_readers[$pid]"
    fi
  done
  local kept=() p
  for p in "${card_pids[@]}"; do
    [[ " $* " == *" $p "* ]] || kept+=("$p")
  done
  card_pids=("${kept[@]}")
}

cards_stop() {
  [ ${#card_pids[@]} -eq 0 ] || card_stop "${card_pids[@]}"
}
