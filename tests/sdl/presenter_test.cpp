// The ways of drawing the picture, on SDL's offscreen driver (where Mesa gives OpenGL through
// EGL): the OpenGL shader, the CPU look into the window surface and SDL's renderer must show
// the same picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "case_name.h"
#include "look/cpu_look.h"
#include "platform/sdl/config/settings.h"
#include "platform/sdl/present/in_step_presenter.h"
#include "platform/sdl/present/picture_geometry.h"
#include "platform/sdl/present/surface_colours.h"
#include "platform/sdl/present/surface_presenter.h"
#include "platform/sdl/sdl_library.h"
#include "platform/sdl/window/game_window.h"
#include "sdl_fixture.h"
#include "test_picture.h"

namespace rowfall {
namespace {

struct Drawn {
  std::vector<uint32_t> argb;
  PixelSize size;
  std::string presenter;
};

class PresenterTest : public SdlTest {
 protected:
  // Draws the picture in a window of `size` and reads the window back; false (and a reason)
  // if the asked-for presenter is not to be had.
  static bool Draw(PresenterChoice choice, PixelSize size, Drawn* drawn, std::string* why,
                   Look look = Look::kSharp) {
    Settings settings;
    settings.look = look;
    settings.window.kind = WindowChoice::Kind::kPixels;
    settings.window.pixels = size;
    settings.presenter = choice;
    std::unique_ptr<GameWindow> video = GameWindow::Open(settings, why);
    if (video == nullptr) return false;
    drawn->presenter = video->Presenter().Name();
    if (choice == PresenterChoice::kOpenGl && !drawn->presenter.starts_with("OpenGL")) {
      *why = "no OpenGL context on this machine; the window draws through " + drawn->presenter;
      return false;
    }
    if (choice == PresenterChoice::kSurface &&
        !drawn->presenter.starts_with("the window surface")) {
      *why = "no window surface on this machine; the window draws through " + drawn->presenter;
      return false;
    }
    video->Presenter().Draw(TestPicture());
    if (!video->Presenter().ReadBack(&drawn->argb, &drawn->size)) {
      *why = "cannot read the window back";
      return false;
    }
    return true;
  }
};

int Channel(uint32_t argb, int shift) {
  return static_cast<int>((argb >> shift) & 0xFF);
}

struct WholeScaleCase {
  const char* name;
  PixelSize window;
};

class WholeScale : public PresenterTest, public testing::WithParamInterface<WholeScaleCase> {};

TEST_P(WholeScale, OpenGlDrawsTheRenderersPicturePixelForPixel) {
  std::string why;
  Drawn gl;
  if (!Draw(PresenterChoice::kOpenGl, GetParam().window, &gl, &why)) GTEST_SKIP() << why;
  Drawn sdl;
  ASSERT_TRUE(Draw(PresenterChoice::kSdlRenderer, GetParam().window, &sdl, &why)) << why;
  ASSERT_EQ(gl.size, sdl.size);
  ASSERT_EQ(gl.size, GetParam().window);
  size_t differing = 0;
  size_t firstDifference = 0;
  for (size_t i = gl.argb.size(); i-- > 0;) {
    if (gl.argb[i] != sdl.argb[i]) {
      ++differing;
      firstDifference = i;
    }
  }
  EXPECT_EQ(differing, 0u) << gl.presenter << " against " << sdl.presenter << "; first at ("
                           << firstDifference % static_cast<size_t>(gl.size.w) << ", "
                           << firstDifference / static_cast<size_t>(gl.size.w) << ")";
}

TEST_P(WholeScale, TheCpuLookDrawsTheShadersPicturePixelForPixel) {
  std::string why;
  Drawn gl;
  if (!Draw(PresenterChoice::kOpenGl, GetParam().window, &gl, &why)) GTEST_SKIP() << why;
  ASSERT_EQ(gl.size, GetParam().window);
  const std::vector<uint32_t> cpu = DrawPicture(TestPicture(), gl.size, Look::kSharp, kArgb8888);
  size_t differing = 0;
  size_t firstDifference = 0;
  for (size_t i = gl.argb.size(); i-- > 0;) {
    if (gl.argb[i] != cpu[i]) {
      ++differing;
      firstDifference = i;
    }
  }
  EXPECT_EQ(differing, 0u) << gl.presenter << " against the CPU look; first at ("
                           << firstDifference % static_cast<size_t>(gl.size.w) << ", "
                           << firstDifference / static_cast<size_t>(gl.size.w) << ")";
}

// 1600 x 1200 is five surface columns and six rows to every pixel: the picture's rectangle is
// a whole multiple in both directions. Wider, the same picture between black bars.
INSTANTIATE_TEST_SUITE_P(Windows, WholeScale,
                         testing::Values(WholeScaleCase{"Exact", {1600, 1200}},
                                         WholeScaleCase{"BarsLeftAndRight", {1700, 1200}},
                                         WholeScaleCase{"BarsAboveAndBelow", {1600, 1300}}),
                         CaseName{});

struct SmoothCase {
  const char* name;
  PixelSize window;
};

class SmoothScale : public PresenterTest, public testing::WithParamInterface<SmoothCase> {};

// The blend SharpBilinearTexel describes, on the CPU, at pixel (x, y) of the window.
uint32_t Expected(const IndexedPicture& picture, PixelRect rect, PixelSize prescale, int x, int y) {
  if (x < rect.x || y < rect.y || x >= rect.x + rect.w || y >= rect.y + rect.h) return 0xFF000000u;
  const TexelBlend across = SharpBilinearTexel(x - rect.x, rect.w, kScreenWidth, prescale.w);
  const TexelBlend down = SharpBilinearTexel(y - rect.y, rect.h, kScreenHeight, prescale.h);
  uint32_t result = 0xFF000000u;
  for (const int shift : {16, 8, 0}) {
    auto at = [&](int tx, int ty) { return Channel(ArgbAt(picture, tx, ty), shift); };
    const double top = at(across.first, down.first) * (1 - across.secondWeight) +
                       at(across.second, down.first) * across.secondWeight;
    const double bottom = at(across.first, down.second) * (1 - across.secondWeight) +
                          at(across.second, down.second) * across.secondWeight;
    const double value = top * (1 - down.secondWeight) + bottom * down.secondWeight;
    result |= static_cast<uint32_t>(value + 0.5) << shift;
  }
  return result;
}

TEST_P(SmoothScale, EveryPresenterFollowsTheSharpBilinearMapping) {
  // Where the picture is not a whole multiple, the blends at the blocks' edges are rounded by
  // each driver in its own way: within a step or two of 255.
  const PixelSize window = GetParam().window;
  const PixelRect rect = PictureRect(window);
  const PixelSize prescale = ChoosePrescale(PixelSize{rect.w, rect.h}, PixelSize{});
  const IndexedPicture picture = TestPicture();
  for (const PresenterChoice choice :
       {PresenterChoice::kOpenGl, PresenterChoice::kSurface, PresenterChoice::kSdlRenderer}) {
    std::string why;
    Drawn drawn;
    if (!Draw(choice, window, &drawn, &why)) {
      ASSERT_NE(choice, PresenterChoice::kSdlRenderer) << why;
      std::cout << "[ SKIPPED  ] " << why << "\n";
      continue;
    }
    ASSERT_EQ(drawn.size, window);
    if (choice == PresenterChoice::kSurface) {
      // The window surface shows the CPU look itself.
      EXPECT_TRUE(drawn.argb == DrawPicture(picture, window, Look::kSharp, kArgb8888));
    }
    int worst = 0;
    for (int y = 0; y < window.h; ++y) {
      for (int x = 0; x < window.w; ++x) {
        const uint32_t got = drawn.argb[static_cast<size_t>(y * window.w + x)];
        const uint32_t want = Expected(picture, rect, prescale, x, y);
        for (const int shift : {16, 8, 0}) {
          worst = std::max(worst, std::abs(Channel(got, shift) - Channel(want, shift)));
        }
      }
    }
    EXPECT_LE(worst, 2) << drawn.presenter;
  }
}

INSTANTIATE_TEST_SUITE_P(Windows, SmoothScale,
                         testing::Values(SmoothCase{"At1280x960", {1280, 960}},
                                         SmoothCase{"At640x480", {640, 480}},
                                         SmoothCase{"At1366x768", {1366, 768}},
                                         SmoothCase{"At1001x1000", {1001, 1000}}),
                         CaseName{});

struct LookCase {
  const char* name;
  PixelSize window;
  Look look;
  // The most any component of the shader's picture may differ from the CPU look's: 0 where
  // nothing is blended.
  int tolerance;
};

class LookCases : public PresenterTest, public testing::WithParamInterface<LookCase> {};

TEST_P(LookCases, EveryPresenterDrawsTheCpuLook) {
  const LookCase& c = GetParam();
  const std::vector<uint32_t> cpu = DrawPicture(TestPicture(), c.window, c.look, kArgb8888);
  for (const PresenterChoice choice :
       {PresenterChoice::kOpenGl, PresenterChoice::kSurface, PresenterChoice::kSdlRenderer}) {
    std::string why;
    Drawn drawn;
    if (!Draw(choice, c.window, &drawn, &why, c.look)) {
      ASSERT_NE(choice, PresenterChoice::kSdlRenderer) << why;
      std::cout << "[ SKIPPED  ] " << why << "\n";
      continue;
    }
    ASSERT_EQ(drawn.size, c.window) << drawn.presenter;
    int worst = 0;
    size_t at = 0;
    for (size_t i = 0; i < cpu.size(); ++i) {
      for (const int shift : {16, 8, 0}) {
        const int off = std::abs(Channel(drawn.argb[i], shift) - Channel(cpu[i], shift));
        if (off > worst) {
          worst = off;
          at = i;
        }
      }
    }
    // Only the shader blends by itself; the others show the CPU look as it is.
    const int tolerance = choice == PresenterChoice::kOpenGl ? c.tolerance : 0;
    EXPECT_LE(worst, tolerance) << drawn.presenter << " at ("
                                << at % static_cast<size_t>(c.window.w) << ", "
                                << at / static_cast<size_t>(c.window.w) << ")";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Looks, LookCases,
    testing::Values(LookCase{"Sharp1600x1200", {1600, 1200}, Look::kSharp, 0},
                    LookCase{"Sharp1280x960", {1280, 960}, Look::kSharp, 2},
                    LookCase{"Whole1280x960", {1280, 960}, Look::kWhole, 0},
                    LookCase{"Whole1366x768", {1366, 768}, Look::kWhole, 0},
                    LookCase{"Scanlines1600x1300", {1600, 1300}, Look::kScanlines, 0},
                    LookCase{"Scanlines1280x960", {1280, 960}, Look::kScanlines, 2},
                    LookCase{"Scanlines640x480", {640, 480}, Look::kScanlines, 2},
                    LookCase{"Scanlines960x720", {960, 720}, Look::kScanlines, 2},
                    LookCase{"Scanlines1366x768", {1366, 768}, Look::kScanlines, 2}),
    CaseName{});

TEST_F(PresenterTest, SaysOnStandardErrorOnlyWhatTheAutomaticChoiceWouldNotDraw) {
  auto open = [](PresenterChoice choice, std::string* said, std::string* name) {
    Settings settings;
    settings.presenter = choice;
    std::string error;
    testing::internal::CaptureStderr();
    std::unique_ptr<GameWindow> video = GameWindow::Open(settings, &error);
    *said = testing::internal::GetCapturedStderr();
    ASSERT_NE(video, nullptr) << error;
    *name = video->Presenter().Name();
  };
  std::string said;
  std::string automatic;
  open(PresenterChoice::kAuto, &said, &automatic);
  EXPECT_EQ(said, "") << automatic;
  std::string gl;
  open(PresenterChoice::kOpenGl, &said, &gl);
  if (!gl.starts_with("OpenGL")) GTEST_SKIP() << "no OpenGL here: " << said;
  std::string surface;
  std::string saidForSurface;
  open(PresenterChoice::kSurface, &saidForSurface, &surface);
  ASSERT_TRUE(surface.starts_with("the window surface")) << saidForSurface;
  if (IsSoftwareRasteriser(gl)) {
    // A software rasteriser: the window surface costs less, and OpenGL is only drawn with
    // when asked for, which it says.
    EXPECT_EQ(automatic, surface);
    EXPECT_EQ(said, "rowfall: drawing through " + gl + ", as asked (presenter = gl)\n");
    EXPECT_EQ(saidForSurface, "");
  } else {
    EXPECT_EQ(automatic, gl);
    EXPECT_EQ(said, "");
    EXPECT_EQ(saidForSurface,
              "rowfall: drawing through " + surface + ", as asked (presenter = surface)\n");
  }
  // Asked for by the environment to compare, SDL's renderer says nothing either.
  open(PresenterChoice::kSdlRenderer, &said, &surface);
  EXPECT_EQ(said, "");
}

// Draws `picture` through `video` and reads the window back.
std::vector<uint32_t> ShownAfter(GameWindow& video, const IndexedPicture& picture,
                                 PixelSize* size) {
  video.Show(picture);
  std::vector<uint32_t> argb;
  EXPECT_TRUE(video.Presenter().ReadBack(&argb, size));
  return argb;
}

// Draws `picture` through `video`: true if the window then shows the CPU look of it.
bool ShowsTheLook(GameWindow& video, const IndexedPicture& picture) {
  PixelSize size{};
  const std::vector<uint32_t> shown = ShownAfter(video, picture, &size);
  return shown == DrawPicture(picture, size, Look::kSharp, kArgb8888);
}

// What of OpenGL is in this process: the libraries of OpenGL and of Mesa's drivers mapped
// (/proc/self/maps) and the software rasteriser's threads.
std::vector<std::string> OpenGlInThisProcess() {
  std::vector<std::string> found;
  std::ifstream maps("/proc/self/maps");
  for (std::string line; std::getline(maps, line);) {
    const std::string name =
        std::filesystem::path(line.substr(line.find_last_of(' ') + 1)).filename().string();
    for (const char* part :
         {"libGL", "libEGL", "libOpenGL", "libglapi", "libgallium", "_dri.so", "libLLVM"}) {
      if (name.find(part) != std::string::npos &&
          std::find(found.begin(), found.end(), name) == found.end()) {
        found.push_back(name);
      }
    }
  }
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream comm(task.path() / "comm");
    std::string name;
    if (std::getline(comm, name) && name.starts_with("llvmpipe")) found.push_back(name);
  }
  return found;
}

TEST_F(PresenterTest, TheWindowSurfaceChosenOnASoftwareRasteriserLoadsNoOpenGl) {
  Settings settings;
  std::string error;
  std::unique_ptr<GameWindow> video = GameWindow::Open(settings, &error);
  ASSERT_NE(video, nullptr) << error;
  if (!std::string(video->Presenter().Name()).starts_with("the window surface")) {
    GTEST_SKIP() << "OpenGL on a GPU here: " << video->Presenter().Name();
  }
  video->Show(TestPicture());
  EXPECT_EQ(OpenGlInThisProcess(), std::vector<std::string>{});
  // Drawn by the shader, OpenGL is in the process, and the check finds it.
  video.reset();
  settings.presenter = PresenterChoice::kOpenGl;
  testing::internal::CaptureStderr();
  video = GameWindow::Open(settings, &error);
  const std::string said = testing::internal::GetCapturedStderr();
  ASSERT_NE(video, nullptr) << error;
  ASSERT_TRUE(std::string(video->Presenter().Name()).starts_with("OpenGL")) << said;
  EXPECT_NE(OpenGlInThisProcess(), std::vector<std::string>{});
}

TEST_F(PresenterTest, TheWindowSurfaceDrawsChangedRowsAndAllOfItAfterAnExposeOrAResize) {
  Settings settings;
  settings.window = WindowChoice{WindowChoice::Kind::kPixels, PixelSize{1280, 960}, 0};
  settings.presenter = PresenterChoice::kSurface;
  std::string error;
  std::unique_ptr<GameWindow> video = GameWindow::Open(settings, &error);
  ASSERT_NE(video, nullptr) << error;
  auto* surface = dynamic_cast<SurfacePresenter*>(&video->Presenter());
  if (surface == nullptr) GTEST_SKIP() << "no window surface: " << video->Presenter().Name();
  auto rows = [&] {
    std::vector<RowBand> bands;
    for (const SDL_Rect& r : surface->DrawnRects()) {
      EXPECT_EQ(r.x, 0);
      bands.push_back(RowBand{r.y, r.y + r.h});
    }
    return bands;
  };
  IndexedPicture picture = TestPicture();
  PixelSize size{};
  std::vector<uint32_t> shown;
  // The first picture: all of it.
  EXPECT_TRUE(ShowsTheLook(*video, picture));
  EXPECT_EQ(rows(), (std::vector<RowBand>{{0, 960}}));
  // The same again: nothing.
  video->Show(picture);
  EXPECT_TRUE(rows().empty());
  // Surface row 100 changed: the window rows that show it, 480 to 484 at 4.8 rows a row.
  picture.pixels[100 * kScreenWidth + 5] ^= 0x40;
  EXPECT_TRUE(ShowsTheLook(*video, picture));
  EXPECT_EQ(rows(), (std::vector<RowBand>{{480, 485}}));
  // Uncovered: all of it, though nothing changed.
  SDL_WindowEvent exposed{};
  exposed.type = SDL_WINDOWEVENT;
  exposed.event = SDL_WINDOWEVENT_EXPOSED;
  video->HandleWindowEvent(exposed);
  ASSERT_TRUE(video->NeedsRepaint());
  video->Show(picture);
  EXPECT_EQ(rows(), (std::vector<RowBand>{{0, 960}}));
  // The palette changed: all of it.
  picture.palette[200] = DacColour{1, 2, 3};
  video->Show(picture);
  EXPECT_EQ(rows(), (std::vector<RowBand>{{0, 960}}));
  // Resized: all of it, at the new size, with nothing left of the old.
  SDL_SetWindowSize(video->Window(), 700, 500);
  SDL_PumpEvents();
  SDL_WindowEvent resized{};
  resized.type = SDL_WINDOWEVENT;
  resized.event = SDL_WINDOWEVENT_SIZE_CHANGED;
  video->HandleWindowEvent(resized);
  EXPECT_TRUE(ShowsTheLook(*video, picture));
  video->Presenter().ReadBack(&shown, &size);
  EXPECT_EQ(size, (PixelSize{700, 500}));
  EXPECT_EQ(rows(), (std::vector<RowBand>{{0, 500}}));
}

TEST_F(PresenterTest, VsyncWhereThePresenterCannotIsSaidOnceAndOnlyWhenAskedFor) {
  auto said = [](std::optional<bool> vsync) {
    Settings settings;
    settings.presenter = PresenterChoice::kSurface;
    settings.vsync = vsync;
    std::string error;
    testing::internal::CaptureStderr();
    std::unique_ptr<GameWindow> video = GameWindow::Open(settings, &error);
    EXPECT_NE(video, nullptr) << error;
    if (video != nullptr) {
      for (int i = 0; i < 3; ++i) video->Show(TestPicture());
    }
    return testing::internal::GetCapturedStderr();
  };
  const char* driver = SDL_GetCurrentVideoDriver();
  EXPECT_EQ(said(true), std::string("rowfall: vsync: the window surface (") + driver +
                            ") cannot present in step with the display; each picture is shown "
                            "as the game makes it\n");
  EXPECT_EQ(said(std::nullopt), "");
  EXPECT_EQ(said(false), "");
}

TEST_F(PresenterTest, InStepWithTheDisplayTheNewestPictureHandedOverIsShown) {
  Settings settings;
  settings.window = WindowChoice{WindowChoice::Kind::kPixels, PixelSize{1600, 1200}, 0};
  settings.presenter = PresenterChoice::kOpenGl;
  settings.vsync = true;
  std::string error;
  testing::internal::CaptureStderr();
  std::unique_ptr<GameWindow> video = GameWindow::Open(settings, &error);
  const std::string said = testing::internal::GetCapturedStderr();
  ASSERT_NE(video, nullptr) << error;
  if (!std::string(video->Presenter().Name()).ends_with(", in step with the display")) {
    GTEST_SKIP() << "no OpenGL swapping in step here: " << said;
  }
  // Handed over one after the other without waiting: the newest is the one shown.
  IndexedPicture older = TestPicture();
  older.palette[7] = DacColour{1, 2, 3};
  const IndexedPicture newest = TestPicture();
  for (int i = 0; i < 5; ++i) {
    video->Show(older);
    video->Show(newest);
  }
  std::vector<uint32_t> shown;
  PixelSize size{};
  ASSERT_TRUE(video->Presenter().ReadBack(&shown, &size));
  ASSERT_EQ(size, settings.window.pixels);
  EXPECT_TRUE(shown == DrawPicture(newest, size, Look::kSharp, kArgb8888));
}

TEST(PresenterFallback, WithoutOpenGlTheWindowSurfaceDrawsAndSaysNothing) {
  // SDL's dummy video driver has no OpenGL at all: the window still opens and draws, into its
  // surface, which is what the automatic choice takes there.
  const char* before = std::getenv("SDL_VIDEODRIVER");
  const std::string saved = before != nullptr ? before : "";
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  std::string error;
  {
    std::unique_ptr<SdlLibrary> sdl = SdlLibrary::Start(&error);
    ASSERT_NE(sdl, nullptr) << error;
    testing::internal::CaptureStderr();
    std::unique_ptr<GameWindow> video = GameWindow::Open(Settings{}, &error);
    std::string said = testing::internal::GetCapturedStderr();
    ASSERT_NE(video, nullptr) << error;
    EXPECT_TRUE(std::string(video->Presenter().Name()).starts_with("the window surface"));
    EXPECT_EQ(said, "");
    video->Show(TestPicture());
    video.reset();
    // Asked for OpenGL, it says why there is none and what draws instead, though that is what
    // the automatic choice draws with.
    Settings gl;
    gl.presenter = PresenterChoice::kOpenGl;
    testing::internal::CaptureStderr();
    video = GameWindow::Open(gl, &error);
    said = testing::internal::GetCapturedStderr();
    ASSERT_NE(video, nullptr) << error;
    EXPECT_TRUE(said.starts_with("rowfall: ")) << said;
    EXPECT_TRUE(said.ends_with("; drawing through the window surface (dummy)\n")) << said;
  }
  setenv("SDL_VIDEODRIVER", saved.c_str(), 1);
}

}  // namespace
}  // namespace rowfall
