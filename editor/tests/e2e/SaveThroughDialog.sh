#!/usr/bin/env bash
# The real program under Xvfb, driven by real key and mouse events: Ctrl+O, a path typed
# into the open dialog, a click on tab P2 and into its HP field, typing; from inside that
# field a click on tab P3 and Ctrl+Tab on to P4, a click into P4's HP field, typing,
# Ctrl+S; then the file must hold both new HPs and every other byte as it was. Exit from
# the menu ends it.
#   SaveThroughDialog.sh EDITOR EXAMPLE_SAVESTATE
set -euo pipefail
editor=$1
example=$2
# shellcheck source=scripts/lib/x-session.bash
source "$(dirname "$0")/../../../scripts/lib/x-session.bash"

make_work_folder
copy_example "$example" "$work/party.fc0"
expect_hp 1 300  # P2
expect_hp 3 77   # P4

start_x_server
start_editor "$editor"
load_through_dialog "$work/party.fc0"

top=$(menu_bar_height)
# Tab P2, the second of nine tabs 20 pixels wide at 8,8. Clicking a selected tab changes
# nothing, so a second click makes sure of the switch should the first be lost while the
# window settles after the dialog (seen once on a loaded machine).
click_at 38 $((top + 20))
sleep 0.2
xdotool click 1
hp_x=160 hp_y=$((top + 106))  # txtHP(k): panel at 16,56, field at 128,40, 33 x 21
click_at $hp_x $hp_y
xdotool key --clearmodifiers ctrl+a
xdotool type --delay 10 "300"
# With the focus still in that field, a click on tab P3 puts it on the tab strip, so
# that Ctrl+Tab goes on to P4; were it lost, the next typing would land in P3.
click_at 58 $((top + 20))
xdotool key --clearmodifiers ctrl+Tab
click_at $hp_x $hp_y
xdotool key --clearmodifiers ctrl+a
xdotool type --delay 10 "77"
xdotool key --clearmodifiers ctrl+s

wait_until_same "$work/party.fc0" "$work/expected.fc0"

# File > Exit from the keyboard ends the program.
xdotool key --clearmodifiers alt+f
xdotool key e
if ! poll_until "$wait_seconds" editor_ended; then
  echo "File > Exit did not end the program" >&2
  exit 1
fi
wait "$editor_pid"
editor_pid=
echo "1 passed, 0 failed"
