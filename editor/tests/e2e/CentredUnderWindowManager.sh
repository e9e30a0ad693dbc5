#!/usr/bin/env bash
# The real program under Xvfb with a window manager that adds a title bar: the whole
# frame, title bar included, must come to rest centred on the screen, whose available
# area is all of it (no panels).
#   CentredUnderWindowManager.sh EDITOR
set -euo pipefail
editor=$1
# shellcheck source=scripts/lib/x-session.bash
source "$(dirname "$0")/../../../scripts/lib/x-session.bash"
trap stop_x_session EXIT

start_x_server
start_window_manager
start_editor "$editor"
read -r screen_width screen_height < <(xdotool getdisplaygeometry)

deadline=$((SECONDS + wait_seconds))
while :; do
  read -r x y width height < <(frame_geometry "$editor_window")
  # A frame taller than the window's own 177-px client area and menu bar holds the title
  # bar: the window manager has framed it.
  framed=$((height > $(xdotool getwindowgeometry --shell "$editor_window" | sed -n 's/^HEIGHT=//p')))
  # Twice the offset of the frame's centre from the screen's: at most one pixel each way.
  off_x=$((2 * x + width - screen_width))
  off_y=$((2 * y + height - screen_height))
  if ((framed && off_x * off_x <= 4 && off_y * off_y <= 4)); then break; fi
  if ((SECONDS > deadline)); then
    echo "frame at $x,$y, $width x $height is not centred on the $screen_width x $screen_height screen" \
         "(twice the offset of its centre: $off_x, $off_y; framed: $framed)" >&2
    exit 1
  fi
  sleep 0.1
done
echo "1 passed, 0 failed"
