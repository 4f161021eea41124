// The window's state file: a place, or a fault and nothing; a place read is written back to
// the same place.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/sdl/window/window_state.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string fault;
  const std::optional<rowfall::WindowPlace> place = rowfall::ParseWindowState(text, &fault);
  if (!place) return 0;
  std::string again;
  if (rowfall::ParseWindowState(rowfall::WindowStateText(*place), &again) != place) std::abort();
  return 0;
}
