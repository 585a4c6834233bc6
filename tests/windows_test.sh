#!/usr/bin/env bash
# Plays the Windows build under Wine, each game in a fresh folder, and checks
# its exit status, standard error, console and transcript byte for byte: on
# Windows every line ends in CR LF. Wine's clock cannot be frozen, so the
# computer's actions are read back from the transcript, or from the console
# when there is no transcript, and the rest of the dialogue is worked out
# from them and the letters typed.
# Arguments: the emulator (Wine) and rps.exe.
set -euo pipefail
emulator=$1
game=$(realpath "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

fail() {
  echo "FAIL: $case: $*"
  failures=$((failures + 1))
}

# Prints the console or the transcript (the first argument) of a game in
# which the user typed the non-blank characters `typed` against the
# computer's letters `computer`.
expected() {
  awk -v what="$1" -v typed="$2" -v computer="$3" '
    function line(text) {
      if (what == "console") printf "%s\r\n", text
    }
    function record(text) {
      if (what == "transcript") printf "%s\r\n", text
    }
    BEGIN {
      name["r"] = "Rock"; name["p"] = "Paper"; name["s"] = "Scissor"
      code["r"] = 0; code["p"] = 1; code["s"] = 2
      beats["r"] = "s"; beats["p"] = "r"; beats["s"] = "p"
      stars = "*****************************************************************"
      record("# *************************  Agent 1 ***************************")
      record("# Format: user action, computer action, outcome")
      record("# user action: 0==> Rock, 1==> Paper, 2==> Scissor")
      record("# computer action: 0==> Rock, 1==> Paper, 2==> Scissor")
      record("# outcome: 0==> tied, 1==> won, -1==> lost")
      record("# **************************************************************")
      held = "r"; next_ = 1
      for (match_ = 1; match_ <= 100; match_++) {
        line("Match # " match_)
        c = substr(computer, match_, 1)
        for (;;) {
          line("Your action for Rock/Paper/Scissor: (enter r or p or s)")
          if (next_ > length(typed)) break
          letter = substr(typed, next_++, 1)
          if (letter ~ /^[rps]$/) { held = letter; break }
          line("Try again! Unknow action, none of Rock/Paper/Scissor")
          line("")
        }
        line(name[held] " (you) vs " name[c] " (computer)")
        if (held == c) { outcome = 0; ties++; line("It is a tie.") }
        else if (beats[held] == c) { outcome = 1; wins++; line("You won.") }
        else { outcome = -1; losses++; line("You lost.") }
        line(stars)
        line("")
        record(code[held] ", " code[c] ", " outcome)
      }
      line("You won " wins + 0 " times (A gain of $1 each time).")
      line("You lost " losses + 0 " times( A loss of $1 each time).")
      line("You tied " ties + 0 " times.")
      line("Your net gain: $" wins - losses " dollars.")
      line("It is a pleasure to play Rock-Paper-Scissor with you.")
      line("Please enter any charcter and a return to quit the program.")
    }'
}

# The computer's letters, from the second field of each record.
computerOfTranscript() {
  test -f "$1" || return 0
  awk -F', ' 'NR > 6 { printf "%s", substr("rps", $2 + 1, 1) }' "$1"
}

# The computer's letters, from the console's lines that name both actions.
computerOfConsole() {
  sed -n 's/^.* (you) vs \(.\).* (computer)\r$/\1/p' "$1" | tr -d '\n' | tr 'RPS' 'rps'
}

# Plays `input` in a fresh folder, which `prepare` may set up first, with
# standard output to `output`, or closed when that is "closed".
play() {
  local input=$1 prepare=$2 output=$3
  folder=$(mktemp -d -p "$work")
  printf '%s' "$input" >"$work/input"
  (cd "$folder" && $prepare)
  status=0
  if [ "$output" = closed ]; then
    (cd "$folder" && "$emulator" "$game" <"$work/input" >&- 2>"$work/err") || status=$?
  else
    (cd "$folder" && "$emulator" "$game" <"$work/input" >"$output" 2>"$work/err") || status=$?
  fi
  typed=$(printf '%s' "$input" | tr -d ' \t\r\n\v\f')
}

nothing() { :; }
folderInTheWay() { mkdir RPS_transcript.txt; }

# A game that ends well: exit 0, nothing on standard error, and the console
# and the transcript of the letters typed.
playsWell() {
  case=$1
  play "$2" nothing "$work/out"
  test "$status" -eq 0 || fail "exit status $status"
  test ! -s "$work/err" || fail "standard error: $(cat "$work/err")"
  local computer
  computer=$(computerOfTranscript "$folder/RPS_transcript.txt")
  test "${#computer}" -eq 100 || fail "${#computer} records"
  cmp -s <(expected console "$typed" "$computer") "$work/out" || fail "console differs"
  cmp -s <(expected transcript "$typed" "$computer") "$folder/RPS_transcript.txt" ||
    fail "transcript differs"
}

# Starts Wine once, so that a new prefix is set up before any game's
# standard error is looked at.
"$emulator" "$game" </dev/null >/dev/null 2>&1 || true

moves=$(awk 'BEGIN { for (i = 0; i < 100; i++) print substr("rps", i % 3 + 1, 1); print "q" }')
playsWell "a scripted game, lines ending in LF" "$moves"$'\n'
playsWell "a scripted game, lines ending in CR LF" "$(printf '%s\n' "$moves" | sed 's/$/\r/')"
playsWell "end of input: the held letter plays on" "p"
playsWell "re-prompts until an action letter" $'R\r\n7\r\nps\r\nq\r\n'

case="a folder in the way of the transcript"
play "$moves" folderInTheWay "$work/out"
test "$status" -eq 1 || fail "exit status $status"
printf 'rps: cannot write RPS_transcript.txt: Permission denied\r\n' | cmp -s - "$work/err" ||
  fail "standard error: $(cat "$work/err")"
computer=$(computerOfConsole "$work/out")
cmp -s <(expected console "$typed" "$computer") "$work/out" || fail "console differs"

# Standard output fails, and the transcript is whole. The C runtime keeps
# descriptor 1 taken even when the game starts without it, so the
# transcript never lands there.
consoleFails() {
  case=$1
  play "$moves" nothing "$2"
  test "$status" -eq 1 || fail "exit status $status"
  printf 'rps: cannot write standard output: %s\r\n' "$3" | cmp -s - "$work/err" ||
    fail "standard error: $(cat "$work/err")"
  computer=$(computerOfTranscript "$folder/RPS_transcript.txt")
  cmp -s <(expected transcript "$typed" "$computer") "$folder/RPS_transcript.txt" ||
    fail "transcript differs"
}
consoleFails "standard output on a full device" /dev/full "No space left on device"
consoleFails "standard output closed" closed "Bad file descriptor"

if [ "$failures" -gt 0 ]; then
  exit 1
fi
echo "windows: every game played as it should"
