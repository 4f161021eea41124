// src/platform/web/ (library rowfall_web and the page): the game in a browser. Includes the
// core, headless/, chip/, replay/ and platform/shared/ (and png/'s interface, which
// the page's build stands in for); nothing below includes it.
//
// The machine the game runs on in a web page: the headless machine's surface, palette and
// clock (so the page and rowfall-sim keep the same time line, tick for tick), shown in the
// page's canvas and heard through its audio at 70.086 refreshes a second, with the browser's
// keyboard for the BIOS keys and the browser's clock for the time of day the program starts
// at. While the page has lost its focus the machine stands still, its clock too. What is
// played is recorded as the window records it, by the replay library's recorder.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "game/game.h"
#include "headless/headless_machine.h"
#include "machine/machine.h"
#include "platform/shared/pad.h"
#include "platform/web/browser.h"
#include "platform/web/web_frontend.h"
#include "platform/web/web_keys.h"
#include "replay/recorder.h"

namespace rowfall {

class WebMachine final : public Display, public Keyboard, public Clock, public FmPort {
 public:
  // `version` is named in the recording's first line.
  WebMachine(Browser& browser, ClockReading start, std::string_view version);
  WebMachine(const WebMachine&) = delete;
  WebMachine& operator=(const WebMachine&) = delete;

  // The parts the program runs on: its keyboard and clock are read through the recorder,
  // which the program tells its events to. Record() names the game before it runs.
  Machine AsMachine() { return Machine{*this, recorder_, recorder_, *this, &recorder_}; }
  // The game whose play is recorded.
  void Record(const Game& game) { recorder_.Watch(game); }

  // Display.
  void SetGraphicsMode() override { core_.SetGraphicsMode(); }
  uint8_t* Pixels() override { return core_.Pixels(); }
  void SetPaletteEntry(uint8_t index, uint8_t red, uint8_t green, uint8_t blue) override {
    core_.SetPaletteEntry(index, red, green, blue);
  }
  void WaitRetrace() override { core_.WaitRetrace(); }
  // Keyboard: what the browser delivered up to the start of the refresh in progress.
  uint8_t ReadShiftState() override { return core_.ReadShiftState(); }
  Key PollKey() override { return core_.PollKey(); }
  // Clock: the time of day at the start, moved on as the refreshes pass.
  ClockReading ReadClock() override { return core_.ReadClock(); }
  // FM port.
  void WriteRegister(uint8_t reg, uint8_t value) override { core_.WriteRegister(reg, value); }

  // Browser key events, at any time; the machine takes them in as the next refresh begins.
  // KeyDown returns false for a key the page leaves to the browser.
  bool KeyDown(std::string_view code, std::string_view key, uint8_t webLocks);
  void KeyUp(std::string_view code, uint8_t webLocks);
  // A game controller's state and its button presses, mapped as the window maps them; the
  // machine takes them in with the keys.
  void SetPad(const DefaultPad& pad) { padBits_ = DefaultPadShiftBits(pad); }
  void PressPadButton(PadButton button);
  // The page lost its focus: every key counts as released, the controller's too.
  void ReleaseKeys() {
    held_.ReleaseAll();
    padBits_ = 0;
  }

  // After the program's exit: the recording ends where the program did, and the sound rings
  // out.
  void Exited() {
    recorder_.Finish();
    frontend_.RingOut(core_.Ticks(), 0.5);
  }

  const HeadlessMachine& Core() const { return core_; }
  WebFrontend& Frontend() { return frontend_; }
  // Everything played so far, as a rowfall-sim script with event-placed lines.
  const replay::RecordingText& Recording() const { return recording_; }

 private:
  void AtRefresh(uint64_t refresh);

  HeadlessMachine core_;
  WebFrontend frontend_;
  WebHeldKeys held_;
  uint8_t padBits_ = 0;
  std::vector<Key> typed_;
  replay::RecordingText recording_;
  replay::Recorder recorder_;
};

}  // namespace rowfall
