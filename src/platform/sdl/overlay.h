// What the window draws over the game's picture: the pause (the picture dimmed, "PAUSED" and
// the keys to resume or quit) and, on the attract screen, a hint of the keys. The game reads
// its pixels back, so none of this touches its surface or its palette: it is drawn on copies
// of them, in palette entries the game never uses (kFreeEntries), just before they are shown.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "look/indexed_picture.h"
#include "machine/machine.h"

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

// The hint on the attract screen, in the play area's lower part.
inline constexpr std::string_view kHintLines[] = {
    "ANY KEY PLAYS \xB7 ESC QUITS",
    "P PAUSES \xB7 M MUTES",
    "F11 FULL SCREEN \xB7 F12 SCREENSHOT",
};
inline constexpr int kHintTop = 170;
inline constexpr int kHintLineSpacing = 10;

struct Overlay {
  bool paused = false;
  bool hint = false;
  friend bool operator==(const Overlay&, const Overlay&) = default;
  bool Any() const { return paused || hint; }
};

// The platform's own blocky font, in the game's glyph style: 5 x 7 glyphs in 8 x 8 cells,
// upper-case letters, digits and a few signs; `scale` makes each pixel a square of that side.
// Characters outside the surface are cut off. Returns the width drawn, in pixels.
int DrawOverlayText(std::span<uint8_t, kScreenPixels> surface, int x, int y, std::string_view text,
                    uint8_t colour, int scale = 1);
// True if the font has a glyph for the character (the blank included).
bool OverlayFontHas(char c);

// Draws `overlay` on a picture made of copies of the game's surface and palette (and the
// colours entry 0 took row by row). With nothing to draw it stays as it is.
void ComposeOverlay(const Overlay& overlay, IndexedPicture& picture);

// The overlay's own colours.
inline constexpr DacColour kOverlayTextColour{63, 63, 63};
inline constexpr DacColour kOverlayHintColour{40, 40, 40};

// A colour at the brightness of the paused picture.
DacColour Dimmed(DacColour colour);

}  // namespace rowfall
