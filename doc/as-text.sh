#!/usr/bin/env bash
# Prints the manual page as the plain text of the Windows ZIP's rps.txt: no
# bold or underline, in CR LF lines, which Notepad shows, and blank lines
# one at a time, as man shows them (Debian 12's groff leaves three under the
# title). Arguments: groff and the page.
set -euo pipefail
"$1" -man -rHY=0 -Tascii -P-cbou "$2" | cat -s | sed 's/$/\r/'
