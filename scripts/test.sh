#!/usr/bin/env bash
# Installs what is missing, builds with AddressSanitizer + UndefinedBehaviorSanitizer and runs
# every test with CTest inside a private X server (with a window manager) and a private D-Bus
# session. Extra arguments go to ctest (e.g. -L e2e, -R Parser).
# Settable by the environment:
#   SORVANE_TEST_JOBS      jobs of the build and of ctest (default: the number of processors);
#   SORVANE_TEST_DISPLAYS  the range "first-last" of X display numbers the private X servers are
#                          picked from, at random (default 100-899); the tests that start X
#                          servers of their own pick from it too.
# The exit code is CTest's. When the tests pass but the run left a file in the checkout (outside
# build/) that was not there before, the run fails with the list of them.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${SORVANE_TEST_JOBS:-$(nproc)}
[[ $jobs =~ ^[1-9][0-9]*$ ]] || { echo "SORVANE_TEST_JOBS must be a positive number (it is '$jobs')" >&2; exit 2; }
display=$(bash scripts/display-number.sh)
export SORVANE_TEST_DISPLAYS=${SORVANE_TEST_DISPLAYS:-100-899}
bash scripts/setup-deps.sh
cmake --preset asan >/dev/null
cmake --build --preset asan -j "$jobs"

# What the checkout holds besides build/, before and after the run.
left() { git status --porcelain --untracked-files=all -- . ':(exclude)build' 2>/dev/null | sort; }
is_checkout=false
git rev-parse --is-inside-work-tree >/dev/null 2>&1 && is_checkout=true
$is_checkout && before=$(left)

status=0
xvfb-run -a -n "$display" -s "-screen 0 1280x1024x24 -noreset" \
  dbus-run-session -- bash scripts/with-wm.sh \
  ctest --preset asan -j "$jobs" --output-on-failure "$@" || status=$?

if $is_checkout; then
  added=$(comm -13 <(printf '%s\n' "$before") <(left) | sed '/^$/d')
  if [ -n "$added" ]; then
    echo "The test run left files in the checkout (tests write only into their temporary folders):" >&2
    printf '%s\n' "$added" >&2
    [ "$status" -ne 0 ] || status=1
  fi
fi
exit "$status"
