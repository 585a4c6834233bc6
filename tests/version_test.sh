#!/bin/sh
# The version in CMake is the one the Debian changelog and the manual page
# give. Arguments: the version, the changelog and the page.
set -eu
version=$1
changelog=$(sed -n '1s/^rps (\([^)]*\)).*/\1/p' "$2")
page=$(sed -n 's/^\.TH RPS 6 [^ ]* "rps \([^"]*\)".*/\1/p' "$3")
test "$changelog" = "$version" || { echo "debian/changelog says $changelog, CMake $version"; exit 1; }
test "$page" = "$version" || { echo "the manual page says $page, CMake $version"; exit 1; }
