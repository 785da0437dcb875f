# Shared by the tests that drive real windows on a virtual X screen with
# xdotool. Source it, then call the functions below. The caller kills the
# recorded processes (xvfb_pid and its own) in its exit trap.

# Starts Xvfb on a display number it finds free itself (a fixed number can
# be held by a server left over from another run, and the programs would
# then show on that one) and waits until it answers. Sets DISPLAY.
start_virtual_screen() {
  display_file=$(mktemp)
  Xvfb -displayfd 3 -screen 0 640x480x24 -nolisten tcp 3>"$display_file" >/dev/null 2>&1 &
  xvfb_pid=$!
  i=0
  until [ -s "$display_file" ] && grep -q '^[0-9][0-9]*$' "$display_file"; do
    i=$((i + 1))
    kill -0 "$xvfb_pid" 2>/dev/null && [ $i -lt 300 ] || { echo "the X server did not start"; rm -f "$display_file"; exit 1; }
    sleep 0.1
  done
  export DISPLAY=":$(cat "$display_file")" QT_QPA_PLATFORM=xcb
  rm -f "$display_file"
  i=0
  until xdotool getmouselocation >/dev/null 2>&1; do
    i=$((i + 1)); [ $i -lt 300 ] || { echo "the X server on $DISPLAY does not answer"; exit 1; }; sleep 0.1
  done
}

# Prints what the programs of the test wrote (the files in $work).
show_outputs() {
  for f in "$work"/*.out "$work"/*.err; do
    [ -s "$f" ] && { echo "--- ${f##*/}"; cat "$f"; }
  done
  return 0
}

# Waits until a window with each given title is on the screen.
wait_for_windows() {
  for name in "$@"; do
    i=0
    until xdotool search --name "$name" >/dev/null 2>&1; do
      i=$((i + 1))
      [ $i -lt 600 ] || { echo "window $name did not appear on $DISPLAY"; show_outputs; exit 1; }
      sleep 0.1
    done
  done
}

# Waits until FILE holds a line matching PATTERN; else prints WHY and the
# programs' output in the folder $work, and fails.
wait_for_line() {
  i=0
  until grep -q "$2" "$1" 2>/dev/null; do
    i=$((i + 1))
    if [ $i -ge 300 ]; then echo "$3"; show_outputs; exit 1; fi
    sleep 0.1
  done
}

# Drags with the left button from the pointer's place along the x positions
# given at height y, and lets go at the last.
drag_along() {
  y=$1
  shift
  xdotool mousedown 1 && sleep 0.2
  for x in "$@"; do xdotool mousemove "$x" "$y"; sleep 0.15; done
  sleep 0.3
  xdotool mouseup 1
}

# Checks that the receiver printed exactly one drop, of the file given.
expect_dropped() {
  wait_for_line "$work/receiver.out" "dropped:" "nothing was dropped"
  got=$(grep "dropped:" "$work/receiver.out")
  [ "$got" = "dropped: $1" ] || { echo "dropped '$got', expected 'dropped: $1'"; exit 1; }
}
