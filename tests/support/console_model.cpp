/*
 * Turns the game's console output into a ParsedGame and judges it. parseConsole splits the text
 * into lines and moves a Reader over them once, through parseMatch for each match and then through
 * parseSummary; the first line that does not fit stops the parse and is described in `problem`.
 * playsByTheRules looks at that problem first, then at the matches and the summary's counts.
 * summaryText goes the other way, from counts to text, so its wording must stay in step with the
 * table in parseSummary.
 */
#include "console_model.h"

#include <cctype>
#include <map>
#include <sstream>

#include "game_model.h"
#include "world.h"

namespace rpstest {

// The extern declaration in the header gives this constant external linkage; a namespace-scope
// const would otherwise be private to this file.
const std::string prompt = "Your action for Rock/Paper/Scissor: (enter r or p or s)";
const std::string spelledOutMoves = "rock paper scissor\n";

namespace {

const std::string tryAgain = "Try again! Unknow action, none of Rock/Paper/Scissor";

// The lines of `text`, each ended by the game's line end, which the last
// one may lack.
std::vector<std::string> splitLines(const std::string& text, bool& endsWithLineEnd) {
    const std::string end = lineEnd;
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t found; (found = text.find(end, start)) != std::string::npos;
         start = found + end.size()) {
        lines.push_back(text.substr(start, found - start));
    }
    // After the loop `start` is just past the last line end, so it equals the size for text that
    // ends with one, and for empty text, which yields no lines. "a", a line end and "b" give two
    // lines and false.
    endsWithLineEnd = start == text.size();
    if (!endsWithLineEnd) {
        lines.push_back(text.substr(start));
    }
    return lines;
}

// Names match exactly, case included; 0 marks an unknown name, which parseNamesLine turns into a
// failure.
char letterOfName(const std::string& name) {
    if (name == "Rock") return 'r';
    if (name == "Paper") return 'p';
    if (name == "Scissor") return 's';
    return 0;
}

// A tie and an unknown line both return 0, so only `known` tells them apart.
int outcomeOfMessage(const std::string& line, bool& known) {
    known = true;
    if (line == "You won.") return 1;
    if (line == "You lost.") return -1;
    if (line == "It is a tie.") return 0;
    known = false;
    return 0;
}

// Reads "NAME (you) vs NAME (computer)" into two action letters.
bool parseNamesLine(const std::string& line, char& uAction, char& cAction) {
    const std::string you = " (you) vs ";
    const std::string computer = " (computer)";
    const std::size_t youAt = line.find(you);
    // The size test must come before the compare, whose start would wrap below zero on a line
    // shorter than the suffix.
    if (youAt == std::string::npos || line.size() < computer.size() ||
        line.compare(line.size() - computer.size(), computer.size(), computer) != 0) {
        return false;
    }
    // For "Rock (you) vs Paper (computer)" youAt is 4, cStart is 14 and the second name is 30 - 11
    // - 14 = 5 characters long. With no second name the two markers share a space and the length
    // wraps; substr then takes the rest of the line, which is no known name.
    const std::size_t cStart = youAt + you.size();
    uAction = letterOfName(line.substr(0, youAt));
    cAction = letterOfName(line.substr(cStart, line.size() - computer.size() - cStart));
    return uAction != 0 && cAction != 0;
}

// Reads prefix + a plain decimal number + suffix: an optional minus sign,
// no leading zeros, no fill.
bool parseNumberLine(const std::string& line, const std::string& prefix, const std::string& suffix,
                     int& number) {
    // With <= at least one character is left between prefix and suffix, so digits[0] below exists.
    // "You tied 33 times." leaves "33".
    if (line.size() <= prefix.size() + suffix.size() ||
        line.compare(0, prefix.size(), prefix) != 0 ||
        line.compare(line.size() - suffix.size(), suffix.size(), suffix) != 0) {
        return false;
    }
    const std::string digits =
        line.substr(prefix.size(), line.size() - prefix.size() - suffix.size());
    const std::size_t first = digits[0] == '-' ? 1 : 0;
    // Refuses "-", "007", "-07" and "-0", but lets "0" and "-12" through.
    if (first == digits.size() || (digits[first] == '0' && digits.size() > first + 1) ||
        (first == 1 && digits == "-0")) {
        return false;
    }
    for (std::size_t i = first; i < digits.size(); ++i) {
        // isdigit is undefined for negative values, which a plain char may hold, hence the cast.
        if (!std::isdigit(static_cast<unsigned char>(digits[i]))) return false;
    }
    number = std::stoi(digits);
    return true;
}

// A cursor that only moves forward over lines it does not own, so the vector must outlive it. At
// the end peek and take give an empty string, which looks like a blank line; expect therefore
// tests for the end itself, or a missing blank line would pass.
class Reader {
public:
    explicit Reader(const std::vector<std::string>& lines) : lines_(lines) {}

    bool atEnd() const { return next_ == lines_.size(); }
    const std::string& peek() const { return atEnd() ? empty_ : lines_[next_]; }
    const std::string& take() { return atEnd() ? empty_ : lines_[next_++]; }
    bool expect(const std::string& line, std::string& problem) {
        if (atEnd() || lines_[next_] != line) {
            fail("expected \"" + line + "\"", problem);
            return false;
        }
        ++next_;
        return true;
    }
    // Describes the line at the cursor, counted from 1, so it has to be called before that line is
    // taken.
    void fail(const std::string& what, std::string& problem) const {
        std::ostringstream text;
        text << "line " << next_ + 1 << ": " << what << ", found "
             << (atEnd() ? "the end of the output" : "\"" + lines_[next_] + "\"");
        problem = text.str();
    }

private:
    const std::vector<std::string>& lines_;
    std::size_t next_ = 0;
    const std::string empty_;
};

// Returns false with `match` half filled; the caller then drops it.
bool parseMatch(Reader& reader, int number, PlayedMatch& match, std::string& problem) {
    match.number = number;
    if (!reader.expect("Match # " + std::to_string(number), problem) ||
        !reader.expect(prompt, problem)) {
        return false;
    }
    match.prompts = 1;
    // A refused entry shows as three lines: the message, a blank line and the prompt again. Two
    // refused entries make `prompts` 3.
    while (reader.peek() == tryAgain) {
        reader.take();
        if (!reader.expect("", problem) || !reader.expect(prompt, problem)) return false;
        ++match.prompts;
    }
    if (!parseNamesLine(reader.peek(), match.uAction, match.cAction)) {
        reader.fail("expected the names of both actions", problem);
        return false;
    }
    reader.take();
    bool known = false;
    match.outcome = outcomeOfMessage(reader.peek(), known);
    if (!known) {
        reader.fail("expected an outcome message", problem);
        return false;
    }
    reader.take();
    return reader.expect(std::string(65, '*'), problem) && reader.expect("", problem);
}

bool parseSummary(Reader& reader, ParsedGame& game, std::string& problem) {
    // The rows stand in the order the lines are printed, and each points at the field its number
    // goes to. Fields read before a failing line keep their values.
    const struct {
        const char* prefix;
        const char* suffix;
        int* number;
    } countLines[] = {
        {"You won ", " times (A gain of $1 each time).", &game.wins},
        {"You lost ", " times( A loss of $1 each time).", &game.losses},
        {"You tied ", " times.", &game.ties},
        {"Your net gain: $", " dollars.", &game.netGain},
    };
    for (const auto& line : countLines) {
        if (!parseNumberLine(reader.peek(), line.prefix, line.suffix, *line.number)) {
            reader.fail(std::string("expected \"") + line.prefix + "N" + line.suffix + "\"",
                        problem);
            return false;
        }
        reader.take();
    }
    if (!reader.expect("It is a pleasure to play Rock-Paper-Scissor with you.", problem) ||
        !reader.expect("Please enter any charcter and a return to quit the program.", problem)) {
        return false;
    }
    if (!reader.atEnd()) {
        reader.fail("expected nothing after the summary", problem);
        return false;
    }
    return true;
}

}  // namespace

// Gives the user's side: r against s is 1, since beaten.at('r') is 's', and r against p is -1.
// Unless both actions are equal, the user's must be r, p or s, as at() throws for other keys.
int ruleOutcome(char uAction, char cAction) {
    const std::map<char, char> beaten = {{'r', 's'}, {'p', 'r'}, {'s', 'p'}};
    if (uAction == cAction) return 0;
    return beaten.at(uAction) == cAction ? 1 : -1;
}

std::string ParsedGame::userActions() const {
    std::string letters;
    for (const PlayedMatch& match : matches) letters += match.uAction;
    return letters;
}

std::string ParsedGame::computerActions() const {
    std::string letters;
    for (const PlayedMatch& match : matches) letters += match.cAction;
    return letters;
}

ParsedGame parseConsole(const std::string& out) {
    ParsedGame game;
    bool endsWithLineEnd = false;
    const std::vector<std::string> lines = splitLines(out, endsWithLineEnd);
    Reader reader(lines);
    // Only the prefix decides here that another match follows. parseMatch compares the number with
    // the count so far plus one, so a skipped or repeated match is reported as such and not as a
    // bad summary.
    while (reader.peek().rfind("Match # ", 0) == 0) {
        PlayedMatch match;
        if (!parseMatch(reader, static_cast<int>(game.matches.size()) + 1, match, game.problem)) {
            return game;
        }
        game.matches.push_back(match);
    }
    // Looked at only after all else fits, so that it does not replace the problem of an earlier
    // line.
    if (parseSummary(reader, game, game.problem) && !endsWithLineEnd) {
        game.problem = "the last line has no line end";
    }
    return game;
}

testing::AssertionResult playsByTheRules(const ParsedGame& game) {
    // A failed parse leaves matches or counts incomplete, so nothing else is worth comparing.
    if (!game.problem.empty()) {
        return testing::AssertionFailure() << game.problem;
    }
    if (game.matches.size() != 100) {
        return testing::AssertionFailure() << game.matches.size() << " matches instead of 100";
    }
    int wins = 0;
    int losses = 0;
    int ties = 0;
    for (const PlayedMatch& match : game.matches) {
        if (match.outcome != ruleOutcome(match.uAction, match.cAction)) {
            return testing::AssertionFailure()
                   << "match " << match.number << ": " << match.uAction << " against "
                   << match.cAction << " shown as outcome " << match.outcome;
        }
        wins += match.outcome == 1;
        losses += match.outcome == -1;
        ties += match.outcome == 0;
    }
    // Compares with counts taken from the matches: 40 won, 35 lost and 25 tied call for a net gain
    // of 5.
    if (game.wins != wins || game.losses != losses || game.ties != ties ||
        game.netGain != wins - losses) {
        return testing::AssertionFailure()
               << "summary says " << game.wins << " won, " << game.losses << " lost, " << game.ties
               << " tied, net " << game.netGain << "; the matches say " << wins << ", " << losses
               << ", " << ties;
    }
    return testing::AssertionSuccess();
}

const std::string lastSummaryLine =
    gameLines("Please enter any charcter and a return to quit the program.\n");

// A loss puts the minus sign after the dollar sign, as in "$-5" for 30 won and 35 lost, which is
// where parseNumberLine accepts it.
std::string summaryText(int wins, int losses, int ties) {
    return gameLines("You won " + std::to_string(wins) + " times (A gain of $1 each time).\n" +
                     "You lost " + std::to_string(losses) + " times( A loss of $1 each time).\n" +
                     "You tied " + std::to_string(ties) + " times.\n" + "Your net gain: $" +
                     std::to_string(wins - losses) + " dollars.\n" +
                     "It is a pleasure to play Rock-Paper-Scissor with you.\n") +
           lastSummaryLine;
}

}  // namespace rpstest
