#!/bin/sh
# Fails where a Wine server of the tests' prefix still runs, even one on its
# way out, or any Wine process of the prefix, such as its rpcss.exe, and
# then stops them and waits for the server. The prefix is the one that
# WINEPREFIX names, or ~/.wine. A server works in the prefix as it starts,
# then in a folder named by the prefix's device and inode numbers,
# server-DEVICE-INODE in hexadecimal. Argument: wineserver.
set -eu
prefix=$(readlink -f "${WINEPREFIX:-$HOME/.wine}")
folder=$(printf 'server-%s-%x' "$(stat -c %D "$prefix")" "$(stat -c %i "$prefix")")
server=$(readlink -f "$1")
wine=$(dirname "$server")
named=${WINEPREFIX:-$prefix}

stopAll() {
  echo "$1 of the tests' prefix still ran once they had ended, and was stopped"
  "$server" -k 2>/dev/null || true
  "$server" -w
  exit 1
}

for exe in /proc/[0-9]*/exe; do
  test "$(readlink "$exe" 2>/dev/null)" = "$server" || continue
  case $(readlink "${exe%/exe}/cwd" || true) in
    "$prefix" | */"$folder") stopAll "a Wine server" ;;
  esac
done
# Wine's programs run as its loader, which names the prefix it was started in.
for exe in /proc/[0-9]*/exe; do
  case $(readlink "$exe" 2>/dev/null) in
    "$wine"/*)
      if tr '\0' '\n' <"${exe%/exe}/environ" 2>/dev/null |
        grep -Fqx -e "WINEPREFIX=$prefix" -e "WINEPREFIX=$named"; then
        stopAll "a Wine program"
      fi
      ;;
  esac
done
# None is left, so the server's own folder goes too, which Wine leaves in
# a wine-XXXXXX folder of the temporary directory.
for left in "${TMPDIR:-/tmp}"/wine-*/"$folder"; do
  test -d "$left" || continue
  rm -rf "$left"
  rmdir "${left%/*}" 2>/dev/null || true
done
