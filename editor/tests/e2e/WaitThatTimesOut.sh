#!/usr/bin/env bash
# The X session helper itself: a script whose wait for a window times out must say which
# wait it was and fail as soon as the wait is over, not end silently or run on.
#   WaitThatTimesOut.sh
set -euo pipefail
helper="$(dirname "$0")/../../../scripts/lib/x-session.bash"
# shellcheck source=scripts/lib/x-session.bash
source "$helper"
make_work_folder
# A program that never shows a window.
printf '#!/bin/sh\nexec sleep 60\n' >"$work/no-window"
chmod +x "$work/no-window"

started=$SECONDS
status=0
# An end-to-end script as the others are written, with a short wait.
bash -c 'set -euo pipefail
  wait_seconds=2
  source "$1"
  trap stop_x_session EXIT
  start_x_server
  start_editor "$2"
  echo "went on past the wait"' _ "$helper" "$work/no-window" >"$work/out" 2>"$work/err" || status=$?
elapsed=$((SECONDS - started))

problems=()
((status != 0)) || problems+=("the script did not fail")
! grep -q "went on" "$work/out" || problems+=("the script went on past the wait")
grep -q 'timed out after 2 s: waiting for a window titled "Orvo 3 Editor v1.0"' "$work/err" ||
  problems+=("the script did not say which wait timed out; it said: $(cat "$work/err")")
((elapsed <= 10)) || problems+=("the script took $elapsed s for a wait of 2 s")
if ((${#problems[@]} > 0)); then
  printf '%s\n' "${problems[@]}" >&2
  exit 1
fi
echo "1 passed, 0 failed"
