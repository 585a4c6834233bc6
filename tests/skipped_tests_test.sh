#!/bin/sh
# A CTest run of builds made here, with the build's own CTestCustom.cmake,
# ends by telling each skip and its reason, or that none of the game's
# tests ran and why; a run without skips, and ctest -N, tell nothing more.
#   skipped_tests_test.sh CTEST CTEST_CUSTOM
ctest=$1
custom=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0

# Runs ctest with ARGUMENTS in a build of CASE, whose tests CTestTestfile.cmake
# holds, and checks that its output ends with a line that the extended
# regular expression LAST matches.
endsWith() {
  build=$work/$1
  last=$2
  shift 2
  cp "$custom" "$build/CTestCustom.cmake"
  "$ctest" --test-dir "$build" "$@" >"$build/output" 2>&1
  if ! tail -n 1 "$build/output" | grep -Eqx "$last"; then
    echo "a run of $(basename "$build") $* does not end with a line of /$last/:"
    cat "$build/output"
    status=1
  fi
}

mkdir -p "$work/skips/tests" "$work/none-ran/tests" "$work/plays/tests"
cat >"$work/skips/CTestTestfile.cmake" <<'TESTS'
add_test(Game.Plays true)
add_test(Game.Skips printf "[ RUN      ] Game.Skips\n/src/a_test.cpp:9: Skipped\nthe system refuses it\nGoogle Test trace:\n/src/a_test.cpp:8: a trace\n[  SKIPPED ] Game.Skips\n")
set_tests_properties(Game.Skips PROPERTIES SKIP_REGULAR_EXPRESSION "\\[  SKIPPED \\]")
TESTS
endsWith skips "1 of the 2 tests run skipped, each for the reason above"
grep -qx '  Game.Skips: the system refuses it' "$work/skips/output" ||
  { echo "the run of skips does not tell Game.Skips's reason"; status=1; }
endsWith skips "Total Tests: 2" -N

cat >"$work/none-ran/CTestTestfile.cmake" <<'TESTS'
add_test(Emulator.RunsThisCpu sh -c "echo 'skipped: this system refuses user namespaces'; exit 77")
set_tests_properties(Emulator.RunsThisCpu PROPERTIES SKIP_RETURN_CODE 77)
TESTS
echo 'skipped: this system refuses user namespaces' >"$work/none-ran/tests/none_ran.txt"
endsWith none-ran "None of the game's tests ran: this system refuses user namespaces"

echo 'add_test(Game.Plays true)' >"$work/plays/CTestTestfile.cmake"
endsWith plays "Total Test time \(real\) = .* sec"
exit "$status"
