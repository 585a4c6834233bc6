#!/usr/bin/env bats
# CI's runner, .ci/legs.mk, as .ci/run runs it (see runLegs in lib), on a
# folder of fake legs, one for each leg of .ci/legs, that pass unless a case
# writes them otherwise. The runner runs each leg in a PID namespace: CI runs as root.
load /usr/lib/bats/bats-support/load
load /usr/lib/bats/bats-assert/load

setup() {
  legs=$BATS_TEST_TMPDIR/legs
  mkdir "$legs"
  for leg in "$BATS_TEST_DIRNAME"/../legs/*; do
    printf '#!/bin/sh\ntrue\n' >"$legs/$(basename "$leg")"
  done
  # What a leg leaves, and the processes that carry the case's mark.
  export shared=$BATS_TEST_TMPDIR/shared mark=rps-ci-test-$BATS_ROOT_PID-$BATS_TEST_NUMBER
  mkdir "$shared"
}

# What a case started, and what a runner that failed it left running.
teardown() {
  test -z "${stranger:-}" || kill "$stranger"
  marked | sed 's|^/proc/\([0-9]*\)/environ$|\1|' | xargs -r kill
}

# Writes the fake leg NAME, a sh script of the lines given.
leg() {
  local name=$1
  shift
  printf '%s\n' 'set -e' "$@" >"$legs/$name"
}

# The cases give it make's variables through bats' run, unseen by shellcheck.
# shellcheck disable=SC2120
# CI's legs, as .ci/run runs them once it has installed what CI needs and
# run these cases.
ci() { (cd "$BATS_TEST_DIRNAME/../.." && source .ci/lib && runLegs legs="$legs" "$@" </dev/null); }

# The processes whose environment holds the case's mark.
marked() { grep -lsz "^RPS_CI_MARK=$mark\$" /proc/[0-9]*/environ || true; }

@test "a run of passing legs passes, and runs every leg" {
  run ci
  assert_success
  for leg in "$legs"/*; do
    assert_line "=== the $(basename "$leg") leg"
  done
}

@test "a failing leg that does not fail CI" {
  leg macos 'echo the macos leg fails' 'exit 1'
  run ci
  assert_failure
  assert_line 'the macos leg fails'
  assert_line --partial '[.ci/legs.mk'
  assert_line --regexp '^make: \*\*\* \[.*: macos\] Error 1$'
}

@test "a failing check inside a leg that does not fail CI or hides its message" {
  leg windows 'bash -c "echo check-it: the game is not what it should be; exit 1"' 'echo the leg went on'
  run ci
  assert_failure
  assert_line 'check-it: the game is not what it should be'
  refute_line 'the leg went on'
  assert_line --regexp '^make: \*\*\* \[.*: windows\] Error 1$'
}

@test "a leg that hangs and is not stopped, with all it started, at its bound" {
  # One process in the leg's group, one in a session of its own.
  leg static 'RPS_CI_MARK=$mark sleep infinity &' 'RPS_CI_MARK=$mark setsid sleep infinity &' \
    'echo the static leg hangs' 'wait'
  run ci limit-static=2
  assert_failure
  assert_line 'the static leg hangs'
  assert_line --partial "timeout: sending signal TERM to command"
  assert_line --regexp '^make: \*\*\* \[.*: static\] Error 124$'
  assert_equal "$(marked)" ""
}

@test "a leg's bound that is not the one that make was given" {
  # A timeout in front of the system's tells the bound that each leg got,
  # which a leg that never hangs cannot show.
  mkdir "$BATS_TEST_TMPDIR/bin"
  printf '#!/bin/sh\necho "$*" >>"$shared/bounds"\nexec %s "$@"\n' "$(command -v timeout)" \
    >"$BATS_TEST_TMPDIR/bin/timeout"
  chmod +x "$BATS_TEST_TMPDIR/bin/timeout"
  PATH=$BATS_TEST_TMPDIR/bin:$PATH run ci limit=50 limit-static=2
  assert_success
  run cat "$shared/bounds"
  assert_line --regexp ' 2 bash [^ ]*/static$'
  assert_line --regexp ' 50 bash [^ ]*/clang$'
}

@test "legs whose output is interleaved" {
  # Two legs that run beside each other take turns at printing, each
  # waiting on a pipe for the other.
  mkfifo "$shared/to-clang" "$shared/to-sanitize"
  leg sanitize 'echo sanitize 1' 'echo >"$shared/to-clang"' 'read -r _ <"$shared/to-sanitize"' 'echo sanitize 2'
  leg clang 'read -r _ <"$shared/to-clang"' 'echo clang 1' 'echo >"$shared/to-sanitize"' 'echo clang 2'
  run ci limit-sanitize=60 limit-clang=60
  assert_success
  assert_output --partial $'=== the sanitize leg\nsanitize 1\nsanitize 2\n'
  assert_output --partial $'=== the clang leg\nclang 1\nclang 2\n'
}

@test "a leg that reads build/ while the README's test command writes it" {
  # Each leg that reads build/ fails where the test leg has not ended: the
  # test leg takes a second, in which such a leg would start beside it.
  leg test 'sleep 1' 'touch "$shared/test-ended"'
  for reader in windows linux-cpus static; do
    leg "$reader" "test -e \"\$shared/test-ended\" || { echo the $reader leg ran beside test; exit 1; }"
  done
  run ci
  assert_success
}

@test "a check of the release files that runs before its games are built" {
  for builder in static windows macos; do
    leg "$builder" 'sleep 1' "touch \"\$shared/$builder-ended\""
  done
  leg release 'for builder in static windows macos; do test -e "$shared/$builder-ended"; done'
  run ci
  assert_success
}

@test "a leg that runs before or after the check of the host's packages" {
  leg packages-before 'sleep 1' 'touch "$shared/before"'
  for leg in "$legs"/*; do
    case ${leg##*/} in
    packages-before | packages-after) ;;
    *) leg "${leg##*/}" 'test -e "$shared/before"' "touch \"\$shared/${leg##*/}-ended\"" ;;
    esac
  done
  leg packages-after 'sleep 1' "for leg in $(cd "$legs" && echo *); do case \$leg in packages-*) ;; *) test -e \"\$shared/\$leg-ended\" ;; esac; done"
  run ci
  assert_success
}

@test "a temporary folder that stays behind a run that passes, fails or hangs" {
  for ending in 'true' 'exit 1' 'sleep infinity'; do
    leg debian-cross 'echo "$TMPDIR" >"$shared/temporary"' 'touch "$TMPDIR/left"' 'mkdir "$TMPDIR/folder"' \
      'test "$(stat -c %a "$TMPDIR")" = 1777' "$ending"
    run ci limit-debian-cross=2
    temporary=$(cat "$shared/temporary")
    assert [ -n "$temporary" ]
    assert [ ! -e "$temporary" ]
  done
}

@test "a run that signals what it did not start, beside a second run and a stranger's job" {
  setsid sleep infinity 3>&- &
  stranger=$!
  first=$legs-first
  cp -r "$legs" "$first"
  printf '%s\n' 'sleep infinity' >"$first/static"
  # The second run's macos leg runs until the first run, whose static leg
  # is stopped at its bound, has ended.
  leg macos 'until test -e "$shared/first-ended"; do sleep 0.1; done'
  ci >"$shared/second" 2>&1 3>&- &
  second=$!
  legs=$first run ci limit-static=2
  touch "$shared/first-ended"
  assert_failure
  assert_line --regexp '^make: \*\*\* \[.*: static\] Error 124$'
  wait "$second" || fail "the second run failed: $(cat "$shared/second")"
  kill -0 "$stranger"
}

@test "an exit trap through which CI's status could pass" {
  cd "$BATS_TEST_DIRNAME/.."
  # CI's run and what it sources set none; a script's own may remove its
  # files, but not choose its status.
  run grep -nEw '^[^#]*trap' run lib legs.mk
  assert_failure 1
  run grep -rnE '^[^#]*\btrap\b.*\b(exit|return)\b' --exclude-dir=tests .
  assert_failure 1
}
