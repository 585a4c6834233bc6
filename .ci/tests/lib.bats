#!/usr/bin/env bats
# The shared functions of .ci/lib that no other script's cases show.
load /usr/lib/bats/bats-support/load
load /usr/lib/bats/bats-assert/load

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
