#!/bin/bash
# Compares the painting of a bar menu entry in two builds, in one run:
#   bench/ab-bar-menus.sh [-r ROUNDS] [-c CPU] BUILD_A BUILD_B
# BUILD_A, BUILD_B: release build folders (or folders holding bench/bench_BarMenuPaint) of two
# versions. The two programs run in turn, ROUNDS times (default 5), pinned to CPU (default the last
# one); each case's CPU time an entry is the median of the rounds' medians of 5 repetitions.
set -euo pipefail
rounds=5
cpu=$(($(nproc) - 1))
while getopts "r:c:" opt; do
    case $opt in
    r) rounds=$OPTARG ;;
    c) cpu=$OPTARG ;;
    *) exit 2 ;;
    esac
done
shift $((OPTIND - 1))
[ $# -eq 2 ] || { sed -n '2,3p' "$0"; exit 2; }
export QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$(mktemp -d)}
A=$1/bench/bench_BarMenuPaint
B=$2/bench/bench_BarMenuPaint
for p in "$A" "$B"; do [ -x "$p" ] || { echo "no $p" >&2; exit 2; }; done
times=$(mktemp)
trap 'rm -f "$times"' EXIT
for ((k = 1; k <= rounds; ++k)); do
    for side in A B; do
        taskset -c "$cpu" "${!side}" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
            --benchmark_format=csv 2>/dev/null | grep '_median"' | awk -F, -v s=$side '{print s, $1, $4}'
    done
done >"$times"
printf '%-44s %10s %10s %7s\n' case "A us" "B us" "B/A"
for case in $(awk '{print $2}' "$times" | sort -u); do
    a=$(awk -v c="$case" '$1 == "A" && $2 == c {print $3}' "$times" | sort -g | awk '{v[NR]=$1} END {print v[int((NR+1)/2)]}')
    b=$(awk -v c="$case" '$1 == "B" && $2 == c {print $3}' "$times" | sort -g | awk '{v[NR]=$1} END {print v[int((NR+1)/2)]}')
    printf '%-44s %10.1f %10.1f %7.2f\n' "$(echo "$case" | tr -d '"' | sed 's/_median//')" "$a" "$b" "$(echo "$b / $a" | bc -l)"
done
