#!/usr/bin/env bash
# Prints a random X display number for a private X server, from the range "first-last" in
# SORVANE_TEST_DISPLAYS (default 100-899), so that servers started at the same moment stay apart.
# The tests that start X servers of their own read the same variable.
set -eu
range=${SORVANE_TEST_DISPLAYS:-100-899}
if [[ ! $range =~ ^([0-9]+)-([0-9]+)$ ]] || ((BASH_REMATCH[1] > BASH_REMATCH[2])); then
  echo "SORVANE_TEST_DISPLAYS must be a range first-last, e.g. 100-899 (it is '$range')" >&2
  exit 2
fi
first=$((10#${BASH_REMATCH[1]}))
last=$((10#${BASH_REMATCH[2]}))
echo $((first + (RANDOM * 32768 + RANDOM) % (last - first + 1)))
