#!/usr/bin/env bash
# Screenshots of every top-level window of the window-fit test, of every page of the settings
# window and of the program's message boxes (the long note of an exit that could not save everything
# among them), as a user sees them: on a private X screen (Xvfb) with a window manager (openbox), on the
# fit test's three screens (1366x768 at scale 1, 2560x1600 at QT_SCALE_FACTOR=2, and the smaller
# 1280x800 at scale 2), one whole-screen PNG (frame included) per window or page in
# <folder>/<font>/<width>x<height>-scale<n>, under each sans font the fit test uses (DejaVu Sans and
# Noto Sans, chosen through scripts/with-sans-font.sh).
# Uses the AddressSanitizer build of the tests (scripts/test.sh builds it).
# Usage: scripts/window-shots.sh <folder>
set -eu
[ $# -eq 1 ] || { echo "usage: $0 <folder>" >&2; exit 2; }
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
program="$root/build/asan/tests/test_ui"
[ -x "$program" ] || { echo "$program is missing: build the asan preset first" >&2; exit 1; }
mkdir -p "$1"
out=$(cd "$1" && pwd)
status=0
for font in "DejaVu Sans" "Noto Sans"; do
  # width height scale, and "small" where a window may scroll
  for screen in "1366 768 1" "2560 1600 2" "1280 800 2 small"; do
    set -- $screen
    name="${font// /-}/${1}x${2}-scale$3"
    mkdir -p "$out/$name"
    # The window list is the fit test's; its child opens the windows one after the other.
    SORVANE_WINDOW_FIT_CHILD="${1}x${2}${4:+ $4}" SORVANE_WINDOW_FIT_FONT="$font" \
      SORVANE_WINDOW_FIT_ROOT_SHOTS="$out/$name" QT_SCALE_FACTOR=$3 ASAN_OPTIONS=detect_leaks=0 \
      bash "$here/with-sans-font.sh" "$font" \
      xvfb-run -a -n "$(bash "$here/display-number.sh")" -s "-screen 0 ${1}x${2}x24 -noreset" dbus-run-session -- \
      bash "$here/with-wm.sh" "$program" -platform xcb --gtest_filter='WindowFitChild.OpenEachWindow:WindowFitChild.SettingsPages*:WindowFitChild.MessageBoxesShowTheirWholeText:WindowFitChild.ALongMessage*' || status=$?
    ls "$out/$name"
  done
done
exit $status
