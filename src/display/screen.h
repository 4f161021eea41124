// src/display/ (in rowfall_core): the surface's primitives, the palette plan, the sprite builder
// and the glyph text. Includes data/ and machine/.
//
// The drawing primitives on the visible 320 x 200 surface. Every object is erased by filling
// its old rectangle and drawn by putting its whole image; hits are found by reading pixels
// back, so the exact pixels each primitive covers are part of the game's rules.
#pragma once

#include <cstdint>

#include "display/image.h"
#include "machine/machine.h"

namespace rowfall {

class Screen {
 public:
  explicit Screen(Display& display) : display_(display), pixels_(display.Pixels()) {}

  void SetGraphicsMode();
  // Rectangles include both corners, given in any order; off-surface parts are skipped.
  void FillBox(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t colour);
  // A horizontal or vertical line, both end points included: a box one pixel wide. The game
  // draws no other lines.
  void DrawLine(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t colour) {
    FillBox(x1, y1, x2, y2, colour);
  }
  void SetPixel(int16_t x, int16_t y, int16_t colour);
  // The palette index at (x, y), or -1 off the surface.
  int16_t ReadPixel(int16_t x, int16_t y) const;
  void CaptureImage(int16_t x1, int16_t y1, int16_t x2, int16_t y2, ImageSet& set, int slot);
  // Puts the whole image with its top-left at (x, y). Puts reaching past the surface's edge
  // are clipped, so nothing is ever written outside it.
  void PutImage(int16_t x, int16_t y, const ImageSet& set, int slot);
  void ClearPlayfield(int16_t playLeft, int16_t playWidth, int16_t colBackground);
  void ClearScreen(int16_t colBackground);

  void SetPaletteEntry(int16_t index, int16_t red, int16_t green, int16_t blue);
  void WaitRetrace() { display_.WaitRetrace(); }

  const uint8_t* Pixels() const { return pixels_; }

 private:
  Display& display_;
  uint8_t* pixels_;  // the visible memory; its address never changes
};

}  // namespace rowfall
