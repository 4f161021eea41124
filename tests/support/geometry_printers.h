// How the look's sizes and rectangles print in a failed expectation, for every test of them.
#pragma once

#include <ostream>

#include "look/geometry.h"

namespace rowfall {

inline std::ostream& operator<<(std::ostream& out, const PixelRect& r) {
  return out << "(" << r.x << ", " << r.y << ") " << r.w << " x " << r.h;
}
inline std::ostream& operator<<(std::ostream& out, const PixelSize& s) {
  return out << s.w << " x " << s.h;
}

}  // namespace rowfall
