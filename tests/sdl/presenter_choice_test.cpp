// The automatic choice of presenter from OpenGL's renderer name, and the rows the window
// surface draws again for a changed picture.
#include "platform/sdl/present/presenter_choice.h"

#include <gtest/gtest.h>

#include "case_name.h"
#include "look/cpu_look.h"
#include "platform/sdl/present/surface_presenter.h"
#include "test_picture.h"

namespace rowfall {
namespace {

using enum PresenterChoice;

struct OrderCase {
  const char* name;
  PresenterChoice asked;
  // No value means there is no OpenGL renderer name to judge by, which is different from a name
  // that isn't recognised.
  std::optional<std::string> glRenderer;
  std::vector<PresenterChoice> order;
};

class OrderCases : public testing::TestWithParam<OrderCase> {};

// Comparing whole vectors checks the length as well as the order, so an extra or missing fallback
// fails too.
TEST_P(OrderCases, TriedInThisOrder) {
  EXPECT_EQ(PresenterOrder(GetParam().asked, GetParam().glRenderer), GetParam().order);
}

// With kAuto, a software renderer's name puts the surface first and a GPU's puts OpenGL first. The
// AMD name contains "LLVM" and the Intel one "Mesa", so neither word alone may count as software.
// A presenter asked for by name goes first whatever the renderer, and kSdlRenderer has no
// fallback.
INSTANTIATE_TEST_SUITE_P(
    Machines, OrderCases,
    testing::Values(
        OrderCase{"AutoOnLlvmpipe",
                  kAuto,
                  "llvmpipe (LLVM 15.0.6, 256 bits)",
                  {kSurface, kOpenGl, kSdlRenderer}},
        OrderCase{"AutoOnSoftpipe", kAuto, "softpipe", {kSurface, kOpenGl, kSdlRenderer}},
        OrderCase{"AutoOnSwrast", kAuto, "Mesa DRI Swrast", {kSurface, kOpenGl, kSdlRenderer}},
        OrderCase{"AutoOnClassicSoftware",
                  kAuto,
                  "Software Rasterizer",
                  {kSurface, kOpenGl, kSdlRenderer}},
        OrderCase{"AutoOnAGpu",
                  kAuto,
                  "AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49)",
                  {kOpenGl, kSurface, kSdlRenderer}},
        OrderCase{"AutoOnIntel",
                  kAuto,
                  "Mesa Intel(R) UHD Graphics 620 (KBL GT2)",
                  {kOpenGl, kSurface, kSdlRenderer}},
        OrderCase{"AutoWithoutOpenGl", kAuto, std::nullopt, {kSurface, kSdlRenderer}},
        OrderCase{"OpenGlAskedOnLlvmpipe", kOpenGl, "llvmpipe", {kOpenGl, kSurface, kSdlRenderer}},
        OrderCase{"SurfaceAskedOnAGpu",
                  kSurface,
                  "NVIDIA GeForce GTX 1060/PCIe/SSE2",
                  {kSurface, kOpenGl, kSdlRenderer}},
        OrderCase{"RendererForComparisons", kSdlRenderer, std::nullopt, {kSdlRenderer}}),
    CaseName{});

TEST(PresenterChoiceNames, TheSettingsThreeNames) {
  for (const PresenterChoice choice : {kAuto, kOpenGl, kSurface}) {
    EXPECT_EQ(PresenterChoiceFromName(PresenterChoiceName(choice)), choice);
  }
  // kSdlRenderer is a valid choice, yet this spelling of it is refused, as is "opengl" for
  // kOpenGl.
  EXPECT_EQ(PresenterChoiceFromName("sdl-renderer"), std::nullopt);
  EXPECT_EQ(PresenterChoiceFromName("opengl"), std::nullopt);
  EXPECT_EQ(PresenterChoiceFromName(""), std::nullopt);
}

TEST(ChangedRows, PaletteRowsAndEntryZero) {
  const IndexedPicture before = TestPicture();
  EXPECT_TRUE(ChangedSurfaceRows(before, before).empty());
  // Entry 0 is never shown from the palette: changing it changes nothing.
  IndexedPicture after = before;
  after.palette[0] = DacColour{63, 0, 0};
  EXPECT_TRUE(ChangedSurfaceRows(before, after).empty());
  // Any other entry: every row.
  after.palette[255].blue ^= 1;
  // Bands are half-open, first row to one past the last, so this one covers the whole screen.
  EXPECT_EQ(ChangedSurfaceRows(before, after), (std::vector<RowBand>{{0, kScreenHeight}}));
  // Pixels in rows 3, 4 and 9, and the raster band's colour on row 199: three runs.
  after = before;
  // Flipping the lowest bit guarantees a change whatever the test picture holds. The last pixel of
  // row 3 and the first of row 4 are neighbours in memory, so a slip in splitting pixels into rows
  // would show here.
  after.pixels[3 * kScreenWidth + 319] ^= 1;
  after.pixels[4 * kScreenWidth] ^= 1;
  after.pixels[9 * kScreenWidth + 100] ^= 1;
  after.entryZeroByRow[199].red ^= 1;
  // Rows 3 and 4 touch and join as {3, 5}; row 199 is found through its entry-zero colour alone,
  // with no pixel changed.
  EXPECT_EQ(ChangedSurfaceRows(before, after), (std::vector<RowBand>{{3, 5}, {9, 10}, {199, 200}}));
}

TEST(ChangedRows, OutputBandsMergedWhereTheyMeet) {
  const CpuLook look(PixelSize{1280, 960}, Look::kSharp);
  // Rows 0 and 1 share window row 4 (it blends them): one band. Row 100 stands apart.
  const std::vector<RowBand> drawn = OutputRowsToDraw(look, {{0, 1}, {1, 2}, {100, 101}});
  // At 960 window rows for 200 surface rows, each takes 4.8: rows 0 and 1 end near window row 10,
  // while row 100 begins near 480.
  ASSERT_EQ(drawn.size(), 2u);
  // The expected edges come from the look itself, so this checks the merging and not the scaling.
  EXPECT_EQ(drawn[0], (RowBand{look.RowsShowing(0, 1).first, look.RowsShowing(1, 2).end}));
  EXPECT_EQ(drawn[1], look.RowsShowing(100, 101));
  EXPECT_TRUE(OutputRowsToDraw(look, {}).empty());
}

}  // namespace
}  // namespace rowfall
