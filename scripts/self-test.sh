#!/usr/bin/env bash
# Runs the "test" command of built deliverables from the repository root (where test/ holds the
# data files) and fails unless each run passes every section and reads the test positions.
#   scripts/self-test.sh [x86|arm|all]   the two x86 programs (the default), the ARM program under
#                                        qemu (several minutes: the perft section alone takes
#                                        over three), or all three
set -euo pipefail
cd "$(dirname "$0")/.."

sections=(
  "popcount" "bitscan" "time classes" "static exchange evaluation" "disambiguations"
  "checking smoothness of game phase scaling" "evaluation" "endgame evaluation" "pst symmetry"
  "fen validation" "move generation" "move legality test" "zobrist hashing" "lazy evaluation"
  "condition wait" "context isolation" "perft"
)
expected_out=$(mktemp)
for s in "${sections[@]}"; do echo "Checking $s... pass"; done >"$expected_out"

failures=0
check_run() {  # check_run NAME TIME-LIMIT COMMAND...
  local name=$1 limit=$2; shift 2
  local out err status=0 start=$SECONDS
  out=$(mktemp); err=$(mktemp)
  timeout "$limit" "$@" test >"$out" 2>"$err" || status=$?
  local problems=()
  [ "$status" -eq 0 ] || problems+=("exit status $status")
  grep '^Checking ' "$out" | cmp -s - "$expected_out" || problems+=("the 17 \"Checking ...pass\" lines differ")
  # The perft section's dots share the last line of standard error.
  grep -Eq '(^|\.)Self test passed$' "$err" || problems+=("no \"Self test passed\"")
  grep -Eqx 'Max positional score difference: [1-9][0-9]*' "$out" ||
    problems+=("no \"Max positional score difference\" above 0 (test positions not read)")
  if [ ${#problems[@]} -eq 0 ]; then
    echo "$name: self test passed in $((SECONDS - start)) s"
  else
    echo "$name: self test FAILED: ${problems[*]}"
    echo "--- standard output"; cat "$out"
    echo "--- standard error"; cat "$err"
    failures=$((failures + 1))
  fi
  rm -f "$out" "$err"
}

which=${1:-x86}
case "$which" in x86|arm|all) ;; *) echo "usage: scripts/self-test.sh [x86|arm|all]" >&2; exit 2 ;; esac
if [ "$which" != arm ]; then
  for program in build/quillmore build/quillmore-popcnt; do
    if [ -x "$program" ]; then
      check_run "$program" 300 "$program"
    else
      echo "$program: not built"
      failures=$((failures + 1))
    fi
  done
fi
if [ "$which" != x86 ]; then
  if [ -x build-arm32/quillmore-arm32 ] && command -v qemu-arm >/dev/null; then
    check_run build-arm32/quillmore-arm32 1800 qemu-arm -L /usr/arm-linux-gnueabihf build-arm32/quillmore-arm32
  else
    echo "build-arm32/quillmore-arm32: not built, or no qemu-arm"
    failures=$((failures + 1))
  fi
fi
rm -f "$expected_out"
[ "$failures" -eq 0 ]
