#!/bin/sh
# A real drag from one program to another on a virtual X screen: the sender
# drags a file, the receiver prints what was dropped on it. The pointer is
# moved and the button pressed and released by xdotool, as a user would.
# Exits 77 (skipped) when Xvfb or xdotool is missing.
#   drag_between_programs.sh SENDER RECEIVER
set -eu
sender=$1
receiver=$2
command -v Xvfb >/dev/null && command -v xdotool >/dev/null && command -v xprop >/dev/null ||
  { echo "needs Xvfb, xdotool and xprop"; exit 77; }
. "$(dirname "$0")/../../../support/virtual_screen.sh"
start_world

file="$work/dragged file.txt"
echo payload > "$file"
"$receiver" > "$work/receiver.out" 2>"$work/receiver.err" &
started $!
"$sender" "$file" > "$work/sender.out" 2>"$work/sender.err" &
started $!
wait_for_windows quarno-drop-receiver quarno-drag-sender
wait_for_drop_target quarno-drop-receiver

xdotool mousemove 100 100
drag_to_receiver "$work/sender.out" "^sender: dragging" 100 120 160 220 300 360 400
expect_dropped "$file"
# The sender learns that its copy was taken.
wait_for_line "$work/sender.out" "result=40100 effect=1" "the sender saw no drop"
echo "1 passed, 0 failed"
