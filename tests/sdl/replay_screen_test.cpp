// A recording watched in the window, on SDL's offscreen video driver: the title and the mark
// say it is a replay, the focus never pauses it, and each of the viewer's keys does its part:
// the speeds as refreshes per retrace wait, the pause and its steps, and the jumps landing on
// the picture a straight run of the recording has there.
#include "platform/sdl/replay_screen.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "case_name.h"
#include "headless/headless_machine.h"
#include "platform/sdl/sdl_library.h"
#include "platform/sdl/sdl_machine.h"
#include "platform/sdl/window/overlay.h"
#include "replay/checkpoint.h"
#include "replay/runner.h"
#include "replay/script.h"
#include "replay/viewer.h"

namespace rowfall {
namespace {

using replay::ReplayViewer;

// Binary mode hands the parser the file's bytes as they are. If the file cannot be opened nothing
// is inserted and the result is an empty string, so the failure shows up in the parsing and not
// here.
std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Read and parsed on the first call, then kept for the whole process, so the reference stays good
// from one test to the next.
const replay::Script& ShipRecording() {
  static const replay::Script script = replay::ParseScript(
      ReadText(std::string(ROWFALL_SOURCE_DIR) + "/docs/recordings/level3_ship.sim"));
  return script;
}

SDL_Event KeyPressEvent(SDL_Keycode key, bool repeat = false) {
  SDL_Event event{};
  event.type = SDL_KEYDOWN;
  event.key.state = SDL_PRESSED;
  event.key.repeat = repeat ? 1 : 0;
  event.key.keysym.sym = key;
  return event;
}

// SDL copies the event into its queue, so the local may go. The key acts only when the queue is
// next read, which is why the tests below press in one picture and look for the effect in a later
// one.
void Press(SDL_Keycode key) {
  SDL_Event event = KeyPressEvent(key);
  SDL_PushEvent(&event);
}

// The surface's hash at each refresh of a straight run of the recording.
std::vector<uint64_t> StraightHashes(const replay::Script& script) {
  // Refreshes count from 1, so a placeholder fills index 0 and hashes[n] is the surface at refresh
  // n: the first call of onRefresh lands at index 1.
  std::vector<uint64_t> hashes(1);
  std::FILE* dumps = std::tmpfile();
  replay::SimRun run(script, replay::RunOutputs{dumps, nullptr, nullptr, nullptr, {}}, 0);
  run.onRefresh = [&](const HeadlessMachine& m, uint64_t) {
    hashes.push_back(replay::SurfaceHash(m.Surface()));
  };
  run.Run();
  std::fclose(dumps);
  return hashes;
}

// Each test gets its own SDL, machine, viewer and screen. Tests put their steps in a callback that
// runs as pictures are shown, gather what they see in locals, and check most of it once the run is
// over.
class ReplayWindowTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The last argument, 0, keeps a driver already set in the environment, so the tests can be run
    // on another one.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
  }

  void SetUp() override {
    std::string error;
    sdl_ = SdlLibrary::Start(&error);
    ASSERT_NE(sdl_, nullptr) << error;
    machine_ = SdlMachine::Open(nullptr, Settings{}, &error);
    ASSERT_NE(machine_, nullptr) << error;
    viewer_ =
        std::make_unique<ReplayViewer>(ShipRecording(), replay::MapRecording(ShipRecording()));
    screen_ = std::make_unique<ReplayScreen>(*machine_, *viewer_);
    machine_->WatchRecording("level3_ship.sim", *viewer_);
  }

  void TearDown() override {
    // The screen holds the machine and the viewer, so it goes first, and SDL goes last, after the
    // machine that was opened on it. This also runs when SetUp stopped early, where resetting an
    // empty pointer does nothing.
    screen_.reset();
    viewer_.reset();
    machine_.reset();
    sdl_.reset();
  }

  // Runs the replay; `atPicture` is called inside every picture the window shows.
  void Watch(const std::function<void()>& atPicture) {
    // The callbacks capture the test's locals by reference, so the callback is taken out again as
    // soon as Run returns. A test has to press Escape itself if it wants to end the recording
    // early.
    machine_->SetInsidePresent(atPicture);
    viewer_->Run(*screen_);
    machine_->SetInsidePresent(nullptr);
  }

  // The game's own surface in the window, as the recording's run drew it.
  uint64_t WindowSurfaceHash() {
    return replay::SurfaceHash(
        std::span<const uint8_t, kScreenPixels>(machine_->Pixels(), kScreenPixels));
  }

  std::unique_ptr<SdlLibrary> sdl_;
  std::unique_ptr<SdlMachine> machine_;
  std::unique_ptr<ReplayViewer> viewer_;
  std::unique_ptr<ReplayScreen> screen_;
};

// Both corners belong to the box: 200, 0, 319, 30 looks at 120 columns and 31 rows.
bool HasColour(const IndexedPicture& picture, uint8_t entry, int x0, int y0, int x1, int y1) {
  for (int y = y0; y <= y1; ++y) {
    for (int x = x0; x <= x1; ++x) {
      if (picture.pixels[static_cast<size_t>(y * kScreenWidth + x)] == entry) return true;
    }
  }
  return false;
}

TEST_F(ReplayWindowTest, SaysItIsAReplayAndNeverPausesByItself) {
  machine_->SetBestScoresTable(BestScoresTable{"BEST 250", {}});
  std::string title;
  Overlay onAttract, inGame;
  bool markInPicture = false, surfaceUntouched = false, focusLost = false, pausedByFocus = false;
  const std::vector<uint64_t> straight = StraightHashes(ShipRecording());
  Watch([&] {
    if (title.empty()) title = machine_->Title();
    const uint64_t refresh = viewer_->Refresh();
    // Overwritten at each picture before the first game, so what is left is the last overlay of
    // the attract screen.
    if (viewer_->Progress().game == 0 && refresh > 2) onAttract = machine_->CurrentOverlay();
    // The focus is lost once, from refresh 120 on, and the pause is looked for from 250 on, so the
    // recording must have kept running for well over a hundred refreshes in between.
    if (refresh >= 120 && !focusLost) {
      focusLost = true;
      SDL_Event lost{};
      lost.type = SDL_WINDOWEVENT;
      lost.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
      SDL_PushEvent(&lost);
    }
    if (refresh >= 250 && !markInPicture) {
      inGame = machine_->CurrentOverlay();
      pausedByFocus = viewer_->Paused() || machine_->Paused();
      // The mark is in the picture shown, in the corner, and not on the game's surface.
      markInPicture = HasColour(machine_->LastPicture(), kOverlayHint, 200, 0, 319, 30);
      // The same refresh of a run without a window gives the expected surface; a mark drawn into
      // the game's own pixels would change the hash.
      surfaceUntouched = WindowSurfaceHash() == straight[refresh];
      Press(SDLK_ESCAPE);
    }
  });
  EXPECT_EQ(title, "Rowfall \xE2\x80\x94 replay of level3_ship.sim");
  EXPECT_EQ(viewer_->Player().end(), replay::ScriptPlayer::End::kLeft);
  EXPECT_FALSE(machine_->WindowShown()) << "Escape left the recording with its window standing";
  EXPECT_FALSE(pausedByFocus) << "losing the focus paused the replay";
  EXPECT_EQ(machine_->Pauses(), 0u);
  EXPECT_TRUE(markInPicture);
  EXPECT_TRUE(surfaceUntouched);
  // No play hint and no best score of the viewer's: the viewer's hint on the attract screen.
  EXPECT_TRUE(onAttract.hint);
  EXPECT_EQ(onAttract.bestScores, nullptr);
  ASSERT_NE(inGame.replayMark, nullptr);
  ASSERT_EQ(inGame.replayMark->size(), 2u);
  EXPECT_EQ((*inGame.replayMark)[1], "GAME 1 WAVE 1");
  EXPECT_FALSE(inGame.hint);
}

TEST_F(ReplayWindowTest, TheReplaysHintIsTheViewersKeys) {
  for (const std::string& line : ReplayHintLines()) {
    EXPECT_LE(line.size(), static_cast<size_t>(kHintLineCharacters)) << line;
    for (const char c : line) EXPECT_TRUE(OverlayFontHas(c)) << line;
  }
  const std::vector<std::string> lines = ReplayHintLines();
  ASSERT_GE(lines.size(), 3u);
  // \xB7 is a single byte, so size() above counts characters and the font is asked about the dot
  // as one character.
  EXPECT_EQ(lines[0], "P PAUSES \xB7 . STEPS \xB7 ESC QUITS");
  EXPECT_EQ(lines[2], "HOME START \xB7 N WAVE \xB7 G GAME");
}

struct SpeedCase {
  const char* name;
  std::vector<SDL_Keycode> keys;
  // Refreshes of the recording for each retrace wait of the window, as a fraction.
  uint64_t refreshes;
  uint64_t retraces;
};

class ReplaySpeeds : public ReplayWindowTest, public testing::WithParamInterface<SpeedCase> {};

// The speed is measured between the first and the last sample, so neither the start of the run nor
// the change of speed counts.
TEST_P(ReplaySpeeds, AreRefreshesPerPictureShown) {
  const SpeedCase& c = GetParam();
  struct Sample {
    uint64_t refresh, retraces;
  };
  std::vector<Sample> samples;
  bool pressed = false;
  uint64_t pressedAt = 0;
  // Counted as each picture is handed to the window, before the retrace waits it stands for.
  screen_->SetBeforeEachPicture([&] {
    const uint64_t refresh = viewer_->Refresh();
    // The keys go in together, once, after the recording has run for a while at its normal speed.
    if (!pressed && refresh >= 20) {
      pressed = true;
      pressedAt = refresh;
      for (const SDL_Keycode key : c.keys) Press(key);
    }
    // Well after the keys have acted, for 24 of the window's retrace waits or more.
    if (pressed && refresh > pressedAt + 8) samples.push_back({refresh, machine_->Retraces()});
    // From here Escape is pushed at each further picture until the run ends; samples taken
    // meanwhile only lengthen the measured stretch.
    if (samples.size() >= 2 && samples.back().retraces - samples.front().retraces >= 24) {
      Press(SDLK_ESCAPE);
    }
  });
  Watch(nullptr);
  ASSERT_GE(samples.size(), 2u);
  const uint64_t refreshes = samples.back().refresh - samples.front().refresh;
  const uint64_t retraces = samples.back().retraces - samples.front().retraces;
  // Multiplied crosswise to compare the fractions without rounding. At half speed, 12 refreshes in
  // 24 waits give 12 * 2 == 24 * 1.
  EXPECT_EQ(refreshes * c.retraces, retraces * c.refreshes)
      << refreshes << " refreshes in " << retraces << " retrace waits";
}

// Equals, plus and the right bracket each double the speed, 1 to 2 to 4 to 8, and a fourth press
// changes nothing. Minus and the left bracket halve it, down to a quarter.
INSTANTIATE_TEST_SUITE_P(
    Keys, ReplaySpeeds,
    testing::Values(
        SpeedCase{"Normal", {}, 1, 1}, SpeedCase{"Twice", {SDLK_RIGHTBRACKET}, 2, 1},
        SpeedCase{"EightTimes", {SDLK_EQUALS, SDLK_PLUS, SDLK_RIGHTBRACKET}, 8, 1},
        SpeedCase{"NoFasterThanEight", {SDLK_EQUALS, SDLK_EQUALS, SDLK_EQUALS, SDLK_EQUALS}, 8, 1},
        SpeedCase{"Half", {SDLK_MINUS}, 1, 2},
        SpeedCase{"Quarter", {SDLK_MINUS, SDLK_LEFTBRACKET}, 1, 4},
        SpeedCase{"NoSlowerThanAQuarter", {SDLK_MINUS, SDLK_MINUS, SDLK_MINUS}, 1, 4}),
    CaseName{});

// A picture moves the test on by one stage at most. Each stage pushes a key and the next one waits
// until its effect can be seen, since pictures may still come before the key is read.
TEST_F(ReplayWindowTest, PPausesDotStepsAndPResumes) {
  enum class Stage { kPlaying, kPaused, kStepped, kSteppedTwice, kResumed } stage = Stage::kPlaying;
  uint64_t pausedAt = 0, resumedAt = 0;
  // Each flag starts at the value that fails its check, so a run that never reaches the pause or
  // the step cannot pass.
  bool panelAtPause = false, panelAfterStep = true;
  std::string pausedTitle, playingTitle;
  std::vector<uint64_t> steps;
  Watch([&] {
    const uint64_t refresh = viewer_->Refresh();
    switch (stage) {
      case Stage::kPlaying:
        if (refresh >= 100) {
          Press(SDLK_p);
          stage = Stage::kPaused;
        }
        break;
      case Stage::kPaused:
        // The first paused picture, with the pause's panel.
        if (!viewer_->Paused() || !machine_->CurrentOverlay().replayPaused) break;
        pausedAt = refresh;
        panelAtPause = true;
        pausedTitle = machine_->Title();
        Press(SDLK_PERIOD);
        stage = Stage::kStepped;
        break;
      case Stage::kStepped: {
        if (refresh == pausedAt) break;
        steps.push_back(refresh);
        panelAfterStep = machine_->CurrentOverlay().replayPaused;
        // Held down, the step repeats.
        SDL_Event held = KeyPressEvent(SDLK_PERIOD, true);
        SDL_PushEvent(&held);
        stage = Stage::kSteppedTwice;
        break;
      }
      case Stage::kSteppedTwice:
        if (refresh == steps.back()) break;
        steps.push_back(refresh);
        // P made the pause and the Pause key ends it, so both keys are tried.
        Press(SDLK_PAUSE);
        stage = Stage::kResumed;
        break;
      case Stage::kResumed:
        if (viewer_->Paused()) break;
        // The first picture after the pause must still be at the refresh of the second step:
        // paused at 100, the steps show 101 and 102, and the replay goes on from 102.
        if (resumedAt == 0) resumedAt = refresh;
        if (refresh > resumedAt && playingTitle.empty()) playingTitle = machine_->Title();
        if (refresh > resumedAt + 20) Press(SDLK_ESCAPE);
        break;
    }
  });
  EXPECT_TRUE(panelAtPause);
  EXPECT_FALSE(panelAfterStep) << "the pause's panel stands after a step";
  EXPECT_EQ(steps, (std::vector<uint64_t>{pausedAt + 1, pausedAt + 2}));
  EXPECT_EQ(resumedAt, pausedAt + 2);
  EXPECT_EQ(pausedTitle, "Rowfall \xE2\x80\x94 replay of level3_ship.sim \xE2\x80\x94 paused");
  EXPECT_EQ(playingTitle, "Rowfall \xE2\x80\x94 replay of level3_ship.sim");
  // The viewer's pause holds the recording; the machine counts its own pauses, and that count must
  // stay at 0.
  EXPECT_EQ(machine_->Pauses(), 0u) << "the window's own pause stood in";
}

struct JumpCase {
  const char* name;
  SDL_Keycode key;
  uint64_t at;  // the refresh the key is pressed at
  bool back;    // the run begins again from the start
};

class ReplayJumps : public ReplayWindowTest, public testing::WithParamInterface<JumpCase> {};

// The landing is checked twice: by its refresh number, and by its surface against a run that
// played every refresh up to there.
TEST_P(ReplayJumps, LandOnAStraightRunsPicture) {
  const JumpCase& c = GetParam();
  const std::vector<uint64_t> straight = StraightHashes(ShipRecording());
  uint64_t from = 0, landed = 0, landedHash = 0;
  Watch([&] {
    const uint64_t refresh = viewer_->Refresh();
    if (from == 0 && refresh >= c.at) {
      from = refresh;
      Press(c.key);
    } else if (from != 0 && landed == 0 && refresh != from + 1) {
      // The picture at from + 1 may come before the key is read, so it is passed over. With Home
      // pressed at 100, 101 is ignored and 1 is taken as the landing.
      landed = refresh;
      landedHash = WindowSurfaceHash();
      Press(SDLK_ESCAPE);
    }
  });
  uint64_t expected = 1;
  if (!c.back) {
    // The loop stops at the first mark past the key press, which is the nearest one only as long
    // as the marks stand in order of refresh. With no later mark, expected stays 1.
    for (const replay::RecordingMark& mark : viewer_->Map().marks) {
      if (mark.refresh > from) {
        expected = mark.refresh;
        break;
      }
    }
  }
  EXPECT_EQ(landed, expected);
  // Stops the test before a landing past the end of the straight run is used as an index.
  ASSERT_LT(landed, straight.size());
  EXPECT_EQ(landedHash, straight[landed]);
  // Going back begins the run again exactly once; going forward must get there without a restart.
  EXPECT_EQ(viewer_->Restarts(), c.back ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(Keys, ReplayJumps,
                         testing::Values(JumpCase{"HomeGoesBackToTheStart", SDLK_HOME, 100, true},
                                         JumpCase{"NGoesOnToTheNextWave", SDLK_n, 200, false}),
                         CaseName{});

}  // namespace
}  // namespace rowfall
