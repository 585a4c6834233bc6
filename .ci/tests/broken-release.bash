# shellcheck shell=bash
# Sourced by each script of .ci/tests/check-dist/, which breaks a copy of a
# good release folder one way, run from the checkout's root as
#   bash .ci/tests/check-dist/FAULT.sh COPY
# where COPY holds the release folder, dist/, and the tested builds that
# check-dist compares its games with, tested/; what a script unpacks goes
# into COPY/files. The release targets that the scripts break are chosen
# from .ci/targets by the role that they play (see releaseRow).
set -euo pipefail
source .ci/lib
version=$(releaseVersion)
dist=$1/dist
tested=$1/tested
files=$1/files

# The first release target whose row meets an awk CONDITION (see
# targetsWhere in lib), by the ROLE that it plays: its preset, game, kind,
# the way it runs and archive, and its system, the archive's name without
# its ending, global where a function sources this file. The scripts read
# what this file does not.
# shellcheck disable=SC2034
declare -gA targetPreset targetGame targetKind targetRuns targetArchive targetSystem
releaseRow() {
  local role=$1 condition=$2 row system
  row=$(targetsWhere "archive != \"-\" && ($condition)" | head -n 1)
  test -n "$row" || { echo ".ci/targets ships no game where $condition" >&2; exit 1; }
  read -r "targetPreset[$role]" _ "targetGame[$role]" "targetKind[$role]" "targetRuns[$role]" "targetArchive[$role]" <<<"$row"
  system=${targetArchive[$role]%.tar.gz}
  targetSystem[$role]=${system%.zip}
}
# The first static game that this machine runs, a static game of another
# kind, the first static game run through QEMU, the first macOS game and
# one of another kind, the 32-bit ARM game, and the Windows game.
releaseRow native 'leg == "static" && runs == "native"'
releaseRow otherStatic "leg == \"static\" && kind != \"${targetKind[native]}\""
releaseRow emulated 'leg == "static" && runs ~ /^qemu:/'
releaseRow macos 'kind ~ /^macho-/'
releaseRow otherMacos "kind ~ /^macho-/ && kind != \"${targetKind[macos]}\""
releaseRow arm 'kind == "elf32-arm"'
releaseRow windows 'kind ~ /^pe-/'

# A role's release file, its game once unpacked, and its game in the
# tested builds.
archiveOf() { echo "$dist/rps-$version-${targetArchive[$1]}"; }
gameOf() { echo "$files/rps-$version-${targetSystem[$1]}/${targetGame[$1]}"; }
testedGameOf() { echo "$tested/build-${targetPreset[$1]}/${targetGame[$1]}"; }

# What most scripts break: the native game's archive and game, the Windows
# game's ZIP and the manual page in it. The scripts read them.
# shellcheck disable=SC2034
{
  tar=$(archiveOf native)
  game=$(gameOf native)
  zip=$(archiveOf windows)
  text=$files/rps-$version-${targetSystem[windows]}/rps.txt
}

# The files of a release file, unpacked into COPY/files, and packed again
# in its place as dist.sh packs them, with the options given after (see
# packRelease in lib), and the sums of the release written again.
unpack() {
  mkdir -p "$files"
  case $1 in
  *.zip) TZ=UTC0 unzip -q "$1" -d "$files" ;;
  *) tar -xzf "$1" -C "$files" ;;
  esac
}
pack() {
  packRelease "$1" "$files" "${@:2}"
  releaseSums "$dist"
}

# Each FILE, and the folder that holds it, dated as the files of its
# release file are: as the README beside it.
asShipped() {
  local file
  for file; do
    touch -r "$(dirname "$file")/README.md" "$file" "$(dirname "$file")"
  done
}

# The native game's archive, its game replaced by a script that runs
# COMMAND, where $game is the same game as the tested builds hold.
wrapGame() {
  unpack "$tar"
  printf '#!/bin/sh\ngame="%s"\n%s\n' "$(testedGameOf native)" "$1" >"$game"
  asShipped "$game"
  pack "$tar"
}
