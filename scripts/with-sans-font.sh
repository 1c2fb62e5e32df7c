#!/usr/bin/env bash
# Runs a command with <family> as the sans-serif font, whatever the machine prefers: a fontconfig
# file of its own (the system's configuration, the family put first for "sans-serif", "Sans Serif",
# "sans" and a request naming no family) is pointed at with FONTCONFIG_FILE. Other families, serif
# and monospace requests are answered as the system answers them.
# Fails without running the command when fontconfig does not then give <family> (not installed:
# scripts/setup-deps.sh installs the fonts the tests use).
# Usage: scripts/with-sans-font.sh <family> <command> [arguments...]
#        scripts/with-sans-font.sh --config <family> <folder>
#   (the second form only writes <folder>/fonts.conf, checks it and prints its path, for a program
#   that starts the command itself and sets FONTCONFIG_FILE to it)
set -eu
keep=""
if [ "${1:-}" = "--config" ]; then
  [ $# -eq 3 ] || { echo "usage: $0 --config <family> <folder>" >&2; exit 2; }
  keep=$3
  set -- "$2"
fi
[ $# -ge 2 ] || [ -n "$keep" ] || { echo "usage: $0 <family> <command> [arguments...]" >&2; exit 2; }
family=$1
shift
case $family in
  *[\<\>\&\"]*) echo "$0: not a font family name: $family" >&2; exit 2 ;;
esac
if [ -n "$keep" ]; then
  mkdir -p "$keep"
  dir=$(cd "$keep" && pwd)
else
  dir=$(mktemp -d "${TMPDIR:-/tmp}/sans-font.XXXXXX")
  trap 'rm -rf "$dir"' EXIT
fi
system=${FONTCONFIG_FILE:-/etc/fonts/fonts.conf}
cat >"$dir/fonts.conf" <<EOF
<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<fontconfig>
  <!-- Every request ends with the generic family, so that the family below is the fallback of a
       request that names none as well (the system adds it only later, after these rules). -->
  <match target="pattern"><edit name="family" mode="append_last"><string>sans-serif</string></edit></match>
  <!-- A request whose first family is the generic one gets the family first, bound strongly, so
       that a system file preferring another sans font (local.conf, a desktop's own) cannot win;
       a request naming a family of its own (monospace, a CJK font) is left as it is. -->
  <match target="pattern"><test name="family" qual="first" ignore-blanks="true"><string>sans-serif</string></test><edit name="family" mode="prepend_first" binding="strong"><string>$family</string></edit></match>
  <match target="pattern"><test name="family" qual="first" ignore-blanks="true"><string>sans</string></test><edit name="family" mode="prepend_first" binding="strong"><string>$family</string></edit></match>
  <match target="pattern"><test name="family" qual="first" ignore-blanks="true"><string>sans serif</string></test><edit name="family" mode="prepend_first" binding="strong"><string>$family</string></edit></match>
  <alias><family>sans-serif</family><prefer><family>$family</family></prefer></alias>
  <alias><family>sans serif</family><prefer><family>$family</family></prefer></alias>
  <alias><family>sans</family><prefer><family>$family</family></prefer></alias>
  <include ignore_missing="no">$system</include>
</fontconfig>
EOF
export FONTCONFIG_FILE="$dir/fonts.conf"
for request in 'sans\-serif' 'Sans Serif' ':'; do
  got=$(fc-match -f '%{family[0]}' "$request")
  if [ "$got" != "$family" ]; then
    echo "$0: fontconfig gives \"$got\" for $request, not \"$family\" (is it installed? scripts/setup-deps.sh)" >&2
    exit 1
  fi
done
if [ -n "$keep" ]; then
  echo "$FONTCONFIG_FILE"
  exit 0
fi
# Not exec: the folder goes when the command ends.
status=0
"$@" || status=$?
exit $status
