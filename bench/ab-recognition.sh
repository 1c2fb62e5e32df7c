#!/bin/bash
# Compares the recognition round of two builds on the same names and lists, in one run:
#   bench/ab-recognition.sh [-r ROUNDS] [-c CPU] [-k EVERY] [-q] BUILD_A BUILD_B
# BUILD_A, BUILD_B: release build folders (or folders holding bench/bench_RecognitionSet) of two
# versions; the names and lists are this checkout's: every set in bench/data.
#  1. every answer of every set, on its own list and on the list grown to 5,000 entries, and of
#     long titles of repeated pieces: the same or not
#  2. instructions a round (RecognizeMedia, after the parse) under callgrind, when valgrind is
#     there: the first name of each set and every EVERY-th after it (default 20: 85 names today),
#     each against its set's list grown to 5,000 entries; and the round of four 1 MB titles
#  3. CPU time a round of those names: the two programs in turn, ROUNDS times (default 7), pinned
#     to CPU (default the last one), each run the least and median of 20 passes over all of them
#  4. long titles of repeated pieces at 1 MB and 4 MB (characters) against 5,000 made-up entries:
#     the least CPU time of 3 rounds, and of the parse and round together (the goal: 1 MB < 100 ms)
# -q leaves out 4 (and the long titles of 1 and 2).
set -euo pipefail
rounds=7
cpu=$(($(nproc) - 1))
every=20
quick=0
while getopts "r:c:k:q" opt; do
    case $opt in
    r) rounds=$OPTARG ;;
    c) cpu=$OPTARG ;;
    k) every=$OPTARG ;;
    q) quick=1 ;;
    *) exit 2 ;;
    esac
done
shift $((OPTIND - 1))
[ $# -eq 2 ] || { sed -n '2,3p' "$0"; exit 2; }
here=$(cd "$(dirname "$0")" && pwd)
. "$here/support/ab-in-turn.sh"
# (a fixed hash seed: the same instructions in every run)
export QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$(mktemp -d)} QT_HASH_SEED=0
A=$1/bench/bench_RecognitionSet
B=$2/bench/bench_RecognitionSet
for p in "$A" "$B"; do [ -x "$p" ] || { echo "no $p" >&2; exit 2; }; done
# every set, one after the other: a .tsv file, or a .list with its .names
sets=()
for f in "$here"/data/*.tsv "$here"/data/*.names; do
    [ -e "$f" ] || continue
    if [[ $f == *.names ]]; then sets+=(--list "${f%.names}.list" --names "$f"); else sets+=("$f"); fi
done
pieces=("第2期 " "中文/Aoi " "[1]" "v2 " "第二季 " "Season 2 " "S01E01 " "中文 " "a " "1 " "[a][b]"
        "[Grp][中文/Aoi][05]" "Show 05v2 [1080p] ")
counted=("第2期 " "中文/Aoi " "v2 " "Season 2 ")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# B / A as a factor and as a change in percent ("-" where A is none: a title with no round)
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (a > 0) printf "x%.2f", b / a; else printf "-" }'; }
change() { awk -v a="$1" -v b="$2" 'BEGIN { if (a > 0) printf "%+.1f %%", 100 * (b / a - 1); else printf "-" }'; }

echo "== 1. answers"
# (one set a run: a set's answers stand together, and its name heads them)
for grown in "" --grown; do
    names=0 differ=0
    for ((s = 0; s < ${#sets[@]}; ++s)); do
        one=("${sets[s]}")
        [ "${sets[s]}" = --list ] && { one=("${sets[@]:s:4}"); s=$((s + 3)); }
        "$A" --all $grown "${one[@]}" 2>/dev/null | grep -v '^names ' >"$work/a.txt" || true
        "$B" --all $grown "${one[@]}" 2>/dev/null | grep -v '^names ' >"$work/b.txt" || true
        names=$((names + $(wc -l <"$work/a.txt")))
        if ! cmp -s "$work/a.txt" "$work/b.txt"; then
            n=$( (diff "$work/a.txt" "$work/b.txt" || true) | grep -c '^<' || true)
            differ=$((differ + n))
            echo "$(basename "${one[-1]}")${grown:+ (grown)}: $n answers differ"
            (diff "$work/a.txt" "$work/b.txt" || true) | grep -m 10 '^[<>]'
        fi
    done
    echo "names $names${grown:+ against the lists grown to 5,000 entries}: $([ $differ = 0 ] && echo "every answer the same" || echo "$differ answers differ")"
done
if [ $quick = 0 ]; then
    same=0
    for p in "${pieces[@]}"; do
        ra=$("$A" --repeat "$p" --size 65536 2>/dev/null | sed 's/, parse .*//')
        rb=$("$B" --repeat "$p" --size 65536 2>/dev/null | sed 's/, parse .*//')
        if [ "$ra" = "$rb" ]; then same=$((same + 1)); else echo "A: $ra"$'\n'"B: $rb"; fi
    done
    echo "long titles (64 K): $same of ${#pieces[@]} answers the same"
fi

if command -v valgrind >/dev/null; then
    echo "== 2. instructions a round (callgrind, inside RecognizeMedia; every $every-th name, lists of 5,000)"
    cg() { valgrind --tool=callgrind --collect-atstart=no --callgrind-out-file=/dev/null "$@" 2>&1; }
    for side in A B; do
        out=$(cg "${!side}" --count --every "$every" "${sets[@]}")
        total=$(awk '/Collected :/ {print $4}' <<<"$out")
        count=$(sed -n 's/^rounds \([0-9]*\).*/\1/p' <<<"$out")
        echo "$side: $total instructions, $count rounds, $((total / count)) a round"
        echo "$side $((total / count))" >>"$work/counts.txt"
    done
    echo "B / A: $(change "$(awk '/^A/ {print $2}' "$work/counts.txt")" "$(awk '/^B/ {print $2}' "$work/counts.txt")")"
    if [ $quick = 0 ]; then
        for p in "${counted[@]}"; do
            ia=$(cg "$A" --count --repeat "$p" --size 1048576 | awk '/Collected :/ {print $4}')
            ib=$(cg "$B" --count --repeat "$p" --size 1048576 | awk '/Collected :/ {print $4}')
            printf '1 MB of %-24s A %13s  B %13s  %s\n' "\"$p\"" "${ia:-0}" "${ib:-0}" "$(change "${ia:-0}" "${ib:-0}")"
        done
    fi
fi

echo "== 3. CPU time a round, $rounds rounds in turn on CPU $cpu (least / median of 20 passes)"
abInTurn "$rounds" "$cpu" round --every "$every" --passes 20 "${sets[@]}"

if [ $quick = 0 ]; then
    echo "== 4. long titles: least CPU time of 3 rounds (ms) at 1 MB and 4 MB, the growth, and parse + round"
    # prints "round parse" in ms
    ms() { taskset -c "$cpu" "$1" --repeat "$2" --size "$3" --passes 3 2>/dev/null |
        sed 's/.*, parse \([0-9.]*\) ms, round \([0-9.]*\) ms/\2 \1/'; }
    printf '%-24s %-36s %s\n' piece "A: 1 MB, 4 MB, x, 1 MB with parse" "B: 1 MB, 4 MB, x, 1 MB with parse"
    for p in "${pieces[@]}"; do
        read -r a1 pa1 <<<"$(ms "$A" "$p" 1048576)"
        read -r b1 pb1 <<<"$(ms "$B" "$p" 1048576)"
        read -r a4 _ <<<"$(ms "$A" "$p" 4194304)"
        read -r b4 _ <<<"$(ms "$B" "$p" 4194304)"
        ta1=$(awk -v a="$a1" -v b="$pa1" 'BEGIN { print a + b }') tb1=$(awk -v a="$b1" -v b="$pb1" 'BEGIN { print a + b }')
        echo "$a1 $a4 $b1 $b4 $ta1 $tb1" >>"$work/long.txt"
        printf '%-24s A %7.1f %7.1f %5s %7.1f   B %7.1f %7.1f %5s %7.1f\n' "\"$p\"" "$a1" "$a4" \
            "$(ratio "$a1" "$a4")" "$ta1" "$b1" "$b4" "$(ratio "$b1" "$b4")" "$tb1"
    done
    awk '{ if ($1 > a1) a1 = $1; if ($3 > b1) b1 = $3; if ($5 > ta) ta = $5; if ($6 > tb) tb = $6;
           if ($1 > 0 && $2 / $1 > ga) ga = $2 / $1; if ($3 > 0 && $4 / $3 > gb) gb = $4 / $3 }
         END { printf "A: worst 1 MB round %.1f ms (with parse %.1f), largest growth x%.2f\n", a1, ta, ga;
               printf "B: worst 1 MB round %.1f ms (with parse %.1f), largest growth x%.2f\n", b1, tb, gb;
               printf "1 MB under 100 ms (round and parse): A %s, B %s\n", ta < 100 ? "yes" : "no", tb < 100 ? "yes" : "no" }' \
        "$work/long.txt"
fi
