# Waits for a condition for a bounded time. Sourced by x-session.bash and by the scripts
# that wait without an X session.
# shellcheck shell=bash

# poll_until SECONDS [--while PID] COMMAND...: runs COMMAND every tenth of a second until it
# succeeds. Fails once SECONDS have passed, or at once when the process PID has gone; the
# caller says what did not come.
poll_until() {
  local deadline=$((SECONDS + $1)) alive=
  shift
  if [[ $1 == --while ]]; then
    alive=$2
    shift 2
  fi
  until "$@"; do
    if ((SECONDS > deadline)) || { [[ -n $alive ]] && ! kill -0 "$alive" 2>/dev/null; }; then return 1; fi
    sleep 0.1
  done
}
