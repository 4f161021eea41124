// The look drawn on the CPU against a reference worked out pixel by pixel in double precision
// from the mapping of look/geometry.h, and the bands the window-surface presenter draws.
#include "look/cpu_look.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "case_name.h"
#include "look/geometry.h"
#include "machine/dac.h"
#include "test_picture.h"

namespace rowfall {
namespace {

// Takes one 8-bit component out of a packed pixel. It returns a signed int so that two components
// can be subtracted: 3 minus 5 must give -2, not wrap round as an unsigned value would.
int Component(uint32_t pixel, int shift) {
  return static_cast<int>((pixel >> shift) & 0xFF);
}

// The colour of surface pixel (x, y), components 0 to 255 in red, green, blue order.
std::array<double, 3> TexelColour(const IndexedPicture& picture, int x, int y) {
  const uint8_t index = picture.pixels[static_cast<size_t>(y * kScreenWidth + x)];
  // Index 0 has no single colour for the whole picture: each surface row carries its own in
  // entryZeroByRow, so the row picks the colour here. Indexes 1 to 255 read the same palette on
  // every row.
  const DacColour c =
      index == 0 ? picture.entryZeroByRow[static_cast<size_t>(y)] : picture.palette[index];
  return {static_cast<double>(DacTo8Bit(c.red)), static_cast<double>(DacTo8Bit(c.green)),
          static_cast<double>(DacTo8Bit(c.blue))};
}

// What output pixel (x, y) should be, 0xAARRGGBB, from the layout and the mapping.
uint32_t Reference(const IndexedPicture& picture, const PictureLayout& layout, int x, int y) {
  const PixelRect& rect = layout.picture;
  if (x < rect.x || y < rect.y || x >= rect.x + rect.w || y >= rect.y + rect.h) return 0xFF000000u;
  const TexelBlend across = SharpBilinearTexel(x - rect.x, rect.w, kScreenWidth, layout.prescale.w);
  const TexelBlend down = SharpBilinearTexel(y - rect.y, rect.h, kScreenHeight, layout.prescale.h);
  const int cover = layout.look == Look::kScanlines ? ScanlineCover(y - rect.y, rect.h) : 0;
  // The share of the darkening the row takes: three fifths of its brightness at full cover.
  const double kept =
      1 - (1 - static_cast<double>(kScanlineShadeNumerator) / kScanlineShadeDenominator) * cover /
              kScanlineCoverWhole;
  uint32_t result = 0xFF000000u;
  for (int i = 0; i < 3; ++i) {
    auto at = [&](int tx, int ty) { return TexelColour(picture, tx, ty)[static_cast<size_t>(i)]; };
    const double top = at(across.first, down.first) * (1 - across.secondWeight) +
                       at(across.second, down.first) * across.secondWeight;
    const double bottom = at(across.first, down.second) * (1 - across.secondWeight) +
                          at(across.second, down.second) * across.secondWeight;
    double value = top * (1 - down.secondWeight) + bottom * down.secondWeight;
    if (cover > 0) value = std::round(value) * kept;
    result |= static_cast<uint32_t>(std::lround(value)) << (16 - 8 * i);
  }
  return result;
}

struct DrawCase {
  const char* name;
  PixelSize output;
  Look look;
  // The largest difference from the reference in any component: 0 where nothing is blended.
  int tolerance;
};

class DrawCases : public testing::TestWithParam<DrawCase> {};

// Compares a whole draw with Reference. It keeps the largest difference instead of stopping at the
// first, so a failure reports how far off the drawing is and where it is worst.
TEST_P(DrawCases, EveryPixelAsTheMappingSays) {
  const DrawCase& c = GetParam();
  const IndexedPicture picture = TestPicture();
  const std::vector<uint32_t> drawn = DrawPicture(picture, c.output, c.look, kArgb8888);
  ASSERT_EQ(drawn.size(), static_cast<size_t>(c.output.w) * static_cast<size_t>(c.output.h));
  const PictureLayout layout = LayOut(c.output, c.look);
  int worst = 0;
  int worstX = 0;
  int worstY = 0;
  for (int y = 0; y < c.output.h; ++y) {
    for (int x = 0; x < c.output.w; ++x) {
      const uint32_t got = drawn[static_cast<size_t>(y * c.output.w + x)];
      const uint32_t want = Reference(picture, layout, x, y);
      // Alpha must match exactly; the tolerance covers the three colour components only.
      ASSERT_EQ(got >> 24, 0xFFu) << x << ", " << y;
      for (const int shift : {16, 8, 0}) {
        const int off = std::abs(Component(got, shift) - Component(want, shift));
        if (off > worst) {
          worst = off;
          worstX = x;
          worstY = y;
        }
      }
    }
  }
  EXPECT_LE(worst, c.tolerance) << "worst at " << worstX << ", " << worstY;
}

INSTANTIATE_TEST_SUITE_P(
    Outputs, DrawCases,
    testing::Values(DrawCase{"Sharp1600x1200", {1600, 1200}, Look::kSharp, 0},  // 5 x 6 blocks
                    DrawCase{"Sharp1700x1200", {1700, 1200}, Look::kSharp, 0},  // bars beside
                    DrawCase{"Sharp640x400In640x480", {640, 480}, Look::kSharp, 1},
                    DrawCase{"Sharp1280x960", {1280, 960}, Look::kSharp, 1},
                    DrawCase{"Sharp1366x768", {1366, 768}, Look::kSharp, 1},
                    DrawCase{"Sharp1001x1000", {1001, 1000}, Look::kSharp, 2},  // blends both ways
                    DrawCase{"Sharp320x240", {320, 240}, Look::kSharp, 1},
                    DrawCase{"Sharp200x150", {200, 150}, Look::kSharp, 1},  // shrunk
                    DrawCase{"Whole1280x960", {1280, 960}, Look::kWhole, 0},
                    DrawCase{"Whole1920x1080", {1920, 1080}, Look::kWhole, 0},
                    DrawCase{"Whole300x180", {300, 180}, Look::kWhole, 0},  // cropped
                    DrawCase{"Scanlines1600x1200", {1600, 1200}, Look::kScanlines, 0},
                    DrawCase{"Scanlines1280x960", {1280, 960}, Look::kScanlines, 1},
                    DrawCase{"Scanlines640x480", {640, 480}, Look::kScanlines, 1},
                    DrawCase{"Scanlines960x720", {960, 720}, Look::kScanlines, 1},
                    DrawCase{"Scanlines1000x750", {1000, 750}, Look::kScanlines, 2},
                    DrawCase{"Scanlines320x240", {320, 240}, Look::kScanlines, 1}),
    CaseName{});

// Uses the kArgb8888 draw as the yardstick for two other layouts, at a size where colours are
// blended. A pixel 0xFF102030 must come out as 0xFF302010 in kAbgr8888 and as 0x30201000 in the
// format without alpha.
TEST(CpuLook, FormatsPlaceTheSameComponentsInTheirOwnBytes) {
  const IndexedPicture picture = TestPicture();
  const PixelSize size{1000, 700};
  const std::vector<uint32_t> argb = DrawPicture(picture, size, Look::kSharp, kArgb8888);
  const std::vector<uint32_t> abgr = DrawPicture(picture, size, Look::kSharp, kAbgr8888);
  // Red, green and blue start at bits 8, 16 and 24. The final 0 means that no alpha is added, so
  // the lowest byte is expected to stay zero.
  constexpr PixelFormat kNoAlphaBgrx{8, 16, 24, 0};
  const std::vector<uint32_t> bgrx = DrawPicture(picture, size, Look::kSharp, kNoAlphaBgrx);
  for (size_t i = 0; i < argb.size(); ++i) {
    const uint32_t p = argb[i];
    const uint32_t r = (p >> 16) & 0xFF;
    const uint32_t g = (p >> 8) & 0xFF;
    const uint32_t b = p & 0xFF;
    ASSERT_EQ(abgr[i], 0xFF000000u | (b << 16) | (g << 8) | r) << i;
    ASSERT_EQ(bgrx[i], (b << 24) | (g << 16) | (r << 8)) << i;
  }
}

// One colour over the whole surface: each output row's loss of brightness is the scanline's
// alone.
IndexedPicture OneColour() {
  IndexedPicture picture;
  picture.pixels.fill(7);
  picture.palette[7] = DacColour{63, 50, 20};
  return picture;
}

struct SizeCase {
  const char* name;
  PixelSize output;
};

class EvenLines : public testing::TestWithParam<SizeCase> {};

// At any size each surface row's line takes the same brightness away, and its middle stands
// half a row above the foot of its surface row, so the lines are evenly spaced.
TEST_P(EvenLines, EverySurfaceRowsLineWeighsTheSameAndStandsAtItsFoot) {
  const PixelSize output = GetParam().output;
  const IndexedPicture picture = OneColour();
  const std::vector<uint32_t> drawn = DrawPicture(picture, output, Look::kScanlines, kArgb8888);
  const PictureLayout layout = LayOut(output, Look::kScanlines);
  const PixelRect& rect = layout.picture;
  ASSERT_NE(rect.h % kScreenHeight, 0) << "a size that is no whole multiple";
  const int full = DacTo8Bit(63);
  // What each surface row's line takes away, in the red component, and where its middle is.
  std::vector<double> loss(static_cast<size_t>(kScreenHeight), 0);
  std::vector<double> moment(static_cast<size_t>(kScreenHeight), 0);
  for (int row = 0; row < rect.h; ++row) {
    const uint32_t pixel =
        drawn[static_cast<size_t>((rect.y + row) * output.w + rect.x + rect.w / 2)];
    const int lost = full - Component(pixel, 16);
    ASSERT_GE(lost, 0);
    if (lost == 0) continue;
    // The line of the first surface row that ends below the row's top.
    const int line = static_cast<int>(int64_t{row} * kScreenHeight / rect.h);
    loss[static_cast<size_t>(line)] += lost;
    moment[static_cast<size_t>(line)] += lost * (row + 0.5);
  }
  // A whole row covered loses three fifths, rounded: 153 of 255.
  const double whole = full - (4 * full + 5) / 10;
  for (int s = 0; s < kScreenHeight; ++s) {
    const double foot = static_cast<double>(s + 1) * rect.h / kScreenHeight;
    // Each of the (at most two) rows it shares rounds by half a step.
    EXPECT_NEAR(loss[static_cast<size_t>(s)], whole, 1.0) << "surface row " << s;
    EXPECT_NEAR(moment[static_cast<size_t>(s)] / loss[static_cast<size_t>(s)], foot - 0.5, 0.02)
        << "surface row " << s;
  }
}

INSTANTIATE_TEST_SUITE_P(Sizes, EvenLines,
                         testing::Values(SizeCase{"At640x480", {640, 480}},    // 2.4 rows a row
                                         SizeCase{"At960x720", {960, 720}},    // 3.6
                                         SizeCase{"At1280x960", {1280, 960}},  // 4.8
                                         SizeCase{"At1366x768", {1366, 768}},  // 3.84, bars beside
                                         SizeCase{"At1000x1000", {1000, 1000}}),  // 3.75
                         CaseName{});

// Where every surface row is a whole number of output rows the lines are as they have always
// been: the last output row of each surface row at two fifths of the sharp look's brightness,
// every other row the sharp look's own.
TEST(CpuLook, AtWholeScalesTheScanlinesAreTheSharpLooksLastRowsAtTwoFifths) {
  const IndexedPicture picture = TestPicture();
  for (const PixelSize output : {PixelSize{1600, 1200}, PixelSize{800, 600}, PixelSize{533, 400},
                                 PixelSize{1400, 1000}, PixelSize{1600, 1300}}) {
    const PictureLayout layout = LayOut(output, Look::kScanlines);
    const PixelRect& rect = layout.picture;
    ASSERT_EQ(rect.h % kScreenHeight, 0) << output.w << "x" << output.h;
    const int perRow = rect.h / kScreenHeight;
    const std::vector<uint32_t> lined = DrawPicture(picture, output, Look::kScanlines, kArgb8888);
    const std::vector<uint32_t> sharp = DrawPicture(picture, output, Look::kSharp, kArgb8888);
    for (int y = 0; y < output.h; ++y) {
      const bool line = y >= rect.y && y < rect.y + rect.h && (y - rect.y + 1) % perRow == 0;
      for (int x = 0; x < output.w; ++x) {
        const size_t at = static_cast<size_t>(y * output.w + x);
        uint32_t want = sharp[at];
        if (line && x >= rect.x && x < rect.x + rect.w) {
          want = 0xFF000000u;
          for (const int shift : {16, 8, 0}) {
            want |= static_cast<uint32_t>((4 * Component(sharp[at], shift) + 5) / 10) << shift;
          }
        }
        ASSERT_EQ(lined[at], want) << output.w << "x" << output.h << " at " << x << ", " << y;
      }
    }
  }
}

// The band is half-open: it includes first and excludes end. It may reach beyond the output, and
// Draw must then clip it.
struct BandCase {
  const char* name;
  PixelSize output;
  Look look;
  RowBand band;
};

class BandCases : public testing::TestWithParam<BandCase> {};

TEST_P(BandCases, WritesItsRowsAsTheWholeDrawAndNothingElse) {
  const BandCase& c = GetParam();
  const IndexedPicture picture = TestPicture();
  const std::vector<uint32_t> whole = DrawPicture(picture, c.output, c.look, kArgb8888);
  // A pitch wider than the rows: the gap between them must stay untouched too.
  const int pitch = c.output.w + 3;
  // Drawn kArgb8888 pixels have 0xFF in the top byte, so this value cannot be mistaken for one.
  constexpr uint32_t kUntouched = 0x12345678u;
  std::vector<uint32_t> buffer(static_cast<size_t>(pitch) * static_cast<size_t>(c.output.h),
                               kUntouched);
  CpuLook look(c.output, c.look);
  // The pointer is to output row 0, not to the band's first row, and the pitch is given in bytes
  // while `pitch` counts pixels. The buffer has only c.output.h rows, so a band such as 900 to
  // 2000 must stop at its last row.
  look.Draw(picture, c.band.first, c.band.end, buffer.data(),
            static_cast<size_t>(pitch) * sizeof(uint32_t), kArgb8888);
  for (int y = 0; y < c.output.h; ++y) {
    const bool inBand = y >= c.band.first && y < c.band.end;
    for (int x = 0; x < pitch; ++x) {
      const uint32_t got = buffer[static_cast<size_t>(y * pitch + x)];
      if (inBand && x < c.output.w) {
        ASSERT_EQ(got, whole[static_cast<size_t>(y * c.output.w + x)]) << x << ", " << y;
      } else {
        ASSERT_EQ(got, kUntouched) << x << ", " << y;
      }
    }
  }
}

// Covers single rows at both ends, bands clipped at either side and an empty band that writes
// nothing. At 800x1000 the sharp picture is 600 rows tall, so rows 10 to 19 hold only black bar,
// which must still be written.
INSTANTIATE_TEST_SUITE_P(
    Bands, BandCases,
    testing::Values(BandCase{"FirstRow", {1280, 960}, Look::kSharp, {0, 1}},
                    BandCase{"Middle", {1366, 768}, Look::kSharp, {100, 337}},
                    BandCase{"LastRow", {1280, 960}, Look::kScanlines, {959, 960}},
                    BandCase{"ClippedAbove", {640, 480}, Look::kSharp, {-5, 50}},
                    BandCase{"ClippedBelow", {800, 1000}, Look::kWhole, {900, 2000}},
                    BandCase{"InTheBarsOnly", {800, 1000}, Look::kSharp, {10, 20}},
                    BandCase{"Empty", {640, 480}, Look::kSharp, {300, 300}}),
    CaseName{});

struct ChangeCase {
  const char* name;
  PixelSize output;
  Look look;
};

class ChangedRowCases : public testing::TestWithParam<ChangeCase> {};

// A change to one surface row shows only in the band of output rows that RowsShowing names,
// and drawing that band again over the old picture gives exactly the new one.
TEST_P(ChangedRowCases, TheBandOfAChangedRowIsAllThatChanges) {
  const ChangeCase& c = GetParam();
  const IndexedPicture before = TestPicture();
  const std::vector<uint32_t> old = DrawPicture(before, c.output, c.look, kArgb8888);
  // One CpuLook serves every changed row below, so its answers must depend on its size and look,
  // not on what it drew before.
  CpuLook look(c.output, c.look);
  for (const int changed : {0, 1, 57, 100, 198, 199}) {
    IndexedPicture after = before;
    for (int x = 0; x < kScreenWidth; ++x) {
      // Flipping the top bit gives every pixel of the row a different index. It also turns 128
      // into 0, so such pixels start to show the row's own entry-zero colour, set to full white
      // below.
      uint8_t& index = after.pixels[static_cast<size_t>(changed * kScreenWidth + x)];
      index = static_cast<uint8_t>(index ^ 0x80);
    }
    after.entryZeroByRow[static_cast<size_t>(changed)] = DacColour{63, 63, 63};
    const std::vector<uint32_t> fresh = DrawPicture(after, c.output, c.look, kArgb8888);
    const RowBand band = look.RowsShowing(changed, changed + 1);
    ASSERT_FALSE(band.Empty()) << "surface row " << changed;
    // Starts empty. The first differing row sets `first` and each later one moves `end`, so
    // differences in rows 48 to 52 give 48 to 53, with the end excluded.
    RowBand differing;
    for (int y = 0; y < c.output.h; ++y) {
      const auto row = static_cast<size_t>(y * c.output.w);
      if (!std::equal(&old[row], &old[row] + c.output.w, &fresh[row])) {
        if (differing.Empty()) differing.first = y;
        differing.end = y + 1;
      }
    }
    // Every row that changed is in the band, and the band has no row to spare at either end.
    EXPECT_EQ(band, differing) << "surface row " << changed;
    // Starts from the old drawing, so a row that the band missed would keep its old pixels and
    // fail the comparison with the fresh one.
    std::vector<uint32_t> repainted = old;
    look.Draw(after, band.first, band.end, repainted.data(),
              static_cast<size_t>(c.output.w) * sizeof(uint32_t), kArgb8888);
    EXPECT_TRUE(repainted == fresh) << "surface row " << changed;
  }
  // Several rows: the band from the first one's to the last one's.
  EXPECT_EQ(look.RowsShowing(10, 20),
            (RowBand{look.RowsShowing(10, 11).first, look.RowsShowing(19, 20).end}));
  // The band of the whole surface starts where surface row 0 first shows, and an empty surface
  // range gives an empty band.
  EXPECT_EQ(look.RowsShowing(0, kScreenHeight).first, look.RowsShowing(0, 1).first);
  EXPECT_TRUE(look.RowsShowing(5, 5).Empty());
}

// Most of these heights are not whole multiples of the 200 surface rows. At 640x480 a surface row
// is 2.4 output rows tall, so the edge between rows 0 and 1 falls inside output row 2, and the
// bands of neighbours can overlap.
INSTANTIATE_TEST_SUITE_P(Outputs, ChangedRowCases,
                         testing::Values(ChangeCase{"Sharp1280x960", {1280, 960}, Look::kSharp},
                                         ChangeCase{"Sharp640x480", {640, 480}, Look::kSharp},
                                         ChangeCase{"Sharp1366x768", {1366, 768}, Look::kSharp},
                                         ChangeCase{"Sharp1000x700", {1000, 700}, Look::kSharp},
                                         ChangeCase{"Sharp320x240", {320, 240}, Look::kSharp},
                                         ChangeCase{"Whole1280x960", {1280, 960}, Look::kWhole},
                                         ChangeCase{
                                             "Scanlines1280x960", {1280, 960}, Look::kScanlines}),
                         CaseName{});

}  // namespace
}  // namespace rowfall
