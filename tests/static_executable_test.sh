#!/bin/sh
# The program given is a static executable, which needs no library of the
# system's: it asks for no program interpreter and has no dynamic section.
# Otherwise tells, on one line, each that it lacks, and fails. Each listing
# is read whole first: grep -q would stop reading, and readelf fail.
#   static_executable_test.sh PROGRAM
set -eu
headers=$(readelf -lW "$1")
dynamic=$(readelf -dW "$1")
reasons=

fail() {
  reasons="${reasons:+$reasons; }$*"
}

! echo "$headers" | grep -q INTERP || fail "asks for a program interpreter"
echo "$dynamic" | grep -q 'no dynamic section' || fail "has a dynamic section"
test -z "$reasons" || { echo "$reasons"; exit 1; }
