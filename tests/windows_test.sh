#!/usr/bin/env bash
# Plays the Windows build under Wine, each game in a fresh folder, and checks
# its exit status, standard error, console and transcript byte for byte: on
# Windows every line ends in CR LF. Wine's clock cannot be frozen, so the
# computer's actions are read back from the transcript, or from the console
# when there is no transcript, and the rest of the dialogue is worked out
# from them and the letters typed.
# Arguments: the emulator (Wine), rps.exe and the tests' windows_launcher.exe.
set -euo pipefail
emulator=$1
game=$(realpath "$2")
launcher=$(realpath "$3")
wineserver=$(dirname "$emulator")/wineserver64
work=$(mktemp -d)
failures=0
# Wine 10 tells on every program's standard error that it lacks a runtime
# folder of the user's, where none is set, as under CI.
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"

# Every game runs in a folder within $work. Wine hands the programs that
# the launcher starts to init, out of the reach of CTest, which on a
# timeout kills the script and its children alone. So the script stops
# every process whose folder is within $work itself, and the Wine server
# of its own prefix, however it ends; and it keeps a deadline of its own,
# well within the test's timeout, past which it stops its games and fails.
stopGames() {
  local cwd
  for cwd in /proc/[0-9]*/cwd; do
    case $(readlink "$cwd" 2>/dev/null) in
    "$work" | "$work"/*) kill -KILL "${cwd//[^0-9]/}" 2>/dev/null || true ;;
    esac
  done
  if [ -d "$work/failing-prefix" ]; then
    WINEPREFIX="$work/failing-prefix" "$wineserver" -k 2>/dev/null || true
  fi
}
deadline=240
(
  trap 'kill "$sleeper" 2>/dev/null; exit' TERM
  sleep "$deadline" &
  sleeper=$!
  wait "$sleeper"
  # Told first: the script takes it once the game it waits for is stopped.
  kill -USR1 $$
  stopGames
) &
watchdog=$!
trap 'echo "FAIL: still running after ${deadline} s"; exit 1' USR1
cleanUp() {
  kill "$watchdog" 2>/dev/null && wait "$watchdog" 2>/dev/null || true
  stopGames
  jobs -p | xargs -r kill -KILL 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanUp EXIT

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

# Sets up a game of `input` in a fresh folder, which `prepare` may set up
# too, without the last game's output; `typed` is what the game will read.
newGame() {
  local input=$1 prepare=$2
  folder=$(mktemp -d -p "$work")
  printf '%s' "$input" >"$work/input"
  rm -f "$work/out" "$work/err"
  (cd "$folder" && $prepare)
  status=0
  typed=$(printf '%s' "$input" | tr -d ' \t\r\n\v\f')
}

# Plays `input` in a fresh folder, which `prepare` may set up first, with
# standard output to `output`, or closed when that is "closed".
play() {
  newGame "$1" "$2"
  playInFolder "$3"
}

# Plays the game that newGame set up, with standard output to `output`, or
# closed when that is "closed".
playInFolder() {
  local output=$1
  if [ "$output" = closed ]; then
    (cd "$folder" && "$emulator" "$game" <"$work/input" >&- 2>"$work/err") || status=$?
  else
    (cd "$folder" && "$emulator" "$game" <"$work/input" >"$output" 2>"$work/err") || status=$?
  fi
}

# Starts the game in $folder by the launcher, with the redirections given,
# as the launcher takes them. Wine identifies the standard handles the
# launcher opens, as Windows does those of its shells, but not those of a
# Unix shell.
launchInFolder() {
  (cd "$folder" && "$emulator" "$launcher" "$@" "Z:$game") || status=$?
}

# Plays `input` in a fresh folder, which `prepare` may set up first, started
# by the launcher with the redirections that follow.
launch() {
  newGame "$1" "$2"
  shift 2
  launchInFolder "$@"
}

# Waits, for 30 s at most, until `file`, seen from the game's folder, holds
# a line that matches `pattern`.
waitForLine() {
  local pattern=$1 file=$2
  for _ in $(seq 300); do
    (cd "$folder" && grep -q "$pattern" "$file" 2>/dev/null) && return
    sleep 0.1
  done
}

nothing() { :; }
folderInTheWay() { mkdir RPS_transcript.txt; }
oldTranscript() { cp "$work/old" RPS_transcript.txt; }
longerOldTranscript() { for _ in $(seq 500); do printf '2, 2, 0\r\n'; done >RPS_transcript.txt; }
inputAsTranscript() { cp "$work/input" RPS_transcript.txt; }
linkToNull() { ln -s /dev/null RPS_transcript.txt; }

# A game that ends well: exit 0, nothing on standard error, and the console
# and the transcript of the letters typed, in a file that the next game can
# write again. `prepare`, when given, sets up the folder first.
playsWell() {
  case=$1
  play "$2" "${3:-nothing}" "$work/out"
  test "$status" -eq 0 || fail "exit status $status"
  test ! -s "$work/err" || fail "standard error: $(cat "$work/err")"
  local computer
  computer=$(computerOfTranscript "$folder/RPS_transcript.txt")
  test "${#computer}" -eq 100 || fail "${#computer} records"
  cmp -s <(expected console "$typed" "$computer") "$work/out" || fail "console differs"
  cmp -s <(expected transcript "$typed" "$computer") "$folder/RPS_transcript.txt" ||
    fail "transcript differs"
  test -n "$(find "$folder/RPS_transcript.txt" -perm -u+w)" ||
    fail "the transcript is read-only: $(stat -c %A "$folder/RPS_transcript.txt")"
}

# Starts Wine once, so that a new prefix is set up before any game's
# standard error is looked at; in a folder of the test's own, which keeps
# the game's transcript.
(cd "$work" && "$emulator" "$game" </dev/null >/dev/null 2>&1) || true

# The message of a transcript that failed, for a reason Wine words as it likes.
transcriptFailed=$'^rps: cannot write RPS_transcript.txt: [^\r]*\r$'
moves=$(awk 'BEGIN { for (i = 0; i < 100; i++) print substr("rps", i % 3 + 1, 1); print "q" }')
printf '%s' "$moves" >"$work/moves"
playsWell "a scripted game, lines ending in LF" "$moves"$'\n'
playsWell "a scripted game, lines ending in CR LF" "$(printf '%s\n' "$moves" | sed 's/$/\r/')"
playsWell "end of input: the held letter plays on" "p"
playsWell "re-prompts until an action letter" $'R\r\n7\r\nps\r\nq\r\n'
cp "$folder/RPS_transcript.txt" "$work/old"
playsWell "an older, longer transcript is replaced" "$moves" longerOldTranscript

# A transcript that is a device or a FIFO has no length to cut: the game
# writes it as any file, and a FIFO's reader gets the whole transcript.
case="the transcript is a link to /dev/null"
play "$moves" linkToNull "$work/out"
test "$status" -eq 0 || fail "exit status $status"
test ! -s "$work/err" || fail "standard error: $(cat "$work/err")"
cmp -s <(expected console "$typed" "$(computerOfConsole "$work/out")") "$work/out" ||
  fail "console differs"

case="the transcript is a FIFO"
newGame "$moves" "mkfifo RPS_transcript.txt"
cat "$folder/RPS_transcript.txt" >"$work/fifo-read" &
reader=$!
playInFolder "$work/out"
wait "$reader"
test "$status" -eq 0 || fail "exit status $status"
test ! -s "$work/err" || fail "standard error: $(cat "$work/err")"
computer=$(computerOfConsole "$work/out")
cmp -s <(expected console "$typed" "$computer") "$work/out" || fail "console differs"
cmp -s <(expected transcript "$typed" "$computer") "$work/fifo-read" ||
  fail "the FIFO's reader got another transcript"

# Every line of the transcript reaches the file in one write of its own, so
# that a reader never sees half a line: strace shows each write Wine makes.
case="each line of the transcript is written whole"
if strace -o /dev/null true 2>/dev/null; then
  newGame "$moves" nothing
  (cd "$folder" && strace -f -y -s 256 -e trace=write,pwrite64,writev,pwritev -o "$work/trace" \
    "$emulator" "$game" <"$work/input" >"$work/out" 2>"$work/err") || status=$?
  test "$status" -eq 0 || fail "exit status $status"
  grep -E '^[0-9]+ +[a-z0-9]+\([0-9]+</[^>]*/RPS_transcript\.txt>, ' "$work/trace" |
    sed -E 's/^[^"]*"(.*)", [0-9]+.*$/\1/' >"$work/writes"
  test "$(wc -l <"$work/writes")" -eq 106 || fail "$(wc -l <"$work/writes") writes, not 106"
  ! grep -qv '^[^\\]*\\r\\n$' "$work/writes" || fail "a write that is not one whole line"
else
  echo "SKIP: $case: strace cannot trace here"
fi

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

# A transcript that is the game's own standard input, output or error is
# left to that stream, and the game says so.
case="rps < RPS_transcript.txt"
launch "$(cat "$work/old")" oldTranscript "<RPS_transcript.txt" ">Z:$work/out" ">Z:$work/err"
test "$status" -eq 1 || fail "exit status $status"
printf 'rps: cannot write RPS_transcript.txt: it is standard input\r\n' | cmp -s - "$work/err" ||
  fail "standard error: $(cat "$work/err")"
cmp -s "$work/old" "$folder/RPS_transcript.txt" || fail "the old transcript changed"
cmp -s <(expected console "$typed" "$(computerOfConsole "$work/out")") "$work/out" ||
  fail "console differs"

case="rps > RPS_transcript.txt"
launch "$moves" oldTranscript "<Z:$work/input" ">RPS_transcript.txt" ">Z:$work/err"
test "$status" -eq 1 || fail "exit status $status"
printf 'rps: cannot write RPS_transcript.txt: it is standard output\r\n' | cmp -s - "$work/err" ||
  fail "standard error: $(cat "$work/err")"
computer=$(computerOfConsole "$folder/RPS_transcript.txt")
cmp -s <(expected console "$typed" "$computer") "$folder/RPS_transcript.txt" ||
  fail "the file is not the console"

case="rps 2> RPS_transcript.txt"
launch "$moves" oldTranscript "<Z:$work/input" ">Z:$work/out" ">RPS_transcript.txt"
test "$status" -eq 1 || fail "exit status $status"
printf 'rps: cannot write RPS_transcript.txt: it is standard error\r\n' |
  cmp -s - "$folder/RPS_transcript.txt" || fail "the file holds more than the message"
cmp -s <(expected console "$typed" "$(computerOfConsole "$work/out")") "$work/out" ||
  fail "console differs"

# One file as standard input and, appended to, as standard output: input is
# the stream checked first. So many letters that the game, reading ahead,
# never reaches what it appends.
case="rps < RPS_transcript.txt >> RPS_transcript.txt"
launch "$(for _ in $(seq 50000); do printf 'r\r\n'; done)" inputAsTranscript \
  "<RPS_transcript.txt" ">>RPS_transcript.txt" ">Z:$work/err"
test "$status" -eq 1 || fail "exit status $status"
printf 'rps: cannot write RPS_transcript.txt: it is standard input\r\n' | cmp -s - "$work/err" ||
  fail "standard error: $(cat "$work/err")"
cmp -s <(cat "$work/input" && expected console "$typed" \
  "$(computerOfConsole "$folder/RPS_transcript.txt")") "$folder/RPS_transcript.txt" ||
  fail "the file is not the old letters and the console"

# A second game in the folder while the first, started by the launcher with
# standard output and error as given, waits for its first letter on a FIFO:
# the second leaves the first one's file alone, tells so and plays without
# a record, and a third that reads the file is told that it is its input.
# `shown`, in the folder, is where the first game's prompt shows.
# Leaves the first game's exit status in firstStatus.
secondGameHeldOff() {
  case=$1
  local firstOut=$2 firstErr=$3 shown=$4
  newGame "$moves" nothing
  rm -f "$work/first-input" "$work/first-out" "$work/first-err"
  mkfifo "$work/first-input"
  (cd "$folder" &&
    exec "$emulator" "$launcher" - "$firstOut" "$firstErr" "Z:$game" <"$work/first-input") &
  local first=$!
  exec 3>"$work/first-input"
  waitForLine 'Your action' "$shown"
  cp "$folder/RPS_transcript.txt" "$work/held"
  launchInFolder "<Z:$work/input" ">Z:$work/out" ">Z:$work/err"
  test "$status" -eq 1 || fail "second game's exit status $status"
  printf 'rps: cannot write RPS_transcript.txt: another game is writing it\r\n' |
    cmp -s - "$work/err" || fail "second game's standard error: $(cat "$work/err")"
  cmp -s <(expected console "$typed" "$(computerOfConsole "$work/out")") "$work/out" ||
    fail "second game's console differs"
  cmp -s "$work/held" "$folder/RPS_transcript.txt" || fail "the first game's file changed"
  # A game that reads the held file checks its own streams before the hold.
  status=0
  launchInFolder "<RPS_transcript.txt" ">Z:$work/out" ">Z:$work/err"
  test "$status" -eq 1 || fail "reading game's exit status $status"
  printf 'rps: cannot write RPS_transcript.txt: it is standard input\r\n' |
    cmp -s - "$work/err" || fail "reading game's standard error: $(cat "$work/err")"
  cmp -s "$work/held" "$folder/RPS_transcript.txt" || fail "the first game's file changed"
  printf '%s' "$moves" >&3
  exec 3>&-
  firstStatus=0
  wait "$first" || firstStatus=$?
}

secondGameHeldOff "two games in one folder" ">Z:$work/first-out" ">Z:$work/first-err" \
  "$work/first-out"
test "$firstStatus" -eq 0 || fail "first game's exit status $firstStatus"
test ! -s "$work/first-err" || fail "first game's standard error: $(cat "$work/first-err")"
cmp -s <(expected transcript "$typed" "$(computerOfTranscript "$folder/RPS_transcript.txt")") \
  "$folder/RPS_transcript.txt" || fail "the first game's transcript differs"

# A first game whose standard output or error is the file holds it too,
# until its very end.
secondGameHeldOff "a second game beside rps > RPS_transcript.txt" ">RPS_transcript.txt" \
  ">Z:$work/first-err" RPS_transcript.txt
test "$firstStatus" -eq 1 || fail "first game's exit status $firstStatus"
printf 'rps: cannot write RPS_transcript.txt: it is standard output\r\n' |
  cmp -s - "$work/first-err" || fail "first game's standard error: $(cat "$work/first-err")"
cmp -s <(expected console "$typed" "$(computerOfConsole "$folder/RPS_transcript.txt")") \
  "$folder/RPS_transcript.txt" || fail "the file is not the first game's console"

secondGameHeldOff "a second game beside rps 2> RPS_transcript.txt" ">Z:$work/first-out" \
  ">RPS_transcript.txt" "$work/first-out"
test "$firstStatus" -eq 1 || fail "first game's exit status $firstStatus"
printf 'rps: cannot write RPS_transcript.txt: it is standard error\r\n' |
  cmp -s - "$folder/RPS_transcript.txt" || fail "the file is not the first game's message"
cmp -s <(expected console "$typed" "$(computerOfConsole "$work/first-out")") \
  "$work/first-out" || fail "the first game's console differs"

# A first game that reads the file, stalled on a full pipe with most of its
# letters still unread: the second game leaves them there. Each x is
# answered with three lines, so that the first game fills the pipe's 64 KiB
# long before it reaches its action letters, one every 101 bytes, changing
# from match to match, so that one lost shows.
case="a second game beside rps < RPS_transcript.txt"
newGame "$(awk 'BEGIN {
    for (i = 0; i < 2000; i++) printf "x\r\n"
    for (i = 0; i <= 100; i++) printf "%s%98s\r\n", substr("rps", i % 3 + 1, 1), ""
  }')" inputAsTranscript
rm -f "$work/first-out" "$work/first-err" "$work/first-console"
mkfifo "$work/first-console"
(cd "$folder" && exec "$emulator" "$launcher" "<RPS_transcript.txt" - ">Z:$work/first-err" \
  "Z:$game" >"$work/first-console") &
first=$!
exec 4<"$work/first-console"
# Its first line, read a byte at a time, tells that the game holds the file.
timeout 60 dd bs=1 count=11 of="$work/first-out" <&4 2>/dev/null || true
launchInFolder "<Z:$work/moves" ">Z:$work/out" ">Z:$work/err"
test "$status" -eq 1 || fail "second game's exit status $status"
printf 'rps: cannot write RPS_transcript.txt: another game is writing it\r\n' |
  cmp -s - "$work/err" || fail "second game's standard error: $(cat "$work/err")"
cmp -s "$work/input" "$folder/RPS_transcript.txt" || fail "the first game's input changed"
cat <&4 >>"$work/first-out"
exec 4<&-
firstStatus=0
wait "$first" || firstStatus=$?
test "$firstStatus" -eq 1 || fail "first game's exit status $firstStatus"
printf 'rps: cannot write RPS_transcript.txt: it is standard input\r\n' |
  cmp -s - "$work/first-err" || fail "first game's standard error: $(cat "$work/first-err")"
cmp -s <(expected console "$typed" "$(computerOfConsole "$work/first-out")") \
  "$work/first-out" || fail "the first game's console differs"

# A transcript write that fails mid-game, here at a file size limit of
# 1024 bytes that Wine meets with SIGXFSZ ignored, cuts the file back to its
# whole CR LF lines. The wineserver is kept alive, so that it never runs
# under the limit itself; standard output is a pipe, which has no limit.
case="a file size limit in the records"
"$wineserver" -p5 <&- >&- 2>&- || true
newGame "$moves" nothing
(cd "$folder" && trap '' XFSZ && ulimit -f 1 &&
  exec "$emulator" "$launcher" "<Z:$work/input" - ">Z:$work/err" "Z:$game") |
  cat >"$work/out" || status=$?
test "$status" -eq 1 || fail "exit status $status"
# Wine gives the reason of a write beyond the limit as it sees fit.
test "$(wc -l <"$work/err")" -eq 1 && grep -q "$transcriptFailed" "$work/err" ||
  fail "standard error: $(cat "$work/err")"
computer=$(computerOfConsole "$work/out")
cmp -s <(expected console "$typed" "$computer") "$work/out" || fail "console differs"
# The game's transcript, up to its last line that ends within the limit.
expected transcript "$typed" "$computer" |
  awk '{ length_ += length($0) + 1 } length_ > 1024 { exit } { print }' >"$work/whole-lines"
cmp -s "$work/whole-lines" "$folder/RPS_transcript.txt" ||
  fail "the file is not the transcript's whole lines within the limit"

# A first game that has given its record up holds nothing from then on: a
# second game started while the first still plays records as any game does.
# The folder is set up by `prepare`. The first, started by the launcher
# with `limit` set ("ulimit -f 1" or true) and SIGXFSZ ignored, reads its
# letters from a FIFO and has played `played` of them when the second
# starts. `startServer` starts the wineserver that serves both, outside the
# limit; the first's console goes through a FIFO, which has no limit, and
# its message must match `told`. The launcher opens no file, as the server
# empties each file that it opens for writing.
secondGameAfterGiveUp() {
  case=$1
  local prepare=$2 played=$3 limit=$4 startServer=$5 told=$6
  "$startServer" -p5 <&- >&- 2>&- || true
  newGame "$moves" "$prepare"
  rm -f "$work/first-input" "$work/first-out" "$work/first-err" "$work/first-console"
  mkfifo "$work/first-input" "$work/first-console"
  cat "$work/first-console" >"$work/first-out" &
  local reader=$!
  (cd "$folder" && trap '' XFSZ && $limit &&
    exec "$emulator" "$launcher" - - - "Z:$game" \
      <"$work/first-input" >"$work/first-console" 2>"$work/first-err") &
  local first=$!
  exec 3>"$work/first-input"
  head -n "$played" "$work/moves" >&3
  waitForLine "^Match # $((played + 1))"$'\r$' "$work/first-out"
  launchInFolder "<Z:$work/input" ">Z:$work/out" ">Z:$work/err"
  test "$status" -eq 0 || fail "second game's exit status $status"
  test ! -s "$work/err" || fail "second game's standard error: $(cat "$work/err")"
  cmp -s <(expected transcript "$typed" "$(computerOfTranscript "$folder/RPS_transcript.txt")") \
    "$folder/RPS_transcript.txt" || fail "the second game's transcript differs"
  tail -n +"$((played + 1))" "$work/moves" >&3
  exec 3>&-
  firstStatus=0
  wait "$first" || firstStatus=$?
  wait "$reader"
  test "$firstStatus" -eq 1 || fail "first game's exit status $firstStatus"
  cmp -s <(expected console "$typed" "$(computerOfConsole "$work/first-out")") \
    "$work/first-out" || fail "the first game's console differs"
  test "$(wc -l <"$work/first-err")" -eq 1 && grep -q "$told" "$work/first-err" ||
    fail "first game's standard error: $(cat "$work/first-err")"
}

# The first game's write fails at a file size limit of 1024 bytes, some 70
# records in, and it cuts the file back and closes it: the second starts in
# its match 91.
startWineserver() { "$wineserver" "$@"; }
secondGameAfterGiveUp "a second game after the first's write failed" nothing 90 "ulimit -f 1" \
  startWineserver "$transcriptFailed"

# The first game cannot empty the old file, which Wine's server does for
# it: that server alone has the tests' failure library, built here as the
# Linux tests build it, which fails its first emptying of the transcript,
# whatever files of Wine's own the server empties before. It serves
# a Wine prefix of its own, set up for this case by a server without it.
case="a second game after the first could not empty the old file"
if c++ -shared -fPIC -o "$work/fail_once.so" "$(dirname "$0")/support/fail_once.cpp" -ldl \
  2>"$work/build-err"; then
  startFailingServer() {
    FAIL_FILE_TRUNCATE=1 LD_PRELOAD="$work/fail_once.so" "$wineserver" "$@"
  }
  (
    failures=0
    export WINEPREFIX="$work/failing-prefix"
    mkdir "$WINEPREFIX"
    "$wineserver" -p5 <&- >&- 2>&-
    "$emulator" wineboot --init </dev/null >/dev/null 2>&1
    "$wineserver" -k && "$wineserver" -w
    secondGameAfterGiveUp "$case" oldTranscript 40 true startFailingServer \
      "$transcriptFailed"
    "$wineserver" -k || true
    exit "$failures"
  ) || failures=$((failures + 1))
else
  echo "SKIP: $case: the failure library does not build here: $(cat "$work/build-err")"
fi

if [ "$failures" -gt 0 ]; then
  exit 1
fi
echo "windows: every game played as it should"
