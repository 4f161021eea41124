// A text's lines: the pieces between its newlines, without them, a last line without a newline
// included; a text ending in a newline has no empty line after it.
#pragma once

#include <string_view>
#include <vector>

namespace rowfall {

inline std::vector<std::string_view> TextLines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    lines.push_back(text.substr(0, end));
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
  }
  return lines;
}

}  // namespace rowfall
