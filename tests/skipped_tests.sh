#!/bin/sh
# Told at the end of every CTest run of a build (see its CTestCustom.cmake),
# from the run's log: each test that GoogleTest skipped, with the reason it
# gave, and how many of those run skipped. Where the build's file NONE_RAN
# holds why none of the game's tests can run here, it says that last. A run
# that ran no test, such as ctest -N, says nothing. CTest writes the run's
# log as LastTest.log.tmp until the run has ended, after this.
#   skipped_tests.sh LOG NONE_RAN
log=$1
none_ran=$2
test -f "$log" || exit 0
awk '
  /^[0-9]+\/[0-9]+ Testing: / { name = substr($0, index($0, "Testing: ") + 9); ran++; next }
  /^Output:$/ { getline; output = 1; skipped = 0; marked = 0; reason = ""; next }
  output && /^<end of output>$/ {
    output = 0
    if (skipped) {
      count++
      told = told "  " name ": " (reason == "" ? "(it gave no reason)" : reason) "\n"
    }
    next
  }
  !output { next }
  /^\[  SKIPPED \] / { skipped = 1; marked = 0; next }
  /: Skipped$/ { marked = 1; next }
  marked && (/^\[/ || /^Google Test trace:$/) { marked = 0 }
  marked && NF { reason = reason (reason == "" ? "" : "; ") $0 }
  END {
    if (count > 0) {
      printf "Skipped, as this machine refuses what they need:\n%s", told
      printf "%d of the %d tests run skipped, each for the reason above\n", count, ran
    }
    exit ran == 0
  }' "$log" || exit 0
if [ -f "$none_ran" ]; then
  echo "None of the game's tests ran: $(sed 's/^skipped: //' "$none_ran")"
fi
