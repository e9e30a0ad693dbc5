# Nestopia UE (1.52): keys through xdotool. F5 and F6 save slots 0 and 1, F7 loads slot 0,
# in $XDG_DATA_HOME/nestopia/state/game_<slot>.nst; it logs "State Loaded" once it has
# loaded. Under Xvfb SDL reports a 0 Hz refresh rate, by which Nestopia divides: the preload
# library in ORVO_REFRESH_RATE_LIBRARY reports 60 Hz instead. Nestopia leaves SIGTERM to SDL
# and then ignores it: a run ends by closing its connection to the X server. One variant:
# default.
# shellcheck shell=bash
# shellcheck disable=SC2154  # run_folder, game, emulator_pid, emulator_log, wait_seconds: common.sh

check_variant() {
  [[ $1 == default ]] || { echo "Nestopia variants: default" >&2; exit 2; }
  [[ -f ${ORVO_REFRESH_RATE_LIBRARY:-} ]] || { echo "ORVO_REFRESH_RATE_LIBRARY names no file" >&2; exit 2; }
}

slot_file() { echo "$XDG_DATA_HOME/nestopia/state/game_$1.nst"; }

start_nestopia() {
  start_emulator env LD_PRELOAD="$ORVO_REFRESH_RATE_LIBRARY" /usr/games/nestopia "$game"
  focus_emulator_window
}

# Ends Nestopia by killing its X client; it exits on the lost connection.
quit_nestopia() {
  xdotool windowkill "$window" 2>/dev/null || true
  wait_for_emulator_exit "$wait_seconds"
}

save_state() {
  local out=$2
  start_nestopia
  save_until_ran "$(slot_file 0)" press F5
  quit_nestopia
  deliver_state "$(slot_file 0)" "$out"
}

# Loads slot 0 (F7, again every 2 seconds until the log says so), lets the game run and
# saves slot 1.
reload_state() {
  local in=$2 out=$3 deadline=$((SECONDS + wait_seconds)) next=0
  mkdir -p "$(dirname "$(slot_file 0)")"
  cp "$in" "$(slot_file 0)"
  start_nestopia
  until grep -q '^State Loaded' "$emulator_log"; do
    if ((SECONDS > deadline)); then
      echo "Nestopia did not load the state; its log:" >&2
      cat "$emulator_log" >&2
      return 1
    fi
    if ((SECONDS >= next)); then
      press F7
      next=$((SECONDS + 2))
    fi
    sleep 0.1
  done
  save_until_ran "$(slot_file 1)" press F6
  quit_nestopia
  deliver_state "$(slot_file 1)" "$out"
}
