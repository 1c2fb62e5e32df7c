#!/usr/bin/env bash
# Checks that a document of the project (docs/architecture.md) cites only what exists, so that it
# cannot drift from the code unnoticed:
#  - every path under one of the checkout's top folders (src/, tests/, bench/, scripts/, cmake/,
#    resources/, docs/, .ci/) names a file or folder of the checkout (a unit may be named without
#    its extension; a "*" must match something);
#  - every source file named alone ("ReleaseParser.cpp", "SettingsKeys.def") exists somewhere;
#  - every name in backticks (outside fenced blocks; a span may go on over a line's end) that reads
#    as a code identifier (`BusyGuard`, `WholeFile::write`, `Dialogs::message(this, …)`: the name
#    before any "(", "<", "[" or blank) is found as a word in src/, tests/, bench/, scripts/ or the
#    build files; a qualified name appears as written, or its first and last parts appear in one
#    file. A file of the checkout, or a program the build makes of one, may be named too;
#  - every number the document gives a name (`EvMatchFound` = 5029, `EvTagsUpdateFailed` (6049),
#    `EvTagsUpdated` 6037, `MaxUpdateRetries` (5): a bare number after the name, ended by ")", ",",
#    ";", " /" or the line's end) is the value src/ gives that name ("Name = 5029" or
#    "Name() { return 5029; }"), when src/ gives it one.
# That is all it proves: that the names exist and those numbers hold, not that a sentence about
# them is true.
# Prints every citation that does not hold and exits 1; 0 when all hold.
#   scripts/check-doc-names.sh [DOCUMENT]     (default docs/architecture.md)
#   scripts/check-doc-names.sh --self-test    (the check catches a missing path and name)
set -euo pipefail
export LC_ALL=C
root=$(cd "$(dirname "$0")/.." && pwd)
self=$(basename "$0")
cd "$root"

# Where cited names are looked for (this script aside: its own test names must not count).
search=(src tests bench scripts cmake .ci CMakeLists.txt CMakePresets.json)

check() {
    local doc=$1 bad=0
    [ -f "$doc" ] || { echo "$self: no document $doc" >&2; return 2; }

    # Paths: a top folder not preceded by another path's part ("build/x/src/…" is no citation).
    local p
    while IFS= read -r p; do
        p=${p#?}
        p=${p%%[.,:;]}
        p=${p%%[.,:;]}
        if [[ $p == *'*'* ]]; then
            compgen -G "$p" >/dev/null || { echo "missing path: $p"; bad=1; }
        elif [ ! -e "$p" ] && [ ! -e "$p.h" ] && [ ! -e "$p.cpp" ]; then
            echo "missing path: $p"
            bad=1
        fi
    done < <(grep -oE '(^|[^/A-Za-z0-9_.-])(src|tests|bench|scripts|cmake|resources|docs|\.ci)/[A-Za-z0-9_.*/+-]*' "$doc" |
             sort -u)

    # Source files named alone.
    declare -A files=()
    local f
    while IFS= read -r f; do
        files[$f]=1
    done < <(find . \( -path ./build -o -path ./.git \) -prune -o -type f -printf '%f\n')
    while IFS= read -r f; do
        f=${f#?}
        [ -n "${files[$f]:-}" ] || { echo "missing file: $f"; bad=1; }
    done < <(grep -oE '(^|[^/A-Za-z0-9_.-])[A-Za-z0-9_+.-]+\.(h|cpp|sh|def|cmake)\b' "$doc" | sort -u)

    # Names in backticks, looked for in the text of the searched files, read once.
    local corpus
    corpus=$(mktemp)
    grep -rhI --exclude="$self" '' "${search[@]}" >"$corpus"
    declare -A words=()
    local w
    while IFS= read -r w; do
        words[$w]=1
    done < <(grep -ohE '[A-Za-z_][A-Za-z0-9_]*' "$corpus" | sort -u)
    local span chain first last part ok
    local name_re='^(~?[A-Za-z_][A-Za-z0-9_]*((::|->|\.)~?[A-Za-z_][A-Za-z0-9_]*)*)($|[(<[ ])'
    while IFS= read -r span; do
        span=${span:1:${#span}-2}
        [[ $span =~ $name_re ]] || continue
        chain=${BASH_REMATCH[1]}
        # A file name in backticks is checked as a file above; a file of the checkout is cited
        # rightly, and so is a program the build makes of one (bench_<file>, test_<folder>).
        [[ $chain =~ \.(h|cpp|sh|def|cmake)$ ]] && continue
        [ -n "${files[$chain]:-}" ] && continue
        [[ $chain =~ ^bench_(.+)$ && -f bench/${BASH_REMATCH[1]}.cpp ]] && continue
        [[ $chain =~ ^test_(.+)$ && -d tests/${BASH_REMATCH[1]} ]] && continue
        ok=1
        for part in ${chain//[:.>-]/ }; do
            [ -n "${words[${part#\~}]:-}" ] || ok=0
        done
        if [ $ok = 1 ] && [[ $chain =~ (::|->|\.) ]] &&
            ! grep -qF -- "$chain" "$corpus"; then
            first=${chain%%[:.-]*}
            last=${chain##*[:.>]}
            first=${first#\~}
            last=${last#\~}
            grep -rlIwF --exclude="$self" -- "$first" "${search[@]}" | xargs -r grep -qwF -- "$last" || ok=0
        fi
        [ $ok = 1 ] || { echo "missing name: $chain"; bad=1; }
    done < <(sed '/^```/,/^```/d' "$doc" | tr '\n' ' ' | grep -oE '`[^`]+`' | sort -u)
    rm -f "$corpus"

    # Numbers given to a name: the value the sources give it, where they give it one.
    local cited number values
    while IFS= read -r cited; do
        w=${cited#\`}
        w=${w%%\`*}
        number=$(grep -oE '[0-9]+' <<<"${cited#*\`*\`}" | head -1)
        values=$(grep -rhoE -- "\b$w(\(\) *\{ *return +| *= *)-?[0-9]+\b" src |
                 grep -oE -- '-?[0-9]+$' | sort -u)
        [ -z "$values" ] && continue
        grep -qx -- "$number" <<<"$values" ||
            { echo "wrong value: $w $number (the code has $(tr '\n' ' ' <<<"$values" | sed 's/ $//'))"; bad=1; }
    done < <(sed '/^```/,/^```/d' "$doc" |
             grep -oE '`[A-Za-z_][A-Za-z0-9_]*`( = | \(| )[0-9]+([),;]| /|$)' | sort -u)
    return $bad
}

if [ "${1:-}" = "--self-test" ]; then
    tmp=$(mktemp -d)
    trap 'rm -rf "$tmp"' EXIT
    cat >"$tmp/doc.md" <<'EOF'
Cited: `src/core/AppCore.h`, src/platform/WholeFile, ReleaseParser.cpp, `BusyGuard`,
`WholeFile::write`, `Dialogs::message(this, …)` and `~TPlgAnimeList`.
Missing: src/core/NoSuchUnitHere.h, NoSuchUnitThere.cpp, `NoSuchNameAnywhere`,
`BusyGuard::noSuchMemberAnywhere`, `NoSuchNameEither(1)`.
Values: `EvMatchFound` = 5029, `EvTagsUpdated` 6037 / `EvMangaTagsUpdated` 7037, and a wrong
`EvTagsUpdateFailed` (6050).
EOF
    status=0
    out=$(check "$tmp/doc.md") || status=$?
    expected=$'missing path: src/core/NoSuchUnitHere.h\nmissing file: NoSuchUnitThere.cpp
missing name: BusyGuard::noSuchMemberAnywhere\nmissing name: NoSuchNameAnywhere\nmissing name: NoSuchNameEither
wrong value: EvTagsUpdateFailed 6050 (the code has 6049)'
    if [ $status = 1 ] && [ "$out" = "$expected" ]; then
        echo "self-test passed"
        exit 0
    fi
    echo "self-test failed (exit $status), reported:"
    echo "$out"
    exit 1
fi

doc=${1:-docs/architecture.md}
status=0
check "$doc" || status=$?
[ $status = 0 ] && echo "$doc: every cited path and name exists"
exit $status
