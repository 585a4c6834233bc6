#!/usr/bin/env bats
# The shared functions of .ci/lib that no other script's cases show.
load /usr/lib/bats/bats-support/load
load /usr/lib/bats/bats-assert/load

load builds
load copy

setup() {
  cd "$BATS_TEST_DIRNAME/../.." || exit
  source .ci/lib
}

@test "a silent command whose progress is not told" {
  # The command waits until its progress has been told once, or at most a
  # minute where it is never told.
  mkfifo "$BATS_TEST_TMPDIR/told"
  run bash -c 'source .ci/lib
    progressSeconds=0.1 withProgress "waiting on a pipe" timeout 60 sh -c "echo started; read -r _ <\"\$1\"; echo ended" sh "$1" |
      while IFS= read -r line; do
        echo "$line"
        case $line in "waiting on a pipe, for "*s) test -e "$1.done" || { touch "$1.done"; echo >"$1"; } ;; esac
      done' sh "$BATS_TEST_TMPDIR/told"
  assert_success
  # Where the machine is busy, the progress may be told before "started".
  assert_line started
  assert_line --regexp '^waiting on a pipe, for [0-9]+s$'
  assert_line ended
}

@test "a command whose status or output is lost as its progress is told" {
  run withProgress "failing" sh -c 'echo "a line"; printf "the end, unended"; exit 3'
  assert_equal "$status" 3
  assert_output $'a line\nthe end, unended'
}

@test "a command given a temporary folder that stays, or another status" {
  for code in 0 1 3; do
    run inOwnTemporaryFolder sh -c 'echo "$TMPDIR"; stat -c %a "$TMPDIR"; mkdir "$TMPDIR/left"; exit "$1"' sh "$code"
    assert_equal "$status" "$code"
    assert_line --index 1 1777
    assert [ ! -e "${lines[0]}" ]
  done
}

# buildLeg, for the leg LEG, in a copy of CI's scripts beside a table of
# three rows, two of the leg mine, the first of KIND, each run RUNS, where
# a workflow makes each preset's game a program of this machine's, x86-64,
# and a build that lists the tests of a reference and skipped one; the
# workflow's status is buildStatus, 0 unless the case sets it. It tells the
# builds that it made.
buildLegOfRows() {
  local kind=$1 leg=$2 runs=$3 copy=$BATS_TEST_TMPDIR/copy
  brokenCopy - '' .ci cmake/cpus cmake/cpu-facts
  printf '%s\n' "first mine rps $kind $runs -" "second mine rps elf64-x86-64 $runs -" \
    "third other rps elf64-x86-64 $runs -" >"$copy/.ci/targets"
  listing "$BATS_TEST_TMPDIR/reference" Game.Plays Game.Ends
  cd "$copy" || return 1
  source .ci/lib
  workflow() {
    local preset
    for preset in "$@"; do
      mkdir "build-$preset" && cp "$(type -P true)" "build-$preset/rps"
      listing "build-$preset" Game.Plays Game.Ends
      ran "build-$preset" Game.Plays 'Game.Ends:no mounts here'
    done
    return "${buildStatus:-0}"
  }
  buildLeg "$leg" "$BATS_TEST_TMPDIR/reference" || return 1
  test ! -e build-third || { echo "buildLeg built a row of another leg"; return 1; }
  echo "buildLeg built its leg's rows: $(echo build-*)"
}

@test "a leg that builds other rows than its own" {
  run buildLegOfRows elf64-x86-64 mine native
  assert_success
  assert_line "buildLeg built its leg's rows: build-first build-second"
}

@test "a leg whose build fails" {
  buildStatus=1 run buildLegOfRows elf64-x86-64 mine native
  assert_failure
  refute_output --partial "buildLeg built"
}

@test "a leg whose game is of another kind" {
  run buildLegOfRows elf32-arm mine native
  assert_failure
  assert_line --partial 'build-first/rps is not a game of kind elf32-arm:'
}

@test "a leg without a row" {
  run buildLegOfRows elf64-x86-64 none native
  assert_failure
  assert_line 'buildLeg: .ci/targets has no row of the none leg'
}

@test "a row of a leg with tests that runs nowhere" {
  run buildLegOfRows elf64-x86-64 mine -
  assert_failure
  assert_line 'buildLeg: first runs nowhere, but the mine leg checks its tests'
}

# Where this machine cannot run programs through QEMU, the leg says so.
@test "a leg through QEMU that skipped a test" {
  run buildLegOfRows elf64-x86-64 mine qemu:x86_64
  if bash .ci/runs-qemu; then
    assert_failure
    assert_line --partial 'check-cases: build-first skipped tests that this machine can run'
  else
    assert_success
    assert_line --partial 'build-first: built, and its tests skipped'
  fi
}
