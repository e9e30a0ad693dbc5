# Mednafen (1.29): keys through xdotool. F5 saves slot 0 and F7 loads it, in
# $MEDNAFEN_HOME/mcs/game.<MD5 of PRG and CHR>.mc0; Escape ends it. It says nothing when it
# loads, and a key it misses is lost: a reload loads and saves again until the state it saved
# holds the party of the one it was given. Variants: gzip (its default) and uncompressed
# (filesys.state_comp_level -1).
# shellcheck shell=bash
# shellcheck disable=SC2154  # run_folder, game, emulator_pid, emulator_log, wait_seconds: common.sh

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
  mkdir -p "$MEDNAFEN_HOME/mcs"
  local level=6
  [[ $1 == uncompressed ]] && level=-1
  start_emulator /usr/games/mednafen -sound 0 -autosave 0 -filesys.state_comp_level "$level" "$game"
  focus_emulator_window
}

quit_mednafen() {
  press Escape
  wait_for_emulator_exit "$wait_seconds"
}

save_state() {
  local variant=$1 out=$2
  start_mednafen "$variant"
  save_until_ran "$(slot_file)" press F5
  quit_mednafen
  deliver_state "$(slot_file)" "$out"
}

# Puts the state in slot 0, loads it, lets the game run and saves slot 0 again; once more
# while the saved state does not hold the loaded party ("$ORVO_STATE_CHECK" loaded).
reload_state() {
  local variant=$1 in=$2 out=$3 deadline=$((SECONDS + wait_seconds))
  export MEDNAFEN_HOME=$HOME/mednafen
  mkdir -p "$MEDNAFEN_HOME/mcs"
  cp "$in" "$run_folder/loaded.mc0"
  start_mednafen "$variant"
  while :; do
    cp "$run_folder/loaded.mc0" "$(slot_file)"
    press F7
    save_until_ran "$(slot_file)" press F5
    "$ORVO_STATE_CHECK" loaded "$run_folder/loaded.mc0" "$(slot_file)" >/dev/null 2>&1 && break
    echo "Mednafen had not loaded the state: loading again" >&2
    if ((SECONDS > deadline)); then
      echo "Mednafen did not load the state" >&2
      "$ORVO_STATE_CHECK" loaded "$run_folder/loaded.mc0" "$(slot_file)" || true
      return 1
    fi
  done
  quit_mednafen
  deliver_state "$(slot_file)" "$out"
}
