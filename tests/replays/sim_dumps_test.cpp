// The runner's dumps: the exact text of each kind, the names they know, the surface hash the
// golden replays rely on and the indexed PNG.
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "machine/dac.h"
#include "png/indexed_png.h"
#include "replay/dumps.h"
#include "replay/script.h"
#include "replay/variables.h"

namespace rowfall::replay {
namespace {

// Splits at newlines and drops them. A final newline adds no empty line at the end, so the size of
// the result is the number of dumped lines.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The names go through the real script parser, so each case below covers both the reading of a
// "dump state" line and the printing of its items. An empty string gives a line with no names. The
// default moment is refresh 7, game 1, wave 2, frame 0, which is the prefix the expected lines
// carry.
std::string StateDump(const std::string& names, const GameState& state, const GameConfig& config,
                      const Moment& at = {7, 1, 2, 0}) {
  const Script script = ParseScript("at refresh 1 dump state " + names + "\n");
  std::string out;
  AppendStateDump(out, at, state, config, script.atRefresh.at(0).action.items);
  return out;
}

// The variable names as the game's own headers declare them: members of type bool, int16_t
// or std::array, one per line, each with an initialiser.
std::vector<std::string> DeclaredMembers(const std::string& header) {
  // ROWFALL_SOURCE_DIR has to be defined by the build. If the header can't be opened the check
  // below is recorded but does not stop the function, and the caller's minimum sizes then fail on
  // the empty list.
  std::ifstream in(std::string(ROWFALL_SOURCE_DIR) + "/src/data/" + header);
  EXPECT_TRUE(in) << header;
  std::vector<std::string> names;
  for (std::string line; std::getline(in, line);) {
    const size_t start = line.find_first_not_of(' ');
    // Members are recognised by layout alone: an indented line whose last character is a
    // semicolon. Unindented and blank lines are passed over, and so is a member with a comment
    // after its semicolon, so the headers have to keep that layout for this scan to see them.
    if (start == 0 || start == std::string::npos || !line.ends_with(";")) continue;
    // A view into the current line, valid until the next getline; the name is copied out of it
    // before then.
    std::string_view rest = std::string_view(line).substr(start);
    if (rest.starts_with("std::array<")) {
      // Cuts after the first closing angle bracket, which is the end of the type as long as the
      // element type is not itself a template.
      rest.remove_prefix(rest.find('>') + 1);
    } else if (rest.starts_with("bool ") || rest.starts_with("int16_t ") ||
               rest.starts_with("MarchState ")) {
      rest.remove_prefix(rest.find(' '));
    } else {
      continue;
    }
    // From "  int16_t cannonX = 0;" what is left here is " cannonX = 0;". Dropping the space and
    // stopping at the first of space, brace, equals sign or semicolon leaves "cannonX".
    rest.remove_prefix(rest.find_first_not_of(' '));
    const size_t end = rest.find_first_of(" {=;");
    // A parenthesis marks a function rather than a variable, as with a one-line declaration that
    // returns bool.
    if (rest.find('(') != std::string_view::npos) continue;
    names.emplace_back(rest.substr(0, end));
  }
  return names;
}

// Reads the headers as text and compares them with the variable table, so a member added, renamed
// or moved in a header without the same change in the table fails here. The comparison is of
// ordered lists, not of sets.
TEST(SimDumps, KnowsEveryVariableOfTheGameByItsOwnName) {
  const auto names = [](VariableGroup group) {
    std::vector<std::string> out;
    for (const Variable& v : AllVariables()) {
      if (v.group == group) out.emplace_back(v.name);
    }
    return out;
  };
  const std::vector<std::string> state = DeclaredMembers("state.h");
  std::vector<std::string> config = DeclaredMembers("config.h");
  // Guards the scan itself: if a change of layout makes it miss most members, this stops the test
  // with a plain cause instead of a long list difference.
  ASSERT_GT(state.size(), 50u);
  ASSERT_GT(config.size(), 30u);
  EXPECT_EQ(names(VariableGroup::State), state) << "every GameState member, in its order";
  // The table must also hold bombW, after the members that the scan finds in config.h.
  config.push_back("bombW");
  EXPECT_EQ(names(VariableGroup::Config), config);

  std::set<std::string_view> seen;
  for (const Variable& v : AllVariables()) {
    EXPECT_TRUE(seen.insert(v.name).second) << v.name << " twice";
    // Compares addresses, so the lookup has to return the table's own entry and the table has to
    // stay in one place between calls.
    EXPECT_EQ(FindVariable(v.name), &v);
  }
  EXPECT_EQ(FindVariable("invaderx"), nullptr) << "names are case-sensitive";
}

TEST(SimDumps, StateLinesCarryTheMomentAndEachValue) {
  GameConfig config;
  SetGameConfig(config);
  // Set by hand after the defaults, so that the expected lines for the four slots do not depend on
  // them.
  config.marchNotes = {686, 647, 611, 577};
  GameState s;
  s.cannonX = 77;
  s.ufoDX = -1;
  s.shotActive = true;
  s.invaderY[55] = 100;
  s.bombKind[20] = 1;
  const struct {
    const char* names;
    std::vector<std::string> lines;
  } cases[] = {
      {"cannonX", {"refresh=7 game=1 wave=2 frame=0 cannonX=77"}},
      {"ufoDX shotActive waveCleared",
       {"refresh=7 game=1 wave=2 frame=0 ufoDX=-1", "refresh=7 game=1 wave=2 frame=0 shotActive=1",
        "refresh=7 game=1 wave=2 frame=0 waveCleared=0"}},
      {"invaderY[55] bombKind[20] invaderX[0]",
       {"refresh=7 game=1 wave=2 frame=0 invaderY[55]=100",
        "refresh=7 game=1 wave=2 frame=0 bombKind[20]=1",
        "refresh=7 game=1 wave=2 frame=0 invaderX[0]=0"}},
      {"marchNotes",
       {"refresh=7 game=1 wave=2 frame=0 marchNotes[0]=686",
        "refresh=7 game=1 wave=2 frame=0 marchNotes[1]=647",
        "refresh=7 game=1 wave=2 frame=0 marchNotes[2]=611",
        "refresh=7 game=1 wave=2 frame=0 marchNotes[3]=577"}},
      {"cannonMaxX colBackground bombW",
       {"refresh=7 game=1 wave=2 frame=0 cannonMaxX=255",
        "refresh=7 game=1 wave=2 frame=0 colBackground=245",
        "refresh=7 game=1 wave=2 frame=0 bombW=3"}},
  };
  for (const auto& c : cases) EXPECT_EQ(Lines(StateDump(c.names, s, config)), c.lines) << c.names;
}

// The game's invader and bomb arrays count from 1, so their bare names leave slot 0 out, while the
// config arrays start at 0. The config is left without SetGameConfig here because the lines
// expected for its arrays all read 0.
TEST(SimDumps, BareArrayNamesGiveTheirSlots) {
  GameConfig config;
  GameState state;
  const struct {
    const char* name;
    int first;
    int last;
  } cases[] = {
      {"invaderX", 1, 55},   {"invaderY", 1, 55},   {"invaderAlive", 1, 55}, {"bombX", 1, 20},
      {"bombY", 1, 20},      {"bombActive", 1, 20}, {"bombKind", 1, 20},     {"marchNotes", 0, 3},
      {"erosionDX", 0, 255}, {"erosionDY", 0, 255},
  };
  for (const auto& c : cases) {
    const std::vector<std::string> lines = Lines(StateDump(c.name, state, config, {}));
    // Both ends are inclusive: slots 1 to 55 give 55 lines and 0 to 255 give 256.
    ASSERT_EQ(lines.size(), static_cast<size_t>(c.last - c.first + 1)) << c.name;
    const std::string prefix = "refresh=0 game=0 wave=0 frame=0 " + std::string(c.name) + "[";
    EXPECT_EQ(lines.front(), prefix + std::to_string(c.first) + "]=0");
    EXPECT_EQ(lines.back(), prefix + std::to_string(c.last) + "]=0");
  }
}

TEST(SimDumps, NoNamesGiveAllOfTheStateAndNothingOfTheConfig) {
  GameConfig config;
  SetGameConfig(config);
  GameState state;
  state.lives = 3;
  const std::vector<std::string> lines = Lines(StateDump("", state, config, {1, 0, 0, 0}));
  // The arrays are taken out of the member count because each gives one line per slot instead of
  // one: three invader arrays of 55 and four bomb arrays of 20, 245 lines in all. A new array in
  // GameState changes both this 7 and the sum below.
  const size_t scalars = DeclaredMembers("state.h").size() - 7;  // seven arrays
  EXPECT_EQ(lines.size(), scalars + 3 * 55 + 4 * 20);
  EXPECT_EQ(lines.front(), "refresh=1 game=0 wave=0 frame=0 quitRequested=0");
  EXPECT_EQ(lines.back(), "refresh=1 game=0 wave=0 frame=0 ufoPoints=0");
  EXPECT_NE(std::find(lines.begin(), lines.end(), "refresh=1 game=0 wave=0 frame=0 lives=3"),
            lines.end());
  for (const std::string& line : lines) {
    EXPECT_EQ(line.find("cannonW"), std::string::npos) << "a config variable: " << line;
  }
}

TEST(SimDumps, PixelsArePrintedRowByRow) {
  std::array<uint8_t, kScreenPixels> surface{};
  // A pixel's index is 320 * y + x, so these three stand at (319,0), (318,1) and (319,1), the
  // right edge of the first two rows.
  surface[319] = 9;
  surface[320 + 318] = 255;
  surface[320 + 319] = 17;
  std::string out;
  // The arguments are x, y, width and height. Columns 317 to 319 of rows 0 and 1 touch the right
  // edge, so a slip in the row length would show.
  AppendPixelsDump(out, surface, 317, 0, 3, 2);
  EXPECT_EQ(out, "0 0 9\n0 255 17\n");
  out.clear();
  // The bottom row, as a box of a single pixel.
  AppendPixelsDump(out, surface, 0, 199, 1, 1);
  EXPECT_EQ(out, "0\n");
}

TEST(SimDumps, PaletteHasALinePerEntryWithSixBitComponents) {
  std::array<HeadlessMachine::Rgb, 256> palette{};
  palette[0] = {32, 16, 16};
  palette[255] = {0, 63, 0};
  std::string out;
  AppendPaletteDump(out, palette);
  const std::vector<std::string> lines = Lines(out);
  ASSERT_EQ(lines.size(), 256u);
  EXPECT_EQ(lines[0], "0 32 16 16");
  EXPECT_EQ(lines[1], "1 0 0 0");
  EXPECT_EQ(lines[255], "255 0 63 0");
}

TEST(SimDumps, FmWritesUseLowercaseHex) {
  // The moment's fields are refresh, game, wave and frame, in that order. The second write has
  // small values to show that both hex numbers are padded to two digits.
  std::string out;
  AppendFmWrite(out, {1234, 2, 3, 4}, 0xB0, 0x2A);
  AppendFmWrite(out, {0, 0, 0, 0}, 0x01, 0x00);
  EXPECT_EQ(out,
            "refresh=1234 game=2 wave=3 frame=4 reg=0xb0 val=0x2a\n"
            "refresh=0 game=0 wave=0 frame=0 reg=0x01 val=0x00\n");
}

TEST(SimDumps, SurfaceHashIsFnv1aOfTheWholeSurface) {
  std::array<uint8_t, kScreenPixels> surface{};
  // FNV-1a 64 of 64000 zero bytes, worked out independently of this code.
  EXPECT_EQ(SurfaceHash(surface), 0xdd14fcc6528cab25ULL);
  // The same single 1 is hashed at the last pixel and then at the first, so the two surfaces hold
  // equal values and differ just in position.
  surface[kScreenPixels - 1] = 1;
  const uint64_t last = SurfaceHash(surface);
  surface[kScreenPixels - 1] = 0;
  surface[0] = 1;
  EXPECT_NE(SurfaceHash(surface), last) << "where a pixel stands matters";
}

TEST(SimDumps, ScreenIsAnIndexedPngOfTheSurfaceAndPalette) {
  std::array<uint8_t, kScreenPixels> surface{};
  // 7 shares no factor with 256, so all 256 palette indices occur. Each row starts 192 further on
  // than the one above (320 * 7 modulo 256), so shifted or swapped neighbouring rows would not
  // match.
  for (size_t i = 0; i < surface.size(); ++i) surface[i] = static_cast<uint8_t>(i * 7 % 256);
  std::array<std::array<uint8_t, 3>, kPaletteEntries> palette{};
  for (size_t i = 0; i < palette.size(); ++i) {
    // All components stay within the DAC's 0 to 63 and no two entries are equal: entry 200 is {8,
    // 55, 50}, while entry 136, with the same first two, ends in 34.
    palette[i] = {static_cast<uint8_t>(i % 64), static_cast<uint8_t>(63 - i % 64),
                  static_cast<uint8_t>(i / 4)};
  }
  // The process id keeps test processes that run side by side from writing the same file.
  const std::string path =
      ::testing::TempDir() + "sim_dumps_screen_" + std::to_string(getpid()) + ".png";
  std::string error;
  ASSERT_TRUE(WriteIndexedPng(path, surface, palette, &error)) << error;

  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_file(&image, path.c_str())) << image.message;
  EXPECT_EQ(image.width, 320u);
  EXPECT_EQ(image.height, 200u);
  EXPECT_NE(image.format & PNG_FORMAT_FLAG_COLORMAP, 0u) << "an indexed image";
  EXPECT_EQ(image.colormap_entries, 256u);
  // Asks libpng for the indices as stored, one byte each, with a colour map of three bytes per
  // entry. It has to be set between the begin and the finish call.
  image.format = PNG_FORMAT_RGB_COLORMAP;
  std::vector<uint8_t> indices(kScreenPixels);
  std::vector<uint8_t> colours(3 * 256);
  // A row stride of 0 lets libpng take the rows as tightly packed, which matches the surface's own
  // layout.
  ASSERT_TRUE(png_image_finish_read(&image, nullptr, indices.data(), 0, colours.data()))
      << image.message;
  EXPECT_TRUE(std::equal(indices.begin(), indices.end(), surface.begin()))
      << "the pixel values are the palette indices";
  for (size_t i = 0; i < 256; ++i) {
    for (size_t c = 0; c < 3; ++c) {
      // The file holds 8-bit colours, so the six-bit components are compared after the same
      // conversion the machine code offers.
      ASSERT_EQ(colours[3 * i + c], DacTo8Bit(palette[i][c])) << "entry " << i;
    }
  }
  std::remove(path.c_str());

  // A path that can't be created must give false and a message rather than an exception.
  EXPECT_FALSE(WriteIndexedPng("/nonexistent-dir/x.png", surface, palette, &error));
  EXPECT_FALSE(error.empty());
}

}  // namespace
}  // namespace rowfall::replay
