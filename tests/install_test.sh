#!/bin/sh
# Installs the build into a fresh prefix and plays a game with the installed
# program. Arguments: the build folder and the source folder.
set -eu
build=$1
source=$2
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT

cmake --install "$build" --prefix "$prefix" >/dev/null
test -x "$prefix/bin/rps" || { echo "no $prefix/bin/rps"; exit 1; }
cmp "$source/doc/rps.6" "$prefix/share/man/man6/rps.6"

mkdir "$prefix/play"
cd "$prefix/play"
printf 'r\np\ns\n' | "$prefix/bin/rps" >out
grep -q '^You tied [0-9]* times\.$' out || { echo "no summary"; exit 1; }
lines=$(wc -l <RPS_transcript.txt)
test "$lines" -eq 106 || { echo "the transcript has $lines lines"; exit 1; }
