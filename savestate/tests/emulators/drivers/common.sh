# What the emulator drivers share: the X session, a run folder that holds every file the
# emulator writes, an emulator started under timeout and stopped again, and bounded waits.
# Sourced by drive-emulator.sh, after which one driver defines check_variant, save_state and
# reload_state.
# shellcheck shell=bash

# How long one emulator may run at most, and how long each wait inside a run may take.
emulator_seconds=${emulator_seconds:-90}
wait_seconds=${wait_seconds:-30}
# shellcheck source=scripts/lib/x-session.bash
source "$(dirname "${BASH_SOURCE[0]}")/../../../../scripts/lib/x-session.bash"
emulator_pid=  # of the timeout process that runs the emulator
trap 'stop_emulator; stop_x_session' EXIT

# Makes the run folder (it must not exist yet) with a home and the XDG folders inside it,
# points every variable an emulator reads its folders from there, and copies the ROM into it
# as game.nes, so that the emulators name their files after "game".
prepare_run_folder() {
  run_folder=$1
  if [[ -e $run_folder ]]; then
    echo "the run folder $run_folder exists already" >&2
    return 1
  fi
  mkdir -p "$run_folder/home/.config" "$run_folder/home/.local/share" "$run_folder/home/.cache" \
           "$run_folder/runtime"
  chmod 700 "$run_folder/runtime"
  run_folder=$(cd "$run_folder" && pwd)
  export HOME=$run_folder/home
  export XDG_CONFIG_HOME=$HOME/.config XDG_DATA_HOME=$HOME/.local/share XDG_CACHE_HOME=$HOME/.cache
  export XDG_RUNTIME_DIR=$run_folder/runtime
  export SDL_AUDIODRIVER=dummy
  unset XDG_CONFIG_DIRS XDG_DATA_DIRS
  cp "$2" "$run_folder/game.nes"
  # shellcheck disable=SC2034  # read by the drivers
  game=$run_folder/game.nes
  emulator_log=$run_folder/emulator.log
}

# Starts the emulator, its output going to the log, under timeout: TERM after
# emulator_seconds, KILL 3 seconds later if it is still there.
start_emulator() {
  timeout --kill-after=3 "$emulator_seconds" "$@" >>"$emulator_log" 2>&1 &
  emulator_pid=$!
  # Until the forked shell has become timeout, emulator_running cannot tell it.
  if ! poll_until "$wait_seconds" --while "$emulator_pid" timeout_started; then
    echo "the emulator did not start under timeout, or ended at once; its log:" >&2
    cat "$emulator_log" >&2
    return 1
  fi
}

# Whether the process started by start_emulator is timeout yet.
timeout_started() {
  local fields
  { read -r -a fields <"/proc/$emulator_pid/stat"; } 2>/dev/null && [[ ${fields[1]} == "(timeout)" ]]
}

# The emulator's own process id: the child of timeout, found in /proc.
emulator_process() {
  local stat fields
  for stat in /proc/[0-9]*/stat; do
    { read -r -a fields <"$stat"; } 2>/dev/null || continue
    # pid (name) state parent ...: the emulators' names hold no blank.
    if [[ ${fields[3]:-} == "$emulator_pid" ]]; then
      echo "${fields[0]}"
      return 0
    fi
  done
  return 1
}

# Whether the emulator still runs: its timeout process is there, alive and still this
# shell's child (the id of a process that has gone may be given to another).
emulator_running() {
  [[ -n $emulator_pid ]] || return 1
  local fields
  { read -r -a fields <"/proc/$emulator_pid/stat"; } 2>/dev/null || return 1
  [[ ${fields[1]} == "(timeout)" && ${fields[2]} != Z && ${fields[3]} == "$$" ]]
}

# Sets `emulator_state` to "it still runs", or to how it ended: "it ended with status N"
# (128 + N: by signal N).
note_emulator_state() {
  emulator_state="it still runs"
  if ! emulator_running; then
    local status=0
    wait "$emulator_pid" || status=$?
    emulator_pid=
    emulator_state="it ended with status $status"
  fi
}

# Ends the emulator if it still runs: TERM through timeout, which also arms its KILL.
stop_emulator() {
  if [[ -n $emulator_pid ]]; then
    if emulator_running; then kill -TERM "$emulator_pid" 2>/dev/null || true; fi
    wait "$emulator_pid" 2>/dev/null || true
    emulator_pid=
  fi
}

# Waits until the emulator ends by itself; fails, and stops it, when it takes longer than
# $1 seconds.
wait_for_emulator_exit() {
  if ! poll_until "$1" emulator_ended; then
    echo "the emulator did not end by itself" >&2
    stop_emulator
    return 1
  fi
  wait "$emulator_pid" || true
  emulator_pid=
}

emulator_ended() { ! emulator_running; }

# Whether the file $1 exists, is not empty and keeps its size for 0.2 seconds: written whole.
file_settled() {
  [[ -s $1 ]] || return 1
  local size
  size=$(stat -c %s "$1")
  sleep 0.2
  [[ -s $1 && $(stat -c %s "$1") == "$size" ]]
}

# Waits for the emulator's window, focuses it and sets `window` to its id.
focus_emulator_window() {
  window=
  if ! poll_until "$wait_seconds" --while "$emulator_pid" emulator_window_shown; then
    note_emulator_state
    echo "the emulator's window did not show ($emulator_state); its log:" >&2
    cat "$emulator_log" >&2
    return 1
  fi
  bounded "focusing the emulator's window" xdotool windowfocus --sync "$window"
}

# Whether the emulator shows a window; sets `window` to its id.
emulator_window_shown() {
  local process
  process=$(emulator_process) || return 1
  window=$(xdotool search --onlyvisible --pid "$process" 2>/dev/null | head -n 1 || true)
  [[ -n $window ]]
}

# Presses key $1 for a tenth of a second: an emulator that reads the keys' state once a frame
# sees it even when a frame takes long.
press() {
  xdotool keydown "$1"
  sleep 0.1
  xdotool keyup "$1"
}

# save_until_ran FILE COMMAND...: runs COMMAND (a key press, a network command) until FILE
# holds a whole state in which the test ROM has run: its markers written, its mirror of the
# party up to date ("$ORVO_STATE_CHECK" ran). A state saved before the game ran a frame, at
# start or after a load, is deleted and saved again; a command that was lost is sent again
# after 2 seconds. Fails after wait_seconds.
save_until_ran() {
  local file=$1 deadline=$((SECONDS + wait_seconds)) next=0
  shift
  rm -f "$file"
  while :; do
    if ((SECONDS > deadline)) || ! emulator_running; then
      echo "no state in which the game ran was written to $file; the emulator's log:" >&2
      if [[ -e $file ]]; then "$ORVO_STATE_CHECK" ran "$file" || true; fi
      cat "$emulator_log" >&2
      return 1
    fi
    if ((SECONDS >= next)); then
      "$@"
      next=$((SECONDS + 2))
    fi
    sleep 0.1
    if file_settled "$file"; then
      "$ORVO_STATE_CHECK" ran "$file" >/dev/null 2>&1 && return 0
      echo "the game had not run in the state saved to $file: saving again" >&2
      rm -f "$file"
      next=0
    fi
  done
}

# Copies the state $1 to $2, failing when there is none.
deliver_state() {
  if [[ ! -s $1 ]]; then
    echo "the emulator wrote no state to $1; its log:" >&2
    cat "$emulator_log" >&2
    return 1
  fi
  cp "$1" "$2"
}
