/*
 * Checks how the command line is parsed and the texts built around it. Tables of arguments go
 * through ParseCommandLine; a case compares the resulting action, then either the settings that
 * ApplyTo lays over the defaults or the exact text of the message. One parameterised suite is
 * instantiated for good arguments, bad ones and shortened names, while separate tests read the
 * fields that are not settings, such as the paths, the scores and the video options. The text
 * tests hold the help, version and misuse texts to their wording, and the manual page to the
 * options the code reports. Those on the manual read its source under ROWFALL_SOURCE_DIR, so they
 * need the source tree when they run.
 */
#include "platform/sdl/config/command_line.h"

#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "case_name.h"
#include "settings_with.h"

namespace rowfall {
namespace {

// The cases initialise this by position and may stop after the action, leaving the last two
// members at their defaults. A new member therefore belongs at the end, with a default of its own.
struct ArgumentCase {
  // Becomes the end of the test's name through CaseName, so GoogleTest needs it unique within one
  // instantiation and made of ASCII letters, digits or underscores.
  const char* name;
  // What follows the program's name, which is not part of the list; an empty list is a plain start
  // of the game.
  std::vector<const char*> arguments;
  CommandAction action;
  // kPlay: the settings over the defaults; kMisuse: the message.
  Settings settings{};
  // Compared whole, not searched for, so a reworded message needs its cases changed as well.
  const char* error = "";
};

// Shared by the Good, Bad and Prefixes instantiations, whose own names keep their cases apart.
class ArgumentCases : public testing::TestWithParam<ArgumentCase> {};

TEST_P(ArgumentCases, ActionAndResult) {
  const ArgumentCase& c = GetParam();
  const CommandLine line = ParseCommandLine(c.arguments);
  // Ends the case on a wrong action, because neither the settings nor the message would mean
  // anything after it. The parser's message is printed to show why a command line was refused.
  ASSERT_EQ(line.action, c.action) << line.error;
  if (c.action == CommandAction::kPlay) {
    // Applied to default settings, the result shows just what the arguments changed. A value equal
    // to the default cannot be told from an option left out: --no-mute alone gives Settings{}
    // again.
    EXPECT_EQ(line.ApplyTo(Settings{}), c.settings);
  }
  if (c.action == CommandAction::kMisuse) {
    EXPECT_EQ(line.error, c.error);
  }
}

// The order of arguments is part of what is tested. They are taken from left to right, and --help
// or --version ends the reading: "--help --bogus" shows the help, though --bogus by itself is a
// misuse. An option before it, such as --mute, does not stop --version from acting.
INSTANTIATE_TEST_SUITE_P(
    Good, ArgumentCases,
    testing::Values(
        ArgumentCase{"NoneStartsTheGame", {}, CommandAction::kPlay},
        ArgumentCase{"Help", {"--help"}, CommandAction::kShowHelp},
        ArgumentCase{"Version", {"--version"}, CommandAction::kShowVersion},
        ArgumentCase{"HelpActsWhereItStands", {"--help", "--version"}, CommandAction::kShowHelp},
        ArgumentCase{"NothingAfterHelpIsLookedAt", {"--help", "--bogus"}, CommandAction::kShowHelp},
        ArgumentCase{"OptionsThenVersion", {"--mute", "--version"}, CommandAction::kShowVersion},
        ArgumentCase{"FullScreen", {"--fullscreen"}, CommandAction::kPlay, With([](Settings& s) {
                       s.fullScreen = true;
                     })},
        ArgumentCase{
            "WindowWithEquals", {"--window=1280x960"}, CommandAction::kPlay, With([](Settings& s) {
              // A window given in pixels fills the size and leaves the scale at 0; one given by
              // --scale does the reverse, with an empty size.
              s.window = {WindowChoice::Kind::kPixels, {1280, 960}, 0};
            })},
        ArgumentCase{"WindowAsNextArgument",
                     {"--window", "640X480"},
                     CommandAction::kPlay,
                     With([](Settings& s) {
                       // Covers two freedoms at once: the value may be the next argument instead
                       // of following an equals sign, and the X between the numbers may be a
                       // capital.
                       s.window = {WindowChoice::Kind::kPixels, {640, 480}, 0};
                     })},
        ArgumentCase{"Scale", {"--scale=3"}, CommandAction::kPlay, With([](Settings& s) {
                       s.window = {WindowChoice::Kind::kScale, {}, 3};
                     })},
        ArgumentCase{"TheLastSizeCounts",
                     {"--scale=3", "--window=400x300"},
                     CommandAction::kPlay,
                     With([](Settings& s) {
                       // --scale and --window both write s.window, so the later one replaces the
                       // whole choice. The scale must be 0 here, with nothing of the earlier 3
                       // left behind.
                       s.window = {WindowChoice::Kind::kPixels, {400, 300}, 0};
                     })},
        ArgumentCase{
            "VolumeBounds", {"--volume=0", "--volume", "100"}, CommandAction::kPlay, Settings{}},
        ArgumentCase{"Volume", {"--volume=35"}, CommandAction::kPlay, With([](Settings& s) {
                       // In VolumeBounds, just before this case, 0 and then 100 are both accepted
                       // and the last one stands. As 100 is the default volume, that case expects
                       // plain Settings{}.
                       s.volume = 35;
                     })},
        ArgumentCase{"SwitchesOff",
                     {"--mute", "--no-focus-pause", "--no-hints", "--no-history"},
                     CommandAction::kPlay,
                     With([](Settings& s) {
                       // A bare switch sets its field to true and the --no- form sets it to false,
                       // so one command line here exercises both directions.
                       s.mute = true;
                       s.focusPause = false;
                       s.hints = false;
                       s.history = false;
                     })},
        ArgumentCase{"NoUndoesASwitch",
                     {"--fullscreen", "--no-fullscreen", "--no-mute"},
                     CommandAction::kPlay,
                     Settings{}},
        ArgumentCase{"DoubleDashEndsTheOptions",
                     {"--mute", "--"},
                     CommandAction::kPlay,
                     With([](Settings& s) { s.mute = true; })}),
    CaseName{});

// The {} before each message only fills the place of the settings, which a misuse does not read.
// The first bad argument decides, so --bogus before --help is still a misuse. Messages about a
// value write it as --option=value even if it came as a separate argument. Echoed text has control
// bytes turned into \x and two hex digits, as in \x0a for a newline, and is cut after 40
// characters with an ellipsis: the 50 digits given to --scale come back as 40.
INSTANTIATE_TEST_SUITE_P(
    Bad, ArgumentCases,
    testing::Values(
        ArgumentCase{
            "Unknown", {"--bogus"}, CommandAction::kMisuse, {}, "unrecognized option '--bogus'"},
        ArgumentCase{"UnknownWithValue",
                     {"--bogus=1"},
                     CommandAction::kMisuse,
                     {},
                     "unrecognized option '--bogus'"},
        ArgumentCase{"ShortOption", {"-h"}, CommandAction::kMisuse, {}, "unrecognized option '-h'"},
        ArgumentCase{
            "Operand", {"level2"}, CommandAction::kMisuse, {}, "unexpected argument 'level2'"},
        ArgumentCase{"Empty", {""}, CommandAction::kMisuse, {}, "unexpected argument ''"},
        ArgumentCase{"LoneDash", {"-"}, CommandAction::kMisuse, {}, "unexpected argument '-'"},
        ArgumentCase{"OperandAfterDoubleDash",
                     {"--", "--help"},
                     CommandAction::kMisuse,
                     {},
                     "unexpected argument '--help'"},
        ArgumentCase{"BadAfterGood",
                     {"--mute", "--volume=101"},
                     CommandAction::kMisuse,
                     {},
                     "--volume=101: the volume is a whole number from 0 to 100"},
        ArgumentCase{"BadBeforeHelp",
                     {"--bogus", "--help"},
                     CommandAction::kMisuse,
                     {},
                     "unrecognized option '--bogus'"},
        // On the command line a name keeps what the shell gives it, so a blank at either end is
        // the board's fault to find, and the setting's.
        ArgumentCase{
            "PlayerName", {"--name", "Ace Pilot #1"}, CommandAction::kPlay, With([](Settings& s) {
              // This case plays, and stands here as the counterpart of the next one: a blank or a
              // # inside the name is accepted, while a blank at its end is refused.
              s.name = "Ace Pilot #1";
            })},
        ArgumentCase{"PlayerNameWithABlankAtItsEnd",
                     {"--name=Ace "},
                     CommandAction::kMisuse,
                     {},
                     "--name=Ace : the name begins or ends with a space"},
        ArgumentCase{"VolumeNotANumber",
                     {"--volume=loud"},
                     CommandAction::kMisuse,
                     {},
                     "--volume=loud: the volume is a whole number from 0 to 100"},
        ArgumentCase{"VolumeMissing",
                     {"--volume"},
                     CommandAction::kMisuse,
                     {},
                     "option '--volume' requires an argument"},
        ArgumentCase{"VolumeEmpty",
                     {"--volume="},
                     CommandAction::kMisuse,
                     {},
                     "--volume=: the volume is a whole number from 0 to 100"},
        ArgumentCase{"WindowTooSmall",
                     {"--window=200x100"},
                     CommandAction::kMisuse,
                     {},
                     "--window=200x100: the window must be from 320x240 to 16384x16384"},
        ArgumentCase{"WindowNotASize",
                     {"--window=big"},
                     CommandAction::kMisuse,
                     {},
                     "--window=big: not a size such as 1280x960"},
        ArgumentCase{"WindowHalfASize",
                     {"--window=640x"},
                     CommandAction::kMisuse,
                     {},
                     "--window=640x: not a size such as 1280x960"},
        ArgumentCase{"ScaleZero",
                     {"--scale=0"},
                     CommandAction::kMisuse,
                     {},
                     "--scale=0: the scale is a whole number from 1 to 51"},
        ArgumentCase{"SwitchWithValue",
                     {"--mute=yes"},
                     CommandAction::kMisuse,
                     {},
                     "option '--mute' doesn't allow an argument"},
        ArgumentCase{"NoOfAValue",
                     {"--no-volume"},
                     CommandAction::kMisuse,
                     {},
                     "unrecognized option '--no-volume'"},
        ArgumentCase{"HelpWithValue",
                     {"--help=all"},
                     CommandAction::kMisuse,
                     {},
                     "option '--help' doesn't allow an argument"},
        // What the command line holds is echoed as one clean line of readable length.
        ArgumentCase{"ControlBytesInAValue",
                     {"--volume=\x1b[31m"},
                     CommandAction::kMisuse,
                     {},
                     "--volume=\\x1b[31m: the volume is a whole number from 0 to 100"},
        ArgumentCase{"ControlBytesInAnOperand",
                     {"\x1b[2J\n"},
                     CommandAction::kMisuse,
                     {},
                     "unexpected argument '\\x1b[2J\\x0a'"},
        ArgumentCase{"ALongValueCutShort",
                     {"--scale", "12345678901234567890123456789012345678901234567890"},
                     CommandAction::kMisuse,
                     {},
                     "--scale=1234567890123456789012345678901234567890\u2026: the scale is a "
                     "whole number from 1 to 51"},
        ArgumentCase{"ALongOptionCutShort",
                     {"--bogus-bogus-bogus-bogus-bogus-bogus-bogus"},
                     CommandAction::kMisuse,
                     {},
                     "unrecognized option '--bogus-bogus-bogus-bogus-bogus-bogus-bo\u2026'"}),
    CaseName{});

// Prefixes of long options, against a table of names of its own so that each case keeps its
// meaning whatever options the game has.
struct PrefixCase {
  // Follows the same rules as the name of an ArgumentCase, since CaseName uses it too.
  const char* name;
  // Written without the leading dashes, as the names in the table are.
  const char* given;
  // The name taken, or "" when none is.
  const char* taken;
  // Filled only for an ambiguous prefix, in the order of the table and not of the alphabet: "re"
  // gives replay before record. The views point at string literals, which outlive the test.
  std::vector<std::string_view> candidates;
};

class PrefixCases : public testing::TestWithParam<PrefixCase> {};

TEST_P(PrefixCases, MatchAsGetoptLongDoes) {
  // Chosen so that names collide in different ways: video is the whole beginning of video-size,
  // four names share a v, and no-mute and no-marks part only after "no-m". Reordering the table
  // changes the expected candidates.
  static constexpr std::string_view kNames[] = {"video",   "video-size", "volume", "vsync",
                                                "no-mute", "no-marks",   "replay", "record"};
  const PrefixCase& c = GetParam();
  const OptionMatch match = MatchLongOption(c.given, kNames);
  // Asks whether there is an index, not whether it is nonzero, since 0 is a real match, "video".
  // No match becomes an empty view, which equals the "" of the case.
  EXPECT_EQ(match.index ? kNames[*match.index] : std::string_view(), c.taken);
  // Compared in every case, because an unknown name and an ambiguous one both come without an
  // index; only the candidates tell them apart. After a match the list must be empty.
  EXPECT_EQ(match.candidates, c.candidates);
}

// An exact name wins although a longer one begins with it: "video" is taken, but "vid" is
// ambiguous between video and video-size. A given name longer than the option never matches, so
// "volumes" is unknown. The empty string begins every name, yet must give neither a match nor
// candidates.
INSTANTIATE_TEST_SUITE_P(
    All, PrefixCases,
    testing::Values(
        PrefixCase{"Whole", "volume", "volume", {}}, PrefixCase{"Unique", "vol", "volume", {}},
        PrefixCase{"UniqueAfterACommonStart", "vs", "vsync", {}},
        PrefixCase{"OneLetterShort", "recor", "record", {}},
        PrefixCase{"ExactBeatsALongerOne", "video", "video", {}},
        PrefixCase{"LongerOneByItsOwnPrefix", "video-", "video-size", {}},
        PrefixCase{"AmbiguousPair", "re", "", {"replay", "record"}},
        PrefixCase{"AmbiguousPrefixOfAnExactName", "vid", "", {"video", "video-size"}},
        PrefixCase{"AmbiguousMany", "v", "", {"video", "video-size", "volume", "vsync"}},
        PrefixCase{"AmbiguousNegation", "no-m", "", {"no-mute", "no-marks"}},
        PrefixCase{"Unknown", "x", "", {}}, PrefixCase{"LongerThanAName", "volumes", "", {}},
        PrefixCase{"EmptyIsNoName", "", "", {}}),
    CaseName{});

// Unlike PrefixCases, these run against the game's real options, so a new option can change them:
// one beginning with "vol" would make --vol ambiguous. The lists show what the --no- form covers:
// --f offers --from, but --no-f does not, as --from takes a value and has no negation. For the
// same reason --no-vol is unrecognized. Once a prefix is resolved, messages give the whole name,
// while an ambiguous or unknown one is echoed as typed.
INSTANTIATE_TEST_SUITE_P(
    Prefixes, ArgumentCases,
    testing::Values(
        ArgumentCase{"VersionShortened", {"--vers"}, CommandAction::kShowVersion},
        ArgumentCase{"HelpShortened", {"--he"}, CommandAction::kShowHelp},
        ArgumentCase{"ValueAttached", {"--vol=35"}, CommandAction::kPlay, With([](Settings& s) {
                       // The name is matched without the equals sign and what follows it, so
                       // --vol=35 acts as --volume=35.
                       s.volume = 35;
                     })},
        ArgumentCase{"ValueNext", {"--vol", "35"}, CommandAction::kPlay, With([](Settings& s) {
                       s.volume = 35;
                     })},
        ArgumentCase{"SwitchAndItsNegation",
                     {"--fullscr", "--no-mu", "--mu", "--no-focus"},
                     CommandAction::kPlay,
                     With([](Settings& s) {
                       s.fullScreen = true;
                       // --no-mu comes before --mu, and the later one stands, so the game ends up
                       // muted.
                       s.mute = true;
                       // --no-focus is long enough to be unique, where --no-f would also fit
                       // --no-fullscreen.
                       s.focusPause = false;
                     })},
        ArgumentCase{"Ambiguous",
                     {"--no-f"},
                     CommandAction::kMisuse,
                     {},
                     "option '--no-f' is ambiguous; possibilities: '--no-fullscreen' "
                     "'--no-focus-pause'"},
        ArgumentCase{"AmbiguousWithAValue",
                     {"--f=1"},
                     CommandAction::kMisuse,
                     {},
                     "option '--f' is ambiguous; possibilities: '--fullscreen' '--focus-pause' "
                     "'--from'"},
        ArgumentCase{"MessagesNameTheWholeOption",
                     {"--vol"},
                     CommandAction::kMisuse,
                     {},
                     "option '--volume' requires an argument"},
        ArgumentCase{"SwitchWithAValueNamedInFull",
                     {"--mu=yes"},
                     CommandAction::kMisuse,
                     {},
                     "option '--mute' doesn't allow an argument"},
        ArgumentCase{"BadValueNamedInFull",
                     {"--vol=loud"},
                     CommandAction::kMisuse,
                     {},
                     "--volume=loud: the volume is a whole number from 0 to 100"},
        ArgumentCase{"NoIsNotAPrefixOfTheName",
                     {"--no-vol"},
                     CommandAction::kMisuse,
                     {},
                     "unrecognized option '--no-vol'"}),
    CaseName{});

// Three letters are needed here: --replay and --replay-best share "re" with --record and part from
// it at the third letter.
TEST(CommandLine, RecordsByAShortenedName) {
  const CommandLine line = ParseCommandLine(std::vector<const char*>{"--rec", "game.sim"});
  EXPECT_EQ(line.action, CommandAction::kPlay) << line.error;
  EXPECT_EQ(line.recordPath, "game.sim");
}

TEST(CommandLineTexts, HelpFollowsTheUsualConventions) {
  const std::string help = HelpText();
  // Searching backwards from position 0 can only match at the very start, so this is a test for a
  // prefix. The other rfind calls with a 0 work the same way.
  EXPECT_EQ(help.rfind("Usage: rowfall [OPTION]...\n", 0), 0u) << help;
  // Every line fits an 80-column terminal, whatever options are added.
  size_t start = 0;
  // Each step runs from just after one newline to the next, so the walk ends when the text's last
  // character is a newline.
  while (start < help.size()) {
    const size_t end = help.find('\n', start);
    const std::string_view line = std::string_view(help).substr(start, end - start);
    // Measured in columns, so a character of several bytes counts once. An expectation and not an
    // assertion, so that one run reports every line that is too wide.
    EXPECT_LE(TextColumns(line), kHelpWidth) << line;
    start = end + 1;
  }
  // Where to report problems, last.
  const std::string_view report = ReportLine();
  EXPECT_EQ(report.rfind("Report problems to ", 0), 0u) << report;
  // Guards the subtraction in the next line: the sizes are unsigned, so a report longer than the
  // help would wrap round to a huge start and make substr throw.
  ASSERT_GE(help.size(), report.size());
  EXPECT_EQ(help.substr(help.size() - report.size()), report);
  // The package ships the game alone: the help names no development tool.
  EXPECT_EQ(help.find("rowfall-sim"), std::string::npos) << help;
}

// An entry has two spaces, the option, then padding up to 25 columns, and the help text from there
// up to column 79. In the --look case the first line ends at 25 + 53 = 78 columns; adding " or"
// would make 81, so that word moves down. --key-left=KEY[,KEY]... is 23 characters, which with the
// indent fills all 25 and leaves no gap for the help.
TEST(CommandLineTexts, HelpEntriesWrapWithinTheWidth) {
  const struct {
    const char* option;
    // One unbroken text; the line breaks are left to HelpEntry.
    const char* help;
    // The complete output, with indentation and the final newline.
    const char* lines;
  } cases[] = {
      {"--mute", "start with the sound off", "  --mute                 start with the sound off\n"},
      // Words that pass column 79 go to a line of their own, under the help's column.
      {"--look=LOOK",
       "sharp (the default), whole (whole-number scales only) or scanlines (a dark line between "
       "rows)",
       "  --look=LOOK            sharp (the default), whole (whole-number scales only)\n"
       "                         or scanlines (a dark line between rows)\n"},
      // An option as wide as the column puts its help on the next line.
      {"--key-left=KEY[,KEY]...", "the keys that move left",
       "  --key-left=KEY[,KEY]...\n"
       "                         the keys that move left\n"},
      // Characters, not bytes, are counted: 54 of them fit after the column.
      {"--x",
       "\u00d7\u00d7\u00d7\u00d7\u00d7\u00d7\u00d7\u00d7\u00d7\u00d7 "
       "\u00d7\u00d7\u00d7\u00d7\u00d7\u00d7\u00d7\u00d7\u00d7\u00d7 "
       "\u00d7\u00d7\u00d7\u00d7\u00d7\u00d7\u00d7\u00d7\u00d7\u00d7 "
       "\u00d7\u00d7\u00d7\u00d7\u00d7\u00d7\u00d7\u00d7\u00d7\u00d7 "
       "\u00d7\u00d7\u00d7\u00d7\u00d7\u00d7\u00d7\u00d7\u00d7",
       "  --x                    \u00d7\u00d7\u00d7\u00d7\u00d7\u00d7\u00d7\u00d7\u00d7\u00d7 "
       "\u00d7\u00d7\u00d7\u00d7\u00d7\u00d7\u00d7\u00d7\u00d7\u00d7 "
       "\u00d7\u00d7\u00d7\u00d7\u00d7\u00d7\u00d7\u00d7\u00d7\u00d7 "
       "\u00d7\u00d7\u00d7\u00d7\u00d7\u00d7\u00d7\u00d7\u00d7\u00d7 "
       "\u00d7\u00d7\u00d7\u00d7\u00d7\u00d7\u00d7\u00d7\u00d7\n"},
  };
  // In the --x case the help is 49 two-byte signs and 4 spaces: 53 columns but 102 bytes. Counting
  // bytes would wrap it, and the case would fail.
  for (const auto& c : cases) EXPECT_EQ(HelpEntry(c.option, c.help), c.lines) << c.option;
}

// The manual page says which options are not settings: exactly the command line's own.
TEST(CommandLineTexts, TheManualNamesTheOptionsThatAreNotSettings) {
  // A file that cannot be opened reads as an empty string, so the failure shows up at the first
  // assertion on the text below.
  std::ifstream file(std::string(ROWFALL_SOURCE_DIR) + "/data/rowfall.6.in");
  // The braces matter: with parentheses this line would declare a function instead of a string.
  const std::string manual{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  // This sentence and the one searched for next mark off the passage, so rewording either in the
  // manual means changing it here too.
  const size_t start = manual.find("The others say what one run does and are not settings:");
  ASSERT_NE(start, std::string::npos);
  // Looks only after the first sentence, and the newline requires the closing one to begin a line.
  const size_t end = manual.find("\nAn option that takes a value", start);
  ASSERT_NE(end, std::string::npos);
  // Each named as \-\-name, with \- for every hyphen.
  std::vector<std::string> named;
  const std::string sentence = manual.substr(start, end - start);
  for (size_t at = sentence.find("\\-\\-"); at != std::string::npos;
       at = sentence.find("\\-\\-", at)) {
    // Steps over the four characters of the two escaped hyphens to the first letter of the name.
    at += 4;
    std::string name;
    // The name runs on over lower-case letters and \- pairs and ends at anything else, such as a
    // comma or a blank. The cast is needed because islower is undefined for a negative char.
    while (at < sentence.size() && (std::islower(static_cast<unsigned char>(sentence[at])) ||
                                    sentence.compare(at, 2, "\\-") == 0)) {
      // Turns roff back into the plain name: replay\-best is collected as replay-best. The
      // character must be added before at moves, by two for an escaped hyphen and by one for a
      // letter.
      name += sentence[at] == '\\' ? '-' : sentence[at];
      at += sentence[at] == '\\' ? 2 : 1;
    }
    named.push_back(name);
  }
  const std::vector<std::string_view> runOptions = RunOptionNames();
  // Compares the order as well as the names, so the manual must list these options in the order of
  // RunOptionNames, each once.
  EXPECT_EQ(named, std::vector<std::string>(runOptions.begin(), runOptions.end()));
}

// Every option heads an entry of the manual's OPTIONS: it stands in the tag line after a .TP,
// not lost in the text of the entry before it.
TEST(CommandLineTexts, EveryOptionHeadsAnEntryOfTheManual) {
  std::ifstream file(std::string(ROWFALL_SOURCE_DIR) + "/data/rowfall.6.in");
  const std::string manual{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  const size_t start = manual.find("\n.SH OPTIONS\n");
  // Starting one past the match skips the newline of the OPTIONS heading, which would otherwise be
  // found again as its own end. If that heading is missing, npos + 1 wraps to 0 and the search
  // still runs; the assertion on start then reports it.
  const size_t end = manual.find("\n.SH ", start + 1);
  ASSERT_NE(start, std::string::npos);
  ASSERT_NE(end, std::string::npos);
  std::string tags;  // the tag lines, each followed by a newline
  // The test against end also stops the loop when nothing more is found, since npos is the largest
  // size_t.
  for (size_t at = manual.find("\n.TP\n", start); at < end; at = manual.find("\n.TP\n", at)) {
    // Skips the five characters of "\n.TP\n" to the start of the tag line. The newline that ends
    // the tag is left in place, so a .TP directly after it can still be found.
    at += 5;
    // Copies up to and including the newline, hence the + 1. It keeps neighbouring tags from
    // running together into one name.
    tags += manual.substr(at, manual.find('\n', at) + 1 - at);
  }
  std::vector<std::string> names;
  for (const SettingInfo& setting : AllSettings()) {
    names.emplace_back(setting.name);
    // The negated form needs an entry too, but only for a switch, as a setting with a value has no
    // --no- option.
    if (setting.isSwitch) names.push_back("no-" + std::string(setting.name));
  }
  for (const std::string_view name : RunOptionNames()) names.emplace_back(name);
  for (const std::string& name : names) {
    // Spells the name as the manual does, with every hyphen escaped: no-mute becomes \-\-no\-mute.
    std::string roff = "\\-\\-";
    for (const char c : name) roff += c == '-' ? std::string("\\-") : std::string(1, c);
    bool found = false;
    // Goes on past matches that are only the beginning of a longer option. For replay, a hit in
    // \-\-replay\-best is followed by a backslash and does not count, so the search moves on to
    // the next.
    for (size_t at = tags.find(roff); at != std::string::npos && !found;
         at = tags.find(roff, at + 1)) {
      // There is a character to read after a match, because each tag was copied with its newline.
      const char next = tags[at + roff.size()];  // a longer name goes on with a letter or \-
      // Any backslash counts as more of the name, not just that of \-, so a tag must follow its
      // option with something else, such as a blank, a comma or an equals sign.
      found = !std::islower(static_cast<unsigned char>(next)) && next != '\\';
    }
    // Does not stop the loop, so one run names every option without an entry.
    EXPECT_TRUE(found) << "--" << name << " heads no entry; the tags are:\n" << tags;
  }
}

TEST(CommandLineTexts, ColumnsCountCharactersNotBytes) {
  EXPECT_EQ(TextColumns(""), 0u);
  EXPECT_EQ(TextColumns("320 x 200"), 9u);
  // Ten bytes in UTF-8 for nine columns.
  EXPECT_EQ(TextColumns("320 \u00d7 200"), 9u);          // two bytes
  // Eighteen bytes for sixteen columns: 7 for the first word, 3 for the dash and its blanks, 6 for
  // the last.
  EXPECT_EQ(TextColumns("Rowfall \u2014 paused"), 16u);  // three bytes
}

TEST(CommandLineTexts, MisuseNamesTheFaultAndPointsToHelp) {
  const CommandLine line = ParseCommandLine(std::vector<const char*>{"--bogus"});
  // The parser's message comes without the program's name or a newline; MisuseText adds both, and
  // the hint.
  EXPECT_EQ(MisuseText(line), "rowfall: unrecognized option '--bogus'\nTry 'rowfall --help'.\n");
}

TEST(CommandLineTexts, VersionAndHelp) {
  // The version first, alone on its line, then the copyright and the licence.
  const std::string version = VersionText("1.0.0");
  EXPECT_EQ(version.rfind("rowfall 1.0.0\nCopyright (C) ", 0), 0u) << version;
  EXPECT_NE(version.find("\nLicense GPL-2.0-or-later: "), std::string::npos) << version;
  const std::string help = HelpText();
  EXPECT_EQ(help.rfind(UsageLine(), 0), 0u) << "help begins with the usage line";
  // The blanks around M make it match a key standing in its own column, not a capital letter
  // inside a word.
  for (const char* control :
       {"Ctrl", "Alt", "right Shift", "Escape", "F11", "F12", "P or Pause", "  M  ", "="}) {
    EXPECT_NE(help.find(control), std::string::npos) << control;
  }
  // Every setting, both ways for a switch, and the settings file with a sample of it.
  for (const SettingInfo& setting : AllSettings()) {
    // The two leading spaces are the indent of an entry, so an option merely mentioned in
    // another's help does not count.
    const std::string option = "  --" + std::string(setting.name);
    // What follows the name shows its kind: a blank after a switch, an equals sign where a value
    // is expected. It also keeps a longer option from passing for this one.
    EXPECT_NE(help.find(option + (setting.isSwitch ? " " : "=")), std::string::npos) << option;
    if (setting.isSwitch) {
      EXPECT_NE(help.find("  --no-" + std::string(setting.name) + " "), std::string::npos);
    }
  }
  EXPECT_NE(help.find("rowfall/rowfall.conf"), std::string::npos);
  EXPECT_NE(help.find("  volume = 60\n"), std::string::npos);
}

TEST(CommandLine, RecordsOrReplaysAFile) {
  // The --mute after the file name checks that --record takes one argument and leaves the next to
  // be read as an option.
  const std::vector<const char*> record = {"--record", "game.sim", "--mute"};
  CommandLine line = ParseCommandLine(record);
  EXPECT_EQ(line.action, CommandAction::kPlay) << line.error;
  EXPECT_EQ(line.recordPath, "game.sim");
  // A path that was not given is empty, which tells a run that records from one that replays.
  EXPECT_EQ(line.replayPath, "");
  line = ParseCommandLine(std::vector<const char*>{"--replay=game.sim"});
  EXPECT_EQ(line.action, CommandAction::kPlay) << line.error;
  EXPECT_EQ(line.replayPath, "game.sim");
  // A missing value and an empty one are different faults: --record alone lacks its argument,
  // while --record= has one that names no file. When recording and replaying clash, the message is
  // about whichever option came later.
  const struct {
    std::vector<const char*> arguments;
    const char* error;
  } wrong[] = {
      {{"--record"}, "option '--record' requires an argument"},
      {{"--record="}, "--record=: the recording needs a file name"},
      {{"--replay", "a.sim", "--record", "b.sim"}, "--record=b.sim: a replay is not recorded"},
      {{"--record", "b.sim", "--replay=a.sim"}, "--replay=a.sim: a replay is not recorded"},
  };
  for (const auto& c : wrong) {
    line = ParseCommandLine(c.arguments);
    EXPECT_EQ(line.action, CommandAction::kMisuse) << c.error;
    EXPECT_EQ(line.error, c.error);
  }
}

}  // namespace
}  // namespace rowfall

namespace rowfall {
namespace {

// A video clip is made of a recording, by file or by its place among the best scores; its
// options need --video.
TEST(CommandLine, MakesAVideoClipOfARecording) {
  CommandLine line = ParseCommandLine(std::vector<const char*>{"--replay=a.sim", "--video=c.mp4"});
  EXPECT_EQ(line.action, CommandAction::kPlay) << line.error;
  EXPECT_EQ(line.videoPath, "c.mp4");
  // No --video-size was given, so this is the default: not raw, 1440 by 1080.
  EXPECT_EQ(line.videoSize, (video::VideoSize{false, 1440, 1080}));
  line = ParseCommandLine(std::vector<const char*>{
      "--replay-best=2", "--video=c.mkv", "--video-size=raw", "--video-quality=40",
      "--video-loudness=on", "--from=game 1 wave 2", "--to=300"});
  EXPECT_EQ(line.action, CommandAction::kPlay) << line.error;
  EXPECT_EQ(line.replayBest, 2);
  // Only the flag is checked, as the test expects no particular width or height for raw.
  EXPECT_TRUE(line.videoSize.raw);
  EXPECT_EQ(line.videoQuality, 40);
  EXPECT_EQ(line.videoLoudness, video::VideoLoudness::kOn);
  // After the kind come the refresh, the game and the wave. Members the kind does not use stay 0:
  // "game 1 wave 2" leaves the refresh at 0, and a bare 300 sets nothing else.
  EXPECT_EQ(line.from, (video::CutPoint{video::CutPoint::Kind::kWave, 0, 1, 2}));
  EXPECT_EQ(line.to, (video::CutPoint{video::CutPoint::Kind::kRefresh, 300, 0, 0}));
  // --video is refused without a recording, and --scores does not count as one. The options that
  // shape a clip are refused without --video even when there is a recording. A bad value, such as
  // a size of 12, is reported in the --option=value form instead.
  const struct {
    std::vector<const char*> arguments;
    const char* error;
  } wrong[] = {
      {{"--video=c.mp4"},
       "option '--video' needs a recording to replay (--replay FILE or --replay-best N)"},
      {{"--scores", "--video=c.mp4"},
       "option '--video' needs a recording to replay (--replay FILE or --replay-best N)"},
      {{"--replay=a.sim", "--to=5"}, "option '--to' needs '--video FILE'"},
      {{"--replay=a.sim", "--video-loudness=off"},
       "option '--video-loudness' needs '--video FILE'"},
      {{"--replay=a.sim", "--video=c.mp4", "--video-size=12"},
       "--video-size=12: the size is WIDTHxHEIGHT, both even and at most 4096, or raw"},
  };
  for (const auto& c : wrong) {
    line = ParseCommandLine(c.arguments);
    EXPECT_EQ(line.action, CommandAction::kMisuse) << c.error;
    EXPECT_EQ(line.error, c.error);
  }
}

TEST(CommandLine, ShowsTheScoresOrReplaysTheNthBest) {
  CommandLine line = ParseCommandLine(std::vector<const char*>{"--scores"});
  EXPECT_EQ(line.action, CommandAction::kPlay) << line.error;
  EXPECT_TRUE(line.showScores);
  // The first element spells out std::pair, which fixes the type of the list; the braces after it
  // convert to the same pair. The places are both ends of the range and one between.
  for (const auto& [argument, place] :
       {std::pair{"--replay-best=1", 1}, {"--replay-best=10", 10}, {"--replay-best=7", 7}}) {
    line = ParseCommandLine(std::vector<const char*>{argument});
    EXPECT_EQ(line.action, CommandAction::kPlay) << line.error;
    EXPECT_EQ(line.replayBest, place) << argument;
  }
  // One thing a run can be instead of a game; a replay is not recorded.
  const struct {
    std::vector<const char*> arguments;
    const char* error;
  } wrong[] = {
      {{"--replay-best=0"}, "--replay-best=0: not a place in the table, 1 to 10"},
      {{"--replay-best=11"}, "--replay-best=11: not a place in the table, 1 to 10"},
      {{"--replay-best=01"}, "--replay-best=01: not a place in the table, 1 to 10"},
      {{"--replay-best"}, "option '--replay-best' requires an argument"},
      {{"--scores=all"}, "option '--scores' doesn't allow an argument"},
      {{"--scores", "--replay-best=2"}, "--replay-best=2: not with --scores"},
      {{"--replay-best=2", "--replay=a.sim"}, "--replay=a.sim: not with --replay-best"},
      {{"--replay=a.sim", "--scores"}, "--scores: not with --replay"},
      {{"--record=b.sim", "--replay-best=1"}, "--replay-best=1: a replay is not recorded"},
      {{"--replay-best=1", "--record=b.sim"}, "--record=b.sim: a replay is not recorded"},
      {{"--record=b.sim", "--scores"}, "--scores: plays no game"},
      {{"--scores", "--record=b.sim"}, "--record=b.sim: not with --scores, which plays no game"},
  };
  for (const auto& c : wrong) {
    line = ParseCommandLine(c.arguments);
    EXPECT_EQ(line.action, CommandAction::kMisuse) << c.error;
    EXPECT_EQ(line.error, c.error);
  }
  // The help names the key and where the files are.
  const std::string help = HelpText();
  // The blanks round H and the options tie them to their own columns; the two paths are matched
  // with their variables unexpanded, as the help prints them.
  for (const char* text :
       {"  H  ", "$XDG_STATE_HOME/rowfall/games/", "$XDG_DATA_HOME/rowfall/scores", "  --scores  ",
        "  --replay-best=N  "}) {
    EXPECT_NE(help.find(text), std::string::npos) << text;
  }
  // The same one again is no conflict.
  line = ParseCommandLine(std::vector<const char*>{"--scores", "--scores"});
  EXPECT_EQ(line.action, CommandAction::kPlay) << line.error;
}

TEST(CommandLine, PlaysTheGameOfTheDayRecordedOrNotButNothingElse) {
  // --daily goes with recording in either order, with the board and history options, and with
  // itself repeated. --dai shows that it may be shortened.
  const std::vector<std::vector<const char*>> good = {
      {"--daily"},
      {"--dai"},
      {"--daily", "--daily"},
      {"--daily", "--record=b.sim"},
      {"--record=b.sim", "--daily"},
      {"--board=http://127.0.0.1:8070", "--daily", "--no-history"},
  };
  for (const auto& arguments : good) {
    const CommandLine line = ParseCommandLine(arguments);
    EXPECT_EQ(line.action, CommandAction::kPlay) << line.error;
    // The first argument is printed only to tell which case failed.
    EXPECT_TRUE(line.playDaily) << arguments.front();
  }
  // The later option is the one complained of and the earlier one is named after "not with", so
  // swapping a pair swaps the message. Only the last case is a fault of --daily by itself.
  const struct {
    std::vector<const char*> arguments;
    const char* error;
  } wrong[] = {
      {{"--daily", "--replay=a.sim"}, "--replay=a.sim: not with --daily"},
      {{"--replay=a.sim", "--daily"}, "--daily: not with --replay"},
      {{"--daily", "--replay-best=1"}, "--replay-best=1: not with --daily"},
      {{"--scores", "--daily"}, "--daily: not with --scores"},
      {{"--daily", "--board-scores"}, "--board-scores: not with --daily"},
      {{"--daily", "--board-key-export"}, "--board-key-export: not with --daily"},
      {{"--board-key-import", "--daily"}, "--daily: not with --board-key-import"},
      {{"--daily=yes"}, "option '--daily' doesn't allow an argument"},
  };
  for (const auto& c : wrong) {
    const CommandLine line = ParseCommandLine(c.arguments);
    EXPECT_EQ(line.action, CommandAction::kMisuse) << c.error;
    EXPECT_EQ(line.error, c.error);
  }
  // The blanks on both sides look for the option's own entry, not a mention in other text.
  EXPECT_NE(HelpText().find("  --daily  "), std::string::npos) << HelpText();
}

}  // namespace
}  // namespace rowfall
