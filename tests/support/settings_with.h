// The window's settings as the defaults with one change, for tables of expected settings.
#pragma once

#include "platform/sdl/config/settings.h"

namespace rowfall {

inline Settings With(void (*change)(Settings&)) {
  Settings s;
  change(s);
  return s;
}

}  // namespace rowfall
