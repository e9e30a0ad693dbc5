# Mednafen (1.29): keys through xdotool, F5 saves slot 0 and F7 loads it, to and from
# $MEDNAFEN_HOME/mcs/game.<MD5 of PRG and CHR>.mc0; Escape ends it. Variants: gzip (its
# default) and uncompressed (filesys.state_comp_level -1).
# shellcheck shell=bash

check_variant() {
  [[ $1 == gzip || $1 == uncompressed ]] || { echo "Mednafen variants: gzip, uncompressed" >&2; exit 2; }
}

# The slot file: Mednafen names it after the MD5 of the ROM without its 16-byte header.
slot_file() {
  local md5
  md5=$(tail -c +17 "$game" | md5sum | cut -d ' ' -f 1)
  echo "$MEDNAFEN_HOME/mcs/game.$md5.mc0"
}

start_mednafen() {
  export MEDNAFEN_HOME=$HOME/mednafen
  mkdir -p "$MEDNAFEN_HOME"
  local level=6
  [[ $1 == uncompressed ]] && level=-1
  start_emulator /usr/games/mednafen -sound 0 -autosave 0 -filesys.state_comp_level "$level" "$game"
  window=$(focus_emulator_window)
}

quit_mednafen() {
  xdotool key Escape
  wait_for_emulator_exit "$wait_seconds"
}

save_state() {
  local variant=$1 out=$2
  start_mednafen "$variant"
  sleep 0.5  # the game runs a little first
  press_until_written F5 "$(slot_file)"
  quit_mednafen
  deliver_state "$(slot_file)" "$out"
}

# Loads slot 0, lets the game run, moves the loaded file aside and saves slot 0 anew.
reload_state() {
  local variant=$1 in=$2 out=$3
  export MEDNAFEN_HOME=$HOME/mednafen
  mkdir -p "$MEDNAFEN_HOME/mcs"
  cp "$in" "$(slot_file)"
  start_mednafen "$variant"
  sleep 0.5
  # Loading is repeatable: a second F7 makes sure of it should the first be lost.
  xdotool key F7
  sleep 0.5
  xdotool key F7
  sleep 0.5  # the game runs on the loaded state
  mv "$(slot_file)" "$run_folder/loaded.mc0"
  press_until_written F5 "$(slot_file)"
  quit_mednafen
  deliver_state "$(slot_file)" "$out"
}
