/*
 * Checks which folder a screenshot goes to, what it is named, and what the PNG holds. The choice
 * of folder is tested with plain strings in a table, and again through the process environment
 * with real files, a pipe and a link. Saving runs in a temporary folder that the fixture makes for
 * each test and deletes afterwards. SaveScreenshot is called in two ways: with a surface and
 * palette, giving a palette PNG, and with a writer callback, giving an RGB PNG of the scaled
 * window picture. Both files are read back through libpng and compared with the data they came
 * from.
 */
#include "platform/sdl/window/screenshot.h"

#include <ftw.h>
#include <gtest/gtest.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "case_name.h"
#include "machine/dac.h"
#include "png/rgba_png.h"

namespace rowfall {
namespace {

// The inputs of one PicturesFolder call. A null xdgPicturesDir or home stands for a variable that
// is not set, and userDirs is the text of the desktop's folders file, not its path.
struct FolderCase {
  const char* name;
  const char* xdgPicturesDir;
  const char* userDirs;
  const char* home;
  const char* expected;  // null: none
};

class PicturesFolders : public testing::TestWithParam<FolderCase> {};

TEST_P(PicturesFolders, Folder) {
  const FolderCase& c = GetParam();
  const std::optional<std::string> folder = PicturesFolder(c.xdgPicturesDir, c.userDirs, c.home);
  if (c.expected == nullptr) {
    // The message after << is evaluated only when the check fails, which is when folder holds a
    // value, so *folder never reads an empty optional.
    EXPECT_FALSE(folder.has_value()) << *folder;
  } else {
    // A missing folder becomes "(none)", so it shows as an ordinary mismatch instead of an empty
    // optional being read.
    EXPECT_EQ(folder.value_or("(none)"), c.expected);
  }
}

// Only absolute results count: an unquoted value or a quoted relative one falls back to Pictures
// under home. "$HOME/" names the home folder itself and is treated as no pictures folder, so it
// ends at the same default.
INSTANTIATE_TEST_SUITE_P(
    Folders, PicturesFolders,
    testing::Values(
        FolderCase{"Variable", "/data/pics", "", "/home/p", "/data/pics"},
        FolderCase{"RelativeVariableIsIgnored", "pics", "", "/home/p", "/home/p/Pictures"},
        FolderCase{"Default", nullptr, "", "/home/p", "/home/p/Pictures"},
        FolderCase{"UserDirsUnderHome", nullptr,
                   "# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
                   "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n",
                   "/home/p", "/home/p/Bilder"},
        FolderCase{"UserDirsAbsolute", nullptr, "XDG_PICTURES_DIR=\"/srv/photos\"", "/home/p",
                   "/srv/photos"},
        FolderCase{"UserDirsTurnedOff", nullptr, "XDG_PICTURES_DIR=\"$HOME/\"", "/home/p",
                   "/home/p/Pictures"},
        FolderCase{"UserDirsMalformed", nullptr, "XDG_PICTURES_DIR=$HOME/x\nXDG_PICTURES_DIR=\"x\"",
                   "/home/p", "/home/p/Pictures"},
        FolderCase{"NoHome", nullptr, "", nullptr, nullptr}),
    CaseName{});

// Callback for nftw. std::remove deletes a file or an empty folder, so a folder must come after
// its contents; a nonzero result stops the walk.
int RemoveOne(const char* path, const struct stat*, int, struct FTW*) {
  return std::remove(path);
}

class Screenshots : public testing::Test {
 protected:
  void SetUp() override {
    // A writable array, because mkdtemp replaces the X characters in place.
    char folder[] = "/tmp/rowfall-shots-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    dir_ = folder;
    // Rows differ from one another: 320 % 251 is 69, so row 1 starts at 69 where row 0 starts at
    // 0, and a shifted or swapped row shows up in a comparison.
    for (size_t i = 0; i < surface_.size(); ++i) surface_[i] = static_cast<uint8_t>(i % 251);
    for (size_t i = 0; i < palette_.size(); ++i) {
      // Each component stays within six bits, 0 to 63. Red rises as blue falls, so they never
      // match: entry 10 is 10, 5, 53, and exchanging the two would be noticed.
      palette_[i] = {static_cast<uint8_t>(i % 64), 5, static_cast<uint8_t>(63 - i % 64)};
    }
    // tm_year counts from 1900 and tm_mon from 0, so 126 and 11 mean December 2026.
    local_.tm_year = 126;
    local_.tm_mon = 11;
    local_.tm_mday = 21;
    local_.tm_hour = 1;
    local_.tm_min = 44;
    local_.tm_sec = 26;
  }
  // FTW_DEPTH visits a folder's contents before the folder, as RemoveOne needs. FTW_PHYS keeps the
  // walk from following links, so a link is deleted and its target left alone.
  void TearDown() override { nftw(dir_.c_str(), RemoveOne, 8, FTW_DEPTH | FTW_PHYS); }

  std::string dir_;
  std::array<uint8_t, kScreenPixels> surface_{};
  SixBitPalette palette_{};
  std::tm local_{};
};

TEST_F(Screenshots, NamedByTheTimeAndNeverWrittenOver) {
  EXPECT_EQ(ScreenshotName(local_, 0), "rowfall-2026-12-21-01-44-26.png");
  // The second argument counts the names already tried: 0 adds no suffix, and 1 adds "-2" for the
  // second picture of the same second.
  EXPECT_EQ(ScreenshotName(local_, 1), "rowfall-2026-12-21-01-44-26-2.png");
  std::string error;
  // None of these folders exists yet, so the first save has to create the whole path, with Rowfall
  // at its end.
  const std::string pictures = dir_ + "/not/yet/there";
  const std::optional<std::string> first =
      SaveScreenshot(pictures, local_, surface_, palette_, &error);
  ASSERT_TRUE(first.has_value()) << error;
  EXPECT_EQ(*first, pictures + "/Rowfall/rowfall-2026-12-21-01-44-26.png");
  const std::optional<std::string> second =
      SaveScreenshot(pictures, local_, surface_, palette_, &error);
  ASSERT_TRUE(second.has_value()) << error;
  EXPECT_EQ(*second, pictures + "/Rowfall/rowfall-2026-12-21-01-44-26-2.png");

  // The file is the surface's indices and the palette, widened.
  png_image image{};
  // libpng's simplified reader needs the version set and the rest of the struct zeroed before it
  // begins.
  image.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_file(&image, first->c_str())) << image.message;
  EXPECT_EQ(image.width, 320u);
  EXPECT_EQ(image.height, 200u);
  EXPECT_NE(image.format & PNG_FORMAT_FLAG_COLORMAP, 0u);
  // Asking for a colour-mapped format makes the read return indices and a separate table of three
  // bytes an entry, so entry 10's red is at offset 30.
  image.format = PNG_FORMAT_RGB_COLORMAP;
  std::vector<uint8_t> indices(kScreenPixels);
  std::vector<uint8_t> colours(3 * 256);
  ASSERT_TRUE(png_image_finish_read(&image, nullptr, indices.data(), 0, colours.data()));
  EXPECT_TRUE(std::equal(indices.begin(), indices.end(), surface_.begin()));
  EXPECT_EQ(colours[3 * 10], 40) << "entry 10's red, 10 widened";
}

TEST_F(Screenshots, AFailureIsAReasonNotACrash) {
  // A regular file stands where the pictures folder should be, so no folder can be created beneath
  // it.
  const std::string file = dir_ + "/a-file";
  std::FILE* f = std::fopen(file.c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  std::string error;
  EXPECT_FALSE(SaveScreenshot(file, local_, surface_, palette_, &error).has_value());
  // rfind from position 0 tests for a prefix; the wording after the path is left open.
  EXPECT_EQ(error.rfind(file + "/Rowfall: ", 0), 0u) << error;
}

// The desktop's folders file is read only when it is a small regular file: a pipe there never
// freezes the game at F12, a link to a device is never read; the default folder is used, with
// the reason.
TEST_F(Screenshots, TheDesktopsFoldersAreReadOnlyFromASmallRegularFile) {
  const std::string config = dir_ + "/config", userDirs = config + "/user-dirs.dirs";
  ASSERT_EQ(mkdir(config.c_str(), 0700), 0);
  const std::string home = dir_ + "/home";
  const struct {
    const char* name;
    void (*make)(const std::string& path);
    std::string folder;
    const char* reason;  // empty: no warning
  } cases[] = {
      {"AFile",
       [](const std::string& path) {
         std::FILE* f = std::fopen(path.c_str(), "w");
         std::fputs("XDG_PICTURES_DIR=\"$HOME/Bilder\"\n", f);
         std::fclose(f);
       },
       home + "/Bilder", ""},
      {"APipe", [](const std::string& path) { ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); },
       home + "/Pictures", "it is a pipe, not a regular file"},
      {"ALinkToADevice",
       [](const std::string& path) { ASSERT_EQ(symlink("/dev/zero", path.c_str()), 0); },
       home + "/Pictures", "it is a device, not a regular file"},
      {"TooLarge",
       [](const std::string& path) {
         std::FILE* f = std::fopen(path.c_str(), "w");
         // The <= writes one byte more than kLargestUserDirs, just past the limit.
         for (size_t i = 0; i <= kLargestUserDirs; ++i) std::fputc('#', f);
         std::fclose(f);
       },
       home + "/Pictures", "it is larger than 64 KiB"},
  };
  setenv("HOME", home.c_str(), 1);
  setenv("XDG_CONFIG_HOME", config.c_str(), 1);
  // An absolute value in this variable would be used as the folder, so it is cleared to let the
  // lookup reach the folders file.
  unsetenv("XDG_PICTURES_DIR");
  for (const auto& c : cases) {
    // Clears the previous case's entry, since mkfifo and symlink fail if the path exists. On a
    // link this removes the link, not the device.
    std::remove(userDirs.c_str());
    c.make(userDirs);
    std::string warning;
    EXPECT_EQ(ScreenshotFolder(&warning), c.folder) << c.name;
    EXPECT_EQ(warning, *c.reason == '\0'
                           ? ""
                           : userDirs + ": cannot read the desktop's folders: " + c.reason)
        << c.name;
  }
  std::remove(userDirs.c_str());
}

}  // namespace
}  // namespace rowfall

namespace rowfall {
namespace {

// The picture as the window shows it: at whole-number scales every pixel is its surface
// pixel's colour, and the file holds exactly those pixels.
class WindowScreenshots : public Screenshots {
 protected:
  IndexedPicture Picture() const {
    IndexedPicture picture;
    picture.pixels = surface_;
    for (size_t i = 0; i < palette_.size(); ++i) {
      picture.palette[i] = DacColour{palette_[i][0], palette_[i][1], palette_[i][2]};
    }
    // Index 0 takes its colour from this per-row table, not from the palette: full red here, where
    // palette entry 0 is 0, 5, 63. Colour has the matching branch.
    picture.entryZeroByRow.fill(DacColour{63, 0, 0});
    return picture;
  }
  // The colour a surface pixel shows in, as the PNG's R, G, B.
  std::array<uint8_t, 3> Colour(int x, int y) const {
    const uint8_t index = surface_[static_cast<size_t>(y * kScreenWidth + x)];
    if (index == 0) return {DacTo8Bit(63), 0, 0};
    const auto& c = palette_[index];
    return {DacTo8Bit(c[0]), DacTo8Bit(c[1]), DacTo8Bit(c[2])};
  }
};

TEST_F(WindowScreenshots, FourThreeAtTheWindowsSizeWithoutItsBars) {
  struct Case {
    PixelSize window;
    Look look;
    PixelSize picture;
    int blockW, blockH;  // each surface pixel's block
  };
  // 1600 x 1200 is 5 x 6 output pixels a surface pixel; the bars of a wider window are left
  // out; the whole look's blocks at 960 x 720 are 2 x 2 (640 x 400).
  for (const Case& c : {Case{{1600, 1200}, Look::kSharp, {1600, 1200}, 5, 6},
                        Case{{1900, 1200}, Look::kSharp, {1600, 1200}, 5, 6},
                        Case{{960, 720}, Look::kWhole, {640, 400}, 2, 2}}) {
    const WindowPicture shown = PictureAsShown(Picture(), c.window, c.look);
    ASSERT_EQ(shown.size, c.picture) << c.window.w;
    ASSERT_EQ(shown.pixels.size(), static_cast<size_t>(c.picture.w) * c.picture.h);
    int wrong = 0;
    for (int y = 0; y < c.picture.h; ++y) {
      for (int x = 0; x < c.picture.w; ++x) {
        const uint32_t p = shown.pixels[static_cast<size_t>(y * c.picture.w + x)];
        // Integer division finds the surface pixel behind an output pixel. With 5 x 6 blocks,
        // output (7, 13) is surface (1, 2), whose index is 641 % 251 = 139.
        const std::array<uint8_t, 3> want = Colour(x / c.blockW, y / c.blockH);
        // Red is in the low byte, then green, then blue; the top byte is not compared here.
        const std::array<uint8_t, 3> got = {static_cast<uint8_t>(p), static_cast<uint8_t>(p >> 8),
                                            static_cast<uint8_t>(p >> 16)};
        // Every mismatch is counted, but only the first four are reported one by one.
        if (got != want && ++wrong < 5) ADD_FAILURE() << "at " << x << "," << y;
      }
    }
    EXPECT_EQ(wrong, 0) << c.window.w << "x" << c.window.h;
  }

  // Saved as an RGB PNG of those pixels.
  const WindowPicture shown = PictureAsShown(Picture(), {640, 480}, Look::kSharp);
  std::string error;
  // This overload settles the path and leaves the writing to the callback, which gets the file's
  // path and a place for the reason if it fails.
  const std::optional<std::string> path = SaveScreenshot(
      dir_, local_,
      [&shown](const std::string& file, std::string* why) {
        return WriteRgbPng(file, shown.size.w, shown.size.h, shown.pixels, why);
      },
      &error);
  ASSERT_TRUE(path.has_value()) << error;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_file(&image, path->c_str())) << image.message;
  EXPECT_EQ(image.width, 640u);
  EXPECT_EQ(image.height, 480u);
  EXPECT_EQ(image.format & PNG_FORMAT_FLAG_COLORMAP, 0u);
  image.format = PNG_FORMAT_RGBA;
  std::vector<uint32_t> read(640 * 480);
  ASSERT_TRUE(png_image_finish_read(&image, nullptr, read.data(), 0, nullptr));
  // At 640 x 480 a surface pixel is 2 x 2.4 output pixels, not a whole block, so the file is
  // compared with the shown pixels and not with Colour. libpng fills in alpha as 255 for a file
  // without it, so the shown pixels must have 255 in their top byte too.
  EXPECT_EQ(read, shown.pixels);
}

TEST_F(WindowScreenshots, AnEmptyPictureIsRefused) {
  std::string error;
  // PNG has no zero-sized images, so the writer must return false and also give a reason.
  EXPECT_FALSE(WriteRgbPng(dir_ + "/x.png", 0, 0, {}, &error));
  EXPECT_FALSE(error.empty());
}

}  // namespace
}  // namespace rowfall
