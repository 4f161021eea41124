#include "platform/sdl/window/overlay.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "case_name.h"
#include "platform/sdl/window/best_scores_table.h"

namespace rowfall {
namespace {

IndexedPicture Copies() {
  IndexedPicture c;
  c.pixels.fill(245);
  c.palette.fill(DacColour{20, 40, 60});
  c.entryZeroByRow.fill(DacColour{32, 16, 16});
  return c;
}

TEST(Overlay, NothingToDrawLeavesTheCopiesAlone) {
  IndexedPicture c = Copies();
  ComposeOverlay(Overlay{}, c);
  EXPECT_EQ(c, Copies());
}

TEST(Overlay, DrawsOnlyInEntriesTheGameNeverUses) {
  for (const Overlay overlay : {Overlay{true, false}, Overlay{false, true}, Overlay{true, true}}) {
    IndexedPicture c = Copies();
    ComposeOverlay(overlay, c);
    size_t drawn = 0;
    for (const uint8_t p : c.pixels) {
      if (p == 245) continue;
      EXPECT_GE(p, 111);
      EXPECT_LE(p, 244);
      ++drawn;
    }
    EXPECT_GT(drawn, 0u);
  }
}

TEST(Overlay, APauseDimsEveryColourButItsOwn) {
  IndexedPicture c = Copies();
  ComposeOverlay(Overlay{true, false}, c);
  EXPECT_EQ(c.palette[245], (DacColour{8, 16, 24}));
  EXPECT_EQ(c.palette[1], (DacColour{8, 16, 24}));
  EXPECT_EQ(c.entryZeroByRow[0], (DacColour{12, 6, 6})) << "the raster meter's band too";
  EXPECT_EQ(c.palette[kOverlayText], kOverlayTextColour);
  EXPECT_EQ(Dimmed(DacColour{}), DacColour{});
  // The words are there: text pixels inside the panel.
  EXPECT_NE(std::count(c.pixels.begin(), c.pixels.end(), kOverlayText), 0);
  // The hint stays off.
  EXPECT_EQ(std::count(c.pixels.begin(), c.pixels.end(), kOverlayHint), 0);
}

// M's mark stands on a panel of its own in a band between the status line and the formation,
// over the picture as it is (nothing dimmed), and over a pause's panel without touching it.
TEST(Overlay, AMarkStandsInItsBandOverWhateverElseIsDrawn) {
  for (const std::string_view mark : {kSoundOffMark, kSoundOnMark}) {
    for (const bool paused : {false, true}) {
      IndexedPicture c = Copies();
      ComposeOverlay(Overlay{paused, false, false, nullptr, mark}, c);
      IndexedPicture without = Copies();
      ComposeOverlay(Overlay{paused, false}, without);
      size_t text = 0;
      for (int y = 0; y < kScreenHeight; ++y) {
        for (int x = 0; x < kScreenWidth; ++x) {
          const size_t at = static_cast<size_t>(y * kScreenWidth + x);
          if (c.pixels[at] == without.pixels[at]) continue;
          EXPECT_GE(y, kMarkTop - 4) << mark;
          EXPECT_LE(y, kMarkTop + 10) << mark;
          text += c.pixels[at] == kOverlayText ? 1 : 0;
        }
      }
      EXPECT_GT(text, 0u) << mark;
      EXPECT_EQ(c.palette[245], without.palette[245]) << "a mark dims nothing";
      for (const char ch : mark) EXPECT_TRUE(OverlayFontHas(ch)) << mark;
    }
  }
}

// The pause names its keys on one line inside its panel, in glyphs the font has.
TEST(Overlay, ThePauseSaysItsKeysInsideItsPanel) {
  for (const char ch : kPauseKeys) EXPECT_TRUE(OverlayFontHas(ch)) << ch;
  IndexedPicture c = Copies();
  ComposeOverlay(Overlay{true, false}, c);
  int left = kScreenWidth, right = 0;
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) {
      const uint8_t p = c.pixels[static_cast<size_t>(y * kScreenWidth + x)];
      if (p == kOverlayText) {
        left = std::min(left, x);
        right = std::max(right, x);
      }
      if (p == kOverlayFrame) {
        EXPECT_GE(x, 8) << "the panel runs off the picture";
      }
    }
  }
  // The text's ink, with room inside the frame on either side.
  EXPECT_GT(left, 24);
  EXPECT_LT(right, 295);
  EXPECT_GE(right - left, static_cast<int>(kPauseKeys.size()) * 8 - 12) << "not one line";
}

TEST(Overlay, TheHintFitsOnTheScreenBelowThePlayersRow) {
  for (const std::string_view line : kHintLines) {
    EXPECT_LE(static_cast<int>(line.size()) * 8, kScreenWidth) << line;
    for (const char ch : line) EXPECT_TRUE(OverlayFontHas(ch)) << line << ": " << ch;
  }
  IndexedPicture c = Copies();
  ComposeOverlay(Overlay{false, true}, c);
  EXPECT_EQ(c.palette[kOverlayHint], kOverlayHintColour);
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) {
      if (c.pixels[static_cast<size_t>(y * kScreenWidth + x)] != kOverlayHint) continue;
      EXPECT_GE(y, kHintTop);
    }
  }
}

struct HintCase {
  const char* name;
  KeyBindings bindings;
  // The lines before the fixed ones.
  std::vector<std::string> controls;
};

KeyBindings Keys(std::optional<std::vector<std::string_view>> left,
                 std::optional<std::vector<std::string_view>> right,
                 std::optional<std::vector<std::string_view>> fire) {
  KeyBindings b;
  b.keys = {std::move(left), std::move(right), std::move(fire)};
  return b;
}

class HintCases : public testing::TestWithParam<HintCase> {};

// Moving and firing first, from the keys bound, then the window's own keys; every line inside
// the play area, in glyphs the font has, and the whole hint below kHintTop.
TEST_P(HintCases, TheKeysBoundComeFirst) {
  const std::vector<std::string> lines = HintLines(GetParam().bindings);
  std::vector<std::string> expected = GetParam().controls;
  for (const std::string_view rest : kHintLines) expected.emplace_back(rest);
  EXPECT_EQ(lines, expected);
  for (const std::string& line : lines) {
    EXPECT_LE(line.size(), static_cast<size_t>(kHintLineCharacters)) << line;
    for (const char ch : line) EXPECT_TRUE(OverlayFontHas(ch)) << line << ": " << int{ch};
  }
  IndexedPicture c = Copies();
  ComposeOverlay(Overlay{false, true}, c, lines);
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) {
      if (c.pixels[static_cast<size_t>(y * kScreenWidth + x)] == kOverlayHint) {
        EXPECT_GE(y, kHintTop);
      }
    }
  }
  // The first line is drawn: its row holds hint pixels.
  const int firstRow = kHintBottomLine - static_cast<int>(lines.size() - 1) * kHintLineSpacing + 3;
  EXPECT_NE(std::count(c.pixels.begin() + firstRow * kScreenWidth,
                       c.pixels.begin() + (firstRow + 1) * kScreenWidth, kOverlayHint),
            0);
}

INSTANTIATE_TEST_SUITE_P(
    Bindings, HintCases,
    testing::Values(
        HintCase{"Defaults", {}, {"CTRL \x1B LEFT \xB7 ALT \x1A RIGHT", "RSHIFT SPACE FIRE"}},
        HintCase{"LettersFitOnOneLine",
                 Keys({{"A"}}, {{"D"}}, {{"W"}}),
                 {"A LEFT \xB7 D RIGHT \xB7 W FIRE"}},
        // Left Ctrl alone is named for its side; Left given to fire leaves move-left.
        HintCase{"OneSideOfAModifierAndAMovedKey",
                 Keys({{"LeftCtrl"}}, std::nullopt, {{"Left", "Up", "Down"}}),
                 {"LCTRL LEFT \xB7 ALT \x1A RIGHT", "\x1B \x18 \x19 FIRE"}},
        // More keys than a line holds: as many as fit.
        HintCase{
            "TooManyKeysForALine",
            Keys({{"A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "N", "O", "Q", "R"}},
                 {{"PageDown", "Backspace"}}, {{"Enter"}}),
            {"A B C D E F G H I J K L N O LEFT", "PAGEDOWN BACKSPACE RIGHT", "ENTER FIRE"}}),
    CaseName{});

TEST(Overlay, TheFontDrawsAGlyphAtItsPlaceAndClipsAtTheEdges) {
  std::array<uint8_t, kScreenPixels> surface{};
  EXPECT_EQ(DrawOverlayText(surface, 0, 0, "T", 7), 8);
  // T: the top row across five columns, then the stem in the middle.
  for (int x = 0; x < 5; ++x) EXPECT_EQ(surface[static_cast<size_t>(x)], 7) << x;
  EXPECT_EQ(surface[5], 0);
  EXPECT_EQ(surface[static_cast<size_t>(kScreenWidth + 2)], 7);
  EXPECT_EQ(surface[static_cast<size_t>(kScreenWidth + 1)], 0);
  // Half off every edge: no write outside the surface (the sanitizers watch).
  DrawOverlayText(surface, -4, -3, "W", 7, 2);
  DrawOverlayText(surface, kScreenWidth - 3, kScreenHeight - 3, "W", 7, 2);
}

}  // namespace
}  // namespace rowfall

namespace rowfall {
namespace {

size_t Count(const IndexedPicture& c, uint8_t entry) {
  return static_cast<size_t>(std::count(c.pixels.begin(), c.pixels.end(), entry));
}

scores::ScoreEntry Entry(int score, int level, const char* when) {
  return scores::ScoreEntry{score, level, level - 1, when, 75, "2026-12-21-14-05-09.sim"};
}

// The attract screen says what the game is: its name above the hint and the best score, clear
// of the GAME OVER the game types, whatever number of lines the keys bound take; only with
// the hint, and never on the game's surface (the copies are drawn on).
TEST(Overlay, TheNameStandsAboveTheHintAndTheBestScore) {
  const BestScoresTable table = BestScoresTableFor({Entry(2530, 3, "2026-12-21 14:05:09")});
  KeyBindings many;
  many.keys[0] = {"A", "B", "C", "D", "E", "F", "G", "I", "J"};
  many.keys[1] = {"K", "L", "N", "O", "Q", "R", "S", "T", "U"};
  many.keys[2] = {"V", "W", "X", "Y", "Z", "1", "2", "3", "4"};
  for (const KeyBindings& bindings : {KeyBindings{}, many}) {
    const std::vector<std::string> lines = HintLines(bindings);
    IndexedPicture c = Copies();
    ComposeOverlay(Overlay{false, true, false, &table}, c, lines);
    int top = kScreenHeight, bottom = -1, left = kScreenWidth, right = -1;
    for (int y = 0; y < kScreenHeight; ++y) {
      for (int x = 0; x < kScreenWidth; ++x) {
        if (c.pixels[static_cast<size_t>(y * kScreenWidth + x)] != kOverlayText) continue;
        top = std::min(top, y);
        bottom = std::max(bottom, y);
        left = std::min(left, x);
        right = std::max(right, x);
      }
    }
    EXPECT_GT(top, 97) << lines.size() << " lines: over the GAME OVER";
    const int hintTop = kHintBottomLine -
                        static_cast<int>(std::min<size_t>(lines.size(), 6) - 1) * kHintLineSpacing;
    EXPECT_LT(bottom, hintTop - kHintLineSpacing - kBestGap) << "into the best score's line";
    EXPECT_EQ(right - left + 1, static_cast<int>(kGameName.size()) * 16 - 6) << "not the name";
    EXPECT_EQ(c.palette[kOverlayText], kOverlayTextColour);
  }
}

TEST(Overlay, TheBestScoreStandsAboveTheHintAndOnlyWithIt) {
  const BestScoresTable table = BestScoresTableFor({Entry(2530, 3, "2026-12-21 14:05:09")});
  EXPECT_EQ(table.best, "BEST 2530");
  IndexedPicture with = Copies(), without = Copies();
  ComposeOverlay(Overlay{false, true, false, &table}, with);
  ComposeOverlay(Overlay{false, true}, without);
  // Only the hint's entry, and the extra pixels all above the hint's first line.
  EXPECT_GT(Count(with, kOverlayHint), Count(without, kOverlayHint));
  const int firstLine =
      kHintBottomLine - static_cast<int>(HintLines(KeyBindings{}).size() - 1) * kHintLineSpacing;
  for (size_t i = 0; i < with.pixels.size(); ++i) {
    if (with.pixels[i] == without.pixels[i]) continue;
    EXPECT_EQ(with.pixels[i], kOverlayHint);
    EXPECT_LT(static_cast<int>(i) / kScreenWidth, firstLine) << i;
    EXPECT_GE(static_cast<int>(i) / kScreenWidth, firstLine - kHintLineSpacing - kBestGap) << i;
  }
  // With the hints off there is no best score either; nor with no scores.
  IndexedPicture off = Copies();
  ComposeOverlay(Overlay{false, false, false, &table}, off);
  EXPECT_EQ(off, Copies());
  const BestScoresTable none = BestScoresTableFor({});
  IndexedPicture empty = Copies();
  ComposeOverlay(Overlay{false, true, false, &none}, empty);
  EXPECT_EQ(empty, without);
}

TEST(Overlay, TheTableOfScoresIsDimmedLikeThePauseAndFitsItsLines) {
  std::vector<scores::ScoreEntry> entries;
  for (int i = 0; i < 10; ++i) entries.push_back(Entry(9'999'999 - i, 12, "2026-12-21 14:05:09"));
  const BestScoresTable table = BestScoresTableFor(entries);
  ASSERT_EQ(table.lines.size(), 10u);
  EXPECT_EQ(table.lines[9], "10.9999990  LEVEL 12  2026-12-21 14:05");
  for (const std::string& line : table.lines) {
    EXPECT_LE(static_cast<int>(line.size()) * 8 + 12, kScreenWidth - 4) << line;
    for (const char ch : line) EXPECT_TRUE(OverlayFontHas(ch)) << line << ": " << ch;
  }
  IndexedPicture c = Copies();
  ComposeOverlay(Overlay{false, false, true, &table}, c);
  EXPECT_EQ(c.palette[245], (DacColour{8, 16, 24})) << "the picture is dimmed";
  EXPECT_EQ(c.palette[kOverlayText], kOverlayTextColour);
  for (const uint8_t p : c.pixels) {
    if (p != 245) {
      EXPECT_TRUE(p >= 111 && p <= 244) << int{p};
    }
  }
  // More ink than an empty table, which says there are no games yet.
  IndexedPicture empty = Copies();
  const BestScoresTable none;
  ComposeOverlay(Overlay{false, false, true, &none}, empty);
  EXPECT_GT(Count(c, kOverlayText), Count(empty, kOverlayText));
  EXPECT_GT(Count(empty, kOverlayText), 0u);
}

}  // namespace
}  // namespace rowfall
