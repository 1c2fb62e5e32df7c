#!/usr/bin/env bash
# Installs what is missing, builds with AddressSanitizer + UndefinedBehaviorSanitizer and runs
# every test with CTest inside a private X server (with a window manager) and a private D-Bus
# session. The exit code is CTest's. Extra arguments go to ctest (e.g. -L e2e, -R Parser).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup-deps.sh
cmake --preset asan >/dev/null
cmake --build --preset asan -j "$(nproc)"
jobs=$(nproc)
# A random first display number keeps runs that start at the same moment off each other's server.
exec xvfb-run -a -n $((100 + RANDOM % 800)) -s "-screen 0 1280x1024x24 -noreset" \
  dbus-run-session -- bash scripts/with-wm.sh \
  ctest --preset asan -j "$jobs" --output-on-failure "$@"
