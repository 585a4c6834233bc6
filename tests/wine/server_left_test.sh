#!/bin/sh
# Fails where a Wine server of the tests' prefix still runs, even one on its
# way out, and then stops it and waits for it. The prefix is the one that
# WINEPREFIX names, or ~/.wine. A server works in the prefix as it starts,
# then in a folder named by the prefix's device and inode numbers,
# server-DEVICE-INODE in hexadecimal. Argument: wineserver.
set -eu
prefix=$(readlink -f "${WINEPREFIX:-$HOME/.wine}")
folder=$(printf 'server-%s-%x' "$(stat -c %D "$prefix")" "$(stat -c %i "$prefix")")
server=$(readlink -f "$1")
# The paths of /proc hold no space, so find's lines are words.
# shellcheck disable=SC2044
for exe in $(find /proc/[0-9]*/exe -maxdepth 0 -lname "$server" 2>/dev/null); do
  case $(readlink "${exe%/exe}/cwd" || true) in
    "$prefix" | */"$folder")
      echo "a Wine server of the tests' prefix still ran once they had ended, and was stopped"
      "$1" -k 2>/dev/null || true
      "$1" -w
      exit 1
      ;;
  esac
done
