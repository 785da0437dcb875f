# Shared by the tests that drive real windows on a virtual X screen with
# xdotool. Source it, call start_world, start the test's programs with
# started (which records them), then use the functions below. Everything the
# world holds ends when the script exits, however it exits.
#
# A test must not depend on what else the machine runs or has installed: a
# program that finds no session bus may start one of its own through the X
# server (dbus-launch does, where installed), each program of the test then
# talks on a bus of its own and they no longer meet. So the world has its own
# X server, its own session bus, its own home, settings and temp folders.

# Makes the world: the scratch folder $work (the programs' output files go
# there), home, settings and temp folders inside it, a session bus and an X
# server of its own. Sets the exit trap that ends it all.
start_world() {
  work=$(mktemp -d)
  world_pids=
  # A signal ends the world too; PIPE as well: when whoever runs the test
  # goes away first, the next line written would end the script untidily.
  trap end_world EXIT
  trap 'exit 1' HUP INT TERM PIPE
  mkdir -p "$work/home" "$work/config" "$work/data" "$work/cache" "$work/state" \
    "$work/tmp" "$work/runtime"
  chmod 700 "$work/runtime"
  export HOME="$work/home" TMPDIR="$work/tmp" QUARNO_CONFIG_HOME="$work/config" \
    XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" XDG_CACHE_HOME="$work/cache" \
    XDG_STATE_HOME="$work/state" XDG_RUNTIME_DIR="$work/runtime"
  # Nothing of the desktop the test was started from: no session manager to
  # register with, no desktop's theme or accessibility bus, no other display.
  unset SESSION_MANAGER XDG_CURRENT_DESKTOP XDG_SESSION_DESKTOP DESKTOP_SESSION \
    XDG_SESSION_TYPE GNOME_DESKTOP_SESSION_ID KDE_FULL_SESSION AT_SPI_BUS_ADDRESS \
    WAYLAND_DISPLAY XAUTHORITY QT_QPA_PLATFORMTHEME QT_STYLE_OVERRIDE
  start_session_bus
  start_virtual_screen
}

# Records a process of the test (pass $!), ended with the world.
started() {
  world_pids="$1 $world_pids"
}

# Ends the test's processes, then the X server and the bus, waits until they
# are gone and removes the scratch folder.
end_world() {
  for pid in $world_pids; do kill "$pid" 2>/dev/null || true; done
  for pid in $world_pids; do wait "$pid" 2>/dev/null || true; done
  world_pids=
  [ -n "${work:-}" ] && rm -rf "$work"
  return 0
}

# A session bus for the test alone, with no services to start (nothing on the
# machine is activated from it). Without dbus-daemon the programs get an
# address nothing answers on, which also keeps them from starting a bus.
start_session_bus() {
  if ! command -v dbus-daemon >/dev/null; then
    export DBUS_SESSION_BUS_ADDRESS="disabled:"
    return 0
  fi
  cat >"$work/bus.conf" <<EOF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:path=$work/runtime/bus</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
EOF
  dbus-daemon --config-file="$work/bus.conf" --nofork --nopidfile --print-address=3 \
    3>"$work/bus.address" >/dev/null 2>&1 &
  started $!
  bus_pid=$!
  i=0
  until [ -s "$work/bus.address" ]; do
    i=$((i + 1))
    kill -0 "$bus_pid" 2>/dev/null && [ $i -lt 300 ] || { echo "the session bus did not start"; exit 1; }
    sleep 0.1
  done
  DBUS_SESSION_BUS_ADDRESS=$(head -n 1 "$work/bus.address")
  export DBUS_SESSION_BUS_ADDRESS
}

# Starts Xvfb on a display number it finds free itself (a fixed number can
# be held by a server left over from another run, and the programs would
# then show on that one) and waits until it answers; the screen is 640x480
# unless $screen_size (as Xvfb takes it: 1024x768x24) says otherwise. Sets
# DISPLAY. The server does not reset when its last client leaves: it would
# refuse the programs for that while, and the check that it answers is such
# a client.
start_virtual_screen() {
  display_file="$work/display"
  Xvfb -displayfd 3 -screen 0 "${screen_size:-640x480x24}" -nolisten tcp -noreset 3>"$display_file" >/dev/null 2>&1 &
  started $!
  xvfb_pid=$!
  i=0
  until [ -s "$display_file" ] && grep -q '^[0-9][0-9]*$' "$display_file"; do
    i=$((i + 1))
    kill -0 "$xvfb_pid" 2>/dev/null && [ $i -lt 300 ] || { echo "the X server did not start"; exit 1; }
    sleep 0.1
  done
  export DISPLAY=":$(cat "$display_file")" QT_QPA_PLATFORM=xcb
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

# Waits until a window with each given title is mapped on the screen.
wait_for_windows() {
  for name in "$@"; do
    i=0
    until xdotool search --onlyvisible --name "$name" >/dev/null 2>&1; do
      i=$((i + 1))
      [ $i -lt 600 ] || { echo "window $name did not appear on $DISPLAY"; show_outputs; exit 1; }
      sleep 0.1
    done
  done
}

# Waits until the window with the given title tells drag sources that it
# takes drops.
takes_drops() {
  for w in $(xdotool search --onlyvisible --name "$1" 2>/dev/null); do
    xprop -id "$w" XdndAware 2>/dev/null | grep -q ' = ' && return 0
  done
  return 1
}
wait_for_drop_target() {
  i=0
  until takes_drops "$1"; do
    i=$((i + 1))
    [ $i -lt 300 ] || { echo "window $1 announced no drop target"; show_outputs; exit 1; }
    sleep 0.1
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

# Whether the last place the receiver (output $work/receiver.out) saw the
# drag over it is x $1, y $2.
receiver_saw() {
  [ "$(grep '^over:' "$work/receiver.out" 2>/dev/null | tail -n 1)" = "over: $1 $2" ]
}

# Moves the pointer to x $1, y $2 until the receiver has seen the drag there.
# A drag source asks the target about one place at a time and skips the
# moves made while it waits for an answer, so the pointer goes on by a pixel
# and back, as a hand does, one move a round: two moves at once would have
# the second skipped whenever the first is still waiting on a busy machine.
move_until_receiver_saw() {
  i=0
  until receiver_saw "$1" "$2"; do
    i=$((i + 1))
    [ $i -lt 300 ] || { echo "the receiver saw no drag at $1 $2"; show_outputs; exit 1; }
    if [ $((i % 2)) -eq 1 ]; then
      xdotool mousemove "$1" "$2"
    else
      xdotool mousemove "$(($1 + 1))" "$2"
    fi
    sleep 0.1
  done
}

# Drags with the left button from the pointer's place to the receiver:
# presses, moves to the first of the x positions given at height $3 and on
# by a pixel to and fro until the sender's output (file $1) holds the line $2
# (its drag has begun; a list may want more than one move for that), moves
# along the other positions until the receiver has seen the drag at the last
# of them and lets go there.
drag_to_receiver() {
  sender_out=$1
  begun=$2
  y=$3
  shift 3
  xdotool mousedown 1
  i=0
  until grep -q "$begun" "$sender_out" 2>/dev/null; do
    i=$((i + 1))
    [ $i -lt 300 ] || { echo "the sender began no drag"; show_outputs; exit 1; }
    xdotool mousemove "$(($1 + i % 2))" "$y"
    sleep 0.1
  done
  for x in "$@"; do xdotool mousemove "$x" "$y"; done
  move_until_receiver_saw "$x" "$y"
  # One place more, seen as well: the sender then has the receiver's answer
  # about the place before, so the release drops on a target that said yes.
  move_until_receiver_saw "$((x + 10))" "$y"
  xdotool mouseup 1
}

# Checks that the receiver printed exactly one drop, of the file given.
expect_dropped() {
  wait_for_line "$work/receiver.out" "dropped:" "nothing was dropped"
  got=$(grep "dropped:" "$work/receiver.out")
  [ "$got" = "dropped: $1" ] || { echo "dropped '$got', expected 'dropped: $1'"; exit 1; }
}
