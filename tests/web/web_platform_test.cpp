// The web platform's parts that need no browser: the keys, the pace, the recording of what was
// played, and the web machine itself on a stand-in browser, whose recording rowfall-sim's
// runner must play back into the same game.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "game/game.h"
#include "machine/keyboard_bits.h"
#include "platform/web/input_recording.h"
#include "platform/web/refresh_pacer.h"
#include "platform/web/web_keys.h"
#include "platform/web/web_machine.h"
#include "replay/dumps.h"
#include "replay/runner.h"
#include "replay/script.h"

namespace rowfall {
namespace {

TEST(WebKeys, WhatAKeyGoingDownTypes) {
  struct Case {
    const char* code;
    const char* key;
    WebKeyPress press;
  };
  const Case cases[] = {
      {"KeyA", "a", {true, Key::Char('a')}},
      {"KeyA", "A", {true, Key::Char('A')}},
      {"Equal", "=", {true, Key::Char('=')}},
      {"Space", " ", {true, Key::Char(' ')}},
      {"Escape", "Escape", {true, Key::Char(kEscapeCode)}},
      {"Enter", "Enter", {true, Key::Char(13)}},
      {"NumpadEnter", "Enter", {true, Key::Char(13)}},
      {"Backspace", "Backspace", {true, Key::Char(8)}},
      {"Tab", "Tab", {true, Key::Char(9)}},
      {"ArrowLeft", "ArrowLeft", {true, Key::Extended(75)}},
      {"ArrowRight", "ArrowRight", {true, Key::Extended(77)}},
      {"F1", "F1", {true, Key::Extended(59)}},
      {"Numpad7", "Home", {true, Key::Extended(71)}},  // Num Lock off
      {"Numpad7", "7", {true, Key::Char('7')}},        // Num Lock on
      {"ShiftRight", "Shift", {true, Key::None()}},
      {"ControlLeft", "Control", {true, Key::None()}},
      {"KeyE", "\xc3\xa9", {true, Key::None()}},  // a character the PC's queue cannot hold
      {"F5", "F5", {false, Key::None()}},
      {"F11", "F11", {false, Key::None()}},
      {"F12", "F12", {false, Key::None()}},
      {"KeyP", "p", {false, Key::None()}},  // the page's pause and mute, as the window's
      {"KeyP", "P", {false, Key::None()}},
      {"Pause", "Pause", {false, Key::None()}},
      {"KeyM", "m", {false, Key::None()}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TranslateWebKeyDown(c.code, c.key), c.press) << c.code << " " << c.key;
  }
}

TEST(WebKeys, ThePageScriptLearnsTheKeptKeysFromTheModule) {
  EXPECT_EQ(PageKeptKeysJson(),
            R"({"F5":"browser","F11":"browser","F12":"browser","P":"pause","p":"pause",)"
            R"("M":"mute","m":"mute","Pause":"pause"})");
  EXPECT_EQ(PageKeeps("KeyP", "p"), PlatformAction::kTogglePause);
  EXPECT_EQ(PageKeeps("F5", "F5"), PlatformAction::kBrowser);
  EXPECT_EQ(PageKeeps("KeyA", "a"), PlatformAction::kNone);
}

TEST(WebKeys, HeldKeysSetTheShiftStateBits) {
  struct Case {
    std::vector<const char*> held;
    uint8_t locks;
    uint8_t shiftState;
  };
  const Case cases[] = {
      {{}, 0, 0},
      {{"ShiftRight"}, 0, kShiftRight},
      {{"Space"}, 0, kShiftRight},
      {{"ShiftLeft"}, 0, kShiftLeft},
      {{"ControlLeft"}, 0, kCtrl},
      {{"ArrowLeft"}, 0, kCtrl},
      {{"AltRight"}, 0, kAlt},
      {{"ArrowRight", "Space"}, 0, kAlt | kShiftRight},
      {{"KeyA"}, 0, 0},
      {{}, kWebCapsLock | kWebNumLock | kWebScrollLock, kCapsLock | kNumLock | kScrollLock},
  };
  for (const Case& c : cases) {
    WebHeldKeys keys;
    keys.SetLocks(c.locks);
    for (const char* code : c.held) keys.Press(code);
    EXPECT_EQ(keys.ShiftState(), c.shiftState) << c.held.size();
  }
}

TEST(WebKeys, ReleasingOneOfTwoKeysForABitKeepsTheBit) {
  WebHeldKeys keys;
  keys.Press("ArrowLeft");
  keys.Press("ControlLeft");
  keys.Release("ArrowLeft");
  EXPECT_EQ(keys.ShiftState(), kCtrl);
  keys.ReleaseAll();
  EXPECT_EQ(keys.ShiftState(), 0);
}

TEST(RefreshPacer, PacesAtTheRefreshRateAndStartsAgainAfterAStall) {
  RefreshPacer pacer;
  const double period = RefreshPacer::kRefreshMs;
  EXPECT_EQ(pacer.WaitFor(1, 1000), 0);
  // On time: the wait is what is left of the period; the time lost to a late wake-up is made
  // up at the next refresh.
  EXPECT_NEAR(pacer.WaitFor(2, 1000), period, 1e-9);
  EXPECT_NEAR(pacer.WaitFor(3, 1000 + period + 3), period - 3, 1e-9);
  // A little late: no wait, and no new start.
  EXPECT_EQ(pacer.WaitFor(4, 1000 + 3 * period + 20), 0);
  EXPECT_EQ(pacer.Restarts(), 0u);
  // Far behind (a throttled tab): it starts again rather than race.
  EXPECT_EQ(pacer.WaitFor(5, 5000), 0);
  EXPECT_EQ(pacer.Restarts(), 1u);
  EXPECT_NEAR(pacer.WaitFor(6, 5000), period, 1e-9);
  // After a pause the next refresh is a period away.
  pacer.Restart(6, 9000);
  EXPECT_NEAR(pacer.WaitFor(7, 9000), period, 1e-9);
}

TEST(InputRecording, WritesTheScriptsNamesForKeys) {
  const std::map<std::string, Key> names = {
      {"esc", Key::Char(27)},         {"enter", Key::Char(13)},    {"space", Key::Char(32)},
      {"tab", Key::Char(9)},          {"backspace", Key::Char(8)}, {"=", Key::Char('=')},
      {"scan:75", Key::Extended(75)}, {"char:35", Key::Char('#')},
  };
  for (const auto& [name, key] : names) {
    InputRecording recording({12, 0, 0, 0});
    recording.Type(7, key);
    EXPECT_NE(recording.Text().find("at refresh 7 key " + name + "\n"), std::string::npos)
        << recording.Text();
  }
}

TEST(InputRecording, WritesOnlyChangesOfTheHeldKeys) {
  InputRecording recording({9, 30, 5, 7});
  recording.Hold(1, 0);
  recording.Hold(3, 0x09);
  recording.Hold(4, 0x09);
  recording.Type(4, Key::Char(' '));
  recording.Hold(9, 0);
  EXPECT_EQ(recording.Text(),
            "clock 09:30:05.07\n"
            "at refresh 3 hold 0x09\n"
            "at refresh 4 key space\n"
            "at refresh 9 hold 0x00\n");
}

// A browser that runs on a clock of its own and calls the test as each sleep begins, so the
// test can deliver key events at chosen refreshes.
class StandInBrowser final : public Browser {
 public:
  double NowMs() override { return now_; }
  void Sleep(double ms) override {
    now_ += ms;
    ++sleeps;
    if (onSleep) onSleep();
  }
  void Present(const uint8_t*) override { ++presents; }
  void Play(const int16_t*, size_t count) override { samples += count; }
  bool Paused() override { return paused; }

  std::function<void()> onSleep;
  bool paused = false;
  uint64_t sleeps = 0;
  uint64_t presents = 0;
  uint64_t samples = 0;

 private:
  double now_ = 0;
};

// Plays on the web machine until `refreshes` have begun, with `events` delivered while the
// machine waits at the given refresh; returns the state and surface dump at the end and the
// recording.
struct Played {
  std::string dump;
  std::string recording;
  uint64_t samples = 0;
  uint64_t presents = 0;
};

using Event = std::function<void(WebMachine&)>;

Played PlayInWebMachine(const std::multimap<uint64_t, Event>& events, uint64_t refreshes,
                        StandInBrowser& browser) {
  auto machine = std::make_unique<WebMachine>(browser, ClockReading{10, 20, 30, 40});
  Machine parts = machine->AsMachine();
  auto game = std::make_unique<Game>(parts);
  Played played;
  uint64_t delivered = 0;
  browser.onSleep = [&] {
    const uint64_t refresh = machine->Core().Refresh();
    if (refresh == delivered) return;  // a second sleep in the same refresh (a pause)
    delivered = refresh;
    const auto [first, last] = events.equal_range(refresh);
    for (auto it = first; it != last; ++it) it->second(*machine);
    if (refresh == refreshes) {
      sim::Moment at{refresh, game->Progress().game, game->Progress().wave, game->Progress().frame};
      sim::AppendStateDump(played.dump, at, game->state, game->config, {});
      sim::AppendPixelsDump(played.dump, machine->Core().Surface(), 0, 0, kScreenWidth,
                            kScreenHeight);
      throw PowerCut{};
    }
  };
  try {
    game->RunProgram();
  } catch (const PowerCut&) {
  }
  played.recording = machine->Recording().Text();
  played.samples = browser.samples;
  played.presents = browser.presents;
  return played;
}

std::string ReplayInSim(const std::string& recording, uint64_t refresh) {
  const std::string text = recording + "at refresh " + std::to_string(refresh) +
                           " dump state\nat refresh " + std::to_string(refresh) +
                           " dump pixels 0 0 320 200\nat refresh " + std::to_string(refresh) +
                           " stop\n";
  const sim::Script script = sim::ParseScript(text);
  char* out = nullptr;
  size_t size = 0;
  std::FILE* dumps = open_memstream(&out, &size);
  {
    sim::RunOutputs outputs;
    outputs.dumps = dumps;
    auto run = std::make_unique<sim::SimRun>(script, outputs, 0);
    run->Run();
  }
  std::fclose(dumps);
  std::string result(out, size);
  std::free(out);
  return result;
}

Event Down(const char* code, const char* key) {
  return [code, key](WebMachine& m) { m.KeyDown(code, key, 0); };
}
Event Up(const char* code) {
  return [code](WebMachine& m) { m.KeyUp(code, 0); };
}

TEST(WebMachine, ItsRecordingReplaysIntoTheSameGame) {
  // Start a game, move right while firing, stop, move left, type "=" twice.
  const std::multimap<uint64_t, Event> events = {
      {5, Down("KeyX", "x")},
      {6, Up("KeyX")},
      {60, Down("ArrowRight", "ArrowRight")},
      {61, Down("Space", " ")},
      {90, Up("Space")},
      {140, Up("ArrowRight")},
      {150, Down("ControlLeft", "Control")},
      {200, Up("ControlLeft")},
      {210, Down("Equal", "=")},
      {211, Down("Equal", "=")},
  };
  StandInBrowser browser;
  const Played played = PlayInWebMachine(events, 400, browser);
  EXPECT_NE(played.recording.find("hold 0x09"), std::string::npos) << played.recording;
  EXPECT_NE(played.dump.find(" game=1 wave=1 "), std::string::npos);
  EXPECT_EQ(ReplayInSim(played.recording, 400), played.dump) << played.recording;
  // The sound up to the start of refresh 399 at the chip's rate (refresh 400's comes after its
  // wait, where the run was cut), and a picture whenever the surface changed.
  EXPECT_EQ(played.samples, 399 * 49716000ull / 70086);
  EXPECT_GT(played.presents, 100u);
}

TEST(WebMachine, StandsStillWhilePausedAndDropsTheHeldKeys) {
  StandInBrowser browser;
  auto machine = std::make_unique<WebMachine>(browser, ClockReading{10, 20, 30, 40});
  Machine parts = machine->AsMachine();
  auto game = std::make_unique<Game>(parts);
  uint64_t ticksAtPause = 0;
  int pausedSleeps = 0;
  uint8_t heldAfterPause = 0xFF;
  browser.onSleep = [&] {
    const HeadlessMachine& core = machine->Core();
    if (browser.paused) {
      EXPECT_EQ(core.Ticks(), ticksAtPause);  // the clock the game reads stands still too
      if (++pausedSleeps == 20) browser.paused = false;
      return;
    }
    if (core.Refresh() == 5) machine->KeyDown("KeyX", "x", 0);
    if (core.Refresh() == 60) machine->KeyDown("ArrowRight", "ArrowRight", 0);
    if (core.Refresh() == 80 && ticksAtPause == 0) {
      // The tab loses its focus: the page releases the keys and pauses.
      machine->ReleaseKeys();
      browser.paused = true;
      ticksAtPause = core.Ticks();
    }
    if (core.Refresh() == 82) {
      heldAfterPause = machine->ReadShiftState();
      throw PowerCut{};
    }
  };
  EXPECT_THROW(game->RunProgram(), PowerCut);
  EXPECT_EQ(pausedSleeps, 20);
  EXPECT_EQ(heldAfterPause, 0);
  EXPECT_EQ(game->Progress().game, 1);
}

}  // namespace
}  // namespace rowfall
