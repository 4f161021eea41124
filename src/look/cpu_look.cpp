/*
 * Turns palette indices into 32-bit output pixels in two passes, across and then down. The CpuLook
 * constructor works out, for each visible output column and row, which two texels it mixes and in
 * what share, so that Draw only looks things up. Draw fetches surface rows through ScaledRow,
 * which colours and widens a row at its first use in that call and keeps it for the neighbouring
 * output rows. To redraw only what changed, ChangedSurfaceRows finds the surface bands,
 * OutputRowsToDraw maps them to output bands, and each of those goes to Draw.
 */
#include "look/cpu_look.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "machine/dac.h"
#include "machine/machine.h"

namespace rowfall {
namespace {

// The weight of the second texel in 256ths.
uint16_t Weight256(double secondWeight) {
  // A share of 0.5 gives 128. One below 1/512 rounds to 0, which the drawing code takes as a plain
  // copy.
  return static_cast<uint16_t>(std::lround(secondWeight * 256.0));
}

// Mixes two pixels byte by byte, `w` 256ths of the second: two bytes at a time in the lanes of
// one multiplication, which cannot carry into each other (255 * 256 + 128 < 65536). Whatever
// the format, each component is one byte, and equal bytes (the opaque one) stay as they are.
inline uint32_t Blend(uint32_t a, uint32_t b, uint32_t w) {
  // Needs w in 0 to 256, or this wraps round. Bytes 200 and 100 with w = 64 give 200 * 192 + 100 *
  // 64 + 128 = 44928, and 44928 / 256 drops to 175.
  const uint32_t keep = 256 - w;
  const uint32_t evens =
      (((a & 0x00FF00FFu) * keep + (b & 0x00FF00FFu) * w + 0x00800080u) >> 8) & 0x00FF00FFu;
  // The other two bytes are moved down into the lanes first. Their products then already stand one
  // byte higher, where the result belongs, so only the mask is needed and no shift back.
  const uint32_t odds =
      (((a >> 8) & 0x00FF00FFu) * keep + ((b >> 8) & 0x00FF00FFu) * w + 0x00800080u) & 0xFF00FF00u;
  return evens | odds;
}

// Each component's brightness on a row that a scanline covers by `cover`.
std::array<uint8_t, 256> ShadeTable(int cover) {
  std::array<uint8_t, 256> shaded{};
  for (int v = 0; v < 256; ++v) {
    shaded[static_cast<size_t>(v)] = static_cast<uint8_t>(ScanlineShaded(v, cover));
  }
  return shaded;
}

// The fourth byte is taken from the format and not from the pixel, so shading never darkens it.
inline uint32_t Shaded(uint32_t pixel, PixelFormat format, const std::array<uint8_t, 256>& shade) {
  auto part = [pixel, &shade](int shift) {
    return uint32_t{shade[(pixel >> shift) & 0xFF]} << shift;
  };
  return format.opaque | part(format.redShift) | part(format.greenShift) | part(format.blueShift);
}

// The pitch counts bytes and may exceed the row's own width, so the step is made on a byte
// pointer.
uint32_t* Row(uint32_t* pixels, size_t pitchBytes, int y) {
  return reinterpret_cast<uint32_t*>(reinterpret_cast<unsigned char*>(pixels) +
                                     static_cast<size_t>(y) * pitchBytes);
}

// The row's colour of entry 0 counts even if no pixel in the row has index 0; that costs a
// needless redraw at worst.
bool SameRow(const IndexedPicture& a, const IndexedPicture& b, int y) {
  const size_t row = static_cast<size_t>(y) * kScreenWidth;
  return a.entryZeroByRow[static_cast<size_t>(y)] == b.entryZeroByRow[static_cast<size_t>(y)] &&
         std::memcmp(&a.pixels[row], &b.pixels[row], kScreenWidth) == 0;
}

}  // namespace

std::vector<RowBand> ChangedSurfaceRows(const IndexedPicture& before, const IndexedPicture& after) {
  // Entry 0 is left out because drawing takes that colour from entryZeroByRow, which SameRow
  // compares row by row.
  if (!std::equal(before.palette.begin() + 1, before.palette.end(), after.palette.begin() + 1)) {
    return {RowBand{0, kScreenHeight}};
  }
  std::vector<RowBand> bands;
  for (int y = 0; y < kScreenHeight; ++y) {
    if (SameRow(before, after, y)) continue;
    // Ends are exclusive, so a band ending at y is continued by row y: changed rows 3, 4 and 7
    // give [3, 5) and [7, 8).
    if (!bands.empty() && bands.back().end == y) {
      bands.back().end = y + 1;
    } else {
      bands.push_back(RowBand{y, y + 1});
    }
  }
  return bands;
}

std::vector<RowBand> OutputRowsToDraw(const CpuLook& look, const std::vector<RowBand>& changed) {
  std::vector<RowBand> rows;
  for (const RowBand& band : changed) {
    const RowBand shown = look.RowsShowing(band.first, band.end);
    if (shown.Empty()) continue;
    // Separate surface bands can share an output row that blends a row of each. Looking at the
    // last band alone is enough because `changed` runs from top to bottom.
    if (!rows.empty() && shown.first <= rows.back().end) {
      rows.back().end = std::max(rows.back().end, shown.end);
    } else {
      rows.push_back(shown);
    }
  }
  return rows;
}

uint32_t PackDac(DacColour colour, PixelFormat format) {
  return format.opaque | (uint32_t{DacTo8Bit(colour.red)} << format.redShift) |
         (uint32_t{DacTo8Bit(colour.green)} << format.greenShift) |
         (uint32_t{DacTo8Bit(colour.blue)} << format.blueShift);
}

CpuLook::CpuLook(PixelSize output, Look look) : layout_(LayOut(output, look)) {
  const PixelRect& picture = layout_.picture;
  // The picture can be larger than the output. With x = -10 and w = 340 in an output 320 wide,
  // visible_ is 0 to 320, and its first column shows picture column 10.
  const int left = std::max(picture.x, 0);
  const int top = std::max(picture.y, 0);
  const int right = std::min(picture.x + picture.w, layout_.output.w);
  const int bottom = std::min(picture.y + picture.h, layout_.output.h);
  visible_ = PixelRect{left, top, std::max(right - left, 0), std::max(bottom - top, 0)};

  auto tap = [](const TexelBlend& blend) {
    Tap t;
    t.first = static_cast<uint16_t>(blend.first);
    t.second = static_cast<uint16_t>(blend.second);
    t.weight = Weight256(blend.secondWeight);
    // Without this the unused second row would still be entered in showing_, and a change to it
    // would redraw output rows that do not show it.
    if (t.weight == 0) t.second = t.first;
    return t;
  };
  columns_.resize(static_cast<size_t>(visible_.w));
  for (int c = 0; c < visible_.w; ++c) {
    columns_[static_cast<size_t>(c)] = tap(SharpBilinearTexel(visible_.x + c - picture.x, picture.w,
                                                              kScreenWidth, layout_.prescale.w));
  }
  rows_.resize(static_cast<size_t>(visible_.h));
  // Holds each table's place in shades_ plus one, so 0 means not built yet. The same number goes
  // into the row's shade, where 0 means no shading.
  std::array<int, kScanlineCoverWhole + 1> shadeOfCover{};
  showing_.assign(kScreenHeight, RowBand{});
  for (int r = 0; r < visible_.h; ++r) {
    const int row = visible_.y + r - picture.y;
    RowTap& rt = rows_[static_cast<size_t>(r)];
    rt.tap = tap(SharpBilinearTexel(row, picture.h, kScreenHeight, layout_.prescale.h));
    const int cover = look == Look::kScanlines ? ScanlineCover(row, picture.h) : 0;
    if (cover > 0) {
      // One table for each cover the rows have: a handful at any size.
      int& index = shadeOfCover[static_cast<size_t>(cover)];
      if (index == 0) {
        shades_.push_back(ShadeTable(cover));
        index = static_cast<int>(shades_.size());
      }
      rt.shade = static_cast<uint16_t>(index);
    }
    for (const int s : {int{rt.tap.first}, int{rt.tap.second}}) {
      RowBand& band = showing_[static_cast<size_t>(s)];
      const int y = visible_.y + r;
      // An empty band must take this row first: its default first of 0 would otherwise win the min
      // below and stretch the band to the top.
      if (band.Empty()) band = RowBand{y, y + 1};
      band.first = std::min(band.first, y);
      band.end = std::max(band.end, y + 1);
    }
  }
  scaled_.resize(static_cast<size_t>(kScreenHeight) * static_cast<size_t>(visible_.w));
  scaledDone_.assign(kScreenHeight, false);
}

RowBand CpuLook::RowsShowing(int firstSurfaceRow, int endSurfaceRow) const {
  RowBand all;
  for (int s = std::max(firstSurfaceRow, 0); s < std::min(endSurfaceRow, kScreenHeight); ++s) {
    const RowBand& band = showing_[static_cast<size_t>(s)];
    if (band.Empty()) continue;
    // Starts from a real band for the same reason. The result is one span from the topmost to the
    // lowest row, including any rows between.
    if (all.Empty()) all = band;
    all.first = std::min(all.first, band.first);
    all.end = std::max(all.end, band.end);
  }
  return all;
}

// Works only inside Draw, which sets picture_, format_ and the colours from 1 up.
const uint32_t* CpuLook::ScaledRow(int surfaceRow) {
  uint32_t* line = &scaled_[static_cast<size_t>(surfaceRow) * static_cast<size_t>(visible_.w)];
  if (scaledDone_[static_cast<size_t>(surfaceRow)]) return line;
  scaledDone_[static_cast<size_t>(surfaceRow)] = true;
  // Entry 0 differs from row to row, so it is replaced before each row is coloured. This is sound
  // because a row is finished before the next begins.
  colours_[0] = PackDac(picture_->entryZeroByRow[static_cast<size_t>(surfaceRow)], format_);
  const uint8_t* indices = &picture_->pixels[static_cast<size_t>(surfaceRow) * kScreenWidth];
  for (size_t c = 0; c < columns_.size(); ++c) {
    const Tap& t = columns_[c];
    const uint32_t first = colours_[indices[t.first]];
    line[c] = t.weight == 0 ? first : Blend(first, colours_[indices[t.second]], t.weight);
  }
  return line;
}

void CpuLook::Draw(const IndexedPicture& picture, int firstRow, int endRow, uint32_t* pixels,
                   size_t pitchBytes, PixelFormat format) {
  const PixelSize out = layout_.output;
  firstRow = std::clamp(firstRow, 0, out.h);
  // Clamped from firstRow up, so a reversed range becomes empty instead of negative.
  endRow = std::clamp(endRow, firstRow, out.h);
  if (endRow == firstRow || out.w == 0) return;
  picture_ = &picture;
  format_ = format;
  for (size_t i = 1; i < kPaletteEntries; ++i) colours_[i] = PackDac(picture.palette[i], format);
  // The kept rows hold the last call's picture, palette and format, so none may be carried over.
  std::fill(scaledDone_.begin(), scaledDone_.end(), false);
  const uint32_t black = format.opaque;
  const auto width = static_cast<size_t>(visible_.w);
  for (int y = firstRow; y < endRow; ++y) {
    uint32_t* row = Row(pixels, pitchBytes, y);
    // The zero-width test also keeps ScaledRow from indexing scaled_ when it is empty.
    if (y < visible_.y || y >= visible_.y + visible_.h || visible_.w == 0) {
      std::fill(row, row + out.w, black);
      continue;
    }
    std::fill(row, row + visible_.x, black);
    std::fill(row + visible_.x + visible_.w, row + out.w, black);
    const RowTap& rt = rows_[static_cast<size_t>(y - visible_.y)];
    uint32_t* dst = row + visible_.x;
    const uint32_t* first = ScaledRow(rt.tap.first);
    if (rt.tap.weight == 0) {
      std::memcpy(dst, first, width * sizeof(uint32_t));
    } else {
      // `first` stays valid across this call: scaled_ has its full size from the constructor, with
      // a separate line for each surface row.
      const uint32_t* second = ScaledRow(rt.tap.second);
      for (size_t c = 0; c < width; ++c) dst[c] = Blend(first[c], second[c], rt.tap.weight);
    }
    // Shading comes after the blend and works on dst, so the kept rows stay unshaded for other
    // output rows with a different cover.
    if (rt.shade != 0) {
      const std::array<uint8_t, 256>& shade = shades_[rt.shade - 1u];
      for (size_t c = 0; c < width; ++c) dst[c] = Shaded(dst[c], format, shade);
    }
  }
  picture_ = nullptr;
}

std::vector<uint32_t> DrawPicture(const IndexedPicture& picture, PixelSize output, Look look,
                                  PixelFormat format) {
  // Negative sizes become 0, and an empty output returns before any table is built.
  const PixelSize size{std::max(output.w, 0), std::max(output.h, 0)};
  std::vector<uint32_t> pixels(static_cast<size_t>(size.w) * static_cast<size_t>(size.h));
  if (pixels.empty()) return pixels;
  CpuLook cpuLook(size, look);
  cpuLook.Draw(picture, 0, size.h, pixels.data(), static_cast<size_t>(size.w) * sizeof(uint32_t),
               format);
  return pixels;
}

}  // namespace rowfall
