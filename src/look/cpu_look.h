// src/look/ (library rowfall_look): the picture as the player sees it, in every look, for
// every presenter. Includes machine/ alone, nothing of SDL.
//
// The look drawn on the CPU: the indexed picture coloured through its palette (index 0 in its
// row's colour of entry 0, for the raster meter), scaled as look/geometry.h lays it out, black
// bars around, into any buffer of 32-bit pixels. The window-surface presenter draws the window
// with it, band by band of changed rows; a screenshot or a video frame draws a whole picture.
//
//   CpuLook look(PixelSize{1280, 960}, Look::kSharp);        // the tables, once per size
//   look.Draw(picture, 0, 960, pixels, pitchBytes, kArgb8888);  // any band of output rows
//
//   std::vector<uint32_t> frame = DrawPicture(picture, PixelSize{640, 480}, Look::kSharp,
//                                             kAbgr8888);        // a whole picture at once
//
// Where the output is a whole multiple of the surface (and for the whole look always) every
// pixel is exactly its texel's colour, as the shader draws it; elsewhere the blends at the
// blocks' edges are taken in 256ths, one direction after the other, within two steps of the
// exact blend (as the drivers' own blends are).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "look/geometry.h"
#include "look/indexed_picture.h"

namespace rowfall {

// Where the three 8-bit components sit in a 32-bit pixel (bit shifts: 0, 8, 16 or 24, each
// different); the fourth byte is `opaque`'s.
struct PixelFormat {
  int redShift = 16;
  int greenShift = 8;
  int blueShift = 0;
  uint32_t opaque = 0xFF000000u;
  friend bool operator==(const PixelFormat&, const PixelFormat&) = default;
};
// 0xAARRGGBB as a 32-bit value (SDL's ARGB8888, and the X11 window surface's XRGB8888).
inline constexpr PixelFormat kArgb8888{16, 8, 0, 0xFF000000u};
// 0xAABBGGRR as a 32-bit value: the bytes R, G, B, A in memory on a little-endian machine
// (SDL's ABGR8888, FFmpeg's and PNG's RGBA).
inline constexpr PixelFormat kAbgr8888{0, 8, 16, 0xFF000000u};

// A band of output rows: [first, end).
struct RowBand {
  int first = 0;
  int end = 0;
  bool Empty() const { return end <= first; }
  friend bool operator==(const RowBand&, const RowBand&) = default;
};

class CpuLook {
 public:
  // The tables for an output of `output` pixels in `look`.
  CpuLook(PixelSize output, Look look);

  PixelSize Output() const { return layout_.output; }

  // The output rows that show any of surface rows [firstSurfaceRow, endSurfaceRow): drawing
  // them again is all a change to those surface rows needs. Empty if none does.
  RowBand RowsShowing(int firstSurfaceRow, int endSurfaceRow) const;

  // Draws output rows [firstRow, endRow) of the picture (clipped to the output), bars
  // included. `pixels` is the output's row 0 and `pitchBytes` the distance between rows, a
  // multiple of 4; only the band's rows are written. Not for two threads at once: it keeps
  // the rows it scales between calls' working space.
  void Draw(const IndexedPicture& picture, int firstRow, int endRow, uint32_t* pixels,
            size_t pitchBytes, PixelFormat format);

 private:
  struct Tap {
    uint16_t first = 0;
    uint16_t second = 0;
    uint16_t weight = 0;  // the second's share in 256ths
  };
  struct RowTap {
    Tap tap;
    uint16_t shade = 0;  // a scanline's: 1 + its table's place in shades_, 0 for none
  };
  const uint32_t* ScaledRow(int surfaceRow);

  PictureLayout layout_;
  // The part of the picture's rectangle inside the output.
  PixelRect visible_;
  std::vector<Tap> columns_;  // one per visible column
  std::vector<RowTap> rows_;  // one per visible row
  // Each component's brightness on the rows a scanline covers, one table for each cover.
  std::vector<std::array<uint8_t, 256>> shades_;
  // Each surface row's band of output rows.
  std::vector<RowBand> showing_;

  // Working space of one Draw: the surface rows in the output's colours and widths.
  std::vector<uint32_t> scaled_;
  std::vector<bool> scaledDone_;
  uint32_t colours_[kPaletteEntries] = {};
  PixelFormat format_{};
  const IndexedPicture* picture_ = nullptr;
};

// Which rows of the picture differ between two pictures: all of them when the palette does
// (the colours of every row may have changed), else each row whose indices or whose colour of
// entry 0 do. Runs of changed rows, top to bottom, as bands of surface rows.
std::vector<RowBand> ChangedSurfaceRows(const IndexedPicture& before, const IndexedPicture& after);

// The bands of output rows to draw again for those surface rows, overlapping and touching
// bands merged, top to bottom.
std::vector<RowBand> OutputRowsToDraw(const CpuLook& look, const std::vector<RowBand>& changed);

// The whole picture at `output`, rows from the top, no gaps between them.
std::vector<uint32_t> DrawPicture(const IndexedPicture& picture, PixelSize output, Look look,
                                  PixelFormat format);

// One DAC colour in `format`, each component widened as the DAC does (DacTo8Bit).
uint32_t PackDac(DacColour colour, PixelFormat format);

}  // namespace rowfall
