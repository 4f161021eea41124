// The real window code, run on SDL's offscreen video driver: a window that draws into memory.
#include "platform/sdl/sdl_machine.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <memory>
#include <string>

#include "case_name.h"
#include "game/game.h"
#include "platform/sdl/quit_signals.h"
#include "platform/sdl/sdl_library.h"
#include "platform/sdl/surface_colours.h"

namespace rowfall {
namespace {

class SdlMachineTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    // ctest sets these; a run by hand gets the same.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
  }

  void SetUp() override {
    std::string error;
    sdl_ = SdlLibrary::Start(&error);
    ASSERT_NE(sdl_, nullptr) << error;
    machine_ = SdlMachine::Open(nullptr, Settings{}, &error);
    ASSERT_NE(machine_, nullptr) << error;
  }

  void TearDown() override {
    machine_.reset();
    sdl_.reset();
  }

  // Retrace waits until one shows a picture: a wait that finds the next picture already begun
  // (the machine is busy, the first picture took long) shows nothing and leaves the change
  // for the next. Gives up after a few.
  void WaitUntilShown() {
    const uint64_t before = machine_->Presentations();
    for (int i = 0; i < 20 && machine_->Presentations() == before; ++i) machine_->WaitRetrace();
  }

  // Retrace waits until one comes before its deadline: the picture after it began after
  // everything done so far.
  void WaitUntilOnTime() {
    for (int i = 0; i < 200; ++i) {
      const uint64_t skipped = machine_->SkippedPictures();
      machine_->WaitRetrace();
      if (machine_->SkippedPictures() == skipped) return;
    }
  }

  uint32_t Shown(int x, int y) const { return ArgbAt(machine_->LastPicture(), x, y); }

  std::unique_ptr<SdlLibrary> sdl_;
  std::unique_ptr<SdlMachine> machine_;
};

TEST_F(SdlMachineTest, ShowsTheSurfaceThroughThePalette) {
  machine_->SetGraphicsMode();
  uint8_t* pixels = machine_->Pixels();
  for (int i = 0; i < kScreenPixels; ++i) EXPECT_EQ(pixels[i], 0) << i;
  machine_->SetPaletteEntry(245, 14, 14, 14);
  machine_->SetPaletteEntry(255, 0, 63, 0);
  pixels[100 * kScreenWidth + 32] = 245;
  pixels[199 * kScreenWidth + 319] = 255;
  WaitUntilShown();
  EXPECT_EQ(machine_->Presentations(), 1u);
  EXPECT_EQ(Shown(32, 100), ArgbFromDac(14, 14, 14));
  EXPECT_EQ(Shown(319, 199), ArgbFromDac(0, 63, 0));
  EXPECT_EQ(Shown(0, 0), ArgbFromDac(0, 0, 0));
  EXPECT_EQ(machine_->Pixels(), pixels) << "the surface stays where it is";
}

TEST_F(SdlMachineTest, StandingStillShowsNothingNew) {
  machine_->WaitRetrace();
  const uint64_t shown = machine_->Presentations();
  for (int i = 0; i < 3; ++i) machine_->WaitRetrace();
  EXPECT_EQ(machine_->Presentations(), shown);
  EXPECT_FALSE(machine_->PresentIfChanged());
  EXPECT_EQ(machine_->Retraces(), 4u);
}

TEST_F(SdlMachineTest, AnyChangeShowsAtTheNextRetraceWithTimeToShowIt) {
  WaitUntilShown();
  uint64_t shown = machine_->Presentations();
  machine_->Pixels()[5000] = 7;
  WaitUntilShown();
  EXPECT_EQ(machine_->Presentations(), ++shown) << "a pixel";
  machine_->SetPaletteEntry(7, 63, 0, 0);
  WaitUntilShown();
  EXPECT_EQ(machine_->Presentations(), ++shown) << "a palette entry";
  EXPECT_EQ(Shown(5000 % kScreenWidth, 5000 / kScreenWidth), ArgbFromDac(63, 0, 0));
  machine_->SetPaletteEntry(200, 1, 2, 3);  // a colour no pixel shows still counts
  WaitUntilShown();
  EXPECT_EQ(machine_->Presentations(), ++shown) << "an unused entry";
}

TEST_F(SdlMachineTest, EntryZeroLeftOnColoursTheWholeNextPicture) {
  machine_->WaitRetrace();
  machine_->SetPaletteEntry(0, 32, 16, 16);
  WaitUntilOnTime();
  machine_->PresentIfChanged();
  for (int y = 0; y < kScreenHeight; ++y) EXPECT_EQ(Shown(0, y), ArgbFromDac(32, 16, 16)) << y;
  machine_->SetPaletteEntry(0, 0, 0, 0);
  WaitUntilOnTime();
  machine_->PresentIfChanged();
  EXPECT_EQ(Shown(0, 0), ArgbFromDac(0, 0, 0));
}

TEST_F(SdlMachineTest, APauseShowsWhatWasDrawnBeforeIt) {
  // The typed "GAME OVER": a letter, then a pause that only polls the keys and the clock.
  machine_->WaitRetrace();
  const uint64_t shown = machine_->Presentations();
  machine_->Pixels()[36 * kScreenWidth + 120] = 250;
  for (int i = 0; i < 20000 && machine_->Presentations() == shown; ++i) {
    machine_->PollKey();
    machine_->ReadClock();
  }
  EXPECT_EQ(machine_->Presentations(), shown + 1);
}

TEST_F(SdlMachineTest, NothingHeldOrTypedWithoutInput) {
  EXPECT_TRUE(machine_->PollKey().IsNone());
  EXPECT_EQ(machine_->ReadShiftState() & 0x0F, 0);
}

struct QuitCase {
  const char* name;
  void (*request)();
};

class GameLeaves : public SdlMachineTest, public testing::WithParamInterface<QuitCase> {};

TEST_P(GameLeaves, ThroughItsOwnExit) {
  // The whole program on the window: the request reaches the attract loop as Escape, and the
  // game leaves through its normal exit.
  Machine parts = machine_->AsMachine();
  auto game = std::make_unique<Game>(parts);
  GetParam().request();
  game->RunProgram();
  EXPECT_TRUE(game->state.quitRequested);
  EXPECT_EQ(game->Progress().gamesStarted, 0);
  EXPECT_GE(machine_->Retraces(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Requests, GameLeaves,
                         testing::Values(QuitCase{"WindowClosed",
                                                  [] {
                                                    SDL_Event quit{};
                                                    quit.type = SDL_QUIT;
                                                    SDL_PushEvent(&quit);
                                                  }},
                                         QuitCase{"Terminated",
                                                  [] {
                                                    InstallQuitSignalHandlers();
                                                    std::raise(SIGTERM);
                                                  }}),
                         CaseName{});

}  // namespace
}  // namespace rowfall
