// What `cmake --install` leaves in a prefix: the game and everything a desktop needs to offer
// it (menu entry, icons, manual page, software-centre description), its licence and copyright,
// and nothing else in bin/.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "icon_art.h"
#include "png_io.h"

namespace {

namespace fs = std::filesystem;

const fs::path kStage = ROWFALL_STAGE_DIR;
constexpr int kIconSizes[] = {16, 32, 48, 64, 128, 256};

std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The keys of the [Desktop Entry] group; other groups (actions) are left out.
// The text of a gzip file; empty when it cannot be read as one.
std::string ReadGzipText(const fs::path& path) {
  gzFile file = gzopen(path.c_str(), "rb");
  if (file == nullptr) return {};
  std::string text;
  char buffer[4096];
  int count = 0;
  while ((count = gzread(file, buffer, sizeof buffer)) > 0) {
    text.append(buffer, static_cast<size_t>(count));
  }
  const bool failed = count < 0;
  gzclose(file);
  return failed ? std::string{} : text;
}

const fs::path kManualPage = kStage / "share/man/man6/rowfall.6.gz";
const fs::path kDocDir = kStage / "share/doc/rowfall";

std::map<std::string, std::string> DesktopEntry(const fs::path& path) {
  std::map<std::string, std::string> keys;
  std::istringstream in(ReadText(path));
  std::string line;
  bool inEntry = false;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    if (line[0] == '[') {
      inEntry = line == "[Desktop Entry]";
      continue;
    }
    const size_t eq = line.find('=');
    if (inEntry && eq != std::string::npos) keys[line.substr(0, eq)] = line.substr(eq + 1);
  }
  return keys;
}

std::vector<std::string> SplitList(const std::string& value) {
  std::vector<std::string> items;
  std::istringstream in(value);
  std::string item;
  while (std::getline(in, item, ';')) {
    if (!item.empty()) items.push_back(item);
  }
  return items;
}

// The text between <tag ...> and </tag>, or between the quotes of attribute="..." when an
// attribute is named; empty when absent. Enough for the few single-valued fields checked here.
std::string XmlElement(const std::string& xml, const std::string& tag) {
  const size_t open = xml.find("<" + tag);
  if (open == std::string::npos) return {};
  const size_t start = xml.find('>', open);
  const size_t end = xml.find("</" + tag + ">", start);
  if (start == std::string::npos || end == std::string::npos) return {};
  return xml.substr(start + 1, end - start - 1);
}

std::string XmlAttribute(const std::string& xml, const std::string& tag, const std::string& name) {
  const size_t open = xml.find("<" + tag + " ");
  if (open == std::string::npos) return {};
  const size_t close = xml.find('>', open);
  const size_t at = xml.find(name + "=\"", open);
  if (at == std::string::npos || at > close) return {};
  const size_t start = at + name.size() + 2;
  return xml.substr(start, xml.find('"', start) - start);
}

fs::path IconPath(int size) {
  const std::string dir = std::to_string(size) + "x" + std::to_string(size);
  return kStage / "share/icons/hicolor" / dir / "apps/rowfall.png";
}

// The one metainfo file of the tree; its name must be its component id.
fs::path MetainfoPath() {
  const fs::path dir = kStage / "share/metainfo";
  std::vector<fs::path> found;
  if (fs::is_directory(dir)) {
    for (const auto& entry : fs::directory_iterator(dir)) found.push_back(entry.path());
  }
  return found.size() == 1 ? found.front() : fs::path{};
}

TEST(InstallTree, EveryFileADesktopNeedsIsInPlace) {
  const char* const files[] = {
      "bin/rowfall",
      "lib/rowfall/rowfall-clips.so",
      "share/applications/rowfall.desktop",
      "share/man/man6/rowfall.6.gz",
      "share/icons/hicolor/scalable/apps/rowfall.svg",
      "share/doc/rowfall/copyright",
      "share/doc/rowfall/LICENSE",
      "share/doc/rowfall/README.md",
  };
  for (const char* file : files) {
    SCOPED_TRACE(file);
    ASSERT_TRUE(fs::is_regular_file(kStage / file));
    EXPECT_GT(fs::file_size(kStage / file), 0u);
  }
  for (const int size : kIconSizes) {
    SCOPED_TRACE(size);
    EXPECT_TRUE(fs::is_regular_file(IconPath(size)));
  }
  EXPECT_FALSE(MetainfoPath().empty()) << "exactly one file expected in share/metainfo";
}

TEST(InstallTree, BinHoldsTheGameAloneAndItIsExecutable) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(kStage / "bin")) {
    names.push_back(entry.path().filename().string());
  }
  EXPECT_EQ(names, std::vector<std::string>{"rowfall"}) << "development tools must not install";
  const auto perms = fs::status(kStage / "bin/rowfall").permissions();
  EXPECT_NE(perms & fs::perms::others_exec, fs::perms::none);
}

// The installed game finds its clip maker from its own folder, with no build beside it.
TEST(InstallTree, TheInstalledGameMakesAClipThroughTheInstalledClipMaker) {
  const fs::path clip = fs::path(::testing::TempDir()) / "install_tree_clip.mkv";
  fs::remove(clip);
  const std::string command = (kStage / "bin/rowfall").string() + " --replay " +
                              ROWFALL_SOURCE_DIR "/docs/recordings/whole_game.sim --video " +
                              clip.string() + " --video-size raw --to 10 2>/dev/null";
  EXPECT_EQ(std::system(command.c_str()), 0);
  EXPECT_TRUE(fs::is_regular_file(clip));
  fs::remove(clip);
}

TEST(InstallTree, DesktopEntryLaunchesTheInstalledGameWithItsIcon) {
  const auto keys = DesktopEntry(kStage / "share/applications/rowfall.desktop");
  const std::pair<const char*, const char*> expected[] = {
      {"Type", "Application"}, {"Name", "Rowfall"},   {"Exec", "rowfall"},
      {"Icon", "rowfall"},     {"Terminal", "false"},
  };
  for (const auto& [key, value] : expected) {
    SCOPED_TRACE(key);
    ASSERT_TRUE(keys.contains(key));
    EXPECT_EQ(keys.at(key), value);
  }
  ASSERT_TRUE(keys.contains("Comment"));
  EXPECT_FALSE(keys.at("Comment").empty());

  ASSERT_TRUE(keys.contains("Categories"));
  const auto categories = SplitList(keys.at("Categories"));
  for (const char* category : {"Game", "ArcadeGame"}) {
    EXPECT_NE(std::find(categories.begin(), categories.end(), category), categories.end())
        << category;
  }

  // A menu entry whose command or icon was not installed alongside it shows up broken.
  EXPECT_TRUE(fs::is_regular_file(kStage / "bin" / keys.at("Exec")));
  for (const int size : kIconSizes) {
    EXPECT_TRUE(fs::is_regular_file(IconPath(size).parent_path() / (keys.at("Icon") + ".png")));
  }
}

class InstalledIcon : public ::testing::TestWithParam<int> {};

// The committed icons must still be what the generator makes from today's sprites: a change to
// the invader patterns without tools/make-icon/regenerate.sh shows here.
TEST_P(InstalledIcon, IsTheGameSpriteScaledInWholePixels) {
  const int size = GetParam();
  const rowfall::icon::RgbImage installed = rowfall::icon::ReadRgbPng(IconPath(size).string());
  ASSERT_EQ(installed.width, size);
  ASSERT_EQ(installed.height, size);
  EXPECT_TRUE(installed == rowfall::icon::ScaleToSquare(rowfall::icon::IconArt(), size))
      << "run tools/make-icon/regenerate.sh";
}

INSTANTIATE_TEST_SUITE_P(Sizes, InstalledIcon, ::testing::ValuesIn(kIconSizes));

TEST(InstallTree, ScalableIconIsTheSameArt) {
  const std::string svg = ReadText(kStage / "share/icons/hicolor/scalable/apps/rowfall.svg");
  EXPECT_EQ(svg, rowfall::icon::ToSvg(rowfall::icon::IconArt()))
      << "run tools/make-icon/regenerate.sh";
}

// Whether `text` holds an unfilled CMake template variable: @NAME@, NAME of capitals and '_'.
bool HasTemplateVariable(const std::string& text) {
  for (size_t at = text.find('@'); at != std::string::npos; at = text.find('@', at + 1)) {
    size_t end = at + 1;
    while (end < text.size() && ((text[end] >= 'A' && text[end] <= 'Z') || text[end] == '_')) {
      ++end;
    }
    if (end > at + 1 && end < text.size() && text[end] == '@') return true;
  }
  return false;
}

TEST(InstallTree, GeneratedPagesCarryTheBuildsVersionAndNoPlaceholders) {
  const std::pair<fs::path, std::string> pages[] = {
      {kManualPage, ReadGzipText(kManualPage)},
      {MetainfoPath(), ReadText(MetainfoPath())},
  };
  for (const auto& [page, text] : pages) {
    SCOPED_TRACE(page.string());
    ASSERT_FALSE(text.empty());
    EXPECT_NE(text.find(ROWFALL_VERSION), std::string::npos);
    EXPECT_FALSE(HasTemplateVariable(text)) << "a template variable was left unfilled";
  }
}

// Compressed, as distributions install manual pages; man reads it as it is.
TEST(InstallTree, ManualPageIsSectionSixAndDocumentsTheOptions) {
  const std::string page = ReadGzipText(kManualPage);
  EXPECT_NE(page.find("\n.TH ROWFALL 6 "), std::string::npos);
  for (const char* option : {"\\-\\-help", "\\-\\-version"}) {
    EXPECT_NE(page.find(option), std::string::npos) << option;
  }
  for (const char* section :
       {".SH NAME", ".SH SYNOPSIS", ".SH CONTROLS", ".SH OPTIONS", ".SH EXIT STATUS",
        ".SH ENVIRONMENT", ".SH FILES", ".SH REPORTING BUGS", ".SH SEE ALSO"}) {
    EXPECT_NE(page.find(section), std::string::npos) << section;
  }
  // The variables a player may need when the display, the sound or a controller misbehaves.
  for (const char* variable :
       {"SDL_VIDEODRIVER", "SDL_AUDIODRIVER", "SDL_GAMECONTROLLERCONFIG", "WAYLAND_DISPLAY"}) {
    EXPECT_NE(page.find(variable), std::string::npos) << variable;
  }
}

// GPL-2.0-or-later, said the same way everywhere a packager or a software centre looks.
TEST(InstallTree, LicenceIsGplTwoOrLaterWhereverItIsStated) {
  const std::string copyright = ReadText(kDocDir / "copyright");
  EXPECT_EQ(copyright.rfind(
                "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n", 0),
            0u);
  EXPECT_NE(copyright.find("\nLicense: GPL-2+\n"), std::string::npos);
  // What the game links is named with its own licence.
  for (const char* linked : {"SDL 2 (zlib", "AdPlug (LGPL-2.1+)"}) {
    EXPECT_NE(copyright.find(linked), std::string::npos) << linked;
  }
  const std::string licence = ReadText(kDocDir / "LICENSE");
  EXPECT_EQ(licence.find("GNU GENERAL PUBLIC LICENSE"), 20u);
  EXPECT_NE(licence.find("Version 2, June 1991"), std::string::npos);
  EXPECT_EQ(XmlElement(ReadText(MetainfoPath()), "project_license"), "GPL-2.0-or-later");
}

TEST(InstallTree, MetainfoNamesItselfTheDesktopEntryAndTheIcon) {
  const fs::path path = MetainfoPath();
  ASSERT_FALSE(path.empty());
  const std::string xml = ReadText(path);
  const std::string id = XmlElement(xml, "id");
  EXPECT_EQ(path.filename().string(), id + ".metainfo.xml");
  EXPECT_EQ(XmlAttribute(xml, "component", "type"), "desktop-application");

  const std::string launchable = XmlElement(xml, "launchable");
  EXPECT_TRUE(fs::is_regular_file(kStage / "share/applications" / launchable)) << launchable;
  const auto keys = DesktopEntry(kStage / "share/applications/rowfall.desktop");
  EXPECT_EQ(XmlElement(xml, "icon"), keys.at("Icon"));
  EXPECT_EQ(XmlElement(xml, "binary"), keys.at("Exec"));
  EXPECT_EQ(XmlAttribute(xml, "release", "version"), ROWFALL_VERSION);
}

}  // namespace
