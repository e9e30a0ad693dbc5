#!/usr/bin/env bash
# The real program under Xvfb, in a home that holds the Flatpak RetroArch's and Mesen 2's
# savestate folders (inside hidden ones): Ctrl+O, the place "RetroArch (Flatpak)" chosen
# among the open dialog's places by typing its name there, which also switches the dialog
# from FCE Ultra's filter to RetroArch's; the state chosen in the list that shows. A new HP
# typed into tab P2 and Ctrl+S must land in that file. Qt's dialog settings are not written.
#   OpenThroughPlace.sh EDITOR EXAMPLE_SAVESTATE
set -euo pipefail
editor=$1
example=$2
# shellcheck source=scripts/lib/x-session.bash
source "$(dirname "$0")/../../../scripts/lib/x-session.bash"

make_work_folder
home="$work/home"
states="$home/.var/app/org.libretro.RetroArch/config/retroarch/states"
mkdir -p "$states" "$home/.config/Mesen2/SaveStates"
# The example savestate under a RetroArch state's name: the editor goes by its contents.
copy_example "$example" "$states/party.state"
expect_hp 1 300  # P2

start_x_server
start_editor "$editor" HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$work/data"
xdotool key --clearmodifiers ctrl+o
dialog=$(wait_for_window "Open")
bounded "focusing the open dialog" xdotool windowfocus --sync "$dialog"
# From the name field, back past the file list to the places; typing a place's name there
# chooses it, and the dialog shows that folder.
xdotool key shift+Tab shift+Tab
sleep 0.3
xdotool type --delay 50 "RetroArch (Flatpak)"
sleep 2  # the folder's list fills in the background; a loaded machine wants the time
# On to the file list; typing a file's name selects it, Return opens it.
xdotool key Tab
sleep 0.3
xdotool type --delay 50 "party"
sleep 0.5
xdotool key Return
if ! wait_until_gone "Open" "$wait_seconds"; then
  echo "the open dialog did not open the state chosen in the place" >&2
  exit 1
fi

save_second_hp 300
wait_until_same "$states/party.state" "$work/expected.fc0"
if [[ -e $home/.config/QtProject.conf ]]; then
  echo "the open dialog stored Qt's settings in $home/.config/QtProject.conf" >&2
  exit 1
fi
echo "1 passed, 0 failed"
