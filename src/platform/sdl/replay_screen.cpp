/*
 * Hands each picture of the replayed run to the SDL machine along with the viewer's state, and
 * converts ticks to sample positions for the sound.
 */
#include "platform/sdl/replay_screen.h"

#include "chip/log_render.h"

namespace rowfall {

void ReplayScreen::HearFrom(uint64_t tick) {
  machine_.CountSoundAsAfter(SampleOfTick(tick));
}

void ReplayScreen::GoOnAsFrom(uint64_t tick, uint64_t laterTick) {
  // The test keeps a negative difference from reaching an unsigned count.
  if (laterTick > tick) machine_.PassSoundOver(SampleOfTick(laterTick) - SampleOfTick(tick));
}

void ReplayScreen::Take(const HeadlessMachine& machine) {
  ++pictures_;
  // The first picture after a jump is shown however long the jump took.
  if (viewer_.Jumps() != jumps_) {
    jumps_ = viewer_.Jumps();
    machine_.RestartPacing();
  }
  machine_.TakePicture(machine);
  const bool paused = viewer_.Paused();
  // Only the change into a pause records the refresh; a step moves Refresh() away from pausedAt_,
  // which takes the panel down.
  if (paused && !paused_) pausedAt_ = viewer_.Refresh();
  paused_ = paused;
  machine_.SetReplayView(viewer_.MarkLines(), paused, paused && viewer_.Refresh() == pausedAt_,
                         viewer_.Progress().game == 0);
  if (beforeEachPicture_) beforeEachPicture_();
}

void ReplayScreen::Show(const HeadlessMachine& machine, int periods) {
  Take(machine);
  for (int i = 0; i < periods; ++i) machine_.WaitRetrace();
}

void ReplayScreen::WaitPaused(const HeadlessMachine& machine) {
  Take(machine);
  machine_.WaitRetrace();
}

}  // namespace rowfall
