#!/usr/bin/env bash
# Screenshots of every top-level window of the window-fit test as a user sees them: on a private
# 1280x800 X screen (Xvfb) with a window manager (openbox), at scale 1 and at QT_SCALE_FACTOR=2,
# one whole-screen PNG (frame included) per window in <folder>/scale1 and <folder>/scale2.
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
for scale in 1 2; do
  mkdir -p "$out/scale$scale"
  # The window list is the fit test's; its child opens the windows one after the other.
  SORVANE_WINDOW_FIT_CHILD=1 SORVANE_WINDOW_FIT_ROOT_SHOTS="$out/scale$scale" QT_SCALE_FACTOR=$scale \
    ASAN_OPTIONS=detect_leaks=0 \
    xvfb-run -a -n $((100 + RANDOM % 800)) -s "-screen 0 1280x800x24" dbus-run-session -- \
    bash "$here/with-wm.sh" "$program" -platform xcb --gtest_filter='WindowFitChild.*' || status=$?
done
ls "$out"/scale1 "$out"/scale2
exit $status
