#!/usr/bin/env bash
# Fills dist/ with every release file of this commit: a static game for
# Linux on each CPU that has one, the games for macOS on Apple silicon and
# Intel, each in a .tar.gz with its manual page, the README and
# the license; the Windows ZIP, with the manual page as text; and SHA256SUMS
# over all of them (see .ci/targets). Every file depends on the commit
# alone: the archives list their files by name, owned by root, with modes
# set here and not by the umask, and dated by SOURCE_DATE_EPOCH, or by the
# last commit when it is unset, in UTC.
# Needs the packages of the README's cross builds, zip, and Zig, which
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

# Builds the game alone with a configure preset, in $work/NAME, beside the
# other builds. Without Zig, the builds that need it fail and tell how to
# install it.
build() {
  local name=$1 zig=()
  test "$name" = windows || test -z "${RPS_ZIG:-}" || zig=(-DRPS_ZIG="$(realpath "$RPS_ZIG")")
  cmake --preset "$name" -B "$work/$name" -DBUILD_TESTING=OFF "${zig[@]}" &&
    cmake --build "$work/$name"
}
# Tells each build as it starts and ends, and the log of one that failed.
echo "dist.sh: the first run builds Zig's libraries for each target, for several minutes"
# shellcheck disable=SC2046
quietLogs=1 atOnce "$work" build $(releaseTargets | cut -d ' ' -f 1)

# A folder rps-VERSION-SYSTEM with the game, the README and the license,
# with modes of its own whatever the umask.
fill() {
  local folder=$1 game=$2
  mkdir -m 755 "$work/$folder"
  install -m 755 "$game" "$work/$folder/"
  install -m 644 README.md LICENSE "$work/$folder/"
}

# The folder packed as dist/rps-VERSION-SYSTEM.tar.gz, with the manual page.
pack() {
  local game=$1 folder=$2
  fill "$folder" "$game"
  install -m 644 doc/rps.6 "$work/$folder/"
  tar -C "$work" --sort=name --owner=0 --group=0 --numeric-owner --mtime="@$epoch" \
    --format=gnu -cf - "$folder" | gzip -9n >"dist/$folder.tar.gz"
}
while read -r preset game _ _ archive; do
  case $archive in
  *.tar.gz) pack "$work/$preset/$game" "rps-$version-${archive%.tar.gz}" ;;
  esac
done < <(releaseTargets)

# The ZIP, with the manual page as plain text. Zip takes the names in the
# order given, the date of each file in local time, and with -X no owner
# and no other times.
read -r preset game _ _ archive < <(releaseTargets | grep '\.zip$')
folder="rps-$version-${archive%.zip}"
fill "$folder" "$work/$preset/$game"
doc/as-text.sh groff doc/rps.6 >"$work/$folder/rps.txt"
chmod 644 "$work/$folder/rps.txt"
find "$work/$folder" -exec touch -h -d "@$epoch" {} +
(cd "$work" && find "$folder" | LC_ALL=C sort | TZ=UTC0 zip -q -X -9 -@ "../dist/$folder.zip")

(cd dist && sha256sum rps-* >SHA256SUMS)
ls -l dist
