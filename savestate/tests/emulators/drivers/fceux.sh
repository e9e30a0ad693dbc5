# FCEUX (2.6): driven by a Lua script (fceux.lua). The compressed states are the slot saves
# FCEUX writes at exit (--savestate 0), loaded at start by --loadstate 0; the uncompressed
# ones are those of Lua's savestate library. 99 switches a slot option off, since FCEUX
# keeps --loadstate and --savestate in its configuration.
# shellcheck shell=bash

check_variant() {
  [[ $1 == compressed || $1 == uncompressed ]] || { echo "FCEUX variants: compressed, uncompressed" >&2; exit 2; }
}

fceux_lua=$(dirname "${BASH_SOURCE[0]}")/fceux.lua

# run_fceux LOADSTATE SAVESTATE: runs FCEUX with those slot options and the Lua script
# until the script ends it.
run_fceux() {
  start_emulator /usr/games/fceux --sound 0 --loadstate "$1" --savestate "$2" --loadlua "$fceux_lua" "$game"
  wait_for_emulator_exit "$wait_seconds"
}

slot_file() { echo "$HOME/.fceux/fcs/game.fc0"; }

save_state() {
  local variant=$1 out=$2
  if [[ $variant == compressed ]]; then
    ORVO_LOAD= ORVO_AWAY= ORVO_AWAY_TO= ORVO_SAVE= run_fceux 99 0
    deliver_state "$(slot_file)" "$out"
  else
    ORVO_LOAD= ORVO_AWAY= ORVO_AWAY_TO= ORVO_SAVE="$run_folder/lua.fc0" run_fceux 99 99
    deliver_state "$run_folder/lua.fc0" "$out"
  fi
}

reload_state() {
  local variant=$1 in=$2 out=$3
  if [[ $variant == compressed ]]; then
    mkdir -p "$HOME/.fceux/fcs"
    cp "$in" "$(slot_file)"
    ORVO_LOAD= ORVO_AWAY="$(slot_file)" ORVO_AWAY_TO="$run_folder/loaded.fc0" ORVO_SAVE= run_fceux 0 0
    deliver_state "$(slot_file)" "$out"
  else
    cp "$in" "$run_folder/loaded.fc0"
    ORVO_LOAD="$run_folder/loaded.fc0" ORVO_AWAY= ORVO_AWAY_TO= ORVO_SAVE="$run_folder/lua.fc0" run_fceux 99 99
    deliver_state "$run_folder/lua.fc0" "$out"
  fi
}
