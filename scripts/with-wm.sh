#!/usr/bin/env bash
# Runs a command with a window manager (openbox) on the current X display, then stops it.
# The exit code is the command's.
set -u
wm_pid=""
if [ -n "${DISPLAY:-}" ] && command -v openbox >/dev/null 2>&1; then
  openbox >/dev/null 2>&1 &
  wm_pid=$!
  # wait (bounded; a loaded machine is slow) until the window manager has claimed the screen
  claimed=""
  for _ in $(seq 1 300); do
    if xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; then claimed=1; break; fi
    kill -0 "$wm_pid" 2>/dev/null || break
    sleep 0.1
  done
  [ -n "$claimed" ] || echo "with-wm.sh: openbox has not claimed $DISPLAY" >&2
fi
"$@"
rc=$?
[ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null
exit $rc
