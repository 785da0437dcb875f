#!/bin/sh
# Archive members dragged out of the main window's list land in a GTK 4
# program that takes them as the desktop's file manager does (it reads the
# drag as GTK's file list when the drag comes in and says yes only once the
# list has come). The real quarno opens a zip made by Info-ZIP; xdotool
# selects the member with the keys, presses on its row, moves to the
# receiver and lets go there. The receiver must get the extracted file,
# whose name needs percent-encoding in a file URI, with the member's bytes.
# Exits 77 (skipped) when a program it needs is missing.
#   member_drag_to_gtk.sh QUARNO RECEIVER
set -eu
quarno=$1
receiver=$2
for tool in Xvfb xdotool xprop zip import convert; do
  command -v "$tool" >/dev/null || { echo "needs $tool"; exit 77; }
done
screen_size=1024x768x24
. "$(dirname "$0")/../../support/virtual_screen.sh"
start_world

# No offer of file associations at the first start.
cat > "$work/config/current_user.reg" <<'REG'
REGEDIT4

[HKEY_CURRENT_USER\Software\Quarno\General]
"AssocShowAgain"=dword:00000000
REG
member='dragged #1 100%.txt'
mkdir "$work/src"
printf 'the member bytes\n' > "$work/src/$member"
(cd "$work/src" && zip -q ../a.zip "$member")

GSK_RENDERER=cairo GTK_A11Y=none "$receiver" > "$work/receiver.out" 2>"$work/receiver.err" &
started $!
"$quarno" "$work/a.zip" > "$work/quarno.out" 2>"$work/quarno.err" &
started $!
wait_for_windows quarno-file-list-receiver 'a\.zip$'
# The receiver along the top of the screen, the main window below it: the
# receiver's own places are then the screen's.
xdotool windowmove --sync "$(xdotool search --onlyvisible --name quarno-file-list-receiver | head -n 1)" 0 0
xdotool windowsize --sync "$(xdotool search --onlyvisible --name quarno-file-list-receiver | head -n 1)" 1024 250
main=$(xdotool search --onlyvisible --name 'a\.zip$' | head -n 1)
xdotool windowmove --sync "$main" 0 270
xdotool windowsize --sync "$main" 800 480
wait_for_drop_target quarno-file-list-receiver

# A click on the empty part of the member list gives it the keys; Home goes
# to the member and Space selects it.
xdotool mousemove 500 520 click 1
xdotool key Home space
# Where the selected row shows: the screen's pixels in the list's
# selection colour.
selected_row() {
  import -window root "$work/screen.png" 2>/dev/null &&
    convert "$work/screen.png" -crop 1024x480+0+270 +repage -fuzz 3% -fill black +opaque '#308DC7' \
      -fill white -opaque '#308DC7' -trim -format '%w %h %X %Y' info: 2>/dev/null
}
i=0
until row=$(selected_row) && [ "${row%% *}" -gt 100 ]; do
  i=$((i + 1))
  [ $i -lt 300 ] || { echo "no member row was selected"; show_outputs; exit 1; }
  sleep 0.1
done
set -- $row
row_x=$((${3#+} + 30))
row_y=$((${4#+} + 270 + $2 / 2))

# Press on the row and drag up into the receiver; it sees the drag only
# once it holds the file list, and the release comes after it said yes.
xdotool mousemove "$row_x" "$row_y" mousedown 1
for step in 10 20 40 80 120; do xdotool mousemove "$row_x" "$((row_y - step))"; done
move_until_receiver_saw 300 150
move_until_receiver_saw 310 150
xdotool mouseup 1

wait_for_line "$work/receiver.out" "^dropped" "nothing was dropped"
got=$(grep "^dropped" "$work/receiver.out")
case $got in
  "dropped: "*"/$member") ;;
  *) echo "dropped '$got', expected the one file '$member'"; show_outputs; exit 1 ;;
esac
[ "$(printf '%s\n' "$got" | wc -l)" -eq 1 ] || { echo "more than one drop: $got"; exit 1; }
cmp "${got#dropped: }" "$work/src/$member" || { echo "the dropped file does not hold the member's bytes"; exit 1; }
echo "1 passed, 0 failed"
