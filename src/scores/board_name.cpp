/*
 * Checks a proposed board name and returns the first reason against it, or nothing.
 */
#include "scores/board_name.h"

namespace rowfall::scores {

std::optional<std::string> BoardNameProblem(std::string_view name) {
  if (name.empty()) return "the name is empty";
  if (name.size() > kLongestBoardName) {
    return "the name is longer than " + std::to_string(kLongestBoardName) + " characters";
  }
  for (const char c : name) {
    // Bytes from 0x80 up fail whether char is signed (below 0x20) or not.
    if (c < 0x20 || c > 0x7e) return "the name holds a character that is not printable ASCII";
  }
  if (name.front() == ' ' || name.back() == ' ') return "the name begins or ends with a space";
  return std::nullopt;
}

}  // namespace rowfall::scores
