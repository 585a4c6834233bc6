#!/bin/sh
# The manual page renders without a single warning. Argument: the page.
warnings=$(groff -man -ww -z "$1" 2>&1) || exit 1
if [ -n "$warnings" ]; then
  echo "$warnings"
  exit 1
fi
