/*
 * Checks how the window's last size and position become text, are stored and read back, and when a
 * stored position may still be used. The parsing cases work on strings alone and the display cases
 * on plain rectangles, while the file cases run in a temporary folder made afresh for each test.
 * Throughout, a size is required and a position optional. Text that cannot be used gives no place
 * at all, together with a message, rather than the part that could be read.
 */
#include "platform/sdl/window/window_state.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "case_name.h"

namespace rowfall {
namespace {

struct StateCase {
  const char* name;
  const char* text;
  // Empty means the text must be refused, and then a fault message is required too.
  std::optional<WindowPlace> expected;
};

class WindowStateCases : public testing::TestWithParam<StateCase> {};

TEST_P(WindowStateCases, PlaceOrNothing) {
  std::string fault;
  const std::optional<WindowPlace> place = ParseWindowState(GetParam().text, &fault);
  EXPECT_EQ(place, GetParam().expected) << fault;
  if (!GetParam().expected) {
    EXPECT_FALSE(fault.empty());
  }
}

// SizeAlone has no final newline and is accepted, so the missing newline is not what condemns
// Truncated: its height of 4 is.
INSTANTIATE_TEST_SUITE_P(
    Texts, WindowStateCases,
    testing::Values(StateCase{"AsWritten", "# c\nsize = 800x480\nposition = 30,40\n",
                              WindowPlace{{800, 480}, DesktopPoint{30, 40}}},
                    StateCase{"SizeAlone", "size=1280x960", WindowPlace{{1280, 960}, std::nullopt}},
                    StateCase{"APlaceLeftOfTheFirstScreen", "size = 640x480\nposition = -1200,10\n",
                              WindowPlace{{640, 480}, DesktopPoint{-1200, 10}}},
                    StateCase{"Empty", "", std::nullopt},
                    StateCase{"NoSize", "position = 1,2\n", std::nullopt},
                    StateCase{"NotANumber", "size = bigxsmall\n", std::nullopt},
                    StateCase{"TooSmall", "size = 100x100\n", std::nullopt},
                    StateCase{"TooLarge", "size = 99999x480\n", std::nullopt},
                    StateCase{"Truncated", "size = 800x4", std::nullopt},
                    StateCase{"AStrangeLine", "size = 800x480\nfullscreen = yes\n", std::nullopt},
                    StateCase{"BinaryGarbage",
                              "\x7f"
                              "ELF\x02\x01",
                              std::nullopt}),
    CaseName{});

// Covers a negative coordinate and a place without a position. A failed parse is an empty
// optional, which equals no place, so it fails the comparison as well.
TEST(WindowState, ThePlaceWrittenIsThePlaceRead) {
  for (const WindowPlace& place :
       {WindowPlace{{800, 480}, DesktopPoint{-30, 40}}, WindowPlace{{16384, 240}, std::nullopt}}) {
    std::string fault;
    EXPECT_EQ(ParseWindowState(WindowStateText(place), &fault), place) << fault;
  }
}

// An absolute first argument wins over the home folder; a null or relative one falls back to
// .local/state below home.
TEST(WindowState, Path) {
  EXPECT_EQ(WindowStatePath("/s", "/home/p"), "/s/rowfall/window");
  EXPECT_EQ(WindowStatePath(nullptr, "/home/p"), "/home/p/.local/state/rowfall/window");
  EXPECT_EQ(WindowStatePath("state", "/home/p"), "/home/p/.local/state/rowfall/window")
      << "a relative XDG_STATE_HOME is ignored";
  EXPECT_EQ(WindowStatePath("", nullptr), std::nullopt);
}

// The whole window must fit on one display, edges included: 1920x1080 at 0,0 fills the first
// exactly and passes. At 1500,100 the right edge is 1500 + 800 = 2300, past 1920, and the second
// display carrying on from there does not help. At 2000,500 the bottom is 500 + 600 = 1100, past
// 1024.
TEST(WindowState, APlaceIsUsedOnlyWhereTheWindowLiesOnADisplay) {
  const std::vector<PixelRect> two{{0, 0, 1920, 1080}, {1920, 0, 1280, 1024}};
  struct Case {
    DesktopPoint at;
    PixelSize size;
    bool lies;
  };
  for (const Case& c : {Case{{0, 0}, {1920, 1080}, true}, Case{{100, 50}, {800, 600}, true},
                        Case{{2000, 100}, {800, 600}, true},      // on the second display
                        Case{{1500, 100}, {800, 600}, false},     // across the two
                        Case{{-10, 0}, {800, 600}, false},        // off the left edge
                        Case{{3300, 0}, {640, 480}, false},       // a display since unplugged
                        Case{{2000, 500}, {800, 600}, false}}) {  // below the second's bottom
    EXPECT_EQ(LiesOnADisplay(c.at, c.size, two), c.lies) << c.at.x << "," << c.at.y;
  }
  EXPECT_FALSE(LiesOnADisplay({0, 0}, {640, 480}, {}));
}

class WindowStateFile : public testing::Test {
 protected:
  void SetUp() override {
    // An array rather than a pointer to a literal, because mkdtemp writes the name it chose over
    // the X's.
    char name[] = "/tmp/rowfall-window-state-XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    dir_ = name;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  // The order of the names is unspecified, so comparing with a list is reliable only for a single
  // entry, as the tests here do.
  std::vector<std::string> Files(const std::string& folder) const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      names.push_back(entry.path().filename().string());
    }
    return names;
  }
  std::string dir_;
};

TEST_F(WindowStateFile, WrittenWholeInFoldersOfItsOwnAndReadBack) {
  const std::string path = dir_ + "/state/rowfall/window";
  std::string error, warning;
  EXPECT_EQ(LoadWindowState(path, &warning), std::nullopt);
  EXPECT_TRUE(warning.empty()) << "a missing file is no fault: " << warning;
  const WindowPlace place{{800, 480}, DesktopPoint{30, 40}};
  // Neither state nor state/rowfall exists yet, so saving has to create both.
  ASSERT_TRUE(SaveWindowState(path, place, &error)) << error;
  EXPECT_EQ(LoadWindowState(path, &warning), place);
  EXPECT_TRUE(warning.empty()) << warning;
  // Written over, with nothing left beside it.
  const WindowPlace moved{{1024, 768}, std::nullopt};
  ASSERT_TRUE(SaveWindowState(path, moved, &error)) << error;
  EXPECT_EQ(LoadWindowState(path, &warning), moved);
  // Listing the folder would show a temporary file left behind by either save.
  EXPECT_EQ(Files(dir_ + "/state/rowfall"), std::vector<std::string>{"window"});
}

TEST_F(WindowStateFile, AFileThatCannotBeUsedIsOneWarningAndNoPlace) {
  const std::string path = dir_ + "/window";
  { std::ofstream(path) << "size = 800x4"; }
  std::string warning;
  EXPECT_EQ(LoadWindowState(path, &warning), std::nullopt);
  EXPECT_EQ(warning, path +
                         ": damaged (line 1 is not a size or a position); the window's last "
                         "size and place are not used");
  // A pipe in its place is never waited on.
  std::remove(path.c_str());
  // Opening a pipe for reading normally blocks until a writer comes, and none does here: a load
  // that waited would hang the test.
  ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
  // Emptied so that the search below sees this load's message and not the one before.
  warning.clear();
  EXPECT_EQ(LoadWindowState(path, &warning), std::nullopt);
  EXPECT_NE(warning.find("not a regular file"), std::string::npos) << warning;
  std::remove(path.c_str());
  {
    std::ofstream big(path);
    // 1000 lines of 17 bytes make 17000 bytes of valid comments, and a good size follows, so only
    // the file's length can be the reason to refuse it.
    for (int i = 0; i < 1000; ++i) big << "# a long comment\n";
    big << "size = 800x480\n";
  }
  warning.clear();
  EXPECT_EQ(LoadWindowState(path, &warning), std::nullopt);
  EXPECT_NE(warning.find("too large"), std::string::npos) << warning;
}

TEST_F(WindowStateFile, AFileThatCannotBeWrittenLeavesTheOldOneAndNoScraps) {
  const std::string folder = dir_ + "/rowfall";
  const std::string path = folder + "/window";
  std::string error;
  ASSERT_TRUE(SaveWindowState(path, WindowPlace{{800, 480}, std::nullopt}, &error)) << error;
  // A folder where the file should be: the rename fails and the new file goes.
  const std::string blocked = dir_ + "/blocked";
  std::filesystem::create_directories(blocked + "/window/inside");
  EXPECT_FALSE(SaveWindowState(blocked + "/window", WindowPlace{{640, 480}, std::nullopt}, &error));
  EXPECT_NE(error.find(blocked + "/window: "), std::string::npos) << error;
  EXPECT_EQ(Files(blocked), std::vector<std::string>{"window"});
  // A file where a folder should be.
  EXPECT_FALSE(
      SaveWindowState(path + "/deeper/window", WindowPlace{{640, 480}, std::nullopt}, &error));
  // The file at path stood in the way of the folder the last save needed; it must still hold the
  // first place saved.
  std::string warning;
  EXPECT_EQ(LoadWindowState(path, &warning), (WindowPlace{{800, 480}, std::nullopt}));
}

}  // namespace
}  // namespace rowfall
