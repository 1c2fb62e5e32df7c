#!/usr/bin/env bash
# Runs every recognition set in bench/data through one build of bench_RecognitionSet and prints
# one line per set with its figures (names, wrong show, wrong episode, match for a show the list
# does not hold, found of held), then the sum over all sets.
#   bench/recognition-sets.sh [BINARY] [-- EXTRA ARGS...]
# BINARY defaults to build/release/bench/bench_RecognitionSet; extra arguments (e.g. --grown) go
# to every run. A set is either one file NAME.tsv or the pair NAME.list + NAME.names.
set -euo pipefail
cd "$(dirname "$0")/.."
bin=build/release/bench/bench_RecognitionSet
if [[ $# -gt 0 && $1 != -- ]]; then bin=$1; shift; fi
[[ ${1:-} == -- ]] && shift
[[ -x $bin ]] || { echo "no binary at $bin (build the target bench_RecognitionSet)" >&2; exit 2; }

sets=()
for f in bench/data/*.tsv bench/data/*.names; do
    [[ -e $f ]] && sets+=("$f")
done

total=0 wrongShow=0 wrongEp=0 falseMatch=0 found=0 held=0
for f in "${sets[@]}"; do
    name=$(basename "$f"); name=${name%.*}
    if [[ $f == *.names ]]; then
        list=${f%.names}.list
        [[ -e $list ]] || { printf '%-30s no list %s\n' "$name" "$list"; continue; }
        args=(--list "$list" --names "$f")
    else
        args=("$f")
    fi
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
