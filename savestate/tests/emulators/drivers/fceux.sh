# FCEUX (2.6): driven by a Lua script (fceux.lua). The compressed states are the slot saves
# FCEUX writes at exit (--savestate 0), loaded at start by --loadstate 0; the uncompressed
# ones are those of Lua's savestate library. 99 switches a slot option off, since FCEUX
# keeps --loadstate and --savestate in its configuration.
# shellcheck shell=bash
# shellcheck disable=SC2154  # run_folder, game, emulator_pid, emulator_log, wait_seconds: common.sh

check_variant() {
  [[ $1 == compressed || $1 == uncompressed ]] || { echo "FCEUX variants: compressed, uncompressed" >&2; exit 2; }
}

fceux_lua=$(dirname "${BASH_SOURCE[0]}")/fceux.lua

# run_fceux LOADSTATE SAVESTATE LOAD AWAY AWAY_TO SAVE: runs FCEUX with those slot options,
# and the Lua script with the last four as its settings, until the script ends it.
run_fceux() {
  ORVO_LOAD=$3 ORVO_AWAY=$4 ORVO_AWAY_TO=$5 ORVO_SAVE=$6 \
    start_emulator /usr/games/fceux --sound 0 --loadstate "$1" --savestate "$2" --loadlua "$fceux_lua" "$game"
  wait_for_emulator_exit "$wait_seconds"
}

slot_file() { echo "$HOME/.fceux/fcs/game.fc0"; }

save_state() {
  local variant=$1 out=$2
  if [[ $variant == compressed ]]; then
    run_fceux 99 0 '' '' '' ''
    deliver_state "$(slot_file)" "$out"
  else
    run_fceux 99 99 '' '' '' "$run_folder/lua.fc0"
    deliver_state "$run_folder/lua.fc0" "$out"
  fi
}

# Compressed: slot 0 loaded at start, then moved aside so that the slot FCEUX writes at exit
# is a new file. Uncompressed: loaded and saved by Lua.
reload_state() {
  local variant=$1 in=$2 out=$3
  if [[ $variant == compressed ]]; then
    mkdir -p "$HOME/.fceux/fcs"
    cp "$in" "$(slot_file)"
    run_fceux 0 0 '' "$(slot_file)" "$run_folder/loaded.fc0" ''
    deliver_state "$(slot_file)" "$out"
  else
    cp "$in" "$run_folder/loaded.fc0"
    run_fceux 99 99 "$run_folder/loaded.fc0" '' '' "$run_folder/lua.fc0"
    deliver_state "$run_folder/lua.fc0" "$out"
  fi
}
