#include "platform/web/input_recording.h"

#include <cstdio>

namespace rowfall {

std::string ScriptKeyName(Key key) {
  if (key.length == 2) return "scan:" + std::to_string(key.codes[1]);
  switch (key.codes[0]) {
    case 27:
      return "esc";
    case 13:
      return "enter";
    case 32:
      return "space";
    case 9:
      return "tab";
    case 8:
      return "backspace";
    case '#':
      return "$";
    default:
      return std::string(1, static_cast<char>(key.codes[0]));
  }
}

InputRecording::InputRecording(ClockReading start) {
  char line[64];
  std::snprintf(line, sizeof line, "clock %02d:%02d:%02d.%02d\n", start.hours, start.minutes,
                start.seconds, start.hundredths);
  text_ = line;
}

void InputRecording::Hold(uint64_t refresh, uint8_t shiftState) {
  if (shiftState == held_) return;
  held_ = shiftState;
  char line[64];
  std::snprintf(line, sizeof line, "at refresh %llu hold 0x%02x\n",
                static_cast<unsigned long long>(refresh), shiftState);
  text_ += line;
}

void InputRecording::Type(uint64_t refresh, Key key) {
  if (key.IsNone()) return;
  text_ += "at refresh " + std::to_string(refresh) + " key " + ScriptKeyName(key) + "\n";
}

}  // namespace rowfall
