#!/bin/sh
# The manual page quotes the game's messages word for word, spaces and all,
# and breaks no name that a reader may copy, wherever it is read: in man at
# 40, 60, 80, 100 and 132 columns, and as the Windows ZIP's rps.txt. A
# quoted message is a line of a display (.nf), or
# what stands between \(lq and \(rq; each must be made of the game's own
# strings in src/, numbers and the C library's reasons, and must come out
# whole: a display line as a line of its own, a quote within its quotation
# marks. (A message quoted within a paragraph is spaced out when the line
# is adjusted to the margin, or broken with it; a display keeps it whole.)
# A name is what the page sets in bold or in italics, a signal, or words
# joined by hyphens: it must never be broken across lines, nor its spaces
# stretched. Arguments: groff, man, the page, the game's source folder and
# the script that renders rps.txt.
set -eu
groff=$1
man=$2
page=$3
sources=$4
asText=$5
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Reads the escapes that the page may use in a quoted message.
unescape() {
  sed 's/\\-/-/g;s/\\&//g;s/\\[ ~]/ /g;s/\\e/\\/g'
}
sed -n '/^\.nf/,/^\.fi/{/^\./d;p;}' "$page" | unescape >"$work/lines"
# A macro's argument in double quotes, as in .RB \(lq "You won." \(rq, is
# read without them.
sed 's/\\(lq/\n&/g' "$page" | sed -n 's/^\\(lq\(.*\)\\(rq.*/\1/p' |
  sed 's/^ "\(.*\)" $/\1/' | unescape >"$work/inline"
cat "$work/lines" "$work/inline" >"$work/quoted"
# The words of a macro for one font, as .B or .I, are set with a space
# between them; those of a macro for alternating fonts, as .BR fcntl (2),
# run together.
perl -ne '
  sub words { my @words; push @words, $1 // $2 while $_[0] =~ /"([^"]*)"|((?:\\.|\S)+)/g; @words }
  if (/^\.[BI] (.*)/) { print join(" ", words($1)), "\n" }
  elsif (/^\.(?:BR|RB|IR|RI|BI|IB) (.*)/) { print join("", words($1)), "\n" }
  elsif (!/^\./) { print "$&\n" while /\bSIG[A-Z]+\b|\w+(?:-\w+)+/g }
' "$page" | unescape | grep .. | sort -u >"$work/names"
test -s "$work/quoted" || { echo "the page quotes no message"; exit 1; }

# Any run of the game's string literals, of numbers and of the reasons of
# the C library's strerror, each written as an extended regular expression.
{
  grep -oh '"[^"]*"' "$sources"/* | sed 's/^"//;s/"$//'
  perl -e 'for (1 .. 255) { $! = $_; print "$!\n" }'
} | grep -v '^$' | sed 's/[]\/$*.^|()+?{}[]/\\&/g' | sort -u >"$work/pieces"
pieces=$(paste -sd '|' "$work/pieces")
status=0
while IFS= read -r quoted; do
  printf '%s\n' "$quoted" | grep -Eqx "($pieces|-?[0-9]+)+" ||
    { echo "not a text of the game: \"$quoted\""; status=1; }
done <"$work/quoted"

# Tells each quoted message that the rendering $2, named $1, does not show
# whole, where $3 and $4 are the quotation marks that it shows for \(lq
# and \(rq, and each name that it breaks or stretches.
verbatimIn() {
  sed 's/^ *//' "$2" >"$work/shown"
  while IFS= read -r quoted; do
    grep -Fqx -- "$quoted" "$work/shown" ||
      { echo "not a line of its own in $1: \"$quoted\""; status=1; }
  done <"$work/lines"
  while IFS= read -r quoted; do
    grep -Fq -- "$3$quoted$4" "$work/shown" ||
      { echo "not word for word in $1: \"$quoted\""; status=1; }
  done <"$work/inline"
  perl -e '
    my ($what, $names, $shown) = @ARGV;
    open my $in, "<", $names or die "$names: $!";
    chomp(my @names = <$in>);
    open $in, "<", $shown or die "$shown: $!";
    my $text = do { local $/; <$in> };
    # A name may be hyphenated (U+2010 in UTF-8) or broken after a hyphen
    # of its own at the end of any line, or at a space of its own.
    my $break = "(?:(?:\xe2\x80\x90|-)?\n *)?";
    my $status = 0;
    for my $name (@names) {
      my $pattern = join " *(?:\n *)?",
        map { join $break, map { quotemeta } split // } split / /, $name;
      while ($text =~ /$pattern/g) {
        (my $found = $&) =~ /\n|  / or next;
        $found =~ s/\n/\\n/g;
        print "not whole in $what: \"$found\"\n";
        $status = 1;
      }
    }
    exit $status;
  ' "$1" "$work/names" "$work/shown" || status=1
}
"$asText" "$groff" "$page" | tr -d '\r' >"$work/rendered"
verbatimIn rps.txt "$work/rendered" '"' '"'
for width in 40 60 80 100 132; do
  LC_ALL=C.UTF-8 MANWIDTH=$width "$man" -l "$page" >"$work/rendered"
  verbatimIn "man at $width columns" "$work/rendered" '“' '”'
done
exit "$status"
