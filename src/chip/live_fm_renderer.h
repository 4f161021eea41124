// Live sound: register writes stamped with the time the game made them, handed from the game's
// thread to the audio thread and rendered there in chip time, each at its own moment.
//
// The audio device asks for samples in blocks, some milliseconds apart. A write cannot be
// rendered before it is made, so every write is placed a fixed delay after its time of making:
// when the device asks for a block, all the writes that belong to it are already in hand, and
// the spacing between writes survives intact. The shot's new pitch every frame is heard every
// frame, not bunched at block boundaries. The chip renders whether or not writes come, so a
// note keyed on before a pause sounds through it; but once it has been quiet for a while
// (nothing sounds, no write waiting: FmSynth::Quiet) it idles, its samples worked out without
// emulating what cannot sound (and passed over outright where its output is zero) until the
// next write's sample, where it wakes, its state where a continuous run would have it: the
// samples are the same either way.
//
// Chip time follows the device's demand; wall time follows the monotonic clock. The two drift
// apart slowly (two quartz crystals) and jump apart when the device stalls, so the mapping
// between them is pulled gently towards each request's time and set anew after a jump.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <limits>

#include "chip/fm_synth.h"
#include "chip/spsc_queue.h"
#include "machine/refresh.h"

namespace rowfall {

class LiveFmRenderer {
 public:
  struct Timing {
    // From a write's making to its place in chip time; more than the time between two device
    // requests, with room for their jitter. One display refresh: the writes of a whole frame
    // are in hand before the first of them is needed.
    int64_t delayNs = kRefreshPeriodNs;
    // At the close: how long the chip's sound (the release of the last notes) still renders
    // after the last write, and the fade to zero that follows, so that the end does not click.
    int64_t tailNs = 120'000'000;
    int64_t fadeNs = 5'000'000;
    // A request this far off its expected time means the device stalled or caught up.
    int64_t resyncNs = 40'000'000;
    // How long the chip must have been quiet before it idles.
    int64_t restNs = 500'000'000;
  };

  // Enough for every write the game makes in several seconds, start-up's chip reset included.
  static constexpr size_t kQueueCapacity = 8192;

  // The synthesizer is used by the audio thread only, and must outlive the renderer.
  LiveFmRenderer(FmSynth& synth, Timing timing);

  // --- The game's thread. Times are of one monotonic clock, in nanoseconds.
  // False, and the write is lost, when the queue is full.
  bool Push(int64_t timeNs, uint8_t reg, uint8_t value);
  // At timeNs, the chip passes over `samples` samples without a sound, the sound going on
  // with no gap (FmSynth::PassOver): a game kept alone, at its start, goes on as the longer run
  // it came from did from a later moment. False, and nothing passed over, when the queue is
  // full.
  bool PushPass(int64_t timeNs, uint64_t samples);
  // At timeNs, the chip's free-running counters are set to where they stand after `samples`
  // samples of a run rendered from its start (FmSynth::CountAsAfter). False when the queue is
  // full.
  bool PushCount(int64_t timeNs, uint64_t samples);
  // Ends the sound: the writes made up to timeNs still play, then the tail and the fade, then
  // silence.
  void RequestClose(int64_t timeNs);
  // True once the fade has been rendered.
  bool Closed() const { return closed_.load(std::memory_order_acquire); }

  // --- The audio thread.
  // Once per device request, with the time of the request, before its Render calls.
  // heldFrames: chip samples already rendered but not yet handed to the device (rendering goes
  // in chunks, and the rest of a chunk waits for the next request); without it the mapping
  // would take the chunks' overshoot for drift.
  void Sync(int64_t nowNs, int64_t heldFrames = 0);
  // The next samples of chip time, with every write that belongs to them applied at its sample.
  void Render(int16_t* mono, size_t frames);
  // The same samples, when nobody hears them (the sound muted): the chip passes over them
  // (FmSynth::PassOver), each write still applied at its sample, and nothing comes out.
  void Pass(size_t frames);

  // --- Counters, for any thread. LateWrites and Resyncs are test seams.
  uint64_t DroppedWrites() const { return dropped_.load(std::memory_order_relaxed); }
  // Writes that came more than a millisecond after their place had been rendered, and were
  // applied at once.
  uint64_t LateWrites() const { return late_.load(std::memory_order_relaxed); }
  uint64_t Resyncs() const { return resyncs_.load(std::memory_order_relaxed); }
  // Chip samples rendered idle, without emulating all of the chip.
  uint64_t IdleSamples() const { return idle_.load(std::memory_order_relaxed); }

  // --- The audio thread: true while the chip idles, so that what it renders is silence until
  // a write wakes it (the writes are in the queue: the device side need not resample silence).
  bool Idling() const { return restSamples_ >= restNeeded_; }

 private:
  // A register write, or (with `samples` set) a pass or a count.
  enum class Kind : uint8_t { kWrite, kPass, kCount };
  struct TimedWrite {
    int64_t timeNs;
    uint64_t samples;
    uint8_t reg;
    uint8_t value;
    Kind kind;
  };
  bool PushItem(const TimedWrite& item);
  static constexpr int64_t kNoClose = std::numeric_limits<int64_t>::max();

  // The chip sample at which something made at timeNs takes effect.
  int64_t PlaceOf(int64_t timeNs) const;
  // Render, or Pass where mono is null.
  void Run(int16_t* mono, size_t frames);
  void RenderSpan(int64_t start, int16_t* mono, size_t frames);
  void PassSpan(int64_t start, size_t frames);
  void NoticeClose();

  FmSynth& synth_;
  const Timing timing_;
  SpscQueue<TimedWrite, kQueueCapacity> queue_;

  // Audio thread only: the mapping from wall time to chip time, a line through a chip sample
  // and the wall time (in nanoseconds) it stands for, with the device's pace as its slope.
  double anchorNs_ = 0;
  double anchorSample_ = 0;
  double nsPerSample_ = 1e9 / kOplRateHz;
  // Requests since the mapping was last set, and since the first; 0 before the first.
  int64_t syncs_ = 0;
  int64_t paceSyncs_ = 0;
  int64_t fadeStart_ = kNoClose;
  int64_t fadeEnd_ = kNoClose;
  // Samples rendered since the chip last was not quiet.
  int64_t restSamples_ = 0;
  const int64_t restNeeded_;

  std::atomic<int64_t> position_{0};
  std::atomic<int64_t> closeAtNs_{kNoClose};
  std::atomic<bool> closed_{false};
  std::atomic<uint64_t> dropped_{0};
  std::atomic<uint64_t> late_{0};
  std::atomic<uint64_t> resyncs_{0};
  std::atomic<uint64_t> idle_{0};
};

}  // namespace rowfall
