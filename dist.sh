#!/usr/bin/env bash
# Fills dist/ with every release file of this commit, one for each release
# target of .ci/targets: the static games for Linux and the games for
# macOS, each in a .tar.gz with its manual page, the README and the
# license; the Windows game in a ZIP, with the manual page as text; and
# SHA256SUMS over all of them. Every file depends on the commit alone: the
# archives list their files by name, owned by root, with modes set here
# and not by the umask, and dated by SOURCE_DATE_EPOCH, or by the last
# commit when it is unset, in UTC (see packRelease in .ci/lib).
# Needs the packages that doc/building.md names for it, and Zig, which
#   npm ci --prefix cmake/zig
# installs, or the one that RPS_ZIG names (see cmake/zig.cmake).
set -euo pipefail
cd "$(dirname "$0")"
source .ci/lib
# The files are the commit's, dated by it: a change not yet committed would
# go into them unseen.
git diff --quiet HEAD -- ||
  { echo "dist.sh: the work tree differs from the commit; commit or stash the changes first" >&2; exit 1; }
version=$(releaseVersion)
epoch=$(releaseEpoch)
work=build-dist
rm -rf dist "$work"
mkdir -p dist "$work"

# Builds the game alone with each configure preset, in $work/NAME, beside
# the other builds (see .ci/presets.mk). Without Zig, the builds that need
# it fail and tell how to install it.
echo "dist.sh: the first run builds Zig's libraries for each target, for several minutes"
zig=
test -z "${RPS_ZIG:-}" || zig=$(realpath "$RPS_ZIG")
# The presets, one a word, split on purpose.
# shellcheck disable=SC2046
withProgress "dist.sh: building the games of the release files" \
  make -f .ci/presets.mk -j --output-sync=target --no-print-directory into="$work" zig="$zig" \
  $(releaseTargets | cut -d ' ' -f 1)

# Each release file, dist/rps-VERSION-ARCHIVE, of the folder of that name:
# the game, the README, the license and the manual page, as plain text in
# the ZIP, each with modes of its own whatever the umask, and dated by the
# epoch. The rows come on a descriptor of their own, which leaves standard
# input to the commands.
while read -r preset _ game _ _ archive <&3; do
  folder=$work/rps-$version-${archive%.tar.gz}
  folder=${folder%.zip}
  mkdir -m 755 "$folder"
  install -m 755 "$work/$preset/$game" "$folder/"
  install -m 644 README.md LICENSE "$folder/"
  case $archive in
  *.tar.gz) install -m 644 doc/rps.6 "$folder/" ;;
  *.zip)
    doc/as-text.sh groff doc/rps.6 >"$folder/rps.txt"
    chmod 644 "$folder/rps.txt"
    ;;
  esac
  find "$folder" -exec touch -h -d "@$epoch" {} +
  packRelease "dist/rps-$version-$archive" "$work"
done 3< <(releaseTargets)

releaseSums dist
ls -l dist
echo "dist.sh: made $(grep -c . dist/SHA256SUMS) release files of $(git rev-parse --short HEAD) and their SHA256SUMS in dist/"
