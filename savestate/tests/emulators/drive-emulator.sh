#!/usr/bin/env bash
# Drives one emulator, under its own Xvfb, on the test ROM of the round trips:
#   drive-emulator.sh EMULATOR VARIANT ROM RUN_FOLDER save OUT
#       starts the ROM, lets it run, saves a state and copies it to OUT
#   drive-emulator.sh EMULATOR VARIANT ROM RUN_FOLDER reload IN OUT
#       starts the ROM, loads the state IN, lets it run, saves again and copies that to OUT
# EMULATOR is fceux, retroarch, nestopia or mednafen; the VARIANT each knows is in its driver
# (drivers/EMULATOR.sh). RUN_FOLDER, which must not exist yet, becomes the emulator's home,
# config and state folder: nothing is written outside it. Each emulator runs under timeout,
# with a session bus of the run's own, and nothing started here outlives the script. ORVO_STATE_CHECK names the EmulatorStateCheck
# program, by which a driver knows that the game has run in a state it saved.
set -euo pipefail
if (($# < 6)); then
  echo "usage: $0 EMULATOR VARIANT ROM RUN_FOLDER save OUT | reload IN OUT" >&2
  exit 2
fi
emulator=$1 variant=$2 rom=$3 run=$4 action=$5
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=savestate/tests/emulators/drivers/common.sh
source "$here/drivers/common.sh"
case $emulator in
  fceux | retroarch | nestopia | mednafen) ;;
  *) echo "unknown emulator: $emulator" >&2; exit 2 ;;
esac
# Each driver is checked by shellcheck on its own.
# shellcheck source=/dev/null
source "$here/drivers/$emulator.sh"
check_variant "$variant"
[[ -x ${ORVO_STATE_CHECK:-} ]] || { echo "ORVO_STATE_CHECK names no program" >&2; exit 2; }

prepare_run_folder "$run" "$rom"
start_x_server
start_session_bus
case $action in
  save) save_state "$variant" "$6" ;;
  reload) (($# == 7)) || { echo "reload needs IN and OUT" >&2; exit 2; }
          reload_state "$variant" "$6" "$7" ;;
  *) echo "unknown action: $action" >&2; exit 2 ;;
esac
