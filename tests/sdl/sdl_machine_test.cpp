// The real window code, run on SDL's offscreen video driver: a window that draws into memory.
#include "platform/sdl/sdl_machine.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "case_name.h"
#include "game/game.h"
#include "machine/refresh.h"
#include "platform/sdl/present/surface_colours.h"
#include "platform/sdl/quit_signals.h"
#include "platform/sdl/sdl_library.h"
#include "platform/sdl/window/overlay.h"
#include "sdl_events.h"
#include "sdl_fixture.h"

namespace rowfall {
namespace {

class SdlMachineTest : public SdlTest {
 protected:
  void SetUp() override {
    SdlTest::SetUp();
    if (HasFatalFailure()) return;
    std::string error;
    machine_ = SdlMachine::Open(nullptr, Settings{}, &error);
    ASSERT_NE(machine_, nullptr) << error;
  }

  void TearDown() override {
    machine_.reset();
    SdlTest::TearDown();
  }

  // Retrace waits until one shows a picture: a wait that finds the next picture already begun
  // (the machine is busy, the first picture took long) shows nothing and leaves the change
  // for the next. Gives up after a few seconds.
  void WaitUntilShown() {
    const uint64_t before = machine_->Presentations();
    for (int i = 0; i < 200 && machine_->Presentations() == before; ++i) machine_->WaitRetrace();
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

TEST_F(SdlMachineTest, AProcessStoppedInsideAPresentGivesUpTheLostTime) {
  // Half a second (35 periods) standing inside one present, as kill -STOP would make it: the
  // next wait takes it for a stall and starts counting afresh, instead of excusing it as the
  // time the picture took and running through 35 frames that are never seen.
  bool stop = false;
  machine_->SetInsidePresent([&stop] {
    if (!stop) return;
    stop = false;
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
  });
  WaitUntilOnTime();
  const uint64_t resyncs = machine_->Resyncs();
  machine_->Pixels()[0] ^= 1;
  stop = true;
  WaitUntilShown();
  ASSERT_FALSE(stop);
  machine_->WaitRetrace();
  EXPECT_GT(machine_->Resyncs(), resyncs);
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

TEST(SdlMachineTimingLog, WrittenWhenTheWindowClosesWithEveryRetraceAndPicture) {
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  const std::string path = testing::TempDir() + "sdl_machine_timing.log";
  setenv("ROWFALL_TIMING_LOG", path.c_str(), 1);
  std::string error;
  int retracesRun = 0;
  {
    std::unique_ptr<SdlLibrary> sdl = SdlLibrary::Start(&error);
    ASSERT_NE(sdl, nullptr) << error;
    std::unique_ptr<SdlMachine> machine = SdlMachine::Open(nullptr, Settings{}, &error);
    ASSERT_NE(machine, nullptr) << error;
    // At least five retraces, and on until one has shown its picture: on a busy machine every
    // one of the first few may begin late, and a late retrace shows none.
    for (int i = 0; i < 5 || (machine->Presentations() == 0 && i < 700); ++i) {
      machine->Pixels()[i % 320] = static_cast<uint8_t>(7 + i % 2);
      machine->WaitRetrace();
    }
    retracesRun = static_cast<int>(machine->Retraces());
    ASSERT_GE(machine->Presentations(), 1u);
  }
  unsetenv("ROWFALL_TIMING_LOG");
  std::ifstream in(path);
  std::string line;
  ASSERT_TRUE(std::getline(in, line)) << path;
  EXPECT_EQ(line.rfind("# presenter: ", 0), 0u) << line;
  int retraces = 0;
  int presents = 0;
  while (std::getline(in, line)) {
    retraces += line.rfind("retrace ", 0) == 0;
    presents += line.rfind("present ", 0) == 0;
  }
  EXPECT_EQ(retraces, retracesRun);
  EXPECT_GE(presents, 1);
  std::remove(path.c_str());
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

namespace rowfall {
namespace {

// Waits up to ten seconds for `done`; false if it never came.
bool Await(const std::function<bool()>& done) {
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!done()) {
    if (std::chrono::steady_clock::now() > limit) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

bool HintShown(const IndexedPicture& picture) {
  for (int y = kHintTop; y < kScreenHeight; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) {
      if (ArgbAt(picture, x, y) == ArgbFromDac(40, 40, 40)) return true;
    }
  }
  return false;
}

bool OnlyTheGamesIndices(const uint8_t* pixels) {
  return std::none_of(pixels, pixels + kScreenPixels,
                      [](uint8_t p) { return p >= 111 && p <= 244; });
}

TEST_F(SdlMachineTest, TheHintShowsInTheAttractLoopOnlyAndNeverOnTheSurface) {
  machine_->SetPaletteEntry(245, 14, 14, 14);
  std::fill_n(machine_->Pixels(), kScreenPixels, uint8_t{245});
  machine_->PresentIfChanged();
  EXPECT_FALSE(HintShown(machine_->LastPicture())) << "not before the attract loop";
  machine_->OnAttractLoop();
  machine_->PresentIfChanged();
  EXPECT_TRUE(HintShown(machine_->LastPicture()));
  EXPECT_TRUE(OnlyTheGamesIndices(machine_->Pixels()));
  EXPECT_TRUE(std::all_of(machine_->Pixels(), machine_->Pixels() + kScreenPixels,
                          [](uint8_t p) { return p == 245; }));
  machine_->OnGameStarted();
  machine_->PresentIfChanged();
  EXPECT_FALSE(HintShown(machine_->LastPicture())) << "gone as the game starts";
  machine_->OnAttractLoop();
  machine_->PresentIfChanged();
  EXPECT_TRUE(HintShown(machine_->LastPicture())) << "back after the game";
}

TEST(SdlMachineSettings, NoHintsMeansNoHint) {
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  std::string error;
  auto sdl = SdlLibrary::Start(&error);
  ASSERT_NE(sdl, nullptr) << error;
  Settings settings;
  settings.hints = false;
  auto machine = SdlMachine::Open(nullptr, settings, &error);
  ASSERT_NE(machine, nullptr) << error;
  machine->OnAttractLoop();
  machine->Pixels()[0] = 1;
  machine->PresentIfChanged();
  EXPECT_FALSE(HintShown(machine->LastPicture()));
}

TEST_F(SdlMachineTest, AMinimisedWindowPresentsNothing) {
  machine_->WaitRetrace();
  SDL_Event minimised = WindowEvent(SDL_WINDOWEVENT_MINIMIZED);
  SDL_PushEvent(&minimised);
  const uint64_t shown = machine_->Presentations();
  for (int i = 0; i < 5; ++i) {
    machine_->Pixels()[i] = static_cast<uint8_t>(i + 1);
    machine_->WaitRetrace();
  }
  EXPECT_EQ(machine_->Presentations(), shown);
  SDL_Event restored = WindowEvent(SDL_WINDOWEVENT_RESTORED);
  SDL_PushEvent(&restored);
  std::this_thread::sleep_for(std::chrono::milliseconds(2));
  machine_->PollKey();  // takes in the events
  EXPECT_TRUE(machine_->PresentIfChanged()) << "the latest picture, once restored";
  EXPECT_EQ(machine_->Presentations(), shown + 1);
}

// The whole program on the window, played from another thread as a player would: start a
// game, pause it (by P or by taking the focus away), wait, resume, and leave.
struct PauseCase {
  const char* name;
  std::vector<SDL_Event> pause;
  // Sent while paused; none of them may resume.
  std::vector<SDL_Event> whilePaused;
};

class PausesTheGame : public SdlMachineTest, public testing::WithParamInterface<PauseCase> {};

TEST_P(PausesTheGame, NoFramePassRunsUntilPIsPressed) {
  Machine parts = machine_->AsMachine();
  Game game(parts);
  uint64_t passesWhenPaused = 0;
  uint64_t passesBeforeResume = 0;
  std::string titleWhilePaused;
  bool played = false;
  std::thread player([&] {
    const auto push = [](SDL_Event event) { SDL_PushEvent(&event); };
    // Any key starts a game; typed until the first frame pass.
    const bool started = Await([&] {
      push(KeyDownEvent(SDLK_SPACE));
      push(TextEvent(" "));
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      return machine_->FramePasses() > 0;
    });
    if (started && Await([&] { return machine_->FramePasses() >= 30; })) {
      for (const SDL_Event& event : GetParam().pause) push(event);
      if (Await([&] { return machine_->Paused(); })) {
        passesWhenPaused = machine_->FramePasses();
        for (const SDL_Event& event : GetParam().whilePaused) push(event);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        passesBeforeResume = machine_->FramePasses();
        push(KeyDownEvent(SDLK_p));
        played = Await([&] { return machine_->FramePasses() > passesBeforeResume + 30; });
      }
    }
    push(KeyDownEvent(SDLK_ESCAPE));
  });
  game.RunProgram();
  player.join();
  ASSERT_TRUE(played) << "the game never paused and resumed";
  EXPECT_EQ(machine_->Pauses(), 1u);
  EXPECT_EQ(passesBeforeResume, passesWhenPaused) << "a frame pass ran while paused";
  EXPECT_EQ(game.Progress().gamesStarted, 1) << "no key of the pause reached the game";
  EXPECT_FALSE(machine_->Paused());
}

INSTANTIATE_TEST_SUITE_P(Ways, PausesTheGame,
                         testing::Values(PauseCase{"P",
                                                   {KeyDownEvent(SDLK_p), TextEvent("p")},
                                                   {TextEvent(" "), TextEvent("=")}},
                                         PauseCase{"PauseKey", {KeyDownEvent(SDLK_PAUSE)}, {}},
                                         // H's table of scores stands the game still too.
                                         PauseCase{"ScoresTable",
                                                   {KeyDownEvent(SDLK_h), TextEvent("h")},
                                                   {TextEvent(" "), TextEvent("=")}},
                                         PauseCase{"FocusLost",
                                                   {WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST)},
                                                   // Clicking back into the window does not resume.
                                                   {WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED),
                                                    KeyDownEvent(SDLK_SPACE), TextEvent(" ")}}),
                         CaseName{});

// Any key closes the table, and neither the key nor the text it types reaches the game: the
// attract screen it was opened on starts no game.
TEST_F(SdlMachineTest, HShowsTheScoresUntilAnyKeyWhichGoesNoFurther) {
  machine_->SetBestScoresTable(
      BestScoresTable{"BEST 40", {" 1.     40  LEVEL 1  2026-12-21 14:05"}});
  Machine parts = machine_->AsMachine();
  Game game(parts);
  bool shown = false, closed = false;
  std::thread player([&] {
    SDL_Event h[2] = {KeyDownEvent(SDLK_h), TextEvent("h")};
    SDL_PeepEvents(h, 2, SDL_ADDEVENT, 0, 0);
    shown = Await([&] { return machine_->ShowingScores() && machine_->Paused(); });
    // The key and its text come together, as the desktop sends them.
    SDL_Event a[2] = {KeyDownEvent(SDLK_a), TextEvent("a")};
    SDL_PeepEvents(a, 2, SDL_ADDEVENT, 0, 0);
    closed = Await([&] { return !machine_->Paused() && !machine_->ShowingScores(); });
    // Long enough for several of the attract screen's polls.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    SDL_Event escape = KeyDownEvent(SDLK_ESCAPE);
    SDL_PushEvent(&escape);
  });
  game.RunProgram();
  player.join();
  EXPECT_TRUE(shown);
  EXPECT_TRUE(closed);
  EXPECT_EQ(machine_->Pauses(), 1u);
  EXPECT_EQ(game.Progress().gamesStarted, 0) << "the key that closed the table started a game";
  EXPECT_TRUE(game.state.quitRequested);
}

TEST(SdlMachineTitle, SaysPausedAndMuted) {
  EXPECT_EQ(WindowTitle(false, false), "Rowfall");
  EXPECT_EQ(WindowTitle(true, false), "Rowfall \u2014 paused");
  EXPECT_EQ(WindowTitle(false, true), "Rowfall \u2014 muted");
  EXPECT_EQ(WindowTitle(true, true), "Rowfall \u2014 paused, muted");
  EXPECT_EQ(WindowTitle(false, false, "a.sim"), "Rowfall \u2014 replay of a.sim");
  EXPECT_EQ(WindowTitle(true, true, "a.sim"),
            "Rowfall \u2014 replay of a.sim \u2014 paused, muted");
}

// M says what it did: "SOUND OFF" or "SOUND ON" a moment over the picture, and "muted" in
// the title for as long as the sound is off.
TEST_F(SdlMachineTest, MSaysSoundOffAndOnAndTheTitleSaysMuted) {
  EXPECT_EQ(machine_->Title(), "Rowfall");
  EXPECT_TRUE(machine_->CurrentOverlay().mark.empty());
  const auto press = [&](SDL_Keycode key) {
    SDL_Event event = KeyDownEvent(key);
    SDL_PushEvent(&event);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    machine_->PollKey();  // takes in the events
  };
  press(SDLK_m);
  EXPECT_EQ(machine_->CurrentOverlay().mark, kSoundOffMark);
  EXPECT_EQ(machine_->Title(), "Rowfall \u2014 muted");
  WaitUntilShown();
  EXPECT_EQ(
      machine_->LastPicture().pixels[static_cast<size_t>((kMarkTop - 2) * kScreenWidth + 160)],
      kOverlayPanel)
      << "the mark is not in the picture shown";
  press(SDLK_m);
  EXPECT_EQ(machine_->CurrentOverlay().mark, kSoundOnMark);
  EXPECT_EQ(machine_->Title(), "Rowfall");
  // Gone once its moment is over: each retrace wait ends a refresh period after the last.
  const int refreshes = static_cast<int>(kMarkNs / kRefreshPeriodNs) + 2;
  for (int i = 0; i < refreshes; ++i) machine_->WaitRetrace();
  EXPECT_TRUE(machine_->CurrentOverlay().mark.empty());
  // The picture without it, once a retrace comes in time to show one (a busy machine skips).
  WaitUntilShown();
  EXPECT_NE(
      machine_->LastPicture().pixels[static_cast<size_t>((kMarkTop - 2) * kScreenWidth + 160)],
      kOverlayPanel);
}

TEST(SdlMachineSettings, StartedMutedTheTitleSaysSo) {
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  std::string error;
  const std::unique_ptr<SdlLibrary> sdl = SdlLibrary::Start(&error);
  ASSERT_NE(sdl, nullptr) << error;
  Settings settings;
  settings.mute = true;
  const std::unique_ptr<SdlMachine> machine = SdlMachine::Open(nullptr, settings, &error);
  ASSERT_NE(machine, nullptr) << error;
  EXPECT_EQ(machine->Title(), "Rowfall \u2014 muted");
  EXPECT_TRUE(machine->CurrentOverlay().mark.empty()) << "no key was pressed";
}

// In the pause: P or Pause resumes, H shows the table (any key goes back to the pause),
// Escape quits, and no other key does anything.
TEST_F(SdlMachineTest, HShowsTheScoresFromThePauseAndAnyKeyGoesBackToIt) {
  Machine parts = machine_->AsMachine();
  Game game(parts);
  bool paused = false, table = false, backToPause = false, stillPaused = false, resumed = false;
  std::string titleInPause;
  std::thread player([&] {
    const auto push = [](std::initializer_list<SDL_Event> events) {
      for (SDL_Event event : events) SDL_PushEvent(&event);
    };
    push({KeyDownEvent(SDLK_p), TextEvent("p")});
    paused = Await([&] { return machine_->Paused(); });
    titleInPause = machine_->Title();
    push({KeyDownEvent(SDLK_h), TextEvent("h")});
    table = Await([&] { return machine_->ShowingScores(); });
    push({KeyDownEvent(SDLK_a), TextEvent("a")});
    backToPause = Await([&] { return !machine_->ShowingScores(); }) && machine_->Paused();
    push({KeyDownEvent(SDLK_SPACE), TextEvent(" "), KeyDownEvent(SDLK_a), TextEvent("a")});
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    stillPaused = machine_->Paused() && !machine_->ShowingScores();
    push({KeyDownEvent(SDLK_PAUSE)});
    resumed = Await([&] { return !machine_->Paused(); });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    push({KeyDownEvent(SDLK_ESCAPE)});
  });
  game.RunProgram();
  player.join();
  EXPECT_TRUE(paused);
  EXPECT_EQ(titleInPause, "Rowfall \u2014 paused");
  EXPECT_TRUE(table) << "H in the pause showed no table";
  EXPECT_TRUE(backToPause) << "closing the table left the pause";
  EXPECT_TRUE(stillPaused) << "another key resumed";
  EXPECT_TRUE(resumed);
  EXPECT_EQ(machine_->Pauses(), 1u);
  EXPECT_EQ(game.Progress().gamesStarted, 0) << "a key of the pause reached the game";
  EXPECT_EQ(machine_->Title(), "Rowfall");
}

TEST_F(SdlMachineTest, EscapeWhilePausedLeavesThroughTheGamesExit) {
  Machine parts = machine_->AsMachine();
  Game game(parts);
  std::thread player([&] {
    SDL_Event pause = KeyDownEvent(SDLK_p);
    SDL_PushEvent(&pause);
    if (Await([&] { return machine_->Paused(); })) {
      SDL_Event escape = KeyDownEvent(SDLK_ESCAPE);
      SDL_PushEvent(&escape);
    }
  });
  game.RunProgram();
  player.join();
  EXPECT_EQ(machine_->Pauses(), 1u);
  EXPECT_TRUE(game.state.quitRequested);
  EXPECT_FALSE(machine_->Paused());
  EXPECT_FALSE(machine_->WindowShown()) << "the pause's Escape left the window standing";
}

// The game's own pauses wait on the time of day: through a player's pause it must stand still,
// or a pause of the game's that the player interrupted would be over when play resumes.
TEST_F(SdlMachineTest, TheTimeOfDayStandsStillWhileThePlayerPauses) {
  std::vector<ClockReading> inPause;
  machine_->SetInsidePresent([&] {
    if (!machine_->Paused() || !inPause.empty()) return;
    inPause.push_back(machine_->ReadClock());
    // Far more than a hundredth of the desktop's time passes.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    inPause.push_back(machine_->ReadClock());
    SDL_Event resume = KeyDownEvent(SDLK_p);
    SDL_PushEvent(&resume);
  });
  SDL_Event pause = KeyDownEvent(SDLK_p);
  SDL_PushEvent(&pause);
  machine_->WaitRetrace();  // stands in the pause until P comes again
  machine_->SetInsidePresent(nullptr);
  ASSERT_EQ(inPause.size(), 2u);
  const auto hundredths = [](const ClockReading& r) {
    return ((r.hours * 60 + r.minutes) * 60 + r.seconds) * 100 + r.hundredths;
  };
  EXPECT_EQ(hundredths(inPause[1]), hundredths(inPause[0]));
}

TEST_F(SdlMachineTest, ThePausedPictureIsDimmedWithTheWordsOverACopy) {
  machine_->SetPaletteEntry(245, 20, 20, 20);
  std::fill_n(machine_->Pixels(), kScreenPixels, uint8_t{245});
  machine_->WaitRetrace();
  std::thread player([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    SDL_Event resume = KeyDownEvent(SDLK_p);
    SDL_PushEvent(&resume);
  });
  SDL_Event pause = KeyDownEvent(SDLK_p);
  SDL_PushEvent(&pause);
  machine_->WaitRetrace();  // stands in the pause until P comes again
  player.join();
  // The picture shown in the pause: the corner dimmed, the panel black.
  EXPECT_EQ(machine_->Pauses(), 1u);
  EXPECT_TRUE(std::all_of(machine_->Pixels(), machine_->Pixels() + kScreenPixels,
                          [](uint8_t p) { return p == 245; }));
  machine_->PresentIfChanged();
  EXPECT_EQ(Shown(0, 0), ArgbFromDac(20, 20, 20)) << "bright again after the pause";
}

}  // namespace
}  // namespace rowfall

namespace rowfall {
namespace {

TEST_F(SdlMachineTest, F12SavesTheSurfaceAndSaysWhereInOneLine) {
  char folder[] = "/tmp/rowfall-f12-XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  setenv("XDG_PICTURES_DIR", folder, 1);
  machine_->SetPaletteEntry(245, 14, 14, 14);
  machine_->Pixels()[0] = 245;
  testing::internal::CaptureStderr();
  SDL_Event f12 = KeyDownEvent(SDLK_F12);
  SDL_PushEvent(&f12);
  std::this_thread::sleep_for(std::chrono::milliseconds(2));
  EXPECT_TRUE(machine_->PollKey().IsNone()) << "F12 is not the game's";
  const std::string said = testing::internal::GetCapturedStderr();
  const std::string prefix = std::string("rowfall: screenshot saved as ") + folder + "/Rowfall/";
  EXPECT_EQ(said.rfind(prefix, 0), 0u) << said;
  EXPECT_EQ(said.find('\n'), said.size() - 1) << said;
  const std::string path = said.substr(29, said.size() - 30);
  struct stat info {};
  EXPECT_EQ(stat(path.c_str(), &info), 0) << path;
  EXPECT_GT(info.st_size, 0);
  std::remove(path.c_str());
  rmdir((std::string(folder) + "/Rowfall").c_str());

  // Where nothing can be written (under a file): one line, and the game goes on.
  const std::string blocker = std::string(folder) + "/a-file";
  std::fclose(std::fopen(blocker.c_str(), "w"));
  setenv("XDG_PICTURES_DIR", (blocker + "/cannot").c_str(), 1);
  testing::internal::CaptureStderr();
  SDL_PushEvent(&f12);
  std::this_thread::sleep_for(std::chrono::milliseconds(2));
  machine_->PollKey();
  const std::string failed = testing::internal::GetCapturedStderr();
  EXPECT_EQ(failed.rfind("rowfall: cannot save the screenshot: ", 0), 0u) << failed;
  EXPECT_EQ(failed.find('\n'), failed.size() - 1) << failed;
  unsetenv("XDG_PICTURES_DIR");
  std::remove(blocker.c_str());
  rmdir(folder);
}

}  // namespace
}  // namespace rowfall

namespace rowfall {
namespace {

// Names every event it is told of.
class EventLog final : public RunObserver {
 public:
  void OnGameStarted() override { events.push_back("game started"); }
  void OnWaveStarted() override { events.push_back("wave started"); }
  void BeforeFramePass() override { events.push_back("before pass"); }
  void AfterFramePass() override { events.push_back("after pass"); }
  void OnAttractLoop() override { events.push_back("attract loop"); }
  void BeforeAttractPoll() override { events.push_back("attract poll"); }
  void OnPause() override { events.push_back("pause"); }
  void AfterPause() override { events.push_back("after pause"); }
  void OnGameEnded() override { events.push_back("game ended"); }
  std::vector<std::string> events;
};

TEST_F(SdlMachineTest, TellsItsWatcherOfEveryEvent) {
  EventLog log;
  machine_->AddListener(&log);
  RunObserver& observer = *machine_->AsMachine().observer;
  observer.OnAttractLoop();
  observer.BeforeAttractPoll();
  observer.OnGameStarted();
  observer.OnWaveStarted();
  observer.OnPause();
  observer.AfterPause();
  observer.BeforeFramePass();
  observer.AfterFramePass();
  observer.OnGameEnded();
  const std::vector<std::string> expected{"attract loop", "attract poll", "game started",
                                          "wave started", "pause",        "after pause",
                                          "before pass",  "after pass",   "game ended"};
  EXPECT_EQ(log.events, expected);
  EXPECT_EQ(machine_->FramePasses(), 1u);
}

}  // namespace
}  // namespace rowfall
