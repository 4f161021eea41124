// The settings file's text: applied line by line over the defaults, each bad line one warning.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/sdl/config/settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  rowfall::Settings settings;
  rowfall::ApplySettingsText(settings, text, "rowfall.conf");
  return 0;
}
