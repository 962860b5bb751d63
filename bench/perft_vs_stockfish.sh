#!/usr/bin/env bash
# Times build/bench/perft against Debian's stockfish ("go perft N", one thread, which also counts
# the last ply in bulk) as whole processes, and prints our speed relative to it (stockfish's time
# divided by ours; 1.0 means equally fast).
#   bench/perft_vs_stockfish.sh [ROUNDS]   (the best of ROUNDS runs each, default 3)
set -euo pipefail
cd "$(dirname "$0")/.."
perft=build/bench/perft
stockfish=$(command -v stockfish || echo /usr/games/stockfish)
rounds=${1:-3}
[ -x "$perft" ] || { echo "build first: ./build.sh build" >&2; exit 1; }
[ -x "$stockfish" ] || { echo "stockfish not found (apt-get install stockfish)" >&2; exit 1; }

now_ms() { date +%s%3N; }

run_ours() {  # run_ours DEPTH FEN -> prints "count ms"
  local start end count
  start=$(now_ms)
  count=$("$perft" "$1" "$2" 2>/dev/null | head -1)
  end=$(now_ms)
  echo "$count $((end - start))"
}

run_stockfish() {  # run_stockfish DEPTH FEN -> prints "count ms"
  local start end count
  start=$(now_ms)
  count=$(printf 'setoption name Threads value 1\nposition fen %s\ngo perft %s\nquit\n' "$2" "$1" |
    "$stockfish" | sed -n 's/^Nodes searched: //p')
  end=$(now_ms)
  echo "$count $((end - start))"
}

compare() {  # compare NAME DEPTH FEN
  local best_ours=999999999 best_sf=999999999 ours sf count_ours count_sf ms
  for _ in $(seq "$rounds"); do
    read -r count_ours ms < <(run_ours "$2" "$3")
    [ "$ms" -lt "$best_ours" ] && best_ours=$ms
    read -r count_sf ms < <(run_stockfish "$2" "$3")
    [ "$ms" -lt "$best_sf" ] && best_sf=$ms
  done
  if [ "$count_ours" != "$count_sf" ]; then
    echo "$1: counts differ: ours $count_ours, stockfish $count_sf" >&2
    exit 1
  fi
  ours=$best_ours
  sf=$best_sf
  awk -v n="$1" -v d="$2" -v c="$count_ours" -v o="$ours" -v s="$sf" \
    'BEGIN { printf "%-10s depth %d  %11d leaves  perft %6d ms  stockfish %6d ms  ratio %.2f\n", n, d, c, o, s, s / (o > 0 ? o : 1) }'
}

compare startpos 6 "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"
compare kiwipete 5 "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1"
