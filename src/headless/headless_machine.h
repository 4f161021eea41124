// src/headless/ (library rowfall_headless): the machine without a window, for the
// tests, the replay library, the tools and the page. Includes machine/ alone.
//
// A machine without a window, a clock or a sound card: a virtual clock that advances with
// the retraces and while a pause polls, scripted held keys and typed keys, and a log of every
// FM register write with its refresh. The same inputs give the same run, bit for bit.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <span>
#include <vector>

#include "machine/machine.h"
#include "machine/refresh.h"

namespace rowfall {

// The surface as the machine holds it. Converts to a vector for a snapshot.
class SurfaceView : public std::span<const uint8_t, kScreenPixels> {
 public:
  explicit SurfaceView(const uint8_t* first) : span(first, kScreenPixels) {}
  operator std::vector<uint8_t>() const { return std::vector<uint8_t>(begin(), end()); }
};

// Thrown out of the machine to end a run on the spot, as if the power were cut.
struct PowerCut {};

class HeadlessMachine final : public Display, public Keyboard, public Clock, public FmPort {
 public:
  // Bytes kept on each side of the surface, filled with an index the game never uses, so a
  // write that strays past either end of the surface can be found afterwards.
  static constexpr size_t kGuardBytes = 16 * kScreenWidth;
  static constexpr uint8_t kGuardFill = 0xA5;

  struct FmRecord {
    uint64_t refresh;  // refreshes begun before the write
    uint64_t tick;     // virtual time of the write
    uint8_t reg;
    uint8_t value;
  };

  explicit HeadlessMachine(ClockReading start = {12, 0, 0, 0});

  Machine AsMachine(RunObserver* observer = nullptr) {
    return Machine{*this, *this, *this, *this, observer};
  }

  // Display.
  void SetGraphicsMode() override;
  uint8_t* Pixels() override { return pixels_.data() + kGuardBytes; }
  void SetPaletteEntry(uint8_t index, uint8_t red, uint8_t green, uint8_t blue) override;
  void WaitRetrace() override;
  // Keyboard.
  uint8_t ReadShiftState() override { return shiftState_; }
  Key PollKey() override;
  // Clock: every reading lets one tick pass, so a pause that polls the clock moves time on.
  ClockReading ReadClock() override;
  // From now on the clock reads as if `ticks` had passed since the start, as it read at this
  // moment of a longer run; the refreshes go on being counted from this run's start.
  void SetClockTicks(uint64_t ticks) { clockShift_ = static_cast<int64_t>(ticks - ticks_); }
  // FM port.
  void WriteRegister(uint8_t reg, uint8_t value) override;

  // Scripted input.
  void Hold(uint8_t shiftState) { shiftState_ = shiftState; }
  void Type(Key key) { keys_.push_back(key); }
  // A test seam, as are RetraceWaits, PixelAt, GuardBandsIntact and PaletteWrites below.
  void TypeChar(uint8_t code) { Type(Key::Char(code)); }
  size_t KeysQueued() const { return keys_.size(); }

  // Called as each refresh begins, with its number (from 1), from inside WaitRetrace or a
  // pause's clock reading. It may script input, look at the machine or throw PowerCut.
  std::function<void(uint64_t refresh)> onRefreshBegin;
  // Called for every register write; when unset, writes are kept in FmLog().
  std::function<void(const FmRecord&)> onFmWrite;
  // Runs end with PowerCut once this many refreshes have begun (0: no bound).
  uint64_t maxRefreshes = 0;

  uint64_t Refresh() const { return refresh_; }
  uint64_t Ticks() const { return ticks_; }
  // The ticks the clock reads as passed: Ticks(), or what SetClockTicks set it to since.
  uint64_t ClockTicks() const { return ticks_ + static_cast<uint64_t>(clockShift_); }
  uint64_t RetraceWaits() const { return retraceWaits_; }
  // The 64000 bytes of the surface, row by row.
  SurfaceView Surface() const { return SurfaceView(pixels_.data() + kGuardBytes); }
  uint8_t PixelAt(int x, int y) const {
    return Surface()[static_cast<size_t>(y * kScreenWidth + x)];
  }
  // False once anything has been written into the bands around the surface.
  bool GuardBandsIntact() const;
  using Rgb = std::array<uint8_t, 3>;
  const std::array<Rgb, kPaletteEntries>& Palette() const { return palette_; }
  uint64_t PaletteWrites() const { return paletteWrites_; }
  std::vector<FmRecord>& FmLog() { return fmLog_; }
  const std::vector<FmRecord>& FmLog() const { return fmLog_; }

 private:
  void AdvanceTo(uint64_t tick);

  std::vector<uint8_t> pixels_;  // guard band, surface, guard band
  std::array<Rgb, kPaletteEntries> palette_{};
  uint64_t paletteWrites_ = 0;
  uint8_t shiftState_ = 0;
  std::deque<Key> keys_;
  int64_t startHundredths_;
  uint64_t ticks_ = 0;
  int64_t clockShift_ = 0;  // what the clock's ticks read beyond ticks_
  uint64_t refresh_ = 0;
  uint64_t retraceWaits_ = 0;
  std::vector<FmRecord> fmLog_;
};

}  // namespace rowfall
