/*
 * Makes text fit for a message by escaping control bytes and backslashes and cutting long words;
 * path names are escaped the same way but stay whole.
 */
#include "replay/messages.h"

namespace rowfall::replay {
namespace {

bool IsControl(unsigned char byte) {
  return byte < 0x20 || byte == 0x7f;
}

bool IsContinuation(unsigned char byte) {
  return (byte & 0xc0) == 0x80;
}

}  // namespace

std::string Printable(std::string_view text, size_t limit) {
  bool cut = false;
  if (text.size() > limit) {
    // `end` steps back to the first byte of a split character: if a three-byte one fills bytes 39
    // to 41 and the limit is 40, the cut falls at 39.
    size_t end = limit;
    while (end > 0 && IsContinuation(static_cast<unsigned char>(text[end]))) --end;
    text = text.substr(0, end);
    cut = true;
  }
  std::string out;
  out.reserve(text.size() + 3);
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (IsControl(byte)) {
      constexpr char kDigits[] = "0123456789abcdef";
      out += "\\x";
      out += kDigits[byte >> 4];
      out += kDigits[byte & 15];
    } else if (c == '\\') {
      // Doubled, so that a backslash in the text can't pass for the start of an escape.
      out += "\\\\";
    } else {
      out += c;
    }
  }
  if (cut) out += "\xE2\x80\xA6";  // …
  return out;
}

std::string QuotedWord(std::string_view word) {
  return '"' + Printable(word, kLongestQuotedWord) + '"';
}

std::string QuotedPath(std::string_view path) {
  return '"' + Printable(path) + '"';
}

size_t FindControlByte(std::string_view name) {
  for (size_t i = 0; i < name.size(); ++i) {
    if (IsControl(static_cast<unsigned char>(name[i]))) return i;
  }
  return std::string_view::npos;
}

}  // namespace rowfall::replay
