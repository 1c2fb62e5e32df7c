#!/usr/bin/env bash
# Runs a command with a window manager (openbox) on the current X display, then stops it.
# The exit code is the command's.
set -u
wm_pid=""
if [ -n "${DISPLAY:-}" ] && command -v openbox >/dev/null 2>&1; then
  wm_log=$(mktemp)
  # Wait (bounded; a loaded machine is slow) until the window manager has claimed the screen. An
  # X server that resets when its last client leaves refuses connections for a moment: an openbox
  # that could not open the display then is started again.
  claimed=""
  for _ in $(seq 1 300); do
    if [ -z "$wm_pid" ] || ! kill -0 "$wm_pid" 2>/dev/null; then
      openbox >"$wm_log" 2>&1 &
      wm_pid=$!
    fi
    if xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; then claimed=1; break; fi
    sleep 0.1
  done
  [ -n "$claimed" ] || echo "with-wm.sh: openbox has not claimed $DISPLAY: $(cat "$wm_log")" >&2
  # The window manager stays for the whole command: one that ends meanwhile (a stray click that
  # chose its menu's Exit, a crash) is started again, so later windows are managed as before.
  (
    current=$wm_pid
    trap 'kill "$current" 2>/dev/null; exit 0' TERM
    while :; do
      while kill -0 "$current" 2>/dev/null; do sleep 0.5; done
      openbox >>"$wm_log" 2>&1 &
      current=$!
    done
  ) &
  keeper=$!
fi
"$@"
rc=$?
[ -n "${keeper:-}" ] && kill "$keeper" 2>/dev/null && wait "$keeper" 2>/dev/null
[ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null
[ -n "${wm_log:-}" ] && rm -f "$wm_log"
exit $rc
