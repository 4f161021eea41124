// The web platform's parts that need no browser: the keys, the pace, and the web machine
// itself on a stand-in browser, whose recording (the window's format, event-placed lines)
// rowfall-sim's runner must play back into the same game.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "game/game.h"
#include "machine/keyboard_bits.h"
#include "platform/shared/output_gain.h"
#include "platform/web/refresh_pacer.h"
#include "platform/web/web_frontend.h"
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
            R"("M":"mute","m":"mute","H":"scores","h":"scores","Pause":"pause"})");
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
  EXPECT_TRUE(pacer.PictureDue());
  // A little late: no wait, no picture, and no new start.
  EXPECT_EQ(pacer.WaitFor(4, 1000 + 3 * period + 20), 0);
  EXPECT_FALSE(pacer.PictureDue()) << "a late refresh gives up its picture, never its frame";
  EXPECT_EQ(pacer.Restarts(), 0u);
  // Far behind (a throttled tab): it starts again rather than race.
  EXPECT_EQ(pacer.WaitFor(5, 5000), 0);
  EXPECT_EQ(pacer.Restarts(), 1u);
  EXPECT_TRUE(pacer.PictureDue());
  EXPECT_NEAR(pacer.WaitFor(6, 5000), period, 1e-9);
  // After a pause the next refresh is a period away.
  pacer.Restart(6, 9000);
  EXPECT_NEAR(pacer.WaitFor(7, 9000), period, 1e-9);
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
  void Play(const int16_t* played, size_t count) override {
    samples += count;
    lastPlayed.assign(played, played + count);
  }
  bool Paused() override { return paused; }

  std::function<void()> onSleep;
  bool paused = false;
  uint64_t sleeps = 0;
  uint64_t presents = 0;
  uint64_t samples = 0;
  std::vector<int16_t> lastPlayed;

 private:
  double now_ = 0;
};

// The page plays the chip as loud as the window does: raised by the same gain, held at full
// scale rather than wrapped.
TEST(WebFrontend, PlaysTheChipAtTheWindowsOutputLevel) {
  StandInBrowser browser;
  const std::vector<int16_t> chip = {0, 1000, -1000, 12331, 20000, -20000};
  std::vector<int16_t> window = chip;
  ApplyOutputGain(window);
  ASSERT_NE(window, chip);
  std::vector<int16_t> scratch;
  PlayAtOutputLevel(browser, chip.data(), chip.size(), scratch);
  EXPECT_EQ(browser.lastPlayed, window);
  EXPECT_EQ(browser.lastPlayed[4], 32767);
  EXPECT_EQ(browser.lastPlayed[5], -32768);
}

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
  auto machine = std::make_unique<WebMachine>(browser, ClockReading{10, 20, 30, 40}, "test");
  Machine parts = machine->AsMachine();
  auto game = std::make_unique<Game>(parts);
  machine->Record(*game);
  Played played;
  uint64_t delivered = 0;
  browser.onSleep = [&] {
    const uint64_t refresh = machine->Core().Refresh();
    if (refresh == delivered) return;  // a second sleep in the same refresh (a pause)
    delivered = refresh;
    const auto [first, last] = events.equal_range(refresh);
    for (auto it = first; it != last; ++it) it->second(*machine);
    if (refresh == refreshes) {
      replay::Moment at{refresh, game->Progress().game, game->Progress().wave,
                        game->Progress().frame};
      replay::AppendStateDump(played.dump, at, game->state, game->config, {});
      replay::AppendPixelsDump(played.dump, machine->Core().Surface(), 0, 0, kScreenWidth,
                               kScreenHeight);
      throw PowerCut{};
    }
  };
  try {
    game->RunProgram();
  } catch (const PowerCut&) {
  }
  played.recording = machine->Recording().Lines();
  played.samples = browser.samples;
  played.presents = browser.presents;
  return played;
}

std::string ReplayInSim(const std::string& recording, uint64_t refresh) {
  const std::string text = recording + "at refresh " + std::to_string(refresh) +
                           " dump state\nat refresh " + std::to_string(refresh) +
                           " dump pixels 0 0 320 200\nat refresh " + std::to_string(refresh) +
                           " stop\n";
  const replay::Script script = replay::ParseScript(text);
  char* out = nullptr;
  size_t size = 0;
  std::FILE* dumps = open_memstream(&out, &size);
  {
    replay::RunOutputs outputs;
    outputs.dumps = dumps;
    auto run = std::make_unique<replay::SimRun>(script, outputs, 0);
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

TEST(WebMachine, RecordsWhereTheGameTookEachKeyByItsScriptName) {
  // A game started at refresh 5; each key typed during it is written with the script's name
  // for it at the frame pass that took it, and a key held down (with the browser's
  // auto-repeat) is one change of the held keys when it goes down and one when it comes up.
  struct Case {
    const char* code;
    const char* key;
    const char* name;
  };
  const Case cases[] = {
      {"Digit3", "#", "char:35"},  {"Equal", "=", "="},
      {"Tab", "Tab", "tab"},       {"Backspace", "Backspace", "backspace"},
      {"Enter", "Enter", "enter"}, {"KeyQ", "q", "q"},
      {"F1", "F1", "scan:59"},
  };
  std::multimap<uint64_t, Event> events = {
      {5, Down("KeyX", "x")},
      {6, Up("KeyX")},
      {60, Down("ArrowRight", "ArrowRight")},
      {70, Down("ArrowRight", "ArrowRight")},  // auto-repeat
      {71, Down("ArrowRight", "ArrowRight")},
      {80, Up("ArrowRight")},
  };
  uint64_t at = 90;
  for (const Case& c : cases) {
    events.emplace(at, Down(c.code, c.key));
    events.emplace(at + 1, Up(c.code));
    at += 4;
  }
  StandInBrowser browser;
  const Played played = PlayInWebMachine(events, at + 10, browser);
  const std::string& r = played.recording;
  EXPECT_EQ(r.find("at refresh"), std::string::npos) << r;
  EXPECT_NE(r.find("\nat attract 1 poll "), std::string::npos) << r;
  for (const Case& c : cases) {
    const std::string line = std::string(" key ") + c.name + "\n";
    const size_t found = r.find(line);
    ASSERT_NE(found, std::string::npos) << c.name << "\n" << r;
    EXPECT_EQ(r.rfind("\nat game 1 wave 1 frame ", found), r.rfind('\n', found)) << c.name;
  }
  size_t holds = 0;
  for (size_t p = r.find(" hold "); p != std::string::npos; p = r.find(" hold ", p + 1)) ++holds;
  EXPECT_EQ(holds, 2u) << r;
  EXPECT_LT(r.find(" hold 0x08\n"), r.find(" hold 0x00\n")) << r;
  EXPECT_EQ(ReplayInSim(r, at + 10), played.dump) << r;
}

TEST(WebMachine, ItsRecordingIsTheWindowsFormatWithCheckpointsAndAnEnd) {
  // Escape in a game: the game's end, then the program's exit. The recording names
  // its version, has a checkpoint at the wave's end and at the game's, and ends where the
  // program did; rowfall-sim replays it to the exit with both checkpoints held.
  StandInBrowser browser;
  auto machine = std::make_unique<WebMachine>(browser, ClockReading{10, 20, 30, 40}, "9.8.7");
  Machine parts = machine->AsMachine();
  auto game = std::make_unique<Game>(parts);
  machine->Record(*game);
  browser.onSleep = [&] {
    const uint64_t refresh = machine->Core().Refresh();
    if (refresh == 5) machine->KeyDown("KeyX", "x", 0);
    if (refresh == 150) machine->KeyDown("Escape", "Escape", 0);
    if (refresh == 2000) throw PowerCut{};  // Escape did not end the program
  };
  ASSERT_NO_THROW(game->RunProgram());
  // Until the machine is told of the exit, the recording ends for now where the game did.
  const std::string before = machine->Recording().Lines();
  const std::string provisional = machine->Recording().Whole().substr(before.size());
  EXPECT_TRUE(provisional.starts_with("at game 1 end stop ")) << provisional;
  machine->Exited();
  const std::string whole = machine->Recording().Whole();
  EXPECT_TRUE(whole.starts_with(before)) << whole;
  EXPECT_EQ(replay::RecordedVersion(whole), "9.8.7");
  EXPECT_TRUE(
      whole.substr(whole.rfind('\n', whole.size() - 2) + 1).starts_with("# the program exited"))
      << whole;
  EXPECT_NE(whole.find(" end expect score="), std::string::npos) << whole;
  const replay::Script script = replay::ParseScript(whole);
  EXPECT_TRUE(script.atRefresh.empty());
  auto run = std::make_unique<replay::SimRun>(script, replay::RunOutputs{}, 0);
  const replay::RunResult result = run->Run();
  EXPECT_EQ(result.end, replay::RunEnd::Exited) << result.failure;
  EXPECT_EQ(result.checkpointsHeld, 2);
}

TEST(WebMachine, AControllerPlaysAsTheWindowMapsIt) {
  // Start starts a game, the stick leaning right with the south button held walks right and
  // fires, the d-pad's left walks left, Back is Escape; the keyboard's keys add to the pad's.
  const auto pad = [](DefaultPad state) { return [state](WebMachine& m) { m.SetPad(state); }; };
  const auto button = [](PadButton b) { return [b](WebMachine& m) { m.PressPadButton(b); }; };
  const std::multimap<uint64_t, Event> events = {
      {5, button(PadButton::kStart)},
      {60, pad({false, false, true, 20000})},
      {100, pad({true, false, false, 0})},
      {120, Down("ShiftRight", "Shift")},
      {140, pad({})},
      {141, Up("ShiftRight")},
      {160, button(PadButton::kBack)},
  };
  StandInBrowser browser;
  const Played played = PlayInWebMachine(events, 200, browser);
  const std::string& r = played.recording;
  EXPECT_NE(r.find("\nat attract 1 poll 2 key space\n"), std::string::npos) << r;
  size_t at = 0;
  for (const char* hold : {" hold 0x09\n", " hold 0x04\n", " hold 0x05\n", " hold 0x01\n",
                           " hold 0x00\n", " key esc\n"}) {
    at = r.find(hold, at);
    ASSERT_NE(at, std::string::npos) << hold << "\n" << r;
  }
  EXPECT_NE(r.find(" end expect "), std::string::npos) << "Back ended the game\n" << r;
}

TEST(WebKeys, TheControlsListedComeFromTheKeysTable) {
  const std::string json = PageControlsJson();
  for (const char* part :
       {"\"left\":[\"Left\",\"LeftCtrl\",\"RightCtrl\"]",
        "\"right\":[\"Right\",\"LeftAlt\",\"RightAlt\"]", "\"fire\":[\"Space\",\"RightShift\"]",
        "\"quit\":[\"Escape\"]", "\"pause\":[\"P\",\"Pause\"]", "\"mute\":[\"M\"]",
        "\"scores\":[\"H\"]"}) {
    EXPECT_NE(json.find(part), std::string::npos) << part << " in " << json;
  }
}

TEST(WebMachine, StandsStillWhilePausedAndDropsTheHeldKeys) {
  StandInBrowser browser;
  auto machine = std::make_unique<WebMachine>(browser, ClockReading{10, 20, 30, 40}, "test");
  Machine parts = machine->AsMachine();
  auto game = std::make_unique<Game>(parts);
  machine->Record(*game);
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
