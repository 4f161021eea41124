/*
 * Names are folded and keys checked byte by byte, in ASCII alone, so no locale changes the
 * outcome. A digest written out has as many hexadecimal digits as a key, which lets DigestFromHex
 * take IsKey as its test of form.
 */
#include "board/names.h"

#include "scores/board_name.h"
#include "scores/game_id.h"

namespace rowfall::board {

std::optional<std::string> NameProblem(std::string_view name) {
  return scores::BoardNameProblem(name);
}

std::string FoldName(std::string_view name) {
  std::string folded(name);
  for (char& c : folded) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return folded;
}

bool IsKey(std::string_view key) {
  if (key.size() != kKeyDigits) return false;
  for (const char c : key) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

Digest HashKey(std::string_view key) {
  return scores::Sha256(key);
}

bool SameDigest(const Digest& a, const Digest& b) {
  uint8_t differ = 0;
  for (size_t i = 0; i < a.size(); ++i) differ = static_cast<uint8_t>(differ | (a[i] ^ b[i]));
  // Through a volatile read, so the compiler cannot end the loop at the first difference.
  volatile uint8_t result = differ;
  return result == 0;
}

std::string DigestHex(const Digest& digest) {
  return scores::HexText(digest);
}

std::optional<Digest> DigestFromHex(std::string_view hex) {
  if (!IsKey(hex)) return std::nullopt;
  Digest digest{};
  // IsKey has left only 0-9 and a-f, and the digits sort before the letters, so one comparison
  // tells them apart: "7f" gives 7 << 4 | 15 = 127.
  const auto value = [](char c) { return c <= '9' ? c - '0' : c - 'a' + 10; };
  for (size_t i = 0; i < digest.size(); ++i) {
    digest[i] = static_cast<uint8_t>(value(hex[2 * i]) << 4 | value(hex[2 * i + 1]));
  }
  return digest;
}

}  // namespace rowfall::board
