// What the page shows and plays of a run on the headless machine's time line, and its pace:
// at each refresh the picture as it stands, the chip's samples up to that refresh, and the
// wait until the refresh is due. Shared by the played game (WebMachine) and by a script run
// in the page.
#pragma once

#include <cstdint>
#include <vector>

#include "chip/log_render.h"
#include "headless/headless_machine.h"
#include "machine/machine.h"
#include "platform/web/browser.h"
#include "platform/web/page_picture.h"
#include "platform/web/refresh_pacer.h"

namespace rowfall {

// Where the main thread's time went, for the benchmark page.
struct WebTimings {
  double gameMs = 0;   // the program between two refreshes, less the chip
  double chipMs = 0;   // the chip emulation
  double audioMs = 0;  // handing the chip's samples to the browser's audio
  double drawMs = 0;   // colouring the surface and handing it to the canvas
  double idleMs = 0;   // given back to the browser
  uint64_t refreshes = 0;
};

// Hands the chip's samples to the browser at the level the window plays them
// (platform/shared/output_gain.h); `scratch` holds the raised copy.
void PlayAtOutputLevel(Browser& browser, const int16_t* samples, size_t count,
                       std::vector<int16_t>& scratch);

class WebFrontend {
 public:
  enum class Pace {
    kRealTime,  // 70.086 refreshes a second, the machine standing still while paused
    kFast,      // as fast as it goes, yielding to the browser every few milliseconds, unheard
  };

  WebFrontend(Browser& browser, Pace pace);

  // The refresh has begun; returns when the program may go on.
  void AtRefresh(const HeadlessMachine& machine, uint64_t refresh);
  // A register write at its tick on the machine's clock.
  void FmWrite(uint64_t tick, uint8_t reg, uint8_t value);
  // Lets the chip's last state ring out for `seconds` after the program's end.
  void RingOut(uint64_t endTick, double seconds);

  // Timings are kept only when asked for: they read the clock around every chip call.
  void MeasureTimings(bool on) { measure_ = on; }
  const WebTimings& Timings() const { return timings_; }
  uint64_t Presentations() const { return picture_.Presentations(); }
  const RefreshPacer& Pacer() const { return pacer_; }

 private:
  void Present(const HeadlessMachine& machine);
  void Yield(double ms);

  Browser& browser_;
  Pace pace_;
  RefreshPacer pacer_;
  FmLogRenderer renderer_;
  std::vector<int16_t> raised_;  // the chip's samples at the output level

  PagePicture picture_;  // what the canvas shows now

  bool measure_ = false;
  WebTimings timings_;
  double programSinceMs_ = -1;  // when the program last went on
  double chipInProgramMs_ = 0;
  double audioInChipMs_ = 0;  // of the chip's time, spent handing samples over
  double lastYieldMs_ = 0;
};

}  // namespace rowfall
