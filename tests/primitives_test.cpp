// The exact pixels each drawing primitive covers, its clipping, and the clearing operations.
#include <gtest/gtest.h>

#include "display/screen.h"
#include "headless/headless_machine.h"

namespace rowfall {
namespace {

class Primitives : public ::testing::Test {
 protected:
  void SetUp() override { hm.SetGraphicsMode(); }
  int Count(uint8_t colour) const {
    int n = 0;
    for (uint8_t p : hm.Surface()) n += p == colour;
    return n;
  }
  HeadlessMachine hm;
  Screen screen{hm};
};

struct BoxCase {
  int16_t x1, y1, x2, y2;
  int expectedPixels;
};

TEST_F(Primitives, FillBoxCoversBothCornersInEitherOrderAndClips) {
  const BoxCase cases[] = {
      {10, 20, 10 + 11, 20 + 7, 12 * 8},  // an invader's rectangle from its extent
      {10, 20, 10, 20, 1},                // extent (0, 0): one pixel
      {21, 27, 10, 20, 12 * 8},           // corners reversed
      {-5, -5, 2, 1, 3 * 2},              // clipped at the top-left
      {318, 198, 330, 210, 2 * 2},        // clipped at the bottom-right
      {320, 0, 400, 10, 0},               // wholly off the surface
  };
  for (const BoxCase& c : cases) {
    hm.SetGraphicsMode();
    screen.FillBox(c.x1, c.y1, c.x2, c.y2, 7);
    EXPECT_EQ(Count(7), c.expectedPixels) << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2;
  }
}

TEST_F(Primitives, ShotLineSetsFourPixelsAndGroundLineSpansThePlayArea) {
  screen.DrawLine(100, 50, 100, 53, 254);
  EXPECT_EQ(Count(254), 4);
  for (int y = 50; y <= 53; ++y) EXPECT_EQ(hm.PixelAt(100, y), 254);
  screen.DrawLine(32, 199, 287, 199, 247);
  EXPECT_EQ(Count(247), 256);
  EXPECT_EQ(hm.PixelAt(31, 199), 0);
  EXPECT_EQ(hm.PixelAt(288, 199), 0);
  // A line running off the surface keeps only its visible pixels.
  screen.DrawLine(5, 197, 5, 203, 9);
  EXPECT_EQ(Count(9), 3);
}

TEST_F(Primitives, ReadPixelIsMinusOneOffTheSurface) {
  screen.SetPixel(319, 199, 42);
  EXPECT_EQ(screen.ReadPixel(319, 199), 42);
  for (auto [x, y] : {std::pair{0, 200}, {0, 201}, {320, 0}, {-1, 0}, {0, -1}}) {
    EXPECT_EQ(screen.ReadPixel(static_cast<int16_t>(x), static_cast<int16_t>(y)), -1);
  }
  screen.SetPixel(-1, 5, 42);  // does nothing
  screen.SetPixel(5, 200, 42);
  EXPECT_EQ(Count(42), 1);
}

TEST_F(Primitives, CaptureAndPutCopyEveryPixelIncludingBackgroundAndZero) {
  ImageSet set(3, 2, 1, 8);
  screen.SetPixel(1, 1, 5);
  screen.SetPixel(3, 2, 0);
  screen.SetPixel(2, 2, 245);
  screen.CaptureImage(1, 1, 3, 2, set, 0);
  ASSERT_EQ(set.Slot(0).w, 3);
  ASSERT_EQ(set.Slot(0).h, 2);
  screen.FillBox(100, 100, 110, 110, 99);
  screen.PutImage(100, 100, set, 0);
  EXPECT_EQ(hm.PixelAt(100, 100), 5);
  EXPECT_EQ(hm.PixelAt(101, 101), 245);
  EXPECT_EQ(hm.PixelAt(102, 101), 0);  // index 0 is copied like any other
  EXPECT_EQ(hm.PixelAt(103, 100), 99);
  // A put that would reach past the edge writes only what lies on the surface.
  screen.PutImage(318, 199, set, 0);
  EXPECT_EQ(hm.PixelAt(318, 199), 5);
  EXPECT_EQ(hm.PixelAt(319, 199), 0);
}

TEST_F(Primitives, ClearPlayfieldPaintsBlackMarginsAndGreyPlayArea) {
  screen.ClearPlayfield(32, 256, 245);
  for (int y = 0; y < 200; ++y) {
    EXPECT_EQ(hm.PixelAt(31, y), 0);
    EXPECT_EQ(hm.PixelAt(288, y), 0);
    EXPECT_EQ(hm.PixelAt(32, y), 245);
    EXPECT_EQ(hm.PixelAt(287, y), 245);
  }
  EXPECT_EQ(Count(245), 256 * 200);
  screen.ClearScreen(245);
  EXPECT_EQ(Count(245), 320 * 200);
}

TEST(ImageBuffers, StrideIsFourPlusTheReducedExtentProduct) {
  const struct {
    int16_t a, b, stride;
  } cases[] = {{11, 4, 64},   {9, 5, 64}, {1, 3, 12}, {13, 4, 74},
               {18, 10, 213}, {2, 5, 22}, {0, 0, 5}};
  for (const auto& c : cases) EXPECT_EQ(ImageBufferWords(c.a, c.b), c.stride) << c.a << "," << c.b;
}

}  // namespace
}  // namespace rowfall
