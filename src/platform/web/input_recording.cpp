/*
 * Builds the script as one growing string, a line per event in call order, with no sorting by
 * refresh.
 */
#include "platform/web/input_recording.h"

#include <cstdio>

#include "replay/script.h"

namespace rowfall {

InputRecording::InputRecording(ClockReading start) {
  char line[64];
  std::snprintf(line, sizeof line, "clock %02d:%02d:%02d.%02d\n", start.hours, start.minutes,
                start.seconds, start.hundredths);
  text_ = line;
}

void InputRecording::Hold(uint64_t refresh, uint8_t shiftState) {
  // Only changes are written; held_ starts at 0, so a run beginning with nothing held adds no line
  // until a bit is set.
  if (shiftState == held_) return;
  held_ = shiftState;
  char line[64];
  std::snprintf(line, sizeof line, "at refresh %llu hold 0x%02x\n",
                static_cast<unsigned long long>(refresh), shiftState);
  text_ += line;
}

void InputRecording::Type(uint64_t refresh, Key key) {
  if (key.IsNone()) return;
  text_ += "at refresh " + std::to_string(refresh) + " key " + sim::KeyName(key) + "\n";
}

}  // namespace rowfall
