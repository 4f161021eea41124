#include "platform/sdl/screenshot.h"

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

namespace rowfall {
namespace {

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
    EXPECT_FALSE(folder.has_value()) << *folder;
  } else {
    EXPECT_EQ(folder.value_or("(none)"), c.expected);
  }
}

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

int RemoveOne(const char* path, const struct stat*, int, struct FTW*) {
  return std::remove(path);
}

class Screenshots : public testing::Test {
 protected:
  void SetUp() override {
    char folder[] = "/tmp/rowfall-shots-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    dir_ = folder;
    for (size_t i = 0; i < surface_.size(); ++i) surface_[i] = static_cast<uint8_t>(i % 251);
    for (size_t i = 0; i < palette_.size(); ++i) {
      palette_[i] = {static_cast<uint8_t>(i % 64), 5, static_cast<uint8_t>(63 - i % 64)};
    }
    local_.tm_year = 126;
    local_.tm_mon = 11;
    local_.tm_mday = 21;
    local_.tm_hour = 1;
    local_.tm_min = 44;
    local_.tm_sec = 26;
  }
  void TearDown() override { nftw(dir_.c_str(), RemoveOne, 8, FTW_DEPTH | FTW_PHYS); }

  std::string dir_;
  std::array<uint8_t, kScreenPixels> surface_{};
  SixBitPalette palette_{};
  std::tm local_{};
};

TEST_F(Screenshots, NamedByTheTimeAndNeverWrittenOver) {
  EXPECT_EQ(ScreenshotName(local_, 0), "rowfall-2026-12-21-01-44-26.png");
  EXPECT_EQ(ScreenshotName(local_, 1), "rowfall-2026-12-21-01-44-26-2.png");
  std::string error;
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
  image.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_file(&image, first->c_str())) << image.message;
  EXPECT_EQ(image.width, 320u);
  EXPECT_EQ(image.height, 200u);
  EXPECT_NE(image.format & PNG_FORMAT_FLAG_COLORMAP, 0u);
  image.format = PNG_FORMAT_RGB_COLORMAP;
  std::vector<uint8_t> indices(kScreenPixels);
  std::vector<uint8_t> colours(3 * 256);
  ASSERT_TRUE(png_image_finish_read(&image, nullptr, indices.data(), 0, colours.data()));
  EXPECT_TRUE(std::equal(indices.begin(), indices.end(), surface_.begin()));
  EXPECT_EQ(colours[3 * 10], 40) << "entry 10's red, 10 widened";
}

TEST_F(Screenshots, AFailureIsAReasonNotACrash) {
  const std::string file = dir_ + "/a-file";
  std::FILE* f = std::fopen(file.c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  std::string error;
  EXPECT_FALSE(SaveScreenshot(file, local_, surface_, palette_, &error).has_value());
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
         for (size_t i = 0; i <= kLargestUserDirs; ++i) std::fputc('#', f);
         std::fclose(f);
       },
       home + "/Pictures", "it is larger than 64 KiB"},
  };
  setenv("HOME", home.c_str(), 1);
  setenv("XDG_CONFIG_HOME", config.c_str(), 1);
  unsetenv("XDG_PICTURES_DIR");
  for (const auto& c : cases) {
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
