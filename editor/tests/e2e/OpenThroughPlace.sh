#!/usr/bin/env bash
# The real program under Xvfb, in a home that holds FCEUX's and Mesen 2's savestate folders
# (inside hidden ones): Ctrl+O, the place "FCEUX" chosen in the open dialog's places by
# typing its name there, the state chosen in the list that shows; a new HP typed into tab
# P2 and Ctrl+S must land in that file. Qt's dialog settings must not be written.
#   OpenThroughPlace.sh EDITOR EXAMPLE_SAVESTATE
set -euo pipefail
editor=$1
example=$2
# shellcheck source=scripts/lib/x-session.bash
source "$(dirname "$0")/../../../scripts/lib/x-session.bash"

make_work_folder
home="$work/home"
mkdir -p "$home/.fceux/fcs" "$home/.config/Mesen2/SaveStates"
cp "$example" "$home/.fceux/fcs/party.fc0"
cp "$example" "$work/expected.fc0"
# HP of slot P2 (1-based position 879) becomes 300: bytes 0x2C 0x01, low byte first.
printf '\x2c\x01' | dd of="$work/expected.fc0" bs=1 seek=878 conv=notrunc status=none

start_x_server
start_editor "$editor" HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$work/data"
xdotool key --clearmodifiers ctrl+o
dialog=$(wait_for_window "Open")
bounded "focusing the open dialog" xdotool windowfocus --sync "$dialog"
# From the name field, back past the file list to the places; typing a place's name there
# chooses it, and the dialog shows that folder.
xdotool key shift+Tab shift+Tab
sleep 0.3
xdotool type --delay 50 "FCEUX"
sleep 1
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

top=$(menu_bar_height)
click_at 38 $((top + 20))  # tab P2; clicked twice, as in SaveThroughDialog.sh
sleep 0.2
xdotool click 1
click_at 160 $((top + 106))  # txtHP(1)
xdotool key --clearmodifiers ctrl+a
xdotool type --delay 10 "300"
xdotool key --clearmodifiers ctrl+s

deadline=$((SECONDS + wait_seconds))
until cmp -s "$home/.fceux/fcs/party.fc0" "$work/expected.fc0"; do
  if ((SECONDS > deadline)); then
    echo "the state opened through the place does not hold the edit:" >&2
    cmp -l "$home/.fceux/fcs/party.fc0" "$work/expected.fc0" | head >&2 || true
    exit 1
  fi
  sleep 0.1
done
if [[ -e $home/.config/QtProject.conf ]]; then
  echo "the open dialog stored Qt's settings in $home/.config/QtProject.conf" >&2
  exit 1
fi
echo "1 passed, 0 failed"
