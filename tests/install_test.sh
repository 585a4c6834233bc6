#!/bin/sh
# Installs the build into a fresh prefix and plays a game with the installed
# program. Arguments: the build folder, the source folder, and the install
# folders for programs and manual pages that CMake was given, relative to
# the prefix.
set -eu
build=$1
source=$2
bindir=$3
mandir=$4
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT

cmake --install "$build" --prefix "$prefix" >/dev/null
test -x "$prefix/$bindir/rps" || { echo "no $prefix/$bindir/rps"; exit 1; }
cmp "$source/doc/rps.6" "$prefix/$mandir/man6/rps.6"

mkdir "$prefix/play"
cd "$prefix/play"
# The same guards as the other end-to-end tests: a game that hangs is killed
# after 30 s, and one that loops printing stops at 64 MiB (131072 blocks of
# 512 bytes) of file output.
ulimit -f 131072
status=0
printf 'r\np\ns\n' | timeout -s KILL 30 "$prefix/$bindir/rps" >out || status=$?
test "$status" -eq 0 || { echo "the game ended with status $status"; exit 1; }
grep -q '^You tied [0-9]* times\.$' out || { echo "no summary"; exit 1; }
lines=$(wc -l <RPS_transcript.txt)
test "$lines" -eq 106 || { echo "the transcript has $lines lines"; exit 1; }
