// Where the 320 x 200 picture goes in an output of any size, and how each output pixel samples
// the surface: the one description of the mapping that the window's shader and the CPU look
// (cpu_look.h) both follow.
//
// A VGA monitor showed the 200 rows over the same height as 240 square pixels would take, so
// each pixel was 1.2 times as tall as wide and the picture filled a 4:3 screen. The sharp look
// keeps that 4:3 shape at every size, with black bars where the output's shape differs, and
// scales in two steps: first by whole numbers with nearest-neighbour sampling, which keeps
// every pixel a crisp block, then smoothly to the exact size, which only has to blend the edges
// between blocks; scaling straight to a size that is not a whole multiple would give rows of
// uneven height instead. The whole look shows every pixel as a block of whole output pixels,
// the largest that fits, and nothing is blended. The scanline look is the sharp look with a
// dark line along the foot of each of the game's rows, as a monitor's beam left between its
// lines.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace rowfall {

inline constexpr int kPictureAspectWidth = 4;
inline constexpr int kPictureAspectHeight = 3;
// The picture at one output pixel per surface column: 320 x 240.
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

// The picture's looks.
enum class Look {
  kSharp,      // 4:3, whole-number nearest then smooth (the default)
  kWhole,      // whole-number blocks only, with bars
  kScanlines,  // the sharp look with a dark line between the game's rows
};

// "sharp", "whole", "scanlines": the names the settings and options use. LookName is a test
// seam: the programs only read the names.
std::string_view LookName(Look look);
std::optional<Look> LookFromName(std::string_view name);

// The largest 4:3 rectangle inside an output of the given size, centred in it.
PixelRect PictureRect(PixelSize output);

// The whole-number factors for the nearest-neighbour step: the smallest that make the
// intermediate image at least as large as the picture's rectangle in each direction, so that
// the smooth step only ever shrinks it a little; at least 1, and never larger than the
// renderer's biggest texture (a limit of 0 means none is known).
PixelSize ChoosePrescale(PixelSize picture, PixelSize maxTexture);

// The whole look's block: a surface pixel shown as w x h output pixels, h the whole number
// nearest 1.2 w so that the picture stays close to 4:3, w the largest for which
// the picture fits the output; 1 x 1 when not even that fits.
PixelSize WholeBlock(PixelSize output);

// Where the picture goes in an output and the whole-number factors of its first step: the
// picture's rectangle (PictureRect, or for the whole look WholeBlock's multiple of the surface
// centred) and its prescale (ChoosePrescale, or for the whole look the block itself).
struct PictureLayout {
  PixelSize output;
  PixelRect picture;
  PixelSize prescale;
  Look look = Look::kSharp;
  friend bool operator==(const PictureLayout&, const PictureLayout&) = default;
};
PictureLayout LayOut(PixelSize output, Look look, PixelSize maxTexture = {});

// How one output pixel of the picture's rectangle samples the surface along one direction, in
// the two steps above done as one: where smooth scaling of the prescaled image would sample
// the pixel's centre, the two prescaled pixels either side of that point, the surface texels
// those repeat, and the share of the second in the blend. Inside a block both are the same
// texel; only the pixels that straddle the edge between two blocks blend them.
struct TexelBlend {
  int first = 0;
  int second = 0;
  double secondWeight = 0;
};

// `pixel` counts from 0 across the picture's `extent` output pixels; `surfaceExtent` is 320 or
// 200 and `prescale` the whole-number factor for that direction (ChoosePrescale).
TexelBlend SharpBilinearTexel(int pixel, int extent, int surfaceExtent, int prescale);

// The scanline look lays a dark band one output row thick along the foot of each surface
// row, where that row ends in the picture's continuous coordinates: surface row s ends at
// (s + 1) * extent / 200 output rows down. Each output row is darkened by the share of it
// the band covers, so that every surface row's line weighs the same, one output row, and
// stands where its row ends, evenly spaced at any size; where the surface rows are whole
// numbers of output rows, that is the last output row of each, darkened in full. Lines are
// drawn only at two output rows a surface row or more (`extent` >= 400). `row` counts from 0
// down the picture's `extent` rows; the share is in kScanlineCoverWhole-ths of a row.
int ScanlineCover(int row, int extent);
inline constexpr int kScanlineCoverWhole = 200;
// A row wholly covered keeps kScanlineShade of each component's brightness; one covered in
// part loses that share of the darkening: it keeps 1 - (1 - 2/5) * cover. Each component is
// rounded to the nearest step, a half step up (never one at full cover: two fifths of a whole
// number falls on fifths).
inline constexpr int kScanlineShadeNumerator = 2;
inline constexpr int kScanlineShadeDenominator = 5;

// What a component `value` (0 to 255) becomes on a row with the band's `cover`.
constexpr int ScanlineShaded(int value, int cover) {
  const int whole = kScanlineShadeDenominator * kScanlineCoverWhole;
  const int keep = whole - (kScanlineShadeDenominator - kScanlineShadeNumerator) * cover;
  return (2 * value * keep + whole) / (2 * whole);
}

}  // namespace rowfall
