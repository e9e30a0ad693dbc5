#!/usr/bin/env bash
# The real program under Xvfb with a file-size limit of 1 KiB (ulimit -f 1), smaller than
# the savestate: Ctrl+O, its path typed into the open dialog, an edit, Ctrl+S. The save
# must fail with a failure box, not kill the program by SIGXFSZ; once the box is closed
# the program still runs and the savestate is as it was.
#   SaveUnderFileSizeLimit.sh EDITOR EXAMPLE_SAVESTATE
set -euo pipefail
editor=$1
example=$2
# shellcheck source=scripts/lib/x-session.bash
source "$(dirname "$0")/../../../scripts/lib/x-session.bash"

make_work_folder
copy_example "$example" "$work/party.fc0"
# The editor under the limit, as bash's ulimit -f counts it: in KiB.
printf '#!/usr/bin/env bash\nulimit -f 1\nexec %q\n' "$editor" >"$work/limited-editor"
chmod +x "$work/limited-editor"

start_x_server
start_editor "$work/limited-editor" XDG_DATA_HOME="$work/data"
load_through_dialog "$work/party.fc0"

top=$(menu_bar_height)
click_at 160 $((top + 106))  # txtHP(0): panel at 16,56, field at 128,40, 33 x 21
xdotool key --clearmodifiers ctrl+a
xdotool type --delay 10 "300"
xdotool key --clearmodifiers ctrl+s

# The failure box, titled "Orvo 3 Editor", while the editor lives.
if ! poll_until "$wait_seconds" --while "$editor_pid" window_shown "Orvo 3 Editor"; then
  editor_running || { echo "the editor died in the save" >&2; exit 1; }
  echo "timed out after $wait_seconds s: no failure box showed" >&2
  exit 1
fi
box=$(xdotool search --onlyvisible --name "^Orvo 3 Editor\$" | head -n 1)
bounded "focusing the failure box" xdotool windowfocus --sync "$box"
xdotool key Return
wait_until_gone "Orvo 3 Editor" "$wait_seconds" || { echo "the failure box did not close" >&2; exit 1; }
sleep 0.5
editor_running || { echo "the editor ended after the failure box" >&2; exit 1; }
cmp "$work/party.fc0" "$work/expected.fc0" || { echo "the failed save changed the savestate" >&2; exit 1; }
echo "1 passed, 0 failed"
