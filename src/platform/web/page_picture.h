// The machine's surface as the page's canvas takes it: 320 x 200 pixels of red, green, blue and
// 255, coloured by the palette as the DAC widens it (machine/dac.h), handed to the browser only
// when the surface or the palette has changed since the last picture handed over.
#pragma once

#include <array>
#include <cstdint>

#include "headless/headless_machine.h"
#include "platform/web/browser.h"

namespace rowfall {

class PagePicture {
 public:
  // Hands the machine's picture to the browser unless the canvas shows it already.
  void Show(Browser& browser, const HeadlessMachine& machine);
  // The pictures handed over.
  uint64_t Presentations() const { return presentations_; }

 private:
  bool shownAny_ = false;
  std::array<uint8_t, kScreenPixels> shownSurface_{};
  std::array<HeadlessMachine::Rgb, kPaletteEntries> shownPalette_{};
  std::array<uint8_t, 4 * kScreenPixels> picture_{};
  uint64_t presentations_ = 0;
};

}  // namespace rowfall
