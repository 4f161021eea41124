/*
 * Formats game variables, pixels, palette entries and FM register writes as lines of text, each
 * ended by a newline. The state dump and the FM line share the prefix from AppendMoment, so both
 * can be matched by refresh, game, wave and frame. State values go from AppendStateDump through
 * AppendItem, which spreads arrays into slots, to AppendValue, which writes one line.
 */
#include "replay/dumps.h"

#include <charconv>

namespace rowfall::replay {
namespace {

void AppendNumber(std::string& out, uint64_t value) {
  char digits[24];
  // to_chars writes no terminator, so result.ptr marks the end; 24 characters hold the 20 digits
  // of the largest uint64_t.
  const auto result = std::to_chars(digits, digits + sizeof digits, value);
  out.append(digits, result.ptr);
}

void AppendNumber(std::string& out, int value) {
  char digits[16];
  const auto result = std::to_chars(digits, digits + sizeof digits, value);
  out.append(digits, result.ptr);
}

void AppendMoment(std::string& out, const Moment& at) {
  out += "refresh=";
  AppendNumber(out, at.refresh);
  out += " game=";
  AppendNumber(out, at.game);
  out += " wave=";
  AppendNumber(out, at.wave);
  out += " frame=";
  AppendNumber(out, at.frame);
}

void AppendValue(std::string& out, const Moment& at, const Variable& v, int index,
                 const GameState& state, const GameConfig& config) {
  AppendMoment(out, at);
  out += ' ';
  out += v.name;
  if (v.isArray) {
    out += '[';
    AppendNumber(out, index);
    out += ']';
  }
  out += '=';
  AppendNumber(out, v.read(state, config, index));
  out += '\n';
}

void AppendItem(std::string& out, const Moment& at, const StateItem& item, const GameState& state,
                const GameConfig& config) {
  const Variable& v = *item.variable;
  // A negative index on an array asks for all of it, from firstSlot to lastSlot inclusive; a plain
  // variable takes this branch whatever its index.
  if (!v.isArray || item.index >= 0) {
    AppendValue(out, at, v, item.index, state, config);
    return;
  }
  for (int i = v.firstSlot; i <= v.lastSlot; ++i) AppendValue(out, at, v, i, state, config);
}

void AppendHexByte(std::string& out, uint8_t value) {
  constexpr char kDigits[] = "0123456789abcdef";
  out += "0x";
  out += kDigits[value >> 4];
  out += kDigits[value & 15];
}

}  // namespace

void AppendStateDump(std::string& out, const Moment& at, const GameState& state,
                     const GameConfig& config, std::span<const StateItem> items) {
  if (!items.empty()) {
    for (const StateItem& item : items) AppendItem(out, at, item, state, config);
    return;
  }
  for (const Variable& v : AllVariables()) {
    // The index -1 makes AppendItem write whole arrays. Variables of other groups appear only when
    // an item names them.
    if (v.group == VariableGroup::State) AppendItem(out, at, StateItem{&v, -1}, state, config);
  }
}

void AppendPixelsDump(std::string& out, std::span<const uint8_t, kScreenPixels> surface, int x,
                      int y, int w, int h) {
  // The rectangle is not clipped, so the caller keeps it on the screen: with x + w past
  // kScreenWidth, a line would run on into the next row's pixels.
  for (int row = y; row < y + h; ++row) {
    for (int column = x; column < x + w; ++column) {
      if (column != x) out += ' ';
      AppendNumber(out,
                   static_cast<int>(surface[static_cast<size_t>(row * kScreenWidth + column)]));
    }
    out += '\n';
  }
}

void AppendPaletteDump(std::string& out, const std::array<HeadlessMachine::Rgb, 256>& palette) {
  for (int i = 0; i < 256; ++i) {
    const auto& rgb = palette[static_cast<size_t>(i)];
    AppendNumber(out, i);
    for (uint8_t component : rgb) {
      out += ' ';
      AppendNumber(out, static_cast<int>(component));
    }
    out += '\n';
  }
}

void AppendFmWrite(std::string& out, const Moment& at, uint8_t reg, uint8_t value) {
  AppendMoment(out, at);
  out += " reg=";
  AppendHexByte(out, reg);
  out += " val=";
  AppendHexByte(out, value);
  out += '\n';
}

}  // namespace rowfall::replay
