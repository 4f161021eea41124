// What the window draws over the game's picture: the pause (the picture dimmed, "PAUSED" and
// the keys to resume or quit) and, on the attract screen, a hint of the keys. The game reads
// its pixels back, so none of this touches its surface or its palette: it is drawn on copies
// of them, in palette entries the game never uses (kFreeEntries), just before they are shown.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "look/indexed_picture.h"
#include "machine/machine.h"
#include "platform/sdl/input/key_bindings.h"
#include "replay/viewer.h"

namespace rowfall {

// The palette entries the game never uses: past the two of each of the 55 invaders (1 to 110)
// and before its fixed colours (245 to 255).
inline constexpr uint8_t kFirstFreeEntry = 111;
inline constexpr uint8_t kLastFreeEntry = 244;

// The entries the overlay draws with.
inline constexpr uint8_t kOverlayText = kFirstFreeEntry;
inline constexpr uint8_t kOverlayPanel = kFirstFreeEntry + 1;
inline constexpr uint8_t kOverlayFrame = kFirstFreeEntry + 2;
inline constexpr uint8_t kOverlayHint = kFirstFreeEntry + 3;
static_assert(kOverlayHint <= kLastFreeEntry);

// The hint on the attract screen, in the play area's lower part: first the keys that move and
// fire (HintLines), then these. Its last line stands at kHintBottomLine; however many lines
// the keys bound take, none reaches above kHintTop.
inline constexpr std::string_view kHintLines[] = {
    "ANY KEY PLAYS \xB7 ESC QUITS",
    "P PAUSES \xB7 M MUTES \xB7 H SCORES",
    "F11 FULL SCREEN \xB7 F12 SCREENSHOT",
};
inline constexpr int kHintTop = 140;
inline constexpr int kHintBottomLine = 190;
inline constexpr int kHintLineSpacing = 10;
// A line of the hint holds at most this many characters: the play area's width.
inline constexpr int kHintLineCharacters = 32;

// The font's arrows, for the arrow keys.
inline constexpr char kArrowLeft = '\x1B';
inline constexpr char kArrowRight = '\x1A';
inline constexpr char kArrowUp = '\x18';
inline constexpr char kArrowDown = '\x19';

// The whole hint for the keys bound: the keys of each control and what it does (as
// "CTRL \x1B LEFT \xB7 ALT \x1A RIGHT", "RSHIFT SPACE FIRE"), then kHintLines. Each line
// within kHintLineCharacters, in glyphs the font has.
std::vector<std::string> HintLines(const KeyBindings& bindings);

// The best scores as the overlay shows them: "BEST 2530" under the attract screen's hint,
// and the table's lines that H shows.
struct BestScoresTable {
  std::string best;
  std::vector<std::string> lines;
  friend bool operator==(const BestScoresTable&, const BestScoresTable&) = default;
};

struct Overlay {
  bool paused = false;
  bool hint = false;
  // The table of best scores, over the picture dimmed as in the pause.
  bool scores = false;
  const BestScoresTable* bestScores = nullptr;
  // A word a moment long after a key of the window's own: "SOUND OFF", "SOUND ON"; empty for
  // none.
  std::string_view mark{};
  // A recording shown: its mark in the top right corner (ReplayMarkLines), and the viewer's
  // pause, dimmed with the viewer's keys until the first step.
  const std::vector<std::string>* replayMark = nullptr;
  bool replayPaused = false;
  friend bool operator==(const Overlay&, const Overlay&) = default;
  bool Any() const {
    return paused || hint || scores || !mark.empty() || replayMark != nullptr || replayPaused;
  }
};

// The marks M leaves, and how long one stays.
inline constexpr std::string_view kSoundOffMark = "SOUND OFF";
inline constexpr std::string_view kSoundOnMark = "SOUND ON";
inline constexpr int64_t kMarkNs = 1'500'000'000;
// The mark's line: between the status line and the formation, clear of the pause's panel.
inline constexpr int kMarkTop = 30;

// What the pause says of its keys, the same words as the page's.
inline constexpr std::string_view kPauseKeys = "P RESUMES \xB7 H SCORES \xB7 ESC QUITS";

// The hint on the attract screen of a recording shown: the viewer's keys (replay/viewer.h),
// the window's own after them.
std::vector<std::string> ReplayHintLines();

// The replay's mark stands right-aligned at the top: its first line right of LIVES, the second
// between the life icons (rows 12 to 20) and the mystery ship's row (28).
inline constexpr int kReplayMarkRight = 318;
inline constexpr int kReplayMarkLines[] = {1, 21};

// "BEST N" stands a line above the hint's first, this much further up.
inline constexpr int kBestGap = 4;
// The game's name stands above that line, in glyphs twice the size, this much further up
// again, so that a first-time player sees what this is; drawn with the hint alone.
inline constexpr std::string_view kGameName = "ROWFALL";
inline constexpr int kNameGap = 4;
inline constexpr int kNameHeight = 14;
// Its top, for a hint of `lines` lines.
constexpr int NameTop(int lines) {
  return kHintBottomLine - lines * kHintLineSpacing - kBestGap - kNameGap - kNameHeight;
}
static_assert(NameTop((kHintBottomLine - kHintTop) / kHintLineSpacing + 1) > 97,
              "below the GAME OVER the game types at 90");
static_assert(kHintBottomLine - (kHintBottomLine - kHintTop) / kHintLineSpacing * kHintLineSpacing -
                      kHintLineSpacing - kBestGap >
                  97,
              "below the GAME OVER the game types at 90");

// The platform's own blocky font, in the game's glyph style: 5 x 7 glyphs in 8 x 8 cells,
// upper-case letters, digits and a few signs; `scale` makes each pixel a square of that side.
// Characters outside the surface are cut off. Returns the width drawn, in pixels.
int DrawOverlayText(std::span<uint8_t, kScreenPixels> surface, int x, int y, std::string_view text,
                    uint8_t colour, int scale = 1);
// True if the font has a glyph for the character (the blank included). A test seam.
bool OverlayFontHas(char c);

// Draws `overlay` on a picture made of copies of the game's surface and palette (and the
// colours entry 0 took row by row), the hint with `hintLines` (HintLines), or those of the
// default keys. With nothing to draw it stays as it is.
void ComposeOverlay(const Overlay& overlay, IndexedPicture& picture);
void ComposeOverlay(const Overlay& overlay, IndexedPicture& picture,
                    std::span<const std::string> hintLines);

// The overlay's own colours.
inline constexpr DacColour kOverlayTextColour{63, 63, 63};
inline constexpr DacColour kOverlayHintColour{40, 40, 40};

// A colour at the brightness of the paused picture.
DacColour Dimmed(DacColour colour);

}  // namespace rowfall
