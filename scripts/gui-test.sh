#!/usr/bin/env bash
# Real-GUI test: Debian's xboard, headless under Xvfb, plays short games of the engine against
# itself, once over the xboard protocol and once over UCI through polyglot, then the saved PGN is
# checked: every game finished with a result, none by an illegal move, a time forfeit or a crash.
#   scripts/gui-test.sh [ENGINE]     (default build/quillmore)
# GUI_TEST_GAMES sets the games per match (2), GUI_TEST_PROTOCOLS the matches ("xboard uci").
set -euo pipefail
cd "$(dirname "$0")/.."
engine=$(realpath "${1:-build/quillmore}")
games=${GUI_TEST_GAMES:-2}
# Debian installs the GUI, the adapter and the engines under /usr/games.
export PATH=$PATH:/usr/games

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# xboard keeps its settings in the home directory; give it a scratch one.
export HOME=$work

failures=0

# match NAME PROTOCOL: PROTOCOL is xboard or uci.
match() {
  local name=$1 protocol=$2
  local dir=$work/$name
  mkdir -p "$dir"
  local engine_args=()
  if [ "$protocol" = uci ]; then
    # xboard runs the engine through its polyglot adapter; the engine reads "uci" from its input.
    engine_args=(-fcp "$engine" -fUCI -scp "$engine" -sUCI
                 -adapterCommand 'polyglot -noini -ec "%fcp" -ed "%fd"')
  else
    engine_args=(-fcp "$engine --nobook xboard" -scp "$engine --nobook xboard")
  fi
  echo "== $name: $games games over $protocol"
  local status=0
  (cd "$dir" && timeout $((60 * games + 60)) xvfb-run -a -s "-screen 0 1024x768x24" xboard \
      "${engine_args[@]}" -fd "$dir" -sd "$dir" \
      -mg "$games" -tc 0:03 -inc 0.1 -mps 0 -xponder -smpCores 1 -defaultHashSize 16 \
      -sgf "$dir/games.pgn" -noGUI -popupExitMessage false -autoCallFlag true \
      -debug -nameOfDebugFile "$dir/xboard.debug" >"$dir/xboard.out" 2>&1) || status=$?
  if ! check_pgn "$dir/games.pgn"; then
    echo "-- xboard output:"; tail -20 "$dir/xboard.out" || true
    echo "-- end of the xboard debug log:"; tail -40 "$dir/xboard.debug" 2>/dev/null || true
    failures=$((failures + 1))
  elif [ "$status" -ne 0 ]; then
    echo "xboard ended with status $status"
    tail -20 "$dir/xboard.out" || true
    failures=$((failures + 1))
  fi
}

# check_pgn FILE: the expected number of games, each with a result, none lost by a fault.
check_pgn() {
  local pgn=$1
  if [ ! -s "$pgn" ]; then
    echo "FAIL: no games saved"
    return 1
  fi
  local count results bad
  count=$(grep -c '^\[Event ' "$pgn" || true)
  results=$(grep -cE '^\[Result "(1-0|0-1|1/2-1/2)"\]' "$pgn" || true)
  # The comment before the result says how the game ended.
  bad=$(grep -oE '\{[^}]*\} *(1-0|0-1|1/2-1/2|\*)' "$pgn" |
        grep -iE 'time|illegal|forfeit|error|exit|disconnect|crash|abort|\*$' || true)
  grep -oE '\{[^}]*\} *(1-0|0-1|1/2-1/2|\*)' "$pgn" | sed 's/^/   /'
  if [ "$count" -ne "$games" ] || [ "$results" -ne "$games" ] || [ -n "$bad" ]; then
    echo "FAIL: $count games, $results with a result (expected $games); faulty endings: ${bad:-none}"
    return 1
  fi
  echo "ok: $count games finished"
}

for protocol in ${GUI_TEST_PROTOCOLS:-xboard uci}; do
  match "$protocol" "$protocol"
done

if [ "$failures" -ne 0 ]; then
  echo "GUI test failed"
  exit 1
fi
echo "GUI test passed"
