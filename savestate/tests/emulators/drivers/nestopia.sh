# Nestopia UE (1.52): keys through xdotool, F5 saves slot 0 and F7 loads it, to and from
# $XDG_DATA_HOME/nestopia/state/game_0.nst. Under Xvfb SDL reports a 0 Hz refresh rate, by
# which Nestopia divides: the preload library in ORVO_REFRESH_RATE_LIBRARY reports 60 Hz
# instead. Nestopia leaves SIGTERM to SDL, which it then ignores: the run ends by closing its
# connection to the X server. One variant: default.
# shellcheck shell=bash

check_variant() {
  [[ $1 == default ]] || { echo "Nestopia variants: default" >&2; exit 2; }
  [[ -f ${ORVO_REFRESH_RATE_LIBRARY:-} ]] || { echo "ORVO_REFRESH_RATE_LIBRARY names no file" >&2; exit 2; }
}

slot_file() { echo "$XDG_DATA_HOME/nestopia/state/game_0.nst"; }

start_nestopia() {
  start_emulator env LD_PRELOAD="$ORVO_REFRESH_RATE_LIBRARY" /usr/games/nestopia "$game"
  window=$(focus_emulator_window)
}

# Ends Nestopia by killing its X client; it exits on the lost connection.
quit_nestopia() {
  xdotool windowkill "$window" 2>/dev/null || true
  wait_for_emulator_exit "$wait_seconds"
}

save_state() {
  local out=$2
  start_nestopia
  sleep 0.5  # the game runs a little first
  press_until_written F5 "$(slot_file)"
  quit_nestopia
  deliver_state "$(slot_file)" "$out"
}

# Loads slot 0, lets the game run, moves the loaded file aside and saves slot 0 anew.
reload_state() {
  local in=$2 out=$3
  mkdir -p "$(dirname "$(slot_file)")"
  cp "$in" "$(slot_file)"
  start_nestopia
  sleep 0.5
  # Loading is repeatable: a second F7 makes sure of it should the first be lost.
  xdotool key F7
  sleep 0.5
  xdotool key F7
  sleep 0.5  # the game runs on the loaded state
  mv "$(slot_file)" "$run_folder/loaded.nst"
  press_until_written F5 "$(slot_file)"
  quit_nestopia
  deliver_state "$(slot_file)" "$out"
}
