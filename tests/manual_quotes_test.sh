#!/bin/sh
# The manual page quotes the game's messages word for word, spaces and all,
# wherever it is read: in man at 60, 80, 100 and 132 columns, and as the
# Windows ZIP's rps.txt. A quoted message is a line of a display (.nf), or
# what stands between \(lq and \(rq; each must be made of the game's own
# strings in src/, numbers and the C library's reasons, and must come out
# whole: a display line as a line of its own, a quote within its quotation
# marks. (A message quoted within a paragraph is spaced out when the line
# is adjusted to the margin, or broken with it; a display keeps it whole.)
# Arguments: groff, man, the page and the game's source folder.
set -eu
groff=$1
man=$2
page=$3
sources=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Reads the escapes that the page may use in a quoted message.
unescape() {
  sed 's/\\-/-/g;s/\\&//g;s/\\[ ~]/ /g;s/\\e/\\/g'
}
sed -n '/^\.nf/,/^\.fi/{/^\./d;p;}' "$page" | unescape >"$work/lines"
# A macro's argument in double quotes, as in .RB \(lq "You won." \(rq, is
# read without them.
sed 's/\\(lq/\n&/g' "$page" | sed -n 's/^\\(lq\(.*\)\\(rq.*/\1/p' |
  sed 's/^ "\(.*\)" $/\1/' | unescape >"$work/inline"
cat "$work/lines" "$work/inline" >"$work/quoted"
test -s "$work/quoted" || { echo "the page quotes no message"; exit 1; }

# Any run of the game's string literals, of numbers and of the reasons of
# the C library's strerror, each written as an extended regular expression.
{
  grep -oh '"[^"]*"' "$sources"/* | sed 's/^"//;s/"$//'
  perl -e 'for (1 .. 255) { $! = $_; print "$!\n" }'
} | grep -v '^$' | sed 's/[]\/$*.^|()+?{}[]/\\&/g' | sort -u >"$work/pieces"
pieces=$(paste -sd '|' "$work/pieces")
status=0
while IFS= read -r quoted; do
  printf '%s\n' "$quoted" | grep -Eqx "($pieces|-?[0-9]+)+" ||
    { echo "not a text of the game: \"$quoted\""; status=1; }
done <"$work/quoted"

# Tells each quoted message that the rendering $2, named $1, does not show
# whole, where $3 and $4 are the quotation marks that it shows for \(lq
# and \(rq.
verbatimIn() {
  sed 's/^ *//' "$2" >"$work/shown"
  while IFS= read -r quoted; do
    grep -Fqx -- "$quoted" "$work/shown" ||
      { echo "not a line of its own in $1: \"$quoted\""; status=1; }
  done <"$work/lines"
  while IFS= read -r quoted; do
    grep -Fq -- "$3$quoted$4" "$work/shown" ||
      { echo "not word for word in $1: \"$quoted\""; status=1; }
  done <"$work/inline"
}
# As dist.sh makes rps.txt.
"$groff" -man -rHY=0 -Tascii -P-cbou "$page" >"$work/rendered"
verbatimIn rps.txt "$work/rendered" '"' '"'
for width in 60 80 100 132; do
  LC_ALL=C.UTF-8 MANWIDTH=$width "$man" -l "$page" >"$work/rendered"
  verbatimIn "man at $width columns" "$work/rendered" '“' '”'
done
exit "$status"
