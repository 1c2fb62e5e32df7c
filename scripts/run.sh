#!/usr/bin/env bash
# Installs what is missing, builds the optimised program and starts it.
# Arguments are passed to the program (e.g. /autologin, or a theme file to install).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)" --target sorvane
exec ./build/release/src/sorvane "$@"
