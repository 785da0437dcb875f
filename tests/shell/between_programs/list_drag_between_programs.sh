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

work=$(mktemp -d)
display=:$((700 + $$ % 250))
cleanup() {
  for pid in ${receiver_pid:-} ${sender_pid:-} ${xvfb_pid:-}; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
Xvfb "$display" -screen 0 640x480x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
export DISPLAY=$display QT_QPA_PLATFORM=xcb HOME="$work"
i=0
until xdotool getmouselocation >/dev/null 2>&1; do
  i=$((i + 1)); [ $i -lt 300 ] || { echo "the X server did not start"; exit 1; }; sleep 0.1
done

mkdir "$work/shown"
file="$work/shown/dragged file.txt"
echo payload > "$file"
"$receiver" > "$work/receiver.out" 2>"$work/receiver.err" &
receiver_pid=$!
"$sender" "$work/shown" > "$work/sender.out" 2>"$work/sender.err" &
sender_pid=$!
for name in quarno-drop-receiver quarno-list-drag-sender; do
  i=0
  until xdotool search --name "$name" >/dev/null 2>&1; do
    i=$((i + 1)); [ $i -lt 300 ] || { echo "window $name did not appear"; exit 1; }; sleep 0.1
  done
done
sleep 0.5

i=0
until grep -q "^row:" "$work/sender.out" 2>/dev/null; do
  i=$((i + 1)); [ $i -lt 300 ] || { echo "the list showed no row"; exit 1; }; sleep 0.1
done
row_x=$(sed -n 's/^row: \([0-9-]*\) .*/\1/p' "$work/sender.out")
row_y=$(sed -n 's/^row: [0-9-]* \([0-9-]*\)/\1/p' "$work/sender.out")
xdotool mousemove "$row_x" "$row_y" && sleep 0.2
xdotool click 1 && sleep 1  # apart from the press below: no double-click
xdotool mousedown 1 && sleep 0.2
for x in $((row_x + 10)) $((row_x + 30)) 130 200 300 360 400; do xdotool mousemove "$x" "$row_y"; sleep 0.15; done
sleep 0.3
xdotool mouseup 1

i=0
until grep -q "dropped:" "$work/receiver.out" 2>/dev/null; do
  i=$((i + 1))
  if [ $i -ge 300 ]; then
    echo "nothing was dropped"; cat "$work"/*.out "$work"/*.err; exit 1
  fi
  sleep 0.1
done
expected="dropped: $file"
got=$(grep "dropped:" "$work/receiver.out")
[ "$got" = "$expected" ] || { echo "dropped '$got', expected '$expected'"; exit 1; }
i=0
until grep -q "drag ended" "$work/sender.out" 2>/dev/null; do
  i=$((i + 1))
  if [ $i -ge 300 ]; then echo "the list saw no end of its drag"; cat "$work/sender.out"; exit 1; fi
  sleep 0.1
done
echo "1 passed, 0 failed"
