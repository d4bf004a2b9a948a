// The command-line parser on its own: which words fill which fields, and which are refused.
#include "cli/parser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tagpush::cli {
namespace {

using Words = std::vector<std::string>;
using Values = std::vector<std::string>;

// Unwraps the Args alternative of the parse result. A refusal or a help request is recorded as a
// non-fatal failure and an empty Args is returned, so the caller runs on; the callers' ASSERT_TRUE
// on a field then ends the test before the absent field is dereferenced.
Args parsed(const Words& words) {
  ParseResult result = parse(words);
  const Args* args = std::get_if<Args>(&result);
  if (args == nullptr) {
    // The second lookup only makes the failure readable: it shows the refusal's own message, and a
    // result that holds neither Args nor a Refusal is reported as a help request.
    const Refusal* refusal = std::get_if<Refusal>(&result);
    ADD_FAILURE() << "not parsed: " << (refusal ? refusal->message : "help requested");
    return {};
  }
  return *args;
}

// The counterpart of parsed() for words that must be refused. If they are accepted, or ask for
// help, the failure is recorded and an empty string comes back, which matches none of the expected
// messages either.
std::string refusal(const Words& words) {
  ParseResult result = parse(words);
  const Refusal* refused = std::get_if<Refusal>(&result);
  if (refused == nullptr) {
    ADD_FAILURE() << "not refused";
    return {};
  }
  return refused->message;
}

// Absent is a state of its own, distinct from present but empty: "-f" followed by "" fills the
// file with an empty string, while no words at all leave the field unset.
TEST(Parser, NoWordsLeavesEveryFieldAbsent) {
  Args args = parsed({});
  EXPECT_FALSE(args.file);
  EXPECT_FALSE(args.serial);
  EXPECT_FALSE(args.ip);
  EXPECT_FALSE(args.wifi);
  EXPECT_FALSE(args.command);
}

struct FileCase {
  Words words;
  std::string file;
};

// A word that begins with "-" normally cannot be a value. The cases show the exceptions: a
// negative number, a lone "-", a word after "--", and text attached to the name. An "=" right
// after the name is dropped, so "-f=x.zpl" gives "x.zpl", but one inside a separate value stays,
// as in "a=b".
TEST(Parser, FillsTheFile) {
  const FileCase cases[] = {
      {{"-f", "label.zpl"}, "label.zpl"},
      {{"-file", "label.zpl"}, "label.zpl"},
      {{"-f", "a.zpl", "-f", "b.zpl"}, "b.zpl"},  // last occurrence wins
      {{"-file", "a.zpl", "-f", "b.zpl"}, "b.zpl"},
      {{"-f", "-5"}, "-5"},  // negative numbers are values
      {{"-f", "-0.5"}, "-0.5"},
      {{"-f", "-.5"}, "-.5"},
      {{"-f", "-"}, "-"},
      {{"-f", ""}, ""},
      {{"-f", "my label.zpl"}, "my label.zpl"},
      {{"-fpath.zpl"}, "path.zpl"},  // attached to the one-letter name
      {{"-f=x.zpl"}, "x.zpl"},
      {{"-file=x.zpl"}, "x.zpl"},
      {{"-f="}, ""},
      {{"-f", "--", "-x"}, "-x"},  // after "--" every word is a value
      {{"-f", "a=b"}, "a=b"},
  };
  for (const FileCase& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.words));
    Args args = parsed(c.words);
    // ASSERT and not EXPECT, because the next line dereferences the field; a failure here also
    // skips the remaining cases.
    ASSERT_TRUE(args.file);
    EXPECT_EQ(*args.file, c.file);
  }
}

struct ListCase {
  Words words;
  Values serial;
};

// A repeated option replaces the whole list instead of adding to it: "--serial A --serial B"
// leaves only B. The "--" is not stored itself, but turns later words into values, so "-s A -- -B
// -f" gives A, -B and -f.
TEST(Parser, FillsTheSerialList) {
  const ListCase cases[] = {
      {{"--serial", "A"}, {"A"}},
      {{"-s", "A", "B"}, {"A", "B"}},
      {{"--ser", "A"}, {"A"}},
      {{"--s", "A"}, {"A"}},
      {{"--serial", "A", "--serial", "B"}, {"B"}},
      {{"--serial", "A", "B", "label.zpl"}, {"A", "B", "label.zpl"}},  // a path becomes a value
      {{"-s", "-5", "-0.5", "-.5"}, {"-5", "-0.5", "-.5"}},
      {{"--serial=A"}, {"A"}},
      {{"--ser=A"}, {"A"}},
      {{"-sA"}, {"A"}},
      {{"-s", "A", "--", "-B", "-f"}, {"A", "-B", "-f"}},
      {{"-s", "abc "}, {"abc "}},  // values are kept exactly as typed
  };
  for (const ListCase& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.words));
    Args args = parsed(c.words);
    ASSERT_TRUE(args.serial);
    EXPECT_EQ(*args.serial, c.serial);
  }
}

// Each list takes words until one that names an option, so -wifi collects connect, net and pw and
// ends at -s. No count or separator is needed between options.
TEST(Parser, MultiValueOptionsStopAtTheNextOption) {
  Args args = parsed(
      {"--ip", "10.0.0.1", "10.0.0.2", "-f", "x.zpl", "-wifi", "connect", "net", "pw", "-s", "S1"});
  ASSERT_TRUE(args.ip && args.file && args.wifi && args.serial);
  EXPECT_EQ(*args.ip, (Values{"10.0.0.1", "10.0.0.2"}));
  EXPECT_EQ(*args.file, "x.zpl");
  EXPECT_EQ(*args.wifi, (Values{"connect", "net", "pw"}));
  EXPECT_EQ(*args.serial, (Values{"S1"}));
}

// "-ih" is -i with the value "h" attached, not -i followed by -h; otherwise help would be
// requested and parsed() would fail.
TEST(Parser, ShortNamesAndPrefixesOfTheOtherOptions) {
  const Words cases[] = {
      {"-i", "h"}, {"--ip", "h"}, {"--i", "h"}, {"-ih"}, {"--ip=h"},
  };
  for (const Words& words : cases) {
    SCOPED_TRACE(testing::PrintToString(words));
    Args args = parsed(words);
    ASSERT_TRUE(args.ip);
    EXPECT_EQ(*args.ip, Values{"h"});
  }
  // The element type is spelled out because a range-for cannot deduce one from nested braces
  // alone.
  for (const Words& words :
       {Words{"-wifi", "scan"}, Words{"-wi", "scan"}, Words{"-w", "scan"}, Words{"-wifi=scan"}}) {
    SCOPED_TRACE(testing::PrintToString(words));
    Args args = parsed(words);
    ASSERT_TRUE(args.wifi);
    EXPECT_EQ(*args.wifi, Values{"scan"});
  }
}

// The count is fixed at two, which is why both elements are read by index without a size check; a
// third word is left over and one word is too few, as Refusals shows.
TEST(Parser, CommandTakesExactlyTwoValues) {
  for (const Words& words :
       {Words{"-command", "~HI", "200"}, Words{"-com", "~HI", "200"}, Words{"-c", "~HI", "200"}}) {
    SCOPED_TRACE(testing::PrintToString(words));
    Args args = parsed(words);
    ASSERT_TRUE(args.command);
    EXPECT_EQ((*args.command)[0], "~HI");
    EXPECT_EQ((*args.command)[1], "200");
  }
  Args marked = parsed({"-command", "--", "-x", "100"});  // a command that begins with "-"
  ASSERT_TRUE(marked.command);
  EXPECT_EQ((*marked.command)[0], "-x");
  EXPECT_EQ((*marked.command)[1], "100");
  // The first pair, an empty string and a negative number, is valid, and the second pair then
  // replaces it as a whole.
  Args args = parsed({"-command", "", "-5", "-command", "X", "abc"});
  ASSERT_TRUE(args.command);
  EXPECT_EQ((*args.command)[0], "X");
  EXPECT_EQ((*args.command)[1], "abc");
}

// Options act from left to right, so an error behind -h goes unnoticed, while one before it wins:
// "-command x -h" is refused for its missing value. An ambiguous name is refused even behind -h.
TEST(Parser, HelpActsWhenReached) {
  const Words shows_help[] = {
      {"-h"},
      {"--help"},
      {"--he"},
      {"--h"},
      {"-f", "x.zpl", "-h"},
      {"-h", "-f"},     // -f is never reached
      {"stray", "-h"},  // stray words are refused only at the end
      {"-h", "-x"},
      {"--serial", "A", "--help"},
  };
  for (const Words& words : shows_help) {
    SCOPED_TRACE(testing::PrintToString(words));
    // The result is tested directly, since parsed() and refusal() both count a help request as a
    // failure.
    EXPECT_TRUE(std::holds_alternative<HelpRequested>(parse(words)));
  }
}

struct RefusalCase {
  Words words;
  std::string message;
};

// Leftover words are gathered in the order typed and reported only at the end, so in "stray -f"
// the missing value is reported instead. "-command=x 5" fails because an attached value is the
// only one taken, which leaves one of two. "-fi" is ambiguous as a prefix of -file and as -f with
// "i" attached.
TEST(Parser, Refusals) {
  const RefusalCase cases[] = {
      {{"label.zpl"}, "unrecognized arguments: label.zpl"},
      {{"a", "b"}, "unrecognized arguments: a b"},
      {{"-x"}, "unrecognized arguments: -x"},
      {{"-x", "5"}, "unrecognized arguments: -x 5"},
      {{"-5"}, "unrecognized arguments: -5"},
      {{"-F", "x"}, "unrecognized arguments: -F x"},  // names are case-sensitive
      {{"-f", "a", "b"}, "unrecognized arguments: b"},
      {{"-command", "a", "b", "c"}, "unrecognized arguments: c"},
      {{"--", "-f", "x"}, "unrecognized arguments: -f x"},
      {{"-f"}, "argument -file/-f: expected one argument"},
      {{"-file", "-h"}, "argument -file/-f: expected one argument"},
      {{"-f", "-x"}, "argument -file/-f: expected one argument"},
      {{"stray", "-f"}, "argument -file/-f: expected one argument"},
      {{"--serial"}, "argument --serial/-s: expected at least one argument"},
      {{"-s", "-f", "x"}, "argument --serial/-s: expected at least one argument"},
      {{"--ip"}, "argument --ip/-i: expected at least one argument"},
      {{"-wifi"}, "argument -wifi: expected at least one argument"},
      {{"-command"}, "argument -command: expected 2 arguments"},
      {{"-command", "x"}, "argument -command: expected 2 arguments"},
      {{"-command", "x", "-h"}, "argument -command: expected 2 arguments"},
      {{"-command=x", "5"}, "argument -command: expected 2 arguments"},
      {{"-fi", "x"}, "ambiguous option: -fi could match -file, -f"},
      {{"-fil", "x"}, "ambiguous option: -fil could match -file, -f"},  // -f with "il" attached
      {{"-fil=x"}, "ambiguous option: -fil=x could match -file, -f"},
      {{"--", "x"}, "unrecognized arguments: x"},
      {{"-sK1", "K2"}, "unrecognized arguments: K2"},  // an attached value is the only one
      {{"--ip=a", "b"}, "unrecognized arguments: b"},
      {{"-1e5"}, "unrecognized arguments: -1e5"},
      {{"-f", "-5."}, "argument -file/-f: expected one argument"},
      {{"-h", "-fi"}, "ambiguous option: -fi could match -file, -f"},  // found when words are read
      {{"-hx"}, "argument -h/--help: ignored explicit argument 'x'"},
      {{"--help=1"}, "argument -h/--help: ignored explicit argument '1'"},
      {{"-=x"}, "unrecognized arguments: -=x"},
      {{"--=x"}, "unrecognized arguments: --=x"},
  };
  for (const RefusalCase& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.words));
    // The whole message is compared, so wording, the order of names and the spacing of leftover
    // words are all fixed here.
    EXPECT_EQ(refusal(c.words), c.message);
  }
}

}  // namespace
}  // namespace tagpush::cli
