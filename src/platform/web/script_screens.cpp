// A page keeps no files, and the web build has no PNG library: a script run in the page that
// names "dump screen" is refused before it starts (web_main.cpp), and were it not, the dump
// would fail with this reason as a full disk would.
#include "png/indexed_png.h"

namespace rowfall {

bool WriteIndexedPng(const std::string&, std::span<const uint8_t, kScreenPixels>,
                     const std::array<std::array<uint8_t, 3>, kPaletteEntries>&,
                     std::string* error) {
  *error = "a page writes no files";
  return false;
}

bool WriteIndexedPng(std::FILE* file, std::span<const uint8_t, kScreenPixels>,
                     const std::array<std::array<uint8_t, 3>, kPaletteEntries>&,
                     std::string* error) {
  std::fclose(file);
  *error = "a page writes no files";
  return false;
}

}  // namespace rowfall
