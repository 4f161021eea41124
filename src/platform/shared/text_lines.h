// A text's lines: the pieces between its newlines, without them, a last line without a newline
// included; a text ending in a newline has no empty line after it. And a text without the
// blanks around it.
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

// `text` without the `blanks` at either end (by default a line's: spaces, tabs, a CR).
inline std::string_view Trimmed(std::string_view text, std::string_view blanks = " \t\r") {
  const size_t first = text.find_first_not_of(blanks);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

}  // namespace rowfall
