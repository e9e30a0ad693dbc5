#!/usr/bin/env bash
# The real program under Xvfb with a window manager that adds a title bar: the whole
# frame, title bar included, must come to rest centred in the area the window manager
# leaves for windows; with a panel of PANEL_HEIGHT pixels across the top of the screen,
# that is the screen below it, else the whole screen.
#   CentredUnderWindowManager.sh EDITOR [PANEL_HEIGHT]
set -euo pipefail
editor=$1
panel_height=${2:-0}
# shellcheck source=scripts/lib/x-session.bash
source "$(dirname "$0")/../../../scripts/lib/x-session.bash"
trap stop_x_session EXIT

start_x_server
start_window_manager
if ((panel_height > 0)); then start_top_panel "$panel_height"; fi
start_editor "$editor"
read -r area_x area_y area_width area_height < <(usable_area)

# Whether the editor's frame is centred in the usable area; notes where it is.
frame_centred() {
  read -r x y width height < <(frame_geometry "$editor_window")
  # A frame taller than the window's own 177-px client area and menu bar holds the title
  # bar: the window manager has framed it.
  framed=$((height > $(xdotool getwindowgeometry --shell "$editor_window" | sed -n 's/^HEIGHT=//p')))
  # Twice the offset of the frame's centre from the usable area's: at most one pixel each way.
  off_x=$((2 * (x - area_x) + width - area_width))
  off_y=$((2 * (y - area_y) + height - area_height))
  ((framed && off_x * off_x <= 4 && off_y * off_y <= 4))
}

if ! poll_until "$wait_seconds" frame_centred; then
  echo "frame at $x,$y, $width x $height is not centred in the usable area at $area_x,$area_y," \
       "$area_width x $area_height (twice the offset of its centre: $off_x, $off_y; framed: $framed)" >&2
  exit 1
fi
echo "1 passed, 0 failed"
