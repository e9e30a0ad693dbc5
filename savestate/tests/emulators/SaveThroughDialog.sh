#!/usr/bin/env bash
# The real window on a real emulator's savestate (RetroArch, RZIP): RetroArch saves a state
# of the test ROM; the editor loads it through the open dialog; a 0 typed after P1's
# experience (so the saved value shows what the window showed) and P2's HP set to 300;
# Ctrl+S; RetroArch loads the saved file, runs and saves again, and the game's mirror of
# the party shows both edits, with every other RAM byte as the ROM left it.
#   SaveThroughDialog.sh EDITOR STATE_CHECK ROM RUN_FOLDER
set -euo pipefail
editor=$1 check=$2 rom=$3 run=$4
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=scripts/lib/x-session.bash
source "$here/../../../scripts/lib/x-session.bash"
trap stop_x_session EXIT
export ORVO_STATE_CHECK=$check

rm -rf "$run"
mkdir -p "$run/runtime"
chmod 700 "$run/runtime"
bash "$here/drive-emulator.sh" retroarch rzip "$rom" "$run/save" save "$run/game.state"
"$check" rom "$run/game.state"

start_x_server
start_session_bus
mkdir -p "$run/home"
start_editor "$editor" HOME="$run/home" XDG_DATA_HOME="$run/data" XDG_CONFIG_HOME="$run/config" \
  XDG_CACHE_HOME="$run/cache" XDG_RUNTIME_DIR="$run/runtime"
load_through_dialog "$run/game.state"

top=$(menu_bar_height)
# P1's tab is shown. Its experience field: panel at 16,56 in the tab strip at 8,8, field at
# 104,72, 57 x 21. End, then a 0 after the value shown.
click_at 150 $((top + 146))
xdotool key --clearmodifiers End
xdotool type --delay 10 "0"
# Tab P2, clicked twice as in editor/tests/e2e/SaveThroughDialog.sh, and its HP field.
click_at 38 $((top + 20))
sleep 0.2
xdotool click 1
click_at 160 $((top + 106))
xdotool key --clearmodifiers ctrl+a
xdotool type --delay 10 "300"
xdotool key --clearmodifiers ctrl+s

if ! poll_until "$wait_seconds" "$check" saved "$run/game.state" 2>/dev/null; then
  echo "the saved savestate does not hold the two edits alone:" >&2
  "$check" saved "$run/game.state" || true
  exit 1
fi
stop_x_session
editor_pid='' wm_pid='' xvfb_pid=''

bash "$here/drive-emulator.sh" retroarch rzip "$rom" "$run/reload" reload "$run/game.state" "$run/reloaded.state"
"$check" reloaded "$run/reloaded.state"
echo "1 passed, 0 failed"
