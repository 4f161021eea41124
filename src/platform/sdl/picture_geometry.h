// Where the 320 x 200 picture goes in a window of any size. A VGA monitor showed the 200 rows
// over the same height as 240 square pixels would take, so each pixel was 1.2 times as tall
// as wide and the picture filled a 4:3 screen. The window keeps that 4:3 shape at every size,
// with black bars where the window's shape differs. The picture is scaled in two steps: first
// by whole numbers with nearest-neighbour sampling, which keeps every pixel a crisp block,
// then smoothly to the exact size, which only has to blend the edges between blocks; scaling
// straight to a size that is not a whole multiple would give rows of uneven height instead.
#pragma once

namespace rowfall {

inline constexpr int kPictureAspectWidth = 4;
inline constexpr int kPictureAspectHeight = 3;
// The picture at one window pixel per surface column: 320 x 240.
inline constexpr int kLogicalPictureWidth = 320;
inline constexpr int kLogicalPictureHeight = 240;
// No need for an intermediate image beyond this many times the surface in either direction.
inline constexpr int kMaxPrescale = 16;

struct PixelSize {
  int w = 0;
  int h = 0;
  friend bool operator==(const PixelSize&, const PixelSize&) = default;
};

struct PixelRect {
  int x = 0;
  int y = 0;
  int w = 0;
  int h = 0;
  friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

// The largest 4:3 rectangle inside an output of the given size, centred in it.
PixelRect PictureRect(PixelSize output);

// The whole-number factors for the nearest-neighbour step: the smallest that make the
// intermediate image at least as large as the picture's rectangle in each direction, so that
// the smooth step only ever shrinks it a little; at least 1, and never larger than the
// renderer's biggest texture (a limit of 0 means none is known).
PixelSize ChoosePrescale(PixelSize picture, PixelSize maxTexture);

// How one window pixel of the picture's rectangle samples the surface along one direction, in
// the two steps above done as one: where smooth scaling of the prescaled image would sample
// the pixel's centre, the two prescaled pixels either side of that point, the surface texels
// those repeat, and the share of the second in the blend. Inside a block both are the same
// texel; only the pixels that straddle the edge between two blocks blend them.
struct TexelBlend {
  int first = 0;
  int second = 0;
  double secondWeight = 0;
};

// `pixel` counts from 0 across the picture's `extent` window pixels; `surfaceExtent` is 320 or
// 200 and `prescale` the whole-number factor for that direction (ChoosePrescale).
TexelBlend SharpBilinearTexel(int pixel, int extent, int surfaceExtent, int prescale);

// The size the window opens at: the largest whole multiple of 320 x 240 that fits in nine
// tenths of the usable desktop, and at least 320 x 240.
PixelSize InitialWindowSize(PixelSize usableDesktop);

}  // namespace rowfall
