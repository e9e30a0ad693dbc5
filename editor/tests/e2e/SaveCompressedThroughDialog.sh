#!/usr/bin/env bash
# The real program under Xvfb on a compressed savestate: Ctrl+O, its path typed into the
# open dialog, a click on tab P2 and into its HP field, typing, Ctrl+S; then the file must
# inflate to the savestate with the new HP and every other byte as it was.
#   SaveCompressedThroughDialog.sh EDITOR COMPRESSED_STATE_TOOL
set -euo pipefail
editor=$1
state_tool=$2
# shellcheck source=scripts/lib/x-session.bash
source "$(dirname "$0")/../../../scripts/lib/x-session.bash"

make_work_folder
"$state_tool" write "$work/game.fc0"

start_x_server
start_editor "$editor" XDG_DATA_HOME="$work/data"
load_through_dialog "$work/game.fc0"

save_second_hp 300

if ! poll_until "$wait_seconds" "$state_tool" edited "$work/game.fc0"; then
  echo "the saved savestate does not hold the edit alone" >&2
  exit 1
fi
echo "1 passed, 0 failed"
