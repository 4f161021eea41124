// The machine the game runs on at the desktop: the window for the VGA's surface and palette,
// the steady clock for its retrace, the keyboard and controllers for the BIOS keys, the
// real-time clock for DOS's time of day, and SDL's audio for the FM chip.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "machine/machine.h"
#include "platform/sdl/indexed_picture.h"
#include "platform/sdl/raster_beam.h"
#include "platform/sdl/retrace_pacer.h"
#include "platform/sdl/sdl_input.h"
#include "platform/sdl/sdl_video.h"
#include "platform/sdl/settings.h"

namespace rowfall {

class SdlAudio;

class SdlMachine final : public Display, public Keyboard, public Clock, public FmPort {
 public:
  // Opens the window; nullptr and a reason in `error` if it cannot. SDL must have been
  // started (SdlLibrary). Register writes go to `audio`, or nowhere when it is null.
  static std::unique_ptr<SdlMachine> Open(SdlAudio* audio, const Settings& settings,
                                          std::string* error,
                                          PresenterChoice presenter = PresenterChoice::kBest);
  ~SdlMachine() override;
  SdlMachine(const SdlMachine&) = delete;
  SdlMachine& operator=(const SdlMachine&) = delete;

  Machine AsMachine() { return Machine{*this, *this, *this, *this, nullptr}; }

  // Display.
  void SetGraphicsMode() override;
  uint8_t* Pixels() override { return surface_.data(); }
  void SetPaletteEntry(uint8_t index, uint8_t red, uint8_t green, uint8_t blue) override;
  void WaitRetrace() override;
  // Keyboard.
  uint8_t ReadShiftState() override;
  Key PollKey() override;
  // Clock.
  ClockReading ReadClock() override;
  // FM port.
  void WriteRegister(uint8_t reg, uint8_t value) override;

  // Shows the picture now being scanned if the surface or the palette has changed since the
  // last one shown, or the window needs drawing again; true if it showed one.
  bool PresentIfChanged();
  uint64_t Retraces() const { return retraces_; }
  uint64_t Presentations() const { return presentations_; }
  // Retrace waits that found the next picture already begun and showed nothing.
  uint64_t SkippedPictures() const { return skippedPictures_; }
  // The last picture shown.
  const IndexedPicture& LastPicture() const { return shown_; }
  SdlVideo& Video() { return *video_; }

 private:
  SdlMachine(std::unique_ptr<SdlVideo> video, SdlAudio* audio, const Settings& settings);

  void PumpEvents(int64_t nowNs);
  void PumpEventsIfStale(int64_t nowNs);
  // When the picture the beam is drawing at `nowNs` began: pictures go on while the game
  // stands in a pause and calls no retrace wait.
  int64_t PictureStartAt(int64_t nowNs) const;
  bool Present(int64_t pictureStartNs);

  std::unique_ptr<SdlVideo> video_;
  SdlInput input_;
  SdlAudio* audio_;
  Settings settings_;
  RetracePacer pacer_;
  EntryZeroTimeline entryZero_;

  std::array<uint8_t, kScreenPixels> surface_{};
  DacPalette palette_{};

  // What the window shows now, to tell whether a new picture would differ.
  bool shownAny_ = false;
  IndexedPicture shown_;

  int64_t pictureStartNs_ = 0;
  uint64_t retraces_ = 0;
  uint64_t presentations_ = 0;
  uint64_t skippedPictures_ = 0;
  // How long the last retrace wait spent showing its picture.
  int64_t presentingNs_ = 0;
  int64_t lastPumpNs_ = 0;
  int64_t lastPresentCheckNs_ = 0;
  int64_t lastClockReadNs_ = 0;
  uint64_t retracesAtLastClockRead_ = 0;
};

}  // namespace rowfall
