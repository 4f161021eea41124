// The lists of keys and of a controller's buttons that the settings and the command line
// take: names the table knows, or one reason, never both.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "platform/sdl/input/binding_names.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::vector<std::string_view> known = rowfall::KeyNames();
  std::vector<std::string_view> keys;
  if (!rowfall::ParseKeyList(text, &keys)) {
    for (const std::string_view key : keys) {
      bool found = false;
      for (const std::string_view name : known) found = found || name == key;
      if (!found) std::abort();
    }
  }
  std::vector<std::string_view> controls;
  rowfall::ParsePadList(text, &controls);
  return 0;
}
