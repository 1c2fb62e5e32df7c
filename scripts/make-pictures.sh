#!/bin/sh
# Draws two small pictures of the resource file with ImageMagick: the anime list's legend (a
# swatch for each row colour of the list, with its meaning) and the picture of the Twitter PIN
# window (a key with the word PIN). Run from the repository root; the PNGs
# are committed, so the build does not need ImageMagick.
set -eu
out=resources/pictures
font=DejaVu-Sans

# Legend: the row backgrounds of the anime list and the "New" column's colour.
convert -size 560x20 xc:'#F0F0F0' -font "$font" -pointsize 11 -fill black \
  -stroke '#808080' \
  -fill '#D1ECF9' -draw 'rectangle 4,4 16,15' \
  -fill '#FF0000' -draw 'rectangle 104,4 116,15' \
  -fill '#0080C0' -draw 'rectangle 214,4 226,15' \
  -fill '#DEE0DA' -draw 'rectangle 324,4 336,15' \
  -fill '#FFA500' -draw 'rectangle 444,4 456,15' \
  -stroke none -fill black \
  -annotate +21+14 'Airing' \
  -annotate +121+14 'Now playing' \
  -annotate +231+14 'Re-watching' \
  -annotate +341+14 'Not yet aired' \
  -annotate +461+14 'New episodes' \
  -strip "$out/legend.png"

# PIN window: a key and the word PIN.
convert -size 96x96 xc:none \
  -fill '#1DA1F2' -stroke '#0D5C8C' -strokewidth 2 -draw 'roundrectangle 2,2 93,93 14,14' \
  -fill '#FFD24A' -stroke '#8C6A00' -strokewidth 2 \
  -draw 'circle 34,48 34,30' \
  -draw 'rectangle 50,44 84,52' \
  -draw 'rectangle 70,52 76,62' \
  -draw 'rectangle 80,52 84,60' \
  -fill '#1DA1F2' -stroke '#0D5C8C' -draw 'circle 30,48 30,41' \
  -stroke none -fill white -font "$font" -pointsize 12 -annotate +30+86 'PIN' \
  -strip "$out/twitterpin.png"
