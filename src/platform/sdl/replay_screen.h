// A recording watched in the window: the viewer's screen (replay/viewer.h) on the SDL machine.
// Each refresh's picture of the recording's run becomes the window's, paced by the window's
// retrace waits (which also take the viewer's keys), with the replay's mark over it; the chip's
// writes go to the window's sound while the viewer hears them.
#pragma once

#include <cstdint>
#include <functional>
#include <utility>

#include "headless/headless_machine.h"
#include "platform/sdl/sdl_machine.h"
#include "replay/viewer.h"

namespace rowfall {

class ReplayScreen final : public replay::ViewerScreen {
 public:
  ReplayScreen(SdlMachine& machine, replay::ReplayViewer& viewer)
      : machine_(machine), viewer_(viewer) {}

  void Show(const HeadlessMachine& machine, int periods) override;
  void WaitPaused(const HeadlessMachine& machine) override;
  void SetHeard(bool heard, uint64_t) override { machine_.HoldSound(!heard); }
  void Hear(uint64_t, uint8_t reg, uint8_t value) override { machine_.WriteRegister(reg, value); }
  void HearFrom(uint64_t tick) override;
  void GoOnAsFrom(uint64_t tick, uint64_t laterTick) override;

  // The recording's pictures handed to the window.
  uint64_t Pictures() const { return pictures_; }
  // Runs as each picture is handed over, before its retrace waits (for tests).
  void SetBeforeEachPicture(std::function<void()> hook) { beforeEachPicture_ = std::move(hook); }

 private:
  void Take(const HeadlessMachine& machine);

  SdlMachine& machine_;
  replay::ReplayViewer& viewer_;
  std::function<void()> beforeEachPicture_;
  uint64_t pictures_ = 0;
  uint64_t jumps_ = 0;  // the viewer's jumps seen
  // The refresh the viewer's pause began at: its panel stands until the first step.
  bool paused_ = false;
  uint64_t pausedAt_ = 0;
};

}  // namespace rowfall
