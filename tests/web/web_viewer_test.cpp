// A recording watched in the page, without a browser: the page's screen for the viewer of
// recordings (platform/web/viewer_screen.h) on a stand-in browser whose clock moves only as
// the program sleeps.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "chip/log_render.h"
#include "machine/refresh.h"
#include "platform/web/viewer_screen.h"
#include "platform/web/web_frontend.h"
#include "replay/runner.h"
#include "replay/script.h"
#include "replay/viewer.h"

namespace rowfall {
namespace {

using replay::ReplayViewer;
using replay::ViewerControl;

class StandInBrowser final : public Browser {
 public:
  double NowMs() override { return now; }
  void Sleep(double ms) override {
    now += ms;
    if (onSleep) onSleep();
  }
  void Present(const uint8_t*) override { ++presents; }
  void Play(const int16_t* samples, size_t count) override {
    played.insert(played.end(), samples, samples + count);
  }
  bool Paused() override { return false; }

  double now = 0;
  std::function<void()> onSleep;
  uint64_t presents = 0;
  std::vector<int16_t> played;
};

// A game recorded in the window: three waves, the mystery ship hit, 11366 refreshes.
const replay::Script& Played() {
  static const replay::Script script = [] {
    std::ifstream file(ROWFALL_SOURCE_DIR "/docs/recordings/level3_ship.sim");
    std::stringstream text;
    text << file.rdbuf();
    return replay::ParseScript(text.str());
  }();
  return script;
}

// The chip's writes of a straight run of the script, as rowfall-sim runs it.
std::vector<TimedFmWrite> StraightWrites(const replay::Script& script) {
  std::vector<TimedFmWrite> writes;
  char* out = nullptr;
  size_t size = 0;
  std::FILE* dumps = open_memstream(&out, &size);
  {
    replay::RunOutputs outputs;
    outputs.dumps = dumps;
    replay::SimRun run(script, outputs, 0);
    run.onFmWrite = [&](const HeadlessMachine::FmRecord& r) {
      writes.push_back({r.tick, r.reg, r.value});
    };
    run.Run();
  }
  std::fclose(dumps);
  std::free(out);
  return writes;
}

// Heard at 1x, the page plays the run's own sound, sample for sample, and a pause in the middle
// of it leaves no hole and no seam: the sound's clock stands still with the picture, and the
// chip, given every register again as the pause ends, goes on as it was.
TEST(WebViewer, PlaysTheRunsSoundSampleForSampleAcrossAPause) {
  StandInBrowser browser;
  ReplayViewer viewer(Played(), replay::MapRecording(Played()));
  WebViewerScreen screen(browser, viewer);
  uint64_t firstTick = 0;
  uint64_t pausedPeriods = 0;
  browser.onSleep = [&] {
    if (firstTick == 0 && screen.Shown() != nullptr) firstTick = screen.Shown()->Ticks();
    if (viewer.Refresh() == 1500 && !viewer.Paused() && pausedPeriods == 0) {
      viewer.Control(ViewerControl::kTogglePause);
    } else if (viewer.Paused() && ++pausedPeriods == 200) {
      viewer.Control(ViewerControl::kTogglePause);
    } else if (viewer.Refresh() >= 2500) {
      viewer.Leave();
    }
  };
  viewer.Run(screen);
  ASSERT_EQ(pausedPeriods, 200u);
  ASSERT_GT(browser.played.size(), size_t{5 * kOplRateHz});

  // The straight run's writes, placed from the first picture heard on (those before it, the
  // chip's set-up, as it begins).
  std::vector<TimedFmWrite> writes = StraightWrites(Played());
  for (TimedFmWrite& w : writes) w.tick = std::max(w.tick, firstTick) - firstTick;
  // Enough ticks for the samples heard, and a refresh more.
  const uint64_t ticks =
      browser.played.size() * kTicksPerRefresh * kRefreshMilliHz / (kOplRateHz * 1000) +
      2 * kTicksPerRefresh;
  const std::vector<int16_t> straight = RenderFmLog(writes, ticks);
  ASSERT_GE(straight.size(), browser.played.size());
  std::vector<int16_t> expected(straight.begin(), straight.begin() + browser.played.size());
  // At the page's output level, as the page plays a game.
  std::vector<int16_t> raised;
  StandInBrowser level;
  PlayAtOutputLevel(level, expected.data(), expected.size(), raised);
  size_t same = 0;
  while (same < level.played.size() && level.played[same] == browser.played[same]) ++same;
  EXPECT_EQ(same, browser.played.size()) << "the sound heard parts from the run's there";
}

// After any jump, back or on, the sound goes on at once from where it was: the picture a jump
// lands on sounds at most what was left of the refresh the jump was asked in, and each picture
// after it one refresh, neither the silence of the time the run went back over nor a burst of
// the time it skipped.
TEST(WebViewer, AfterAJumpEachPictureIsOneRefreshOfSound) {
  struct Case {
    const char* what;
    std::function<void(ReplayViewer&)> jump;
  };
  const Case cases[] = {
      {"back to the start", [](ReplayViewer& v) { v.Control(ViewerControl::kToStart); }},
      {"back to refresh 300", [](ReplayViewer& v) { v.JumpTo(300); }},
      {"on to refresh 2500", [](ReplayViewer& v) { v.JumpTo(2500); }},
      {"on to the next wave", [](ReplayViewer& v) { v.Control(ViewerControl::kNextWave); }},
  };
  const double perRefresh =
      static_cast<double>(kOplRateHz) * 1000.0 / static_cast<double>(kRefreshMilliHz);
  for (const Case& c : cases) {
    StandInBrowser browser;
    ReplayViewer viewer(Played(), replay::MapRecording(Played()));
    WebViewerScreen screen(browser, viewer);
    bool jumped = false;
    uint64_t pictures = 0;
    // The samples handed over as each picture from the one the jump lands on begins.
    std::vector<uint64_t> samples;
    browser.onSleep = [&] {
      if (!jumped && viewer.Refresh() == 1200) {
        jumped = true;
        c.jump(viewer);
        pictures = screen.Pictures();
      } else if (jumped && screen.Pictures() != pictures) {
        pictures = screen.Pictures();
        samples.push_back(screen.Samples());
        if (samples.size() == 21) viewer.Leave();
      }
    };
    viewer.Run(screen);
    ASSERT_EQ(samples.size(), 21u) << c.what;
    EXPECT_LE(static_cast<double>(samples[1] - samples[0]), perRefresh + 1) << c.what;
    for (size_t i = 2; i < samples.size(); ++i) {
      EXPECT_NEAR(static_cast<double>(samples[i] - samples[i - 1]), perRefresh, 1.0)
          << c.what << ", picture " << i;
    }
    EXPECT_EQ(browser.played.size(), screen.Samples()) << c.what;
  }
}

// The pace starts again after a jump, so that the picture it lands on is drawn and not judged
// late for the time the jump took; a picture stands for the speed's display refreshes.
TEST(WebViewer, ShowsThePictureAJumpLandsOnAndHoldsEachForItsPeriods) {
  StandInBrowser browser;
  ReplayViewer viewer(Played(), replay::MapRecording(Played()));
  WebViewerScreen screen(browser, viewer);
  uint64_t presentsAtJump = 0, picturesAtJump = 0;
  uint64_t presentsAfter = 0;
  uint64_t periodsAtSlow = 0, picturesAtSlow = 0;
  bool slowed = false;
  browser.onSleep = [&] {
    if (picturesAtJump == 0 && viewer.Refresh() == 200) {
      viewer.JumpTo(3000);
      browser.now += 60;  // the jump's own time: late for its picture, yet no stall
      picturesAtJump = screen.Pictures();
    } else if (picturesAtJump != 0 && screen.Pictures() == picturesAtJump + 1) {
      // Waiting for the picture the jump lands on; the one before it is drawn.
      presentsAtJump = browser.presents;
    } else if (picturesAtJump != 0 && presentsAfter == 0 &&
               screen.Pictures() == picturesAtJump + 2) {
      presentsAfter = browser.presents;
    } else if (presentsAfter != 0 && !slowed) {
      slowed = true;
      viewer.Control(ViewerControl::kSlower);
      viewer.Control(ViewerControl::kSlower);
    } else if (slowed && viewer.Speed().periodsPerPicture == 4 && periodsAtSlow == 0 &&
               screen.PicturePeriods() == screen.Periods() - 1) {
      periodsAtSlow = screen.PicturePeriods();
      picturesAtSlow = screen.Pictures();
    } else if (periodsAtSlow != 0 && screen.Pictures() == picturesAtSlow + 10) {
      viewer.Leave();
    }
  };
  viewer.Run(screen);
  ASSERT_NE(presentsAfter, 0u);
  EXPECT_EQ(presentsAfter, presentsAtJump + 1) << "the picture a jump lands on was not drawn";
  EXPECT_EQ(viewer.Refresh() >= 3000, true);
  ASSERT_NE(periodsAtSlow, 0u);
  EXPECT_EQ(screen.PicturePeriods() - periodsAtSlow, 40u);
}

TEST(WebViewer, TakesTheWindowsKeysAndOnlyTheStepRepeats) {
  struct Case {
    const char* key;
    bool repeat;
    bool taken;
    bool paused;
    const char* speed;
  };
  const Case cases[] = {
      {"p", false, true, true, "1X"},        {"P", false, true, true, "1X"},
      {"Pause", false, true, true, "1X"},    {"p", true, true, false, "1X"},
      {".", false, true, true, "1X"},        {".", true, true, true, "1X"},
      {"+", false, true, false, "2X"},       {"=", false, true, false, "2X"},
      {"]", true, true, false, "1X"},        {"-", false, true, false, "1/2X"},
      {"[", false, true, false, "1/2X"},     {"x", false, false, false, "1X"},
      {"Escape", false, false, false, "1X"},
  };
  for (const Case& c : cases) {
    ReplayViewer viewer(Played(), replay::RecordingMap{});
    EXPECT_EQ(TakeViewerKey(viewer, c.key, c.repeat), c.taken) << c.key;
    EXPECT_EQ(viewer.Paused(), c.paused) << c.key;
    EXPECT_EQ(viewer.Speed().name, c.speed) << c.key;
  }
  // The page's list and buttons name every control by a name the page can hand back.
  const std::string json = ViewerKeysJson();
  for (const replay::ViewerKey& key : replay::kViewerKeys) {
    const std::string_view name = ViewerControlName(key.control);
    EXPECT_EQ(ViewerControlNamed(name), key.control) << name;
    std::string entry = "{\"control\":\"";
    entry.append(name).push_back('"');
    EXPECT_NE(json.find(entry), std::string::npos) << name;
    for (const std::string_view k : key.keys) {
      if (k.empty()) continue;
      std::string quoted(1, '"');
      quoted.append(k).push_back('"');
      EXPECT_NE(json.find(quoted), std::string::npos) << k;
    }
  }
  EXPECT_EQ(ViewerControlNamed("jump"), std::nullopt);
}

}  // namespace
}  // namespace rowfall
