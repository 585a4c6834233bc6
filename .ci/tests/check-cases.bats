#!/usr/bin/env bats
# check-cases on small builds made here: a suite that compiles some cases
# (a script that lists them as GoogleTest does), CTest's listing with its
# labels, and the JUnit report of a run.

load /usr/lib/bats/bats-support/load
load /usr/lib/bats/bats-assert/load
load copy

load builds

checkCases() { bash "${checks:-$BATS_TEST_DIRNAME/../checks}/check-cases" "$@"; }

# Has checkCases run a copy whose runs-qemu says that this machine can (0)
# or cannot (1) run programs through QEMU, whatever it can, so that the
# cases of either run on every machine.
qemuRuns() {
  brokenCopy .ci/runs-qemu "2,\$d; 1a exit $1" .ci/checks/check-cases .ci/lib .ci/tests-of .ci/runs-qemu
  checks=$BATS_TEST_TMPDIR/copy/.ci/checks
}

setup() {
  work=$(mktemp -d)
  # The native build: two cases of every system, one of a Posix suite, a
  # parameterized one and a unit test; all listed, labelled and run.
  suite "$work/native" Game.Plays Game.Ends PosixGame.Signals Batch/Game.Random/0
  listing "$work/native" Game.Plays Game.Ends PosixGame.Signals Batch/Game.Random/0 Rules.AllPairs
  labels "$work/native" 'every system' Game.Plays Game.Ends Batch/Game.Random/0
  labels "$work/native" POSIX PosixGame.Signals
  ran "$work/native" Game.Plays Game.Ends PosixGame.Signals Batch/Game.Random/0 Rules.AllPairs
}

teardown() { rm -rf "$work"; }

# Writes BUILD/tests/rps_tests, which lists the CASEs as GoogleTest does.
suite() {
  local build=$1 name
  shift
  mkdir -p "$build/tests"
  {
    echo '#!/bin/sh'
    echo "cat <<'EOF'"
    echo 'Running main() from gtest_main.cc'
    for name in "$@"; do
      printf '%s.\n  %s\n' "${name%%.*}" "${name#*.}"
    done
    echo 'EOF'
  } >"$build/tests/rps_tests"
  chmod +x "$build/tests/rps_tests"
}

labels() {
  local build=$1 label=$2
  shift 2
  echo "set_tests_properties($* PROPERTIES LABELS \"$label\")" >>"$build/CTestTestfile.cmake"
}

# A leg for another CPU, which lists and ran what the native build does.
leg() {
  listing "$work/leg" Game.Plays Game.Ends PosixGame.Signals Batch/Game.Random/0 Rules.AllPairs
  ran "$work/leg" Game.Plays Game.Ends PosixGame.Signals Batch/Game.Random/0 Rules.AllPairs
}

# The Windows build: the suite's cases but the Posix ones, and its own.
windows() {
  listing "$work/windows" Game.Plays Game.Ends Batch/Game.Random/0 Windows.UnitTests "$@"
  ran "$work/windows" Game.Plays Game.Ends Batch/Game.Random/0 Windows.UnitTests "$@"
}

@test "a native build that lists, labels and ran every case passes" {
  run checkCases "$work/native"
  assert_success
  assert_output ''
}

@test "a skip is told with its reason" {
  ran "$work/native" Game.Plays 'Game.Ends:the system refuses users a namespace & a <mount>' \
    PosixGame.Signals Batch/Game.Random/0 Rules.AllPairs
  run checkCases "$work/native"
  assert_success
  assert_output "$work/native skipped Game.Ends: the system refuses users a namespace & a <mount>"
}

@test "a skip that says no reason fails" {
  ran "$work/native" Game.Plays 'Game.Ends:' PosixGame.Signals Batch/Game.Random/0 Rules.AllPairs
  run checkCases "$work/native"
  assert_failure
  assert_output "check-cases: $work/native skipped Game.Ends without saying why"
}

@test "a case that the suite compiles but CTest does not list fails" {
  suite "$work/native" Game.Plays Game.Ends PosixGame.Signals PosixGame.Locks Batch/Game.Random/0
  run checkCases "$work/native"
  assert_failure
  assert_line "check-cases: $work/native does not list PosixGame.Locks, which its suite compiles"
}

@test "a suite that compiles no case fails" {
  suite "$work/native"
  run checkCases "$work/native"
  assert_failure
  assert_output "check-cases: $work/native's suite compiles no case"
}

@test "a suite that cannot list its cases fails" {
  printf '#!/bin/sh\nexit 1\n' >"$work/native/tests/rps_tests"
  run checkCases "$work/native"
  assert_failure
}

@test "a case of a Posix suite labelled every system fails" {
  listing "$work/native" Game.Plays Game.Ends PosixGame.Signals Batch/Game.Random/0 Rules.AllPairs
  labels "$work/native" 'every system' Game.Plays Game.Ends Batch/Game.Random/0 PosixGame.Signals
  run checkCases "$work/native"
  assert_failure
  assert_line --partial "check-cases: $work/native labels POSIX other tests than its suite's POSIX cases"
  assert_line "> PosixGame.Signals"
}

@test "a case labelled POSIX outside a Posix suite fails" {
  listing "$work/native" Game.Plays Game.Ends PosixGame.Signals Batch/Game.Random/0 Rules.AllPairs
  labels "$work/native" 'every system' Game.Plays Batch/Game.Random/0
  labels "$work/native" POSIX PosixGame.Signals Game.Ends
  run checkCases "$work/native"
  assert_failure
  assert_line "> Game.Ends"
  assert_line "< Game.Ends"
}

@test "a build that did not run a test that it lists fails" {
  ran "$work/native" Game.Plays PosixGame.Signals Batch/Game.Random/0 Rules.AllPairs
  run checkCases "$work/native"
  assert_failure
  assert_output "check-cases: $work/native did not run Game.Ends"
}

@test "a build that ran no tests fails" {
  rm "$work/native/junit.xml"
  run checkCases "$work/native"
  assert_failure
  assert_output "check-cases: $work/native ran no tests: $work/native/junit.xml is missing"
}

@test "a native leg that lists and ran what its reference lists passes" {
  leg
  run checkCases "$work/leg" "$work/native" native
  assert_success
}

@test "a leg that lists a test fewer than its reference fails" {
  leg
  listing "$work/leg" Game.Plays Game.Ends Batch/Game.Random/0 Rules.AllPairs
  run checkCases "$work/leg" "$work/native" native
  assert_failure
  assert_line "< PosixGame.Signals"
}

@test "a leg that did not run a test of its reference fails" {
  leg
  ran "$work/leg" Game.Plays Game.Ends Batch/Game.Random/0 Rules.AllPairs
  run checkCases "$work/leg" "$work/native" native
  assert_failure
  assert_output "check-cases: $work/leg did not run PosixGame.Signals"
}

@test "a reference that lists no tests fails" {
  leg
  listing "$work/empty"
  run checkCases "$work/leg" "$work/empty" native
  assert_failure
  assert_output "check-cases: $work/empty lists no tests to compare $work/leg with"
}

@test "a build told another way to run fails" {
  leg
  run checkCases "$work/leg" "$work/native" arm
  assert_failure
  assert_output "check-cases: a build runs native, through-qemu or wine, not arm"
}

@test "a native leg may skip a test that the machine refuses" {
  leg
  ran "$work/leg" Game.Plays Game.Ends 'PosixGame.Signals:no mounts here' Batch/Game.Random/0 Rules.AllPairs
  run checkCases "$work/leg" "$work/native" native
  assert_success
  assert_output "$work/leg skipped PosixGame.Signals: no mounts here"
}

@test "a leg through QEMU that ran every test passes" {
  qemuRuns 0
  leg
  run checkCases "$work/leg" "$work/native" through-qemu
  assert_success
}

@test "a leg through QEMU that skipped a test fails" {
  qemuRuns 0
  leg
  ran "$work/leg" Game.Plays Game.Ends 'PosixGame.Signals:no mounts here' Batch/Game.Random/0 Rules.AllPairs
  run checkCases "$work/leg" "$work/native" through-qemu
  assert_failure
  assert_line "check-cases: $work/leg skipped tests that this machine can run: PosixGame.Signals"
}

@test "a leg through QEMU where QEMU cannot run says that it skipped its tests" {
  qemuRuns 1
  leg
  run checkCases "$work/leg" "$work/native" through-qemu
  assert_success
  assert_output "$work/leg: built, and its tests skipped: this machine cannot run programs through QEMU"
}

@test "a Windows build that runs every case but the Posix ones passes" {
  windows
  run checkCases "$work/windows" "$work/native" wine
  assert_success
}

@test "a Windows build that runs a Posix case fails" {
  windows PosixGame.Signals
  run checkCases "$work/windows" "$work/native" wine
  assert_failure
  assert_line "> PosixGame.Signals"
}

@test "a case that the Windows build leaves out, not of a Posix suite, fails" {
  windows
  listing "$work/windows" Game.Plays Batch/Game.Random/0 Windows.UnitTests
  run checkCases "$work/windows" "$work/native" wine
  assert_failure
  assert_line "< Game.Ends"
}

@test "a case that only the Windows build compiles fails" {
  windows Game.OnWindowsAlone
  run checkCases "$work/windows" "$work/native" wine
  assert_failure
  assert_line "> Game.OnWindowsAlone"
}

@test "a Windows build that did not run a case fails" {
  windows
  ran "$work/windows" Game.Plays Batch/Game.Random/0 Windows.UnitTests
  run checkCases "$work/windows" "$work/native" wine
  assert_failure
  assert_output "check-cases: $work/windows did not run Game.Ends"
}
