#!/bin/sh
# The manual's quote test fails on each fault of a page that it is there to
# catch, with that fault's own message: each row names a page of the
# folder of faulty pages and the start of a line that the test must print
# for it. Arguments: the quote test, then its own arguments with that
# folder in place of the page: groff, man, the folder, the game's source
# folder and the script that renders rps.txt.
set -eu
quoteTest=$1
groff=$2
man=$3
pages=$4
sources=$5
asText=$6
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
while IFS='|' read -r page message; do
  if sh "$quoteTest" "$groff" "$man" "$pages/$page" "$sources" "$asText" >"$work/out" 2>&1; then
    echo "$page: the quote test passed"
    status=1
  elif ! message=$message awk 'index($0, ENVIRON["message"]) == 1 { found = 1 } END { exit !found }' "$work/out"; then
    echo "$page: no line begins with $message; the quote test said:"
    cat "$work/out"
    status=1
  fi
done <<'ROWS'
game_line_in_a_longer_line.6|not a text of the game: "You won. Well played!"
names_broken_across_lines.6|not whole in rps.txt: "rps 
names_broken_across_lines.6|not whole in rps.txt: "wine  cmd"
names_broken_across_lines.6|not whole in rps.txt: "Rock-
names_broken_across_lines.6|not whole in man at 40 columns: "RPS_tran‐\nscript.txt"
names_broken_across_lines.6|not whole in man at 60 columns: "RPS_tran‐\nscript.txt"
names_broken_across_lines.6|not whole in man at 80 columns: "RPS_tran‐\nscript.txt"
names_broken_across_lines.6|not whole in man at 100 columns: "RPS_tran‐\nscript.txt"
names_broken_across_lines.6|not whole in man at 132 columns: "RPS_tran‐\nscript.txt"
ROWS
exit "$status"
