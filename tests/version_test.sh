#!/bin/sh
# The version in CMake is the one the Debian changelog, the manual page and
# the README give, each file of a release and each package that the README
# names included. Arguments: the version, the changelog, the page and the
# README.
set -eu
version=$1
changelog=$(sed -n '1s/^rps (\([^)]*\)).*/\1/p' "$2")
page=$(sed -n 's/^\.TH RPS 6 [^ ]* "rps \([^"]*\)".*/\1/p' "$3")
readme=$(grep -o 'rps[-_][0-9][0-9.]*[0-9]' "$4" | sed 's/^rps[-_]//' | sort -u)
test "$changelog" = "$version" || { echo "debian/changelog says $changelog, CMake $version"; exit 1; }
test "$page" = "$version" || { echo "the manual page says $page, CMake $version"; exit 1; }
test "$readme" = "$version" || { echo "the README says $(echo $readme), CMake $version"; exit 1; }
