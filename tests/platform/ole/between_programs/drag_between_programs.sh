#!/bin/sh
# A real drag from one program to another on a virtual X screen: the sender
# drags a file, the receiver prints what was dropped on it. The pointer is
# moved and the button pressed and released by xdotool, as a user would.
# Exits 77 (skipped) when Xvfb or xdotool is missing.
#   drag_between_programs.sh SENDER RECEIVER
set -eu
sender=$1
receiver=$2
command -v Xvfb >/dev/null && command -v xdotool >/dev/null || { echo "needs Xvfb and xdotool"; exit 77; }

work=$(mktemp -d)
display=:$((200 + $$ % 500))
cleanup() {
  for pid in ${receiver_pid:-} ${sender_pid:-} ${xvfb_pid:-}; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
Xvfb "$display" -screen 0 640x480x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
export DISPLAY=$display QT_QPA_PLATFORM=xcb
i=0
until xdotool getmouselocation >/dev/null 2>&1; do
  i=$((i + 1)); [ $i -lt 300 ] || { echo "the X server did not start"; exit 1; }; sleep 0.1
done

file="$work/dragged file.txt"
echo payload > "$file"
"$receiver" > "$work/receiver.out" 2>"$work/receiver.err" &
receiver_pid=$!
"$sender" "$file" > "$work/sender.out" 2>"$work/sender.err" &
sender_pid=$!
for name in quarno-drop-receiver quarno-drag-sender; do
  i=0
  until xdotool search --name "$name" >/dev/null 2>&1; do
    i=$((i + 1)); [ $i -lt 300 ] || { echo "window $name did not appear"; exit 1; }; sleep 0.1
  done
done
sleep 0.5

xdotool mousemove 100 100 && sleep 0.2
xdotool mousedown 1 && sleep 0.2
for x in 120 160 220 300 360 400; do xdotool mousemove "$x" 100; sleep 0.15; done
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
# The sender learns that its copy was taken.
i=0
until grep -q "result=40100 effect=1" "$work/sender.out" 2>/dev/null; do
  i=$((i + 1))
  if [ $i -ge 300 ]; then echo "the sender saw no drop"; cat "$work/sender.out"; exit 1; fi
  sleep 0.1
done
echo "1 passed, 0 failed"
