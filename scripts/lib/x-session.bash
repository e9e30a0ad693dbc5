# Runs the editor in a private X server and drives it with real key and mouse events.
# Sourced by the end-to-end test and by scripts/screenshot. Every wait is bounded.
# shellcheck shell=bash

wait_seconds=${wait_seconds:-20}
# A command whose failure ends a script under set -e names itself, so that no run ends
# without saying why.
set -o errtrace
trap 'echo "failed (exit status $?): $BASH_COMMAND (${BASH_SOURCE[0]:-$0}:$LINENO)" >&2' ERR
xvfb_pid=
bus_pid=
wm_pid=
panel_pid=
editor_pid=
editor_window=

# shellcheck source=scripts/lib/poll.bash
source "$(dirname "${BASH_SOURCE[0]}")/poll.bash"

# Starts Xvfb on a display no other server uses and exports DISPLAY. -noreset: by default an
# X server resets when its last client goes, and a client that connects meanwhile (a program
# starting while a short xdotool call ends) may be refused.
start_x_server() {
  local display_file
  display_file=$(mktemp)
  Xvfb -displayfd 3 -nolisten tcp -noreset -screen 0 800x600x24 3>"$display_file" 2>/dev/null &
  xvfb_pid=$!
  if ! poll_until "$wait_seconds" --while "$xvfb_pid" test -s "$display_file"; then
    echo "Xvfb did not start" >&2
    return 1
  fi
  DISPLAY=":$(head -n 1 "$display_file")"
  export DISPLAY
  rm -f "$display_file"
}

# Starts a D-Bus session bus of this session's own and exports its address. Without one, a
# program on the display may start a bus itself (dbus-launch, when dbus-x11 is installed)
# that outlives the session. The bus starts no services: it is the one process to end with
# the session.
start_session_bus() {
  local config address_file
  config=$(mktemp)
  address_file=$(mktemp)
  cat >"$config" <<'EOF_CONFIG'
<busconfig>
  <type>session</type>
  <keep_umask/>
  <listen>unix:tmpdir=/tmp</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
EOF_CONFIG
  dbus-daemon --config-file="$config" --nofork --nopidfile --print-address=3 3>"$address_file" >/dev/null 2>&1 &
  bus_pid=$!
  if ! poll_until "$wait_seconds" --while "$bus_pid" test -s "$address_file"; then
    echo "the session bus did not start" >&2
    rm -f "$config" "$address_file"
    return 1
  fi
  DBUS_SESSION_BUS_ADDRESS=$(head -n 1 "$address_file")
  export DBUS_SESSION_BUS_ADDRESS
  rm -f "$config" "$address_file"
}

# Makes a private folder, $work, for a test's files; it goes with the X session at exit.
make_work_folder() {
  work=$(mktemp -d)
  trap 'stop_x_session; rm -rf "$work"' EXIT
}

# Ends the editor, the panel, the window manager, the session bus and the X server if they
# still run.
stop_x_session() {
  if [[ -n $editor_pid ]]; then kill "$editor_pid" 2>/dev/null || true; fi
  if [[ -n $panel_pid ]]; then kill "$panel_pid" 2>/dev/null || true; fi
  if [[ -n $wm_pid ]]; then kill "$wm_pid" 2>/dev/null || true; fi
  if [[ -n $bus_pid ]]; then kill "$bus_pid" 2>/dev/null || true; fi
  if [[ -n $xvfb_pid ]]; then kill "$xvfb_pid" 2>/dev/null || true; fi
  wait 2>/dev/null || true
}

# Runs a command that waits for the X server ($2 and on) for at most $wait_seconds; when
# it does not end in time or fails, says which wait it was ($1) and fails.
bounded() {
  local what=$1 status=0
  shift
  timeout "$wait_seconds" "$@" || status=$?
  ((status == 0)) && return 0
  if ((status == 124)); then
    echo "timed out after $wait_seconds s: $what" >&2
  else
    echo "failed (exit status $status): $what" >&2
  fi
  return 1
}

# Prints the id of the visible window whose title is exactly $1, waiting for it; says so
# and fails when none shows in time.
wait_for_window() {
  local window
  window=$(bounded "waiting for a window titled \"$1\"" xdotool search --sync --onlyvisible --name "^$1\$") ||
    return 1
  head -n 1 <<<"$window"
}

# Whether a visible window has the title $1, and whether none has.
window_shown() { [[ -n $(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1) ]]; }
window_gone() { ! window_shown "$1"; }

# Waits until no visible window has the title $1; fails after $2 seconds.
wait_until_gone() { poll_until "$2" window_gone "$1"; }

# Copies the example savestate $1 to $2, the file a test edits, and to $work/expected.fc0,
# which expect_hp turns into what that file must hold after the test's edits.
copy_example() {
  cp "$1" "$2"
  cp "$1" "$work/expected.fc0"
}

# expect_hp K HP: the HP of slot k in $work/expected.fc0 becomes HP, a word at byte offset
# 854 + 24 k, low byte first.
expect_hp() {
  printf '%b' "$(printf '\\x%02x\\x%02x' $(($2 & 255)) $(($2 >> 8)))" |
    dd of="$work/expected.fc0" bs=1 seek=$((854 + 24 * $1)) conv=notrunc status=none
}

# Whether the editor still runs, and whether it has ended.
editor_running() { kill -0 "$editor_pid" 2>/dev/null; }
editor_ended() { ! editor_running; }

# Starts the editor $1 (any further arguments go before it, e.g. env settings) and waits
# for its window.
start_editor() {
  local program=$1
  shift
  env QT_QPA_PLATFORM=xcb "$@" "$program" &
  editor_pid=$!
  editor_window=$(wait_for_window "Orvo 3 Editor v1.0") || return 1
  bounded "focusing the editor's window" xdotool windowfocus --sync "$editor_window"
}

# File > Load by Ctrl+O: types the path $1 into the open dialog and confirms it.
load_through_dialog() {
  xdotool key --clearmodifiers ctrl+o
  local dialog
  dialog=$(wait_for_window "Open") || return 1
  bounded "focusing the open dialog" xdotool windowfocus --sync "$dialog"
  xdotool type --delay 10 "$1"
  # The first Return may only close the list of the path completer.
  for _ in 1 2 3; do
    xdotool key Return
    if wait_until_gone "Open" 3; then return 0; fi
  done
  echo "the open dialog did not close" >&2
  return 1
}

# Clicks the editor's window at $1,$2 (pixels from its top left corner, menu bar included).
click_at() {
  bounded "moving the pointer to $1,$2 in the editor's window" \
    xdotool mousemove --sync --window "$editor_window" "$1" "$2"
  xdotool click 1
}

# Types $1 as the HP of slot P2 and saves with Ctrl+S. Tab P2 is clicked twice: clicking a
# selected tab changes nothing, and a first click may be lost while the window settles after
# the dialog (seen once on a loaded machine).
save_second_hp() {
  local top
  top=$(menu_bar_height)
  click_at 38 $((top + 20))  # tab P2, the second of nine tabs 20 pixels wide at 8,8
  sleep 0.2
  xdotool click 1
  click_at 160 $((top + 106))  # txtHP(1): panel at 16,56, field at 128,40, 33 x 21
  xdotool key --clearmodifiers ctrl+a
  xdotool type --delay 10 "$1"
  xdotool key --clearmodifiers ctrl+s
}

# Waits until file $1 holds the bytes of file $2; says which bytes differ and fails after
# $wait_seconds.
wait_until_same() {
  poll_until "$wait_seconds" cmp -s "$1" "$2" && return 0
  echo "$1 is not as expected:" >&2
  cmp -l "$1" "$2" | head >&2 || true
  return 1
}

# The height of the menu bar: the window less its client area of 177 pixels.
menu_bar_height() {
  local height
  height=$(xdotool getwindowgeometry --shell "$editor_window" | sed -n 's/^HEIGHT=//p')
  echo $((height - 177))
}

# Starts openbox, a window manager that frames each window with a title bar, and waits
# until it has taken over the screen.
start_window_manager() {
  openbox --sm-disable >/dev/null 2>&1 &
  wm_pid=$!
  if ! poll_until "$wait_seconds" --while "$wm_pid" window_manager_running; then
    echo "the window manager did not start" >&2
    return 1
  fi
}

window_manager_running() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }

# Starts a panel across the top of the screen, $1 pixels high, that the window manager
# keeps free of other windows (a strut, as desktop panels set), and waits until the usable
# area leaves it out.
start_top_panel() {
  local height=$1 width panel
  width=$(xdotool getdisplaygeometry | cut -d ' ' -f 1)
  xev -name orvo3-test-panel -geometry "${width}x${height}+0+0" >/dev/null &
  panel_pid=$!
  panel=$(wait_for_window orvo3-test-panel) || return 1
  xprop -id "$panel" -f _NET_WM_STRUT 32c -set _NET_WM_STRUT "0, 0, $height, 0"
  xprop -id "$panel" -f _NET_WM_STRUT_PARTIAL 32c \
    -set _NET_WM_STRUT_PARTIAL "0, 0, $height, 0, 0, 0, 0, 0, 0, $((width - 1)), 0, 0"
  if ! poll_until "$wait_seconds" usable_area_below "$height" "$width"; then
    echo "timed out after $wait_seconds s: the usable area $(usable_area) still holds the panel" >&2
    return 1
  fi
}

# Whether the usable area is the screen, $2 pixels wide, below a panel $1 pixels high.
usable_area_below() { [[ $(usable_area) == "0 $1 $2 "* ]]; }

# Prints the area the window manager leaves for windows as "X Y WIDTH HEIGHT".
usable_area() {
  xprop -root _NET_WORKAREA | sed -n 's/^_NET_WORKAREA(CARDINAL) = \([0-9]*\), \([0-9]*\), \([0-9]*\), \([0-9]*\).*/\1 \2 \3 \4/p'
}

# Prints the outer frame of window $1 as "X Y WIDTH HEIGHT": the window's ancestor that
# is a child of the root window, with its border.
frame_geometry() {
  local window=$1 root parent
  root=$(xwininfo -root | sed -n 's/^xwininfo: Window id: \(0x[0-9a-f]*\).*/\1/p')
  while parent=$(xwininfo -children -id "$window" | sed -n 's/^ *Parent window id: \(0x[0-9a-f]*\).*/\1/p')
        [[ -n $parent && $parent != "$root" ]]; do
    window=$parent
  done
  xwininfo -id "$window" | awk '/Absolute upper-left X/ {x = $4} /Absolute upper-left Y/ {y = $4}
    /Width:/ {w = $2} /Height:/ {h = $2} /Border width/ {b = $3} END {print x - b, y - b, w + 2 * b, h + 2 * b}'
}
