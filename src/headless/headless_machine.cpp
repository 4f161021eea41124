/*
 * Keeps virtual time in ticks and derives the rest from it. WaitRetrace and ReadClock are what
 * move it, both through AdvanceTo, which stops at each refresh boundary to count it and run the
 * hook. Register writes are stamped with the refresh and tick reached so far. Pixels, palette and
 * keys change without time passing.
 */
#include "headless/headless_machine.h"

#include <algorithm>

namespace rowfall {
namespace {

constexpr int64_t kHundredthsPerDay = 24LL * 60 * 60 * 100;

}  // namespace

HeadlessMachine::HeadlessMachine(ClockReading start)
    : pixels_(kGuardBytes + kScreenPixels + kGuardBytes, kGuardFill),
      startHundredths_(((start.hours * 60LL + start.minutes) * 60 + start.seconds) * 100 +
                       start.hundredths) {
  // The vector starts as guard fill throughout; clearing the middle leaves only the two bands
  // holding it.
  std::fill_n(Pixels(), kScreenPixels, uint8_t{0});
}

void HeadlessMachine::SetGraphicsMode() {
  std::fill_n(Pixels(), kScreenPixels, uint8_t{0});
  palette_ = {};
}

bool HeadlessMachine::GuardBandsIntact() const {
  const auto intact = [](auto first, auto last) {
    return std::all_of(first, last, [](uint8_t b) { return b == kGuardFill; });
  };
  const auto front = pixels_.begin();
  const auto back = pixels_.end() - static_cast<std::ptrdiff_t>(kGuardBytes);
  return intact(front, front + static_cast<std::ptrdiff_t>(kGuardBytes)) &&
         intact(back, pixels_.end());
}

void HeadlessMachine::SetPaletteEntry(uint8_t index, uint8_t red, uint8_t green, uint8_t blue) {
  palette_[index] = {red, green, blue};
  ++paletteWrites_;
}

void HeadlessMachine::WaitRetrace() {
  ++retraceWaits_;
  // A wait begun exactly on a boundary lasts a whole refresh: from tick 64 it runs to 128.
  AdvanceTo((ticks_ / kTicksPerRefresh + 1) * kTicksPerRefresh);
}

Key HeadlessMachine::PollKey() {
  if (keys_.empty()) return Key::None();
  const Key key = keys_.front();
  keys_.pop_front();
  return key;
}

ClockReading HeadlessMachine::ReadClock() {
  // Hundredths since the start: ticks x 100 / (64 x 70.086), in exact integers.
  const auto elapsed =
      static_cast<int64_t>(ClockTicks() * 100000 / (kTicksPerRefresh * kRefreshMilliHz));
  const int64_t now = (startHundredths_ + elapsed) % kHundredthsPerDay;
  // The tick passes after the reading is computed, and may itself begin a refresh and so run the
  // hook or throw.
  AdvanceTo(ticks_ + 1);
  return ClockReading{static_cast<int>(now / 360000), static_cast<int>(now / 6000 % 60),
                      static_cast<int>(now / 100 % 60), static_cast<int>(now % 100)};
}

void HeadlessMachine::WriteRegister(uint8_t reg, uint8_t value) {
  const FmRecord record{refresh_, ticks_, reg, value};
  if (onFmWrite) {
    onFmWrite(record);
  } else {
    fmLog_.push_back(record);
  }
}

void HeadlessMachine::AdvanceTo(uint64_t tick) {
  while (ticks_ < tick) {
    const uint64_t boundary = (ticks_ / kTicksPerRefresh + 1) * kTicksPerRefresh;
    if (boundary > tick) {
      ticks_ = tick;
      break;
    }
    ticks_ = boundary;
    // Thrown before the count goes up, so refresh_ stays at the limit and the hook is not called.
    if (maxRefreshes != 0 && refresh_ >= maxRefreshes) throw PowerCut{};
    ++refresh_;
    if (onRefreshBegin) onRefreshBegin(refresh_);
  }
}

}  // namespace rowfall
