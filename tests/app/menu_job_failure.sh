#!/bin/sh
# A job started from the file manager's menu that fails tells why on the
# screen, not only on a standard error nobody reads: quarno, marked as the
# context-menu library marks it, is asked to add to a RAR archive (read here,
# never written); a message box titled "Quarno" waits for the user, Return
# closes it, and the job ends with status 2, its message still on standard
# error. Exits 77 (skipped) when Xvfb or xdotool is missing.
#   menu_job_failure.sh QUARNO
set -eu
quarno=$1
command -v Xvfb >/dev/null && command -v xdotool >/dev/null || { echo "needs Xvfb and xdotool"; exit 77; }
. "$(dirname "$0")/../support/virtual_screen.sh"
start_world

echo text > "$work/report.txt"
QUARNO_STARTED_FROM_MENU=1 "$quarno" /a "$work/notes.rar" "$work/report.txt" \
  >"$work/job.out" 2>"$work/job.err" </dev/null &
job_pid=$!
started $job_pid
wait_for_windows '^Quarno$'
box=$(xdotool search --onlyvisible --name '^Quarno$' | head -n 1)
xdotool windowfocus --sync "$box"
kill -0 "$job_pid" 2>/dev/null || { echo "the job ended without waiting for its box"; show_outputs; exit 1; }
xdotool key Return
status=0
wait "$job_pid" || status=$?
job_pid=
[ "$status" -eq 2 ] || { echo "exit status $status, expected 2"; show_outputs; exit 1; }
grep -q "RAR archives can be read but not written" "$work/job.err" ||
  { echo "the message is missing from standard error"; show_outputs; exit 1; }
echo "1 passed, 0 failed"
