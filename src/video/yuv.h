// The picture's colours as the video formats that are not lossless carry them: BT.709 YUV in
// the video range (Y 16 to 235, U and V 16 to 240), with one U and one V for each 2 x 2 block
// of pixels (4:2:0), the blocks' colours averaged.
#pragma once

#include <cstdint>

namespace rowfall::video {

struct Yuv {
  uint8_t y = 0;
  uint8_t u = 0;
  uint8_t v = 0;
  friend bool operator==(const Yuv&, const Yuv&) = default;
};

// One 0x00RRGGBB colour (the top byte is not looked at). A test seam: the frames convert by
// ConvertRowPair.
Yuv YuvOf(uint32_t rgb);

// Two rows of `width` pixels (even) into their two rows of Y and one row each of U and V.
void ConvertRowPair(const uint32_t* top, const uint32_t* bottom, int width, uint8_t* yTop,
                    uint8_t* yBottom, uint8_t* u, uint8_t* v);

}  // namespace rowfall::video
