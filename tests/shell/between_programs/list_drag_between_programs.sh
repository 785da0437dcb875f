#!/bin/sh
# A real drag out of the file pane's list into another program on a virtual X
# screen: xdotool clicks a row to select it, then presses on it, moves to the
# receiver and lets go, as a user would. The receiver prints what it got.
# Exits 77 (skipped) when Xvfb or xdotool is missing.
#   list_drag_between_programs.sh SENDER RECEIVER
set -eu
sender=$1
receiver=$2
command -v Xvfb >/dev/null && command -v xdotool >/dev/null || { echo "needs Xvfb and xdotool"; exit 77; }
. "$(dirname "$0")/../../support/virtual_screen.sh"

work=$(mktemp -d)
cleanup() {
  for pid in ${receiver_pid:-} ${sender_pid:-} ${xvfb_pid:-}; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
export HOME="$work"
start_virtual_screen

mkdir "$work/shown"
file="$work/shown/dragged file.txt"
echo payload > "$file"
"$receiver" > "$work/receiver.out" 2>"$work/receiver.err" &
receiver_pid=$!
"$sender" "$work/shown" > "$work/sender.out" 2>"$work/sender.err" &
sender_pid=$!
wait_for_windows quarno-drop-receiver quarno-list-drag-sender
wait_for_line "$work/sender.out" "^row:" "the list showed no row"
sleep 0.5

row_x=$(sed -n 's/^row: \([0-9-]*\) .*/\1/p' "$work/sender.out")
row_y=$(sed -n 's/^row: [0-9-]* \([0-9-]*\)/\1/p' "$work/sender.out")
xdotool mousemove "$row_x" "$row_y" && sleep 0.2
xdotool click 1 && sleep 1  # apart from the press below: no double-click
drag_along "$row_y" $((row_x + 10)) $((row_x + 30)) 130 200 300 360 400
expect_dropped "$file"
wait_for_line "$work/sender.out" "drag ended" "the list saw no end of its drag"
echo "1 passed, 0 failed"
