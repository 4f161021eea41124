/*
 * Hashes the screen surface, writes hashes as text and compares a script's expected values with
 * the running game. CheckExpectations reads each game variable through its own accessor, or hashes
 * the surface, and joins the mismatches into one string; CheckpointFailure then puts the place in
 * front of it. Nothing here keeps state between calls.
 */
#include "replay/checkpoint.h"

namespace rowfall::replay {

uint64_t SurfaceHash(std::span<const uint8_t, kScreenPixels> surface) {
  uint64_t hash = 0xcbf29ce484222325ULL;
  for (uint8_t byte : surface) {
    hash ^= byte;
    hash *= 0x100000001b3ULL;
  }
  return hash;
}

void AppendHashText(std::string& out, uint64_t hash) {
  constexpr char kDigits[] = "0123456789abcdef";
  // From the top four bits down, so leading zeros stay and the text has a fixed width: 0x2f gives
  // fourteen zeros, then 2f.
  for (int shift = 60; shift >= 0; shift -= 4) out += kDigits[(hash >> shift) & 15];
}

std::string HashText(uint64_t hash) {
  std::string text;
  AppendHashText(text, hash);
  return text;
}

std::string CheckExpectations(std::span<const Expectation> expectations, const GameState& state,
                              const GameConfig& config,
                              std::span<const uint8_t, kScreenPixels> surface) {
  std::string wrong;
  const auto report = [&](std::string_view name, const std::string& found,
                          const std::string& expected) {
    if (!wrong.empty()) wrong.append("; ");
    wrong.append(name).append(" is ").append(found).append(", expected ").append(expected);
  };
  for (const Expectation& e : expectations) {
    // A null variable marks an expectation of the surface hash, so this test must come before the
    // reference below is taken.
    if (e.item.variable == nullptr) {
      const uint64_t hash = SurfaceHash(surface);
      if (hash != e.hash) report("hash", HashText(hash), HashText(e.hash));
      continue;
    }
    const Variable& v = *e.item.variable;
    const int found = v.read(state, config, e.item.index);
    if (found == e.value) continue;
    std::string name(v.name);
    if (v.isArray) name.append("[").append(std::to_string(e.item.index)).append("]");
    report(name, std::to_string(found), std::to_string(e.value));
  }
  return wrong;
}

std::string CheckpointFailure(const std::string& where, const std::string& wrong) {
  std::string text = "checkpoint at ";
  text.append(where).append(" failed: ").append(wrong);
  return text;
}

}  // namespace rowfall::replay
