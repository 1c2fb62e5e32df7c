#!/bin/bash
# Compares the release-name parser of two builds on the same names, in one run:
#   bench/ab-parser.sh [-r ROUNDS] [-c CPU] [-q] BUILD_A BUILD_B
# BUILD_A, BUILD_B: release build folders (or folders holding bench/bench_ParserNames) of two
# versions; the names are this checkout's: the public corpus and every set in bench/data.
#  1. every field of every name's parse, and of long titles of repeated pieces: the same or not
#  2. instructions a name under callgrind (repeatable on a busy machine), when valgrind is there
#  3. CPU time a name: the two programs in turn, ROUNDS times (default 7), pinned to CPU (default
#     the last one), each run the least and median of 40 passes over all names
#  4. long titles of repeated pieces at 1 MB and 4 MB (characters): the least CPU time of 3 parses
# -q leaves out 4 (and the long titles of 1).
set -euo pipefail
rounds=7
cpu=$(($(nproc) - 1))
quick=0
while getopts "r:c:q" opt; do
    case $opt in
    r) rounds=$OPTARG ;;
    c) cpu=$OPTARG ;;
    q) quick=1 ;;
    *) exit 2 ;;
    esac
done
shift $((OPTIND - 1))
[ $# -eq 2 ] || { sed -n '2,3p' "$0"; exit 2; }
here=$(cd "$(dirname "$0")" && pwd)
. "$here/support/ab-in-turn.sh"
export QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$(mktemp -d)}
A=$1/bench/bench_ParserNames
B=$2/bench/bench_ParserNames
for p in "$A" "$B"; do [ -x "$p" ] || { echo "no $p" >&2; exit 2; }; done
names=(--corpus "$here"/data/*.tsv "$here"/data/*.names)
pieces=("v2 " "05v2 " "[1]" "[a][b]" "(a)" "1 " "1.1 " "01-02 " "1~2 " "." "-" " - " "_"
        "第2期 " "中文 " "漢" "a " "S01E01 " "Ep 1 " "Vol.1-4 " "[Grp] 5 " "%5B" "★" "中文/Aoi " "[a]"
        "[Grp][中文/Aoi][05]" "Show 05v2 [1080p] ")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

echo "== 1. parses"
"$A" "${names[@]}" --dump 2>/dev/null >"$work/a.txt"
"$B" "${names[@]}" --dump 2>/dev/null >"$work/b.txt"
if cmp -s "$work/a.txt" "$work/b.txt"; then
    echo "names $(wc -l <"$work/a.txt"): every parse the same"
else
    echo "names $(wc -l <"$work/a.txt"): $( (diff "$work/a.txt" "$work/b.txt" || true) | grep -c '^<' || true) parses differ:"
    (diff "$work/a.txt" "$work/b.txt" || true) | sed -n 1,20p
fi
if [ $quick = 0 ]; then
    same=0
    for p in "${pieces[@]}"; do
        ra=$("$A" --repeat "$p" --size 65536 --dump 2>/dev/null | sed -n 1p)
        rb=$("$B" --repeat "$p" --size 65536 --dump 2>/dev/null | sed -n 1p)
        if [ "$ra" = "$rb" ]; then same=$((same + 1)); else echo "\"$p\" differs: ${ra:0:150}… | ${rb:0:150}…"; fi
    done
    echo "long titles: $same of ${#pieces[@]} the same"
fi

if command -v valgrind >/dev/null; then
    echo "== 2. instructions a name (callgrind, inside ParseReleaseName)"
    for side in A B; do
        bin=${!side}
        total=$(valgrind --tool=callgrind --collect-atstart=no --callgrind-out-file=/dev/null "$bin" "${names[@]}" \
            --count 2>&1 | awk '/Collected :/ {print $4}')
        count=$(wc -l <"$work/a.txt")
        echo "$side: $total instructions, $((total / count)) a name"
    done
fi

echo "== 3. CPU time a name, $rounds rounds in turn on CPU $cpu (least / median of 40 passes)"
abInTurn "$rounds" "$cpu" name "${names[@]}" --time 40

if [ $quick = 0 ]; then
    echo "== 4. long titles: least CPU time of 3 parses (ms) at 1 MB and 4 MB, and 4 MB / 1 MB"
    ms() { taskset -c "$cpu" "$1" --repeat "$2" --size "$3" --time 3 2>/dev/null | sed 's/.*chars: //; s/ ms//'; }
    for p in "${pieces[@]}"; do
        a1=$(ms "$A" "$p" 1048576) b1=$(ms "$B" "$p" 1048576)
        a4=$(ms "$A" "$p" 4194304) b4=$(ms "$B" "$p" 4194304)
        echo "$a1 $a4 $b1 $b4" >>"$work/long.txt"
        printf '%-24s A %7.1f %7.1f x%.2f   B %7.1f %7.1f x%.2f\n' "\"$p\"" "$a1" "$a4" \
            "$(echo "$a4 / $a1" | bc -l)" "$b1" "$b4" "$(echo "$b4 / $b1" | bc -l)"
    done
    awk '{ if ($1 > a1) a1 = $1; if ($3 > b1) b1 = $3; if ($2 / $1 > ga) ga = $2 / $1; if ($4 / $3 > gb) gb = $4 / $3 }
         END { printf "A: worst 1 MB %.1f ms, largest growth x%.2f\nB: worst 1 MB %.1f ms, largest growth x%.2f\n", a1, ga, b1, gb }' \
        "$work/long.txt"
fi
