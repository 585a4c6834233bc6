#!/bin/sh
# The version in CMake is the one the Debian changelog, the manual page and
# each guide give, each file of a release and each package that a guide
# names included. Arguments: the version, the changelog, the page and the
# guides (the README, the builder's guide).
set -eu
version=$1
changelog=$(sed -n '1s/^rps (\([^)]*\)).*/\1/p' "$2")
page=$(sed -n 's/^\.TH RPS 6 [^ ]* "rps \([^"]*\)".*/\1/p' "$3")
shift 3
test "$changelog" = "$version" || { echo "debian/changelog says $changelog, CMake $version"; exit 1; }
test "$page" = "$version" || { echo "the manual page says $page, CMake $version"; exit 1; }
for guide in "$@"; do
  said=$(grep -o 'rps[-_][0-9][0-9.]*[0-9]' "$guide" | sed 's/^rps[-_]//' | sort -u)
  test "$said" = "$version" || { echo "$guide says $(echo $said), CMake $version"; exit 1; }
done
