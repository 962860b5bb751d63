# Long commands run in the background while a test run goes on, and their results collected at
# the end. Sourced by build.sh. A job NAME keeps its files beside NAME: NAME.log (its output),
# NAME.pid (its process, which leads a session of its own), NAME.status (its exit status, written
# when it ends).

# background_start NAME COMMAND...: starts the command at a lower priority, so that the timed tests
# and games of the run keep their pace.
background_start() {
  local name=$1; shift
  rm -f "$name.status" "$name.status.part"
  # The status is written whole under another name and then renamed, so it is never read half-written.
  setsid -w nice -n 10 bash -c '"$@" >"$0.log" 2>&1; echo $? >"$0.status.part" && mv "$0.status.part" "$0.status"' \
    "$name" "$@" </dev/null >/dev/null 2>&1 &
  echo $! >"$name.pid"
  date +%s >"$name.started"
}

# background_stop NAME: ends whatever is left of the job and of what it started, unless it has ended.
background_stop() {
  local name=$1
  if [ -f "$name.pid" ] && [ ! -f "$name.status" ]; then
    pkill -s "$(cat "$name.pid")" 2>/dev/null || true
  fi
}

# background_collect NAME LIMIT TITLE: waits for the job, shows its output and succeeds when it
# passed. It gives up when the job's process is gone without a result, or when LIMIT seconds have
# passed since it started; then one line says which, with the end of the log.
background_collect() {
  local name=$1 limit=$2 title=$3
  local pid started failure=""
  pid=$(cat "$name.pid")
  started=$(cat "$name.started")
  while [ ! -f "$name.status" ]; do
    if ! kill -0 "$pid" 2>/dev/null; then
      [ -f "$name.status" ] && break
      failure="its process ended without a result"
    elif [ $(($(date +%s) - started)) -ge "$limit" ]; then
      failure="no result after $limit s"
    fi
    if [ -n "$failure" ]; then
      background_stop "$name"
      echo "$title FAILED: $failure; the last lines of $name.log:"
      tail -n 20 "$name.log" 2>/dev/null | sed 's/^/    /'
      return 1
    fi
    sleep 1
  done
  cat "$name.log"
  [ "$(cat "$name.status")" = 0 ]
}
