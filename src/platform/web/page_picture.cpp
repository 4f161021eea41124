/*
 * Colours the machine's surface for the canvas through a table with one packed colour per palette
 * entry, built anew for each changed picture. Copies of the surface and palette last handed over
 * let an unchanged picture end after a comparison.
 */
#include "platform/web/page_picture.h"

#include <algorithm>

#include "machine/dac.h"

namespace rowfall {

void PagePicture::Show(Browser& browser, const HeadlessMachine& machine) {
  const SurfaceView surface = machine.Surface();
  const auto& palette = machine.Palette();
  // Without shownAny_, a first picture of all zeros would equal the zeroed copies and never be
  // handed over.
  if (shownAny_ && std::equal(surface.begin(), surface.end(), shownSurface_.begin()) &&
      palette == shownPalette_) {
    return;
  }
  std::array<uint32_t, kPaletteEntries> rgba;
  for (size_t i = 0; i < kPaletteEntries; ++i) {
    const auto& [r, g, b] = palette[i];
    rgba[i] = uint32_t{DacTo8Bit(r)} | uint32_t{DacTo8Bit(g)} << 8 | uint32_t{DacTo8Bit(b)} << 16 |
              uint32_t{0xFF} << 24;
  }
  uint8_t* out = picture_.data();
  for (const uint8_t index : surface) {
    const uint32_t c = rgba[index];
    out[0] = static_cast<uint8_t>(c);
    out[1] = static_cast<uint8_t>(c >> 8);
    out[2] = static_cast<uint8_t>(c >> 16);
    out[3] = 0xFF;
    out += 4;
  }
  std::copy(surface.begin(), surface.end(), shownSurface_.begin());
  shownPalette_ = palette;
  shownAny_ = true;
  ++presentations_;
  browser.Present(picture_.data());
}

}  // namespace rowfall
