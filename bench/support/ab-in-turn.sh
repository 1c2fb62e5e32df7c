# Sourced by the A/B scripts: runs the programs $A and $B with the same arguments in turn, ROUNDS
# times, pinned to CPU, each printing "... least L ns, median M ns a WHAT" (the 5th and 8th
# words); then each side's least and the median of its medians.
#   abInTurn ROUNDS CPU WHAT ARGS...
abInTurn() {
    local rounds=$1 cpu=$2 what=$3 times k side least median
    shift 3
    times=$(mktemp)
    for ((k = 1; k <= rounds; ++k)); do
        for side in A B; do
            echo "$side $(taskset -c "$cpu" "${!side}" "$@" 2>/dev/null)"
        done
    done | tee "$times"
    for side in A B; do
        least=$(grep "^$side " "$times" | awk '{print $5}' | sort -g | sed -n 1p)
        median=$(grep "^$side " "$times" | awk '{print $8}' | sort -g | awk '{v[NR]=$1} END {print v[int((NR+1)/2)]}')
        echo "$side: least $least ns, median of the rounds' medians $median ns a $what"
    done
    rm -f "$times"
}
