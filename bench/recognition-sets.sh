#!/usr/bin/env bash
# Runs every recognition set in bench/data through one build of bench_RecognitionSet and prints
# one line per set with its figures (names, wrong show, wrong episode, match for a show the list
# does not hold, found of held), then the sum over all sets.
#   bench/recognition-sets.sh [BINARY] [-- EXTRA ARGS...]
# BINARY defaults to build/release/bench/bench_RecognitionSet; extra arguments (e.g. --grown) go
# to every run. A set is either one file NAME.tsv or the pair NAME.list + NAME.names.
# With --diff OLD NEW it compares two builds instead: for every set, each name whose parse (title
# and episode) or whose answer differs, as "old" and "new" lines, then a count per set.
#   bench/recognition-sets.sh --diff OLD_BINARY NEW_BINARY [-- EXTRA ARGS...]
set -euo pipefail
cd "$(dirname "$0")/.."

sets=()
for f in bench/data/*.tsv bench/data/*.names; do
    [[ -e $f ]] && sets+=("$f")
done

# The arguments that name set $1 to the program.
setArgs() {
    if [[ $1 == *.names ]]; then args=(--list "${1%.names}.list" --names "$1"); else args=("$1"); fi
}

if [[ ${1:-} == --diff ]]; then
    old=${2:?--diff needs two binaries} new=${3:?--diff needs two binaries}; shift 3
    [[ ${1:-} == -- ]] && shift
    for b in "$old" "$new"; do [[ -x $b ]] || { echo "no binary at $b" >&2; exit 2; }; done
    tmp=$(mktemp -d); trap 'rm -rf "$tmp"' EXIT
    for f in "${sets[@]}"; do
        name=$(basename "$f"); name=${name%.*}
        setArgs "$f"
        for mode in parse all; do
            "$old" "$@" "--$mode" "${args[@]}" 2>/dev/null | grep -v '^names ' >"$tmp/old" || true
            "$new" "$@" "--$mode" "${args[@]}" 2>/dev/null | grep -v '^names ' >"$tmp/new" || true
            # the runs list the names in the same order: pair them line by line
            paste -d '\n' "$tmp/old" "$tmp/new" | awk -v what="$mode" '
                NR % 2 == 1 { o = $0; next }
                o != $0 { n++; printf "  %s old: %s\n  %s new: %s\n", what, o, what, $0 }' >"$tmp/changed"
            printf '%-30s %s differs for %s of %s names\n' "$name" "$mode" \
                "$(grep -c "^  $mode new: " "$tmp/changed" || true)" "$(wc -l <"$tmp/old")"
            cat "$tmp/changed"
        done
    done
    exit 0
fi

bin=build/release/bench/bench_RecognitionSet
if [[ $# -gt 0 && $1 != -- ]]; then bin=$1; shift; fi
[[ ${1:-} == -- ]] && shift
[[ -x $bin ]] || { echo "no binary at $bin (build the target bench_RecognitionSet)" >&2; exit 2; }

total=0 wrongShow=0 wrongEp=0 falseMatch=0 found=0 held=0
for f in "${sets[@]}"; do
    name=$(basename "$f"); name=${name%.*}
    if [[ $f == *.names && ! -e ${f%.names}.list ]]; then
        printf '%-30s no list %s\n' "$name" "${f%.names}.list"; continue
    fi
    setArgs "$f"
    line=$("$bin" "$@" "${args[@]}" 2>/dev/null | grep '^names ' | tail -n 1) || true
    if [[ -z $line ]]; then printf '%-30s no figures (run failed)\n' "$name"; continue; fi
    printf '%-30s %s\n' "$name" "$line"
    # names N: wrong show A, wrong episode B, match for a show not in the list C; found D of E held (P %)
    read -r n a b c d e < <(sed -E 's/^names ([0-9]+): wrong show ([0-9]+), wrong episode ([0-9]+), match for a show not in the list ([0-9]+); found ([0-9]+) of ([0-9]+) held.*/\1 \2 \3 \4 \5 \6/' <<<"$line")
    total=$((total + n)) wrongShow=$((wrongShow + a)) wrongEp=$((wrongEp + b))
    falseMatch=$((falseMatch + c)) found=$((found + d)) held=$((held + e))
done
pct=$(awk -v f="$found" -v h="$held" 'BEGIN { printf "%.1f", h ? 100 * f / h : 0 }')
printf '%-30s names %d: wrong show %d, wrong episode %d, match for a show not in the list %d; found %d of %d held (%s %%)\n' \
    "all sets" "$total" "$wrongShow" "$wrongEp" "$falseMatch" "$found" "$held" "$pct"
