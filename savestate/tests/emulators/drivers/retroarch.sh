# RetroArch (1.14) with the Nestopia core: network commands over UDP to 127.0.0.1
# (GET_STATUS, SAVE_STATE, LOAD_STATE, STATE_SLOT_PLUS, QUIT) and a configuration of the
# test's own that keeps every folder inside the run folder. Variants: rzip (RetroArch's
# default compression), uncompressed, and thumbnail: rzip with the picture RetroArch writes
# beside each state, <state>.png, delivered beside the state as well.
# shellcheck shell=bash
# shellcheck disable=SC2154  # run_folder, game, emulator_pid, emulator_log, wait_seconds: common.sh

retroarch_core=${retroarch_core:-/usr/lib/x86_64-linux-gnu/libretro/nestopia_libretro.so}

check_variant() {
  [[ $1 == rzip || $1 == uncompressed || $1 == thumbnail ]] ||
    { echo "RetroArch variants: rzip, uncompressed, thumbnail" >&2; exit 2; }
}

# A UDP port on 127.0.0.1 that no socket has bound: none in /proc/net/udp (hexadecimal).
free_udp_port() {
  local port
  for port in $(shuf -i 55400-55999 -n 50); do
    if ! grep -qi ":$(printf '%04X' "$port") " /proc/net/udp /proc/net/udp6 2>/dev/null; then
      echo "$port"
      return 0
    fi
  done
  echo "no free UDP port" >&2
  return 1
}

# write_config VARIANT: RetroArch's configuration for this run.
write_config() {
  local r=$run_folder
  config=$r/retroarch.cfg
  mkdir -p "$r/states"
  cat >"$config" <<CONFIG
config_save_on_exit = "false"
network_cmd_enable = "true"
network_cmd_port = "$port"
savestate_file_compression = "$([[ $1 == uncompressed ]] && echo false || echo true)"
savestate_directory = "$r/states"
savestate_auto_save = "false"
savestate_auto_load = "false"
savestate_thumbnail_enable = "$([[ $1 == thumbnail ]] && echo true || echo false)"
sort_savestates_enable = "false"
sort_savestates_by_content_enable = "false"
savefile_directory = "$r/saves"
sort_savefiles_enable = "false"
sort_savefiles_by_content_enable = "false"
system_directory = "$r/system"
cache_directory = "$r/cache"
log_dir = "$r/logs"
screenshot_directory = "$r/screenshots"
playlist_directory = "$r/playlists"
content_history_directory = "$r/history"
content_history_path = "$r/history/history.lpl"
content_favorites_path = "$r/favorites.lpl"
history_list_enable = "false"
content_runtime_log = "false"
content_runtime_log_aggregate = "false"
core_options_path = "$r/core-options.cfg"
libretro_directory = "$(dirname "$retroarch_core")"
libretro_info_path = "/usr/share/libretro/info"
core_info_cache_enable = "false"
audio_enable = "false"
audio_driver = "null"
pause_nonactive = "false"
quit_press_twice = "false"
video_fullscreen = "false"
menu_driver = "rgui"
CONFIG
}

# Sends the command $1 to RetroArch.
command() {
  printf '%s' "$1" >"/dev/udp/127.0.0.1/$port"
}

# Waits until RetroArch answers GET_STATUS with PLAYING: the game runs and commands work.
wait_until_playing() {
  local status=0
  exec 3<>"/dev/udp/127.0.0.1/$port"
  poll_until "$wait_seconds" --while "$emulator_pid" retroarch_playing || status=$?
  exec 3>&-
  if ((status != 0)); then
    echo "RetroArch did not start the game; its log:" >&2
    cat "$emulator_log" >&2
    return 1
  fi
}

# Whether RetroArch answers GET_STATUS, asked through descriptor 3, with PLAYING.
retroarch_playing() {
  local reply
  printf 'GET_STATUS' >&3
  # One datagram at most, read whole.
  reply=$(timeout 0.3 dd bs=4096 count=1 status=none <&3 2>/dev/null || true)
  [[ $reply == "GET_STATUS PLAYING"* ]]
}

# Waits until the log has a line matching $1.
wait_for_log() {
  if ! poll_until "$wait_seconds" --while "$emulator_pid" grep -q "$1" "$emulator_log"; then
    echo "RetroArch's log never said \"$1\"; its log:" >&2
    cat "$emulator_log" >&2
    return 1
  fi
}

start_retroarch() {
  port=$(free_udp_port)
  write_config "$1"
  start_emulator retroarch --config "$config" --verbose -L "$retroarch_core" "$game"
  wait_until_playing
}

# Ends RetroArch through QUIT.
quit_retroarch() {
  command QUIT
  wait_for_emulator_exit "$wait_seconds"
}

save_state() {
  local variant=$1 out=$2 state=$run_folder/states/game.state
  start_retroarch "$variant"
  save_until_ran "$state" command SAVE_STATE
  if [[ $variant == thumbnail ]] && ! poll_until "$wait_seconds" test -s "$state.png"; then
    echo "RetroArch wrote no thumbnail $state.png; its log:" >&2
    cat "$emulator_log" >&2
    return 1
  fi
  quit_retroarch
  deliver_state "$state" "$out"
  [[ $variant != thumbnail ]] || deliver_state "$state.png" "$out.png"
}

# Loads slot 0, lets the game run, and saves slot 1.
reload_state() {
  local variant=$1 in=$2 out=$3 state=$run_folder/states/game.state1
  start_retroarch "$variant"
  cp "$in" "$run_folder/states/game.state"
  command LOAD_STATE
  wait_for_log 'Loading state "'"$run_folder/states/game.state"'"'
  if grep -q 'Failed to load' "$emulator_log"; then
    echo "RetroArch refused the state; its log:" >&2
    cat "$emulator_log" >&2
    return 1
  fi
  command STATE_SLOT_PLUS
  save_until_ran "$state" command SAVE_STATE
  quit_retroarch
  deliver_state "$state" "$out"
}
