/*
 * Runs settings text and settings files through the loader and compares the resulting Settings and
 * the exact warnings. Two tables of cases feed ApplySettingsText directly, without touching the
 * disk, and a third gives SettingsFilePath the folder values it chooses from. The SettingsFile
 * tests go through LoadSettingsFile with real files, pipes, links and folders in a temporary
 * folder, which they empty again at the end. The last test ties the documentation to the code: it
 * looks up the names from AllSettings in the manual and the README and parses the sample files
 * printed there.
 */
#include "platform/sdl/config/settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "case_name.h"
#include "settings_with.h"

namespace rowfall {
namespace {

// One settings text with the whole outcome it must have. The warnings are listed in the order of
// the lines that cause them, because the list is compared as a whole: one that is missing, extra
// or out of order fails the case.
struct FileCase {
  const char* name;
  const char* text;
  Settings expected;
  std::vector<std::string> warnings;
};

class SettingsFileCases : public testing::TestWithParam<FileCase> {};

TEST_P(SettingsFileCases, SettingsAndWarnings) {
  Settings settings;
  // This call also fills the settings, so it has to come before the comparison below. The file
  // name is only a label here: it reappears in front of the line number in each warning, and no
  // such file is opened.
  EXPECT_EQ(ApplySettingsText(settings, GetParam().text, "rowfall.conf"), GetParam().warnings);
  EXPECT_EQ(settings, GetParam().expected);
}

// Every setting in this table takes effect; the only warnings are for names set more than once.
// Between them the cases use yes, on, false, 0 and no as spellings of a switch. The name of
// sixteen characters is the longest accepted: the table of bad lines has one of seventeen, which
// is refused.
INSTANTIATE_TEST_SUITE_P(
    Good, SettingsFileCases,
    testing::Values(
        FileCase{"Empty", "", Settings{}, {}},
        FileCase{"CommentsAndBlankLines",
                 "# my settings\n\n   \n\t# fullscreen = yes\n",
                 Settings{},
                 {}},
        FileCase{"Every",
                 "fullscreen = yes\nscale = 2\nvolume = 40\nmute = on\n"
                 "focus-pause = false\nhints = 0\nhistory = no\n",
                 With([](Settings& s) {
                   s.fullScreen = true;
                   // The scale and window settings both land in this one field, told apart by its
                   // kind. A scale leaves the pixel size empty, and a window size leaves the scale
                   // at 0.
                   s.window = {WindowChoice::Kind::kScale, {}, 2};
                   s.volume = 40;
                   s.mute = true;
                   s.focusPause = false;
                   s.hints = false;
                   s.history = false;
                 }),
                 {}},
        FileCase{"SpacingCommentAfterTheValueAndCrLf",
                 "  window=1024x768   # the old monitor\r\nvolume\t=\t7\r\n",
                 With([](Settings& s) {
                   // The value ends before the blanks and the # that follow it, and the carriage
                   // return of a CRLF ending is not part of it either. Tabs around the equals sign
                   // count as blanks.
                   s.window = {WindowChoice::Kind::kPixels, {1024, 768}, 0};
                   s.volume = 7;
                 }),
                 {}},
        FileCase{
            "LastLineWithoutNewline", "mute = yes", With([](Settings& s) { s.mute = true; }), {}},
        FileCase{"TheLaterLineCountsNamingBoth",
                 "volume = 10\nscale = 2\nvolume = 20\n\nscale = 3\nvolume = 30\n",
                 With([](Settings& s) {
                   s.volume = 30;
                   s.window = {WindowChoice::Kind::kScale, {}, 3};
                 }),
                 {"rowfall.conf:3: volume is set again, after line 1; this line "
                  "counts",
                  "rowfall.conf:5: scale is set again, after line 2; this line counts",
                  "rowfall.conf:6: volume is set again, after line 3; this line "
                  "counts"}},
        FileCase{"Presenter",
                 "presenter = surface\n",
                 With([](Settings& s) { s.presenter = PresenterChoice::kSurface; }),
                 {}},
        FileCase{
            "Look", "look = scanlines\n", With([](Settings& s) { s.look = Look::kScanlines; }), {}},
        // Said either way, it is no longer the default that says nothing.
        FileCase{"VsyncOff", "vsync = no\n", With([](Settings& s) { s.vsync = false; }), {}},
        FileCase{"VsyncAskedFor", "vsync = yes\n", With([](Settings& s) { s.vsync = true; }), {}},
        // A name on a board: inner blanks and punctuation are its own; the blanks around the
        // value are the file's.
        FileCase{"PlayerName",
                 "name =  Ace of [Space]~! \n",
                 With([](Settings& s) { s.name = "Ace of [Space]~!"; }),
                 {}},
        FileCase{"PlayerNameOfSixteen",
                 "name = 0123456789abcdef\n",
                 With([](Settings& s) { s.name = "0123456789abcdef"; }),
                 {}}),
    CaseName{});

// A bad line costs only itself: it gives one warning, and the good lines around it still apply.
// The scale stops at 51 because 51 x 320 is 16320, within the window limit of 16384, while 52 x
// 320 is 16640. In the echo of a long value, 40 of the 43 digits are kept before the ellipsis.
// Control bytes come out as \x and two digits, so a tab reads \x09, but the UTF-8 bytes of the
// accented letter pass unchanged.
INSTANTIATE_TEST_SUITE_P(
    Bad, SettingsFileCases,
    testing::Values(
        FileCase{"UnknownName",
                 "volume = 50\ncolour = red\n",
                 With([](Settings& s) { s.volume = 50; }),
                 {"rowfall.conf:2: unknown setting 'colour'; line ignored"}},
        FileCase{"NoEquals",
                 "\nfullscreen\n",
                 Settings{},
                 {"rowfall.conf:2: 'fullscreen' is not a setting of the form name = value; "
                  "line ignored"}},
        FileCase{"BadValueKeepsTheDefault",
                 "volume = 150\nfullscreen = maybe\nwindow = 10x10\nscale = -1\nmute =\n",
                 Settings{},
                 {"rowfall.conf:1: volume = 150: the volume is a whole number from 0 to 100; "
                  "line ignored",
                  "rowfall.conf:2: fullscreen = maybe: not yes or no; line ignored",
                  "rowfall.conf:3: window = 10x10: the window must be from 320x240 to "
                  "16384x16384; line ignored",
                  "rowfall.conf:4: scale = -1: the scale is a whole number from 1 to 51; "
                  "line ignored",
                  "rowfall.conf:5: mute = : not yes or no; line ignored"}},
        FileCase{
            "LookNotOfTheThree",
            "look = whole\nlook = crt\n",
            With([](Settings& s) { s.look = Look::kWhole; }),
            {"rowfall.conf:2: look = crt: the look is sharp, whole or scanlines; line ignored"}},
        FileCase{"PresenterNotOfTheThree",
                 "presenter = gl\npresenter = sdl-renderer\npresenter = GL\n",
                 With([](Settings& s) { s.presenter = PresenterChoice::kOpenGl; }),
                 {"rowfall.conf:2: presenter = sdl-renderer: the presenter is auto, gl or surface; "
                  "line ignored",
                  "rowfall.conf:3: presenter = GL: the presenter is auto, gl or surface; "
                  "line ignored"}},
        FileCase{"ABadLineIsNoSettingToRepeat",
                 "volume = loud\nvolume = 20\n",
                 With([](Settings& s) { s.volume = 20; }),
                 {"rowfall.conf:1: volume = loud: the volume is a whole number from 0 to 100; "
                  "line ignored"}},
        // What the file holds is echoed as one clean line: control bytes escaped, a long
        // value cut short.
        FileCase{"ControlBytesAndLongValues",
                 "volume = \x1b[2J\x07\n\x1b]0;title\x07 = 1\nscale = "
                 "1234567890123456789012345678901234567890123\n",
                 Settings{},
                 {"rowfall.conf:1: volume = \\x1b[2J\\x07: the volume is a whole number from "
                  "0 to 100; line ignored",
                  "rowfall.conf:2: unknown setting '\\x1b]0;title\\x07'; line ignored",
                  "rowfall.conf:3: scale = 1234567890123456789012345678901234567890\u2026: the "
                  "scale is a whole number from 1 to 51; line ignored"}},
        // Names the board would refuse are refused where they are set, in the board's words.
        FileCase{"PlayerNameTheBoardRefuses",
                 "name = Ace\nname =\nname = 0123456789abcdefg\nname = caf\xc3\xa9\n"
                 "name = tab\there\n",
                 With([](Settings& s) { s.name = "Ace"; }),
                 {"rowfall.conf:2: name = : the name is empty; line ignored",
                  "rowfall.conf:3: name = 0123456789abcdefg: the name is longer than 16 "
                  "characters; line ignored",
                  "rowfall.conf:4: name = caf\xc3\xa9: the name holds a character that is not "
                  "printable ASCII; line ignored",
                  "rowfall.conf:5: name = tab\\x09here: the name holds a character that is not "
                  "printable ASCII; line ignored"}},
        FileCase{"CommandLineSpellingIsNotASetting",
                 "--mute = yes\nno-hints = yes\n",
                 Settings{},
                 {"rowfall.conf:1: unknown setting '--mute'; line ignored",
                  "rowfall.conf:2: unknown setting 'no-hints'; line ignored"}}),
    CaseName{});

// A null folder stands for a variable that is not set, which is a separate case from one set to an
// empty string.
struct PathCase {
  const char* name;
  const char* xdgConfigHome;
  const char* home;
  const char* expected;  // null: none
};

class SettingsPathCases : public testing::TestWithParam<PathCase> {};

TEST_P(SettingsPathCases, Path) {
  // Both folders are passed in as arguments, so the cases do not depend on the environment the
  // tests run in.
  const std::optional<std::string> path =
      SettingsFilePath(GetParam().xdgConfigHome, GetParam().home);
  if (GetParam().expected == nullptr) {
    // The message is evaluated only when the check fails, and then there is a path to dereference.
    EXPECT_FALSE(path.has_value()) << *path;
  } else {
    EXPECT_EQ(path.value_or("(none)"), GetParam().expected);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Paths, SettingsPathCases,
    testing::Values(
        PathCase{"Xdg", "/x/conf", "/home/p", "/x/conf/rowfall/rowfall.conf"},
        PathCase{"XdgUnset", nullptr, "/home/p", "/home/p/.config/rowfall/rowfall.conf"},
        PathCase{"XdgEmpty", "", "/home/p", "/home/p/.config/rowfall/rowfall.conf"},
        PathCase{"XdgRelativeIsIgnored", "conf", "/home/p", "/home/p/.config/rowfall/rowfall.conf"},
        PathCase{"Neither", nullptr, nullptr, nullptr},
        PathCase{"HomeRelative", nullptr, "home", nullptr}),
    CaseName{});

TEST(SettingsFile, MissingIsQuietUnreadableIsOneWarning) {
  // mkdtemp writes the chosen name over the X characters, so this must be a writable array and not
  // a pointer to a literal.
  char folder[] = "/tmp/rowfall-settings-XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  const std::string dir = folder;
  Settings settings;
  EXPECT_TRUE(LoadSettingsFile(settings, dir + "/absent.conf").empty());

  const std::string good = dir + "/rowfall.conf";
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before it is loaded.
  std::ofstream(good) << "volume = 30\nbogus = 1\n";
  const std::vector<std::string> warnings = LoadSettingsFile(settings, good);
  EXPECT_EQ(settings.volume, 30);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0], good + ":2: unknown setting 'bogus'; line ignored");

  // A folder where the file should be cannot be read.
  const std::string folderInstead = dir + "/folder.conf";
  // The folder is given full owner rights, so its being a folder is what makes the load fail, not
  // its permissions.
  ASSERT_EQ(mkdir(folderInstead.c_str(), 0700), 0);
  const std::vector<std::string> unreadable = LoadSettingsFile(settings, folderInstead);
  ASSERT_EQ(unreadable.size(), 1u);
  EXPECT_EQ(unreadable[0].rfind(folderInstead + ": cannot read the settings: ", 0), 0u)
      << unreadable[0];
  // The 30 comes from the earlier load: a file that cannot be read leaves the settings as they
  // were.
  EXPECT_EQ(settings.volume, 30);

  // rmdir removes only an empty folder, so the contents have to go before the folder that holds
  // them.
  rmdir(folderInstead.c_str());
  std::remove(good.c_str());
  rmdir(folder);
}

// Whatever stands where the settings file should be, the game goes on with one warning: it
// never waits for a pipe's writer, nor reads a device or a huge file without end.
TEST(SettingsFile, OnlyASmallRegularFileIsRead) {
  char folder[] = "/tmp/rowfall-settings-XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  const std::string dir = folder;
  const std::string fifo = dir + "/fifo.conf", large = dir + "/large.conf";
  // Nothing ever writes to this pipe. A plain blocking open for reading would wait for a writer,
  // and the test would hang instead of failing.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  {
    // The block closes the stream before the load. The file is 13 bytes over the limit: 12 for the
    // volume line, then the filler of exactly the limit, then a newline. The valid first line
    // matters: a loader that read only the beginning would set the volume and fail the comparison
    // with the defaults.
    std::ofstream out(large);
    out << "volume = 30\n" << std::string(kLargestSettingsFile, '#') << "\n";
  }
  const std::string link = dir + "/zero.conf";
  // The expected reason speaks of a device, so the link has to be followed and its target judged.
  // Reading /dev/zero never reaches an end.
  ASSERT_EQ(symlink("/dev/zero", link.c_str()), 0);
  const struct {
    std::string path;
    std::string reason;
  } cases[] = {
      {fifo, "it is a pipe, not a regular file"},
      {link, "it is a device, not a regular file"},
      {dir, "it is a directory, not a regular file"},
      {large, "it is larger than 64 KiB"},
  };
  for (const auto& c : cases) {
    // Fresh settings for each case, so that a value taken from one file cannot hide in the next
    // comparison.
    Settings settings;
    EXPECT_EQ(LoadSettingsFile(settings, c.path),
              std::vector<std::string>{c.path + ": cannot read the settings: " + c.reason +
                                       "; the defaults stand"});
    EXPECT_EQ(settings, Settings{}) << c.path;
  }
  // This deletes the link itself, not the device it points to.
  std::remove(link.c_str());
  std::remove(large.c_str());
  std::remove(fifo.c_str());
  rmdir(folder);
}

TEST(SettingsFile, OpeningWindowSize) {
  // Four times 320x240 is 1280x960, and it stands although the size passed second is far smaller:
  // a scale that was asked for is not reduced to fit.
  EXPECT_EQ(OpeningWindowSize({WindowChoice::Kind::kScale, {}, 4}, PixelSize{100, 100}),
            (PixelSize{1280, 960}));
  // A size in pixels is returned as it is, even in another shape than 4:3 and with an empty second
  // size.
  EXPECT_EQ(OpeningWindowSize({WindowChoice::Kind::kPixels, {500, 900}, 0}, PixelSize{}),
            (PixelSize{500, 900}));
  // With nothing chosen, the size follows from the second argument. Here it comes to four times
  // 320x240; five times would be 1200 high, more than the 1080 given.
  EXPECT_EQ(OpeningWindowSize(WindowChoice{}, PixelSize{1920, 1080}), (PixelSize{1280, 960}));
}

}  // namespace
}  // namespace rowfall

namespace rowfall {
namespace {

// Returns the file byte for byte, blanks and line ends included. A file that cannot be opened
// gives an empty string, so callers must check for that before they search the text.
std::string ReadSource(const std::string& relative) {
  std::ifstream file(std::string(ROWFALL_SOURCE_DIR) + "/" + relative);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

TEST(SettingsDocs, TheManualAndTheReadmeNameEverySettingAndTheirSamplesParse) {
  const std::string manual = ReadSource("data/rowfall.6.in");
  const std::string readme = ReadSource("README.md");
  ASSERT_FALSE(manual.empty());
  ASSERT_FALSE(readme.empty());
  // The loop takes its names from the program's own list, so a setting added there fails this test
  // until both documents mention it.
  for (const SettingInfo& setting : AllSettings()) {
    // The manual is roff source, where a hyphen is written as a backslash and a hyphen. The name
    // focus-pause is therefore searched for as \-\-focus\-pause.
    std::string roff = "\\-\\-";
    for (const char c : setting.name)
      roff += c == '-' ? std::string_view("\\-") : std::string_view(&c, 1);
    EXPECT_NE(manual.find(roff), std::string::npos) << setting.name;
    EXPECT_NE(readme.find(std::string("`--") += setting.name), std::string::npos) << setting.name;
    EXPECT_NE(readme.find((std::string("`") += setting.name) += " = "), std::string::npos)
        << setting.name;
  }
  // The sample files, as a reader would copy them.
  const size_t readmeStart = readme.find("<<'EOF'\n");
  ASSERT_NE(readmeStart, std::string::npos);
  const size_t readmeEnd = readme.find("\nEOF\n", readmeStart);
  // The opening marker with its newline is 8 characters long, so the sample starts 8 past it. It
  // ends before the newline in front of the closing EOF, which leaves its last line without one;
  // the parser accepts that.
  const std::string readmeSample = readme.substr(readmeStart + 8, readmeEnd - readmeStart - 8);
  Settings fromReadme;
  EXPECT_TRUE(ApplySettingsText(fromReadme, readmeSample, "README").empty());
  // Empty text would give no warnings either, so a value from the sample is checked to show that
  // its lines were really applied.
  EXPECT_EQ(fromReadme.volume, 60);

  const size_t manualStart = manual.find(".nf\n# ");
  ASSERT_NE(manualStart, std::string::npos);
  std::string manualSample;
  const size_t manualEnd = manual.find(".fi\n", manualStart);
  // Starting 4 characters on skips the .nf request and its newline but keeps the # that opens the
  // sample. Only a backslash directly before a hyphen is dropped, so focus\-pause becomes
  // focus-pause.
  for (size_t i = manualStart + 4; i < manualEnd; ++i) {
    // The roff escape for a hyphen, "\-", is a plain "-" on the page.
    if (manual[i] != '\\' || manual[i + 1] != '-') manualSample.push_back(manual[i]);
  }
  Settings fromManual;
  EXPECT_TRUE(ApplySettingsText(fromManual, manualSample, "manual").empty());
  EXPECT_EQ(fromManual.window.kind, WindowChoice::Kind::kPixels);
}

}  // namespace
}  // namespace rowfall
