#!/bin/sh
# A real drag out of the file pane's list into another program on a virtual X
# screen: xdotool clicks a row to select it, then presses on it, moves to the
# receiver and lets go, as a user would. The receiver prints what it got.
# Exits 77 (skipped) when Xvfb or xdotool is missing.
#   list_drag_between_programs.sh SENDER RECEIVER
set -eu
sender=$1
receiver=$2
command -v Xvfb >/dev/null && command -v xdotool >/dev/null && command -v xprop >/dev/null ||
  { echo "needs Xvfb, xdotool and xprop"; exit 77; }
. "$(dirname "$0")/../../support/virtual_screen.sh"
start_world

mkdir "$work/shown"
file="$work/shown/dragged file.txt"
echo payload > "$file"
"$receiver" > "$work/receiver.out" 2>"$work/receiver.err" &
started $!
"$sender" "$work/shown" > "$work/sender.out" 2>"$work/sender.err" &
started $!
wait_for_windows quarno-drop-receiver quarno-list-drag-sender
wait_for_drop_target quarno-drop-receiver
wait_for_line "$work/sender.out" "^row:" "the list showed no row"

row_x=$(sed -n 's/^row: \([0-9-]*\) .*/\1/p' "$work/sender.out")
row_y=$(sed -n 's/^row: [0-9-]* \([0-9-]*\)/\1/p' "$work/sender.out")
xdotool mousemove "$((row_x - 8))" "$row_y" click 1
wait_for_line "$work/sender.out" "^selected: 0" "a click on the row did not select it"
# The press is further from the click than a double-click may be: the row
# is dragged, not opened.
xdotool mousemove "$((row_x + 8))" "$row_y"
drag_to_receiver "$work/sender.out" "^sender: drag begun" "$row_y" \
  $((row_x + 20)) $((row_x + 40)) 130 200 300 360 400
expect_dropped "$file"
wait_for_line "$work/sender.out" "drag ended" "the list saw no end of its drag"
echo "1 passed, 0 failed"
