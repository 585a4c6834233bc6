#!/usr/bin/env bats
# check-dist on copies of a good release folder, each broken one way by the
# script check-dist/FAULT.sh: check-dist must fail it, printing for each line
# of check-dist/FAULT.expected a line that it matches as a wildcard pattern,
# where * stands for what varies (a version, a date, a listing). The good
# folder is the one that RPS_DIST names, which the static leg makes; the
# tested builds that check-dist compares its games with are made of its
# own games. Without RPS_DIST, the cases that need a release skip.
load /usr/lib/bats/bats-support/load
load /usr/lib/bats/bats-assert/load

setup_file() {
  test -n "${RPS_DIST:-}" || return 0
  export good=$BATS_FILE_TMPDIR/good
  local dist preset game archive
  dist=$(realpath "$RPS_DIST")
  cd "$BATS_TEST_DIRNAME/../.." || return 1
  source .ci/lib
  mkdir "$good"
  cp -a "$dist" "$good/dist"
  while read -r preset _ game _ _ archive; do
    mkdir -p "$good/tested/build-$preset"
    case $archive in
    *.zip) unzip -p "$good"/dist/rps-*-"$archive" "*/$game" ;;
    *) tar -xzOf "$good"/dist/rps-*-"$archive" --wildcards "*/$game" ;;
    esac >"$good/tested/build-$preset/$game"
    chmod +x "$good/tested/build-$preset/$game"
  done < <(releaseTargets)
}

setup() {
  cd "$BATS_TEST_DIRNAME/../.." || return 1
  checkDist=(bash .ci/checks/check-dist)
}

needsRelease() {
  test -n "${RPS_DIST:-}" ||
    skip "RPS_DIST names no release folder: the static leg runs these cases on the one it makes"
}

# A copy of the good folder and its tested builds, in the case's own
# folder, broken by the script of FAULT; then the case knows the targets by
# their roles, as the scripts do.
brokenRelease() {
  needsRelease
  copy=$BATS_TEST_TMPDIR/copy
  cp -a "$good" "$copy"
  bash ".ci/tests/check-dist/$1.sh" "$copy"
  source .ci/tests/broken-release.bash "$copy"
}

# check-dist, on a release broken by the script of FAULT, fails, printing a
# line that each line of its .expected, or of the PATTERNS given, matches.
caught() {
  local fault=$1 patterns pattern line found
  patterns=${2:-$(cat ".ci/tests/check-dist/$fault.expected")}
  brokenRelease "$fault"
  run "${checkDist[@]}" "$copy/dist" "$copy/tested"
  test "$status" -ne 0 || fail "check-dist passes a release with $fault"
  while IFS= read -r pattern; do
    found=
    for line in "${lines[@]}"; do
      # The pattern is a wildcard on purpose.
      # shellcheck disable=SC2053
      [[ $line != $pattern ]] || { found=1; break; }
    done
    test -n "$found" || fail "check-dist fails a release with $fault, but prints no line of \"$pattern\":"$'\n'"$output"
  done <<<"$patterns"
}

# The checks of the FILES that no fault's .expected makes fire: each
# `fail "MESSAGE"`, and each record that the scripted game calls
# `wrong("WHAT")`, told as "record N WHAT", its expansions read as
# wildcards, must match a line there. The scripted game's check of CR LF
# lines is for the Windows game, which check-dist does not play.
unfiredChecks() {
  local pattern expected
  expected=$(cat .ci/tests/check-dist/*.expected)
  sed -n -e 's/.*fail "\(.*\)".*/\1/p' -e 's/.*wrong("\(.*\)").*/record * \1/p' "$@" | grep -v 'lacks its CR LF' |
    sed -e 's/\$([^)]*)/*/g' -e 's/\${[^}]*}/*/g' -e 's/\$[A-Za-z_][A-Za-z0-9_]*/*/g' |
    while IFS= read -r pattern; do
      # The pattern is a wildcard on purpose.
      # shellcheck disable=SC2053
      [[ $'\n'$expected$'\n' == *$'\n'*$pattern*$'\n'* ]] || echo "fail \"$pattern\""
    done
}

checked=(.ci/checks/check-dist debian/tests/scripted-game tests/static_executable_test.sh)

@test "a check of check-dist that no fault makes fire" {
  run unfiredChecks "${checked[@]}"
  assert_success
  assert_output ''
  # Its control: a check more, which no fault makes fire, is told.
  { cat .ci/checks/check-dist; echo 'fail "a check that no case makes fire"'; } >"$BATS_TEST_TMPDIR/check-dist"
  run unfiredChecks "$BATS_TEST_TMPDIR/check-dist" "${checked[@]:1}"
  assert_output 'fail "a check that no case makes fire"'
}

@test "a fault without its case or its message" {
  local fault
  for fault in .ci/tests/check-dist/*.sh; do
    fault=$(basename "$fault" .sh)
    test -s ".ci/tests/check-dist/$fault.expected" || fail "$fault has no lines that check-dist must print"
    grep -qxF "@test \"$fault\" { caught $fault; }" "$BATS_TEST_FILENAME" || fail "$fault has no case"
  done
  for fault in .ci/tests/check-dist/*.expected; do
    test -e "${fault%.expected}.sh" || fail "$fault is the message of no fault"
  done
}

@test "a good release folder" {
  needsRelease
  run "${checkDist[@]}" "$good/dist" "$good/tested"
  assert_success
  assert_line 'check-dist: every release file is as a user should get it'
}

@test "a check-dist that passes everything" {
  needsRelease
  checkDist=(echo "check-dist: every release file is as a user should get it")
  run caught another-file
  assert_failure
  assert_output --partial 'check-dist passes a release with another-file'
}

@test "a case that expects another check's message" {
  needsRelease
  run caught another-file 'check-dist: SHA256SUMS does not hold'
  assert_failure
  assert_output --partial 'but prints no line of "check-dist: SHA256SUMS does not hold"'
}

# check-dist on a release broken by the script of FAULT, comparing the
# first game run through QEMU alone with its tested build.
comparingEmulatedAlone() {
  brokenRelease "$1"
  run "${checkDist[@]}" "$copy/dist" "$copy/tested" "${targetPreset[emulated]}"
}

@test "a game not the tested one where another game alone is compared" {
  comparingEmulatedAlone windows-game-not-the-tested-one
  assert_success
  assert_line "check-dist: ${targetSystem[windows]}: not compared with build-${targetPreset[windows]}/${targetGame[windows]}"
}

@test "a game not the tested one where it alone is compared" {
  comparingEmulatedAlone linux-game-not-the-tested-one
  assert_failure
  assert_line "check-dist: ${targetSystem[emulated]}: holds another game than build-${targetPreset[emulated]}/${targetGame[emulated]}"
}

# The two macOS rows of .ci/targets with their release files' names
# swapped, in a copy of the checkout, and the release that dist.sh then
# makes: each macOS file holds the other CPU's game, as its row says.
@test "the macOS rows of .ci/targets with their release files swapped" {
  brokenRelease macos-games-swapped
  local first=${targetArchive[macos]} second=${targetArchive[otherMacos]} epoch
  epoch=$(releaseEpoch)
  copyCheckout "$copy/checkout"
  sed -i -e "s/ $first\$/ swapped/" -e "s/ $second\$/ $first/" -e "s/ swapped\$/ $second/" \
    "$copy/checkout/.ci/targets"
  ! cmp -s .ci/targets "$copy/checkout/.ci/targets" || fail "found no macOS rows to swap"
  SOURCE_DATE_EPOCH=$epoch run bash "$copy/checkout/.ci/checks/check-dist" "$copy/dist" "$copy/tested"
  assert_failure
  assert_line --regexp "^check-dist: ${targetSystem[macos]}: .* is not a game of kind ${targetKind[macos]}:\$"
}

@test "a-missing-release-file" { caught a-missing-release-file; }
@test "another-file" { caught another-file; }
@test "another-release-file" { caught another-release-file; }
@test "arm-game-for-another-cpu" { caught arm-game-for-another-cpu; }
@test "arm-game-for-armv7" { caught arm-game-for-armv7; }
@test "emulated-game-that-does-not-play" { caught emulated-game-that-does-not-play; }
@test "game-that-exits-3" { caught game-that-exits-3; }
@test "game-that-writes-to-standard-error" { caught game-that-writes-to-standard-error; }
@test "game-whose-console-ends-inside-a-line" { caught game-whose-console-ends-inside-a-line; }
@test "game-whose-console-holds-a-cr" { caught game-whose-console-holds-a-cr; }
@test "game-whose-transcript-has-a-torn-record" { caught game-whose-transcript-has-a-torn-record; }
@test "game-whose-transcript-has-another-action" { caught game-whose-transcript-has-another-action; }
@test "game-whose-transcript-has-another-length" { caught game-whose-transcript-has-another-length; }
@test "game-whose-transcript-has-another-outcome" { caught game-whose-transcript-has-another-outcome; }
@test "game-whose-transcript-lost-a-header-line" { caught game-whose-transcript-lost-a-header-line; }
@test "game-with-another-summary" { caught game-with-another-summary; }
@test "linux-game-for-another-cpu" { caught linux-game-for-another-cpu; }
@test "linux-game-not-the-tested-one" { caught linux-game-not-the-tested-one; }
@test "linux-game-that-is-dynamic" { caught linux-game-that-is-dynamic; }
@test "macos-game-for-another-cpu" { caught macos-game-for-another-cpu; }
@test "macos-games-swapped" { caught macos-games-swapped; }
@test "rps.txt-in-lf-lines" { caught rps.txt-in-lf-lines; }
@test "rps.txt-in-utf-8" { caught rps.txt-in-utf-8; }
@test "rps.txt-that-is-empty" { caught rps.txt-that-is-empty; }
@test "sums-that-do-not-hold" { caught sums-that-do-not-hold; }
@test "sums-that-miss-a-file" { caught sums-that-miss-a-file; }
@test "tar-entry-of-another-date" { caught tar-entry-of-another-date; }
@test "tar-entry-of-another-owner" { caught tar-entry-of-another-owner; }
@test "tar-with-another-file" { caught tar-with-another-file; }
@test "windows-game-for-another-system" { caught windows-game-for-another-system; }
@test "windows-game-not-the-tested-one" { caught windows-game-not-the-tested-one; }
@test "windows-game-with-symbols" { caught windows-game-with-symbols; }
@test "zip-entry-of-another-date" { caught zip-entry-of-another-date; }
@test "zip-in-another-order" { caught zip-in-another-order; }
@test "zip-without-a-file" { caught zip-without-a-file; }
