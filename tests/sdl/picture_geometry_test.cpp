#include "platform/sdl/picture_geometry.h"

#include <gtest/gtest.h>

#include <ostream>

namespace rowfall {

std::ostream& operator<<(std::ostream& out, const PixelRect& r) {
  return out << "(" << r.x << ", " << r.y << ") " << r.w << " x " << r.h;
}
std::ostream& operator<<(std::ostream& out, const PixelSize& s) {
  return out << s.w << " x " << s.h;
}

namespace {

struct RectCase {
  PixelSize output;
  PixelRect expected;
};

class PictureRectCases : public testing::TestWithParam<RectCase> {};

TEST_P(PictureRectCases, LargestCentredFourByThree) {
  const PixelRect rect = PictureRect(GetParam().output);
  EXPECT_EQ(rect, GetParam().expected) << "output " << GetParam().output;
  // Whatever the window, the picture keeps its shape to within rounding.
  if (rect.h > 0) {
    EXPECT_NEAR(static_cast<double>(rect.w) / rect.h, 4.0 / 3.0, 1.0 / rect.h);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Windows, PictureRectCases,
    testing::Values(RectCase{{1280, 960}, {0, 0, 1280, 960}},      // exactly 4:3
                    RectCase{{320, 240}, {0, 0, 320, 240}},        // the smallest window
                    RectCase{{1920, 1080}, {240, 0, 1440, 1080}},  // wide: pillarbox
                    RectCase{{1366, 768}, {171, 0, 1024, 768}},    // odd bar widths
                    RectCase{{800, 1000}, {0, 200, 800, 600}},     // tall: letterbox
                    RectCase{{1001, 1000}, {0, 124, 1001, 751}},   // rounded to nearest
                    RectCase{{321, 240}, {0, 0, 320, 240}},        // a one-pixel bar
                    RectCase{{0, 0}, {0, 0, 0, 0}},                // minimised
                    RectCase{{-5, 100}, {0, 50, 0, 0}}));

struct PrescaleCase {
  PixelSize picture;
  PixelSize maxTexture;
  PixelSize expected;
};

class PrescaleCases : public testing::TestWithParam<PrescaleCase> {};

TEST_P(PrescaleCases, SmallestWholeFactorsCoveringThePicture) {
  EXPECT_EQ(ChoosePrescale(GetParam().picture, GetParam().maxTexture), GetParam().expected)
      << "picture " << GetParam().picture;
}

INSTANTIATE_TEST_SUITE_P(
    Pictures, PrescaleCases,
    testing::Values(PrescaleCase{{1280, 960}, {}, {4, 5}},   // 1280 across, 1000 down
                    PrescaleCase{{320, 240}, {}, {1, 2}},    // rows 1.2 times as tall
                    PrescaleCase{{1440, 1080}, {}, {5, 6}},  // 1600 x 1200 shrunk a little
                    PrescaleCase{{640, 400}, {}, {2, 2}},    // exact multiples stay exact
                    PrescaleCase{{100, 75}, {}, {1, 1}},     // never below 1
                    PrescaleCase{{2880, 2160}, {2048, 2048}, {6, 10}},  // the texture limit
                    PrescaleCase{{2880, 2160}, {100, 100}, {1, 1}},     // a tiny limit
                    PrescaleCase{{20000, 15000}, {}, {kMaxPrescale, kMaxPrescale}}));

struct WindowCase {
  PixelSize desktop;
  PixelSize expected;
};

class InitialWindowCases : public testing::TestWithParam<WindowCase> {};

TEST_P(InitialWindowCases, LargestMultipleThatFitsComfortably) {
  EXPECT_EQ(InitialWindowSize(GetParam().desktop), GetParam().expected)
      << "desktop " << GetParam().desktop;
}

INSTANTIATE_TEST_SUITE_P(
    Desktops, InitialWindowCases,
    testing::Values(WindowCase{{1600, 1200}, {1280, 960}},
                    WindowCase{{1920, 1050}, {960, 720}},  // 1200 high would not fit
                    WindowCase{{2560, 1400}, {1600, 1200}}, WindowCase{{3840, 2110}, {2240, 1680}},
                    WindowCase{{1024, 768}, {640, 480}},
                    WindowCase{{300, 200}, {320, 240}},  // too small: the smallest anyway
                    WindowCase{{0, 0}, {320, 240}}));    // unknown desktop

}  // namespace
}  // namespace rowfall
