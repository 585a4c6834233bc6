#!/bin/sh
# Installs the build into a fresh prefix and plays a scripted game with the
# installed program (see debian/tests/scripted-game). Arguments: the build
# folder, the source folder, and the install folders for programs and
# manual pages that CMake was given, relative to the prefix.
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
sh "$source/debian/tests/scripted-game" "$prefix/$bindir/rps"
