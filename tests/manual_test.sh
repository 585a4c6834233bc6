#!/bin/sh
# The manual page renders without a single warning. Arguments: groff and the
# page.
warnings=$("$1" -man -ww -z "$2" 2>&1) || exit 1
if [ -n "$warnings" ]; then
  echo "$warnings"
  exit 1
fi
