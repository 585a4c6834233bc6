#!/bin/sh
# rps.exe needs no DLL beyond Windows' own, so that it runs from its ZIP on
# any Windows: none of MinGW's (libstdc++, libgcc, winpthread). Arguments:
# MinGW's objdump and the program.
set -eu
dlls=$("$1" -p "$2" | sed -n 's/^[[:space:]]*DLL Name: //p')
test -n "$dlls" || { echo "objdump lists no DLL for $2"; exit 1; }
status=0
for dll in $dlls; do
  case $(echo "$dll" | tr 'A-Z' 'a-z') in
  kernel32.dll | msvcrt.dll | ucrtbase.dll | api-ms-win-*.dll) ;;
  *)
    echo "$2 needs $dll"
    status=1
    ;;
  esac
done
exit $status
