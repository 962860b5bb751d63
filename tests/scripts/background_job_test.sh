#!/usr/bin/env bash
# The background jobs of the test run: a job's result is collected whether it passes, fails, loses
# its process midway or runs past its time limit, and nothing of it is left running.
set -uo pipefail
source "$(dirname "$0")/../../scripts/background-job.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# expect NAME STATUS MAX-SECONDS LIMIT TEXT...: collects job NAME with LIMIT and checks the exit
# status, the texts of the output, the time taken, and that no process of the job remains.
expect() {
  local name=$1 want_status=$2 most=$3 limit=$4; shift 4
  local start=$SECONDS out status
  out=$(background_collect "$work/$name" "$limit" "job $name")
  status=$?
  local took=$((SECONDS - start)) problems=()
  [ "$status" -eq "$want_status" ] || problems+=("exit status $status, not $want_status")
  for text in "$@"; do grep -qF -- "$text" <<<"$out" || problems+=("no \"$text\" in the output"); done
  [ "$took" -le "$most" ] || problems+=("took $took s")
  sleep 0.5
  # Zombies do not count: a process whose parent was killed may wait for a reaper.
  ps -eo sid=,stat= | awk -v sid="$(cat "$work/$name.pid")" '$1 == sid && $2 !~ /^Z/ { found = 1 } END { exit !found }' &&
    problems+=("processes of the job still run")
  if [ ${#problems[@]} -eq 0 ]; then
    echo "ok: $name"
  else
    echo "FAILED: $name: ${problems[*]}"; echo "$out" | sed 's/^/    /'
    failures=$((failures + 1))
  fi
}

background_start "$work/passes" bash -c 'echo all sections pass'
expect passes 0 10 60 "all sections pass"

background_start "$work/fails" bash -c 'echo one section fails; exit 3'
expect fails 1 10 60 "one section fails"

# Killed midway: the job's own shell dies before it can write a status; what it started goes on.
background_start "$work/killed" bash -c 'echo started; sleep 60; echo never'
sleep 1
kill -KILL "$(cat "$work/killed.pid")"
wait 2>/dev/null
expect killed 1 10 60 "job killed FAILED: its process ended without a result; the last lines of" "    started"

background_start "$work/slow" bash -c 'echo thinking; sleep 60'
expect slow 1 10 2 "job slow FAILED: no result after 2 s" "    thinking"

[ "$failures" -eq 0 ]
