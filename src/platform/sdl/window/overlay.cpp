/*
 * Draws text and panels straight into an indexed picture: pixels take a few palette indexes kept
 * for the overlay, and the palette entries behind them are set in the same pass. ComposeOverlay is
 * the way in; it draws the hint and the replay mark first, then at most one panel over a dimmed
 * picture, then the small mark on top. All lettering ends in DrawOverlayText, which looks glyphs
 * up in a built-in 5 x 7 font and paints them through the clipping FillRect. HintLines and
 * ReplayHintLines prepare the strings beforehand, and their text must keep to the characters the
 * font has.
 */
#include "platform/sdl/window/overlay.h"

#include <algorithm>
#include <array>
#include <utility>

namespace rowfall {
namespace {

struct Glyph {
  // The single byte that selects the glyph. The middle dot is the one byte \xB7 and not its
  // two-byte UTF-8 form, so text to be drawn has to carry it that way.
  char c;
  // Seven rows of five columns; bit 4 is the leftmost column.
  std::array<uint8_t, 7> rows;
};

// Packs a drawn row into bits, the first character ending up highest: " # # " gives 01010, which
// is 10. The array reference takes exactly five characters and the terminator, so a row of another
// length does not compile.
constexpr uint8_t Row(const char (&p)[6]) {
  uint8_t bits = 0;
  for (int i = 0; i < 5; ++i) bits = static_cast<uint8_t>((bits << 1) | (p[i] == '#' ? 1 : 0));
  return bits;
}

// Lets each glyph be written as seven strings that Row turns into bytes at compile time; undefined
// again after the table because its name is so short.
#define G(ch, a, b, c, d, e, f, g)                           \
  Glyph {                                                    \
    ch, {                                                    \
      Row(a), Row(b), Row(c), Row(d), Row(e), Row(f), Row(g) \
    }                                                        \
  }

// The array's length is deduced, so a new glyph needs just its own line. There are no lower-case
// letters: text has to be in capitals before it is drawn.
constexpr std::array kFont{
    G('A', "  #  ", " # # ", "#   #", "#####", "#   #", "#   #", "#   #"),
    G('B', "#### ", "#   #", "#   #", "#### ", "#   #", "#   #", "#### "),
    G('C', " ### ", "#   #", "#    ", "#    ", "#    ", "#   #", " ### "),
    G('D', "#### ", "#   #", "#   #", "#   #", "#   #", "#   #", "#### "),
    G('E', "#####", "#    ", "#    ", "#### ", "#    ", "#    ", "#####"),
    G('F', "#####", "#    ", "#    ", "#### ", "#    ", "#    ", "#    "),
    G('G', " ### ", "#   #", "#    ", "# ###", "#   #", "#   #", " ### "),
    G('H', "#   #", "#   #", "#   #", "#####", "#   #", "#   #", "#   #"),
    G('I', " ### ", "  #  ", "  #  ", "  #  ", "  #  ", "  #  ", " ### "),
    G('J', "  ###", "   # ", "   # ", "   # ", "   # ", "#  # ", " ##  "),
    G('K', "#   #", "#  # ", "# #  ", "##   ", "# #  ", "#  # ", "#   #"),
    G('L', "#    ", "#    ", "#    ", "#    ", "#    ", "#    ", "#####"),
    G('M', "#   #", "## ##", "# # #", "# # #", "#   #", "#   #", "#   #"),
    G('N', "#   #", "##  #", "# # #", "#  ##", "#   #", "#   #", "#   #"),
    G('O', " ### ", "#   #", "#   #", "#   #", "#   #", "#   #", " ### "),
    G('P', "#### ", "#   #", "#   #", "#### ", "#    ", "#    ", "#    "),
    G('Q', " ### ", "#   #", "#   #", "#   #", "# # #", "#  # ", " ## #"),
    G('R', "#### ", "#   #", "#   #", "#### ", "# #  ", "#  # ", "#   #"),
    G('S', " ####", "#    ", "#    ", " ### ", "    #", "    #", "#### "),
    G('T', "#####", "  #  ", "  #  ", "  #  ", "  #  ", "  #  ", "  #  "),
    G('U', "#   #", "#   #", "#   #", "#   #", "#   #", "#   #", " ### "),
    G('V', "#   #", "#   #", "#   #", "#   #", "#   #", " # # ", "  #  "),
    G('W', "#   #", "#   #", "#   #", "# # #", "# # #", "## ##", "#   #"),
    G('X', "#   #", "#   #", " # # ", "  #  ", " # # ", "#   #", "#   #"),
    G('Y', "#   #", "#   #", " # # ", "  #  ", "  #  ", "  #  ", "  #  "),
    G('Z', "#####", "    #", "   # ", "  #  ", " #   ", "#    ", "#####"),
    G('0', " ### ", "#   #", "#  ##", "# # #", "##  #", "#   #", " ### "),
    G('1', "  #  ", " ##  ", "  #  ", "  #  ", "  #  ", "  #  ", " ### "),
    G('2', " ### ", "#   #", "    #", "   # ", "  #  ", " #   ", "#####"),
    G('3', "#####", "   # ", "  #  ", "   # ", "    #", "#   #", " ### "),
    G('4', "   # ", "  ## ", " # # ", "#  # ", "#####", "   # ", "   # "),
    G('5', "#####", "#    ", "#### ", "    #", "    #", "#   #", " ### "),
    G('6', "  ## ", " #   ", "#    ", "#### ", "#   #", "#   #", " ### "),
    G('7', "#####", "    #", "   # ", "  #  ", " #   ", " #   ", " #   "),
    G('8', " ### ", "#   #", "#   #", " ### ", "#   #", "#   #", " ### "),
    G('9', " ### ", "#   #", "#   #", " ####", "    #", "   # ", " ##  "),
    G(' ', "     ", "     ", "     ", "     ", "     ", "     ", "     "),
    G('\xB7', "     ", "     ", "     ", "  #  ", "     ", "     ", "     "),
    G('.', "     ", "     ", "     ", "     ", "     ", "     ", "  #  "),
    G('-', "     ", "     ", "     ", "#####", "     ", "     ", "     "),
    G('+', "     ", "  #  ", "  #  ", "#####", "  #  ", "  #  ", "     "),
    G('/', "     ", "    #", "   # ", "  #  ", " #   ", "#    ", "     "),
    G(kArrowLeft, "     ", "  #  ", " #   ", "#####", " #   ", "  #  ", "     "),
    G(kArrowRight, "     ", "  #  ", "   # ", "#####", "   # ", "  #  ", "     "),
    G(kArrowUp, "  #  ", " ### ", "# # #", "  #  ", "  #  ", "  #  ", "  #  "),
    G(kArrowDown, "  #  ", "  #  ", "  #  ", "  #  ", "# # #", " ### ", "  #  "),
    G(':', "     ", "  #  ", "     ", "     ", "     ", "  #  ", "     "),
};

#undef G

// A linear search in which the first match wins. The pointer leads into the constant table and
// stays valid; nullptr means the font has no such character.
const Glyph* FindGlyph(char c) {
  for (const Glyph& glyph : kFont) {
    if (glyph.c == c) return &glyph;
  }
  return nullptr;
}

// Both corners are inclusive, so a one-pixel square has x0 == x1 and y0 == y1. The loops are
// clamped to the screen, which lets callers pass text or panels that run over an edge; a rectangle
// wholly outside draws nothing.
void FillRect(std::span<uint8_t, kScreenPixels> surface, int x0, int y0, int x1, int y1,
              uint8_t colour) {
  for (int y = std::max(0, y0); y <= std::min(kScreenHeight - 1, y1); ++y) {
    for (int x = std::max(0, x0); x <= std::min(kScreenWidth - 1, x1); ++x) {
      surface[static_cast<size_t>(y * kScreenWidth + x)] = colour;
    }
  }
}

// Counts whole cells of eight pixels, the blank columns after the last glyph included: "PAUSED" at
// scale 2 is 6 * 8 * 2 = 96. Callers that align on the ink take off 3 * scale.
int TextWidth(std::string_view text, int scale) {
  return static_cast<int>(text.size()) * 8 * scale;
}

void DrawCentred(std::span<uint8_t, kScreenPixels> surface, int y, std::string_view text,
                 uint8_t colour, int scale = 1) {
  // The glyphs sit in the left six columns of their cells: centre what is inked.
  const int inked = TextWidth(text, scale) - 3 * scale;
  // For "PAUSED" at scale 2, 90 columns are inked and x is (320 - 90) / 2 = 115. Text wider than
  // the screen gets a negative x and loses both ends to the clipping.
  DrawOverlayText(surface, (kScreenWidth - inked) / 2, y, text, colour, scale);
}

// How the hint names a key: the arrows by their glyphs, a modifier bound on both sides by its
// plain name, others in capitals.
std::string KeyLabel(std::string_view name, const std::vector<std::string_view>& keys) {
  // Tells whether the same control also has the other key, which decides between one shared label
  // and a label for one side.
  const auto bound = [&](std::string_view other) {
    return std::find(keys.begin(), keys.end(), other) != keys.end();
  };
  // The arrows have to be settled before the loop below: "Left" also starts with the side "Left"
  // and would be taken for a modifier with an empty name.
  if (name == "Left") return std::string(1, kArrowLeft);
  if (name == "Right") return std::string(1, kArrowRight);
  if (name == "Up") return std::string(1, kArrowUp);
  if (name == "Down") return std::string(1, kArrowDown);
  std::string label;
  for (const std::string_view side : {"Left", "Right"}) {
    if (!name.starts_with(side)) continue;
    const std::string_view modifier = name.substr(side.size());
    const std::string other =
        std::string(side == "Left" ? "Right" : "Left") + std::string(modifier);
    // With LeftCtrl and RightCtrl both bound, the left one becomes "Ctrl" and the right one an
    // empty label the caller skips; LeftCtrl alone becomes "LCtrl". Capitals follow below.
    label = bound(other) ? std::string(modifier)
                         : std::string(side.substr(0, 1)) + std::string(modifier);
    // Both sides make one label, given where the left one stands.
    if (bound(other) && side == "Right") return {};
  }
  // No side was found in front, so the key goes by its own name.
  if (label.empty()) label = name;
  for (char& c : label) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return label;
}

// "CTRL \x1B LEFT": the control's keys, as many as fit on a line, and what they do.
std::string ControlHint(const KeyBindings& bindings, GameControl control) {
  // Indexed by the control's numeric value, so the words must stay in the order of the GameControl
  // enumerators.
  constexpr std::string_view kWhat[] = {"LEFT", "RIGHT", "FIRE"};
  const std::string_view what = kWhat[static_cast<size_t>(control)];
  const std::vector<std::string_view> keys = BoundKeys(bindings, control);
  std::string text;
  for (const std::string_view key : keys) {
    const std::string label = KeyLabel(key, keys);
    if (label.empty()) continue;
    // Room is counted for a space, the label, another space and the closing word: "CTRL" plus "A"
    // before "LEFT" needs 4 + 1 + 1 + 1 + 4 = 11. The first label goes in whatever its length, and
    // the first that does not fit ends the list, even if a shorter one follows.
    if (!text.empty() && text.size() + 1 + label.size() + 1 + what.size() >
                             static_cast<size_t>(kHintLineCharacters)) {
      break;
    }
    text += (text.empty() ? "" : " ") + label;
  }
  // A control without a label gets no hint at all, rather than a word with no key before it;
  // HintLines passes over the empty string.
  if (text.empty()) return {};
  return text + " " + std::string(what);
}

// Works on the colours and leaves the pixels alone. Entry zero's colours by row are held apart
// from the palette and need dimming too. Panels must set their own colours after this call, or
// those would be dimmed with the rest.
void DimAll(IndexedPicture& picture) {
  for (DacColour& colour : picture.palette) colour = Dimmed(colour);
  for (DacColour& colour : picture.entryZeroByRow) colour = Dimmed(colour);
}

// The table of best scores on a panel over the dimmed picture.
void DrawScoreTable(const BestScoresTable* table, IndexedPicture& picture) {
  const std::span<uint8_t, kScreenPixels> surface(picture.pixels);
  DimAll(picture);
  picture.palette[kOverlayText] = kOverlayTextColour;
  picture.palette[kOverlayPanel] = DacColour{0, 0, 0};
  picture.palette[kOverlayFrame] = DacColour{32, 32, 32};
  // Set again after the dimming, so the closing line, and any hint text still visible around the
  // panel, has its full colour.
  picture.palette[kOverlayHint] = kOverlayHintColour;
  constexpr int kLeft = 4, kRight = 315, kTop = 14, kBottom = 185;
  FillRect(surface, kLeft, kTop, kRight, kBottom, kOverlayFrame);
  FillRect(surface, kLeft + 1, kTop + 1, kRight - 1, kBottom - 1, kOverlayPanel);
  DrawCentred(surface, kTop + 8, "BEST SCORES", kOverlayText, 2);
  // A missing table and an empty one look the same to the player.
  const bool none = table == nullptr || table->lines.empty();
  if (none) DrawCentred(surface, kTop + 70, "NO GAMES YET", kOverlayText);
  int y = kTop + 34;
  // The conditional yields a temporary copy that lives as long as the loop, and a null table is
  // not dereferenced.
  for (const std::string& line : none ? std::vector<std::string>{} : table->lines) {
    // A line with a one-digit level has 37 characters, with a two-digit level 38; 38 cells from x
    // = 12 put the last inked column at 312, inside the frame at 315.
    DrawOverlayText(surface, kLeft + 8, y, line, kOverlayText);
    y += kHintLineSpacing + 2;
  }
  DrawCentred(surface, kBottom - 12, "ANY KEY CLOSES", kOverlayHint);
}

// The pause's panel over the dimmed picture: "PAUSED" and its keys.
void DrawPause(IndexedPicture& picture) {
  const std::span<uint8_t, kScreenPixels> surface(picture.pixels);
  // The hint's colour is not set again here, so hint text around the panel stays dimmed, while the
  // name, drawn in the text colour, returns to full brightness.
  DimAll(picture);
  DacPalette& palette = picture.palette;
  palette[kOverlayText] = kOverlayTextColour;
  palette[kOverlayPanel] = DacColour{0, 0, 0};
  palette[kOverlayFrame] = DacColour{32, 32, 32};
  constexpr int kLeft = 24, kRight = 295, kTop = 70, kBottom = 125;
  // The frame is a full rectangle, and the panel, one pixel smaller on each side, covers all but
  // its outline.
  FillRect(surface, kLeft, kTop, kRight, kBottom, kOverlayFrame);
  FillRect(surface, kLeft + 1, kTop + 1, kRight - 1, kBottom - 1, kOverlayPanel);
  DrawCentred(surface, kTop + 12, "PAUSED", kOverlayText, 2);
  DrawCentred(surface, kTop + 38, kPauseKeys, kOverlayText);
}

// A mark on a small panel of its own, over whatever else is drawn.
void DrawMark(std::string_view mark, IndexedPicture& picture) {
  const std::span<uint8_t, kScreenPixels> surface(picture.pixels);
  picture.palette[kOverlayText] = kOverlayTextColour;
  picture.palette[kOverlayPanel] = DacColour{0, 0, 0};
  picture.palette[kOverlayFrame] = DacColour{32, 32, 32};
  // Half the inked width plus a margin. Four characters ink 29 columns, so half is 14 + 5 = 19:
  // the panel runs from 141 to 179 and the text from 145 to 173.
  const int half = (TextWidth(mark, 1) - 3) / 2 + 5;
  const int left = kScreenWidth / 2 - half, right = kScreenWidth / 2 + half;
  FillRect(surface, left, kMarkTop - 4, right, kMarkTop + 10, kOverlayFrame);
  FillRect(surface, left + 1, kMarkTop - 3, right - 1, kMarkTop + 9, kOverlayPanel);
  DrawCentred(surface, kMarkTop, mark, kOverlayText);
}

// Right-aligned on what is inked, as DrawCentred centres it.
void DrawRightAligned(std::span<uint8_t, kScreenPixels> surface, int right, int y,
                      std::string_view text, uint8_t colour) {
  // The value right is the last inked column. Five characters ink 37 columns, so with right at 315
  // the text starts at 279 and ends exactly on 315.
  DrawOverlayText(surface, right + 1 - (TextWidth(text, 1) - 3), y, text, colour);
}

// Labels come from the viewer's own key table, so the hints follow it when a key changes. A
// control that is not in the table gives an empty label.
std::string_view ViewerLabel(replay::ViewerControl control) {
  for (const replay::ViewerKey& key : replay::kViewerKeys) {
    if (key.control == control) return key.label;
  }
  return {};
}

// The viewer's pause until its first step: the picture dimmed, and what each key does.
void DrawReplayPause(IndexedPicture& picture) {
  using replay::ViewerControl;
  const std::span<uint8_t, kScreenPixels> surface(picture.pixels);
  DimAll(picture);
  picture.palette[kOverlayText] = kOverlayTextColour;
  picture.palette[kOverlayPanel] = DacColour{0, 0, 0};
  picture.palette[kOverlayFrame] = DacColour{32, 32, 32};
  constexpr int kLeft = 48, kRight = 271, kTop = 62, kBottom = 137;
  FillRect(surface, kLeft, kTop, kRight, kBottom, kOverlayFrame);
  FillRect(surface, kLeft + 1, kTop + 1, kRight - 1, kBottom - 1, kOverlayPanel);
  DrawCentred(surface, kTop + 10, "PAUSED", kOverlayText, 2);
  // The panel's inside is 222 columns wide, which holds 28 characters (221 inked). The space after
  // each \xB7 matters: a hex escape takes in all hex digits that follow, so an E directly behind
  // it would become part of the character.
  const std::string lines[] = {
      std::string(ViewerLabel(ViewerControl::kTogglePause)) + " PLAYS \xB7 " +
          std::string(ViewerLabel(ViewerControl::kStep)) + " ONE REFRESH",
      std::string(ViewerLabel(ViewerControl::kSlower)) + " " +
          std::string(ViewerLabel(ViewerControl::kFaster)) + " SPEED \xB7 ESC QUITS",
  };
  int y = kTop + 36;
  for (const std::string& line : lines) {
    DrawCentred(surface, y, line, kOverlayText);
    y += kHintLineSpacing + 2;
  }
}

}  // namespace

std::vector<std::string> ReplayHintLines() {
  using replay::ViewerControl;
  const auto label = [](ViewerControl control) { return std::string(ViewerLabel(control)); };
  return {
      label(ViewerControl::kTogglePause) + " PAUSES \xB7 " + label(ViewerControl::kStep) +
          " STEPS \xB7 ESC QUITS",
      label(ViewerControl::kSlower) + " SLOWER \xB7 " + label(ViewerControl::kFaster) +
          " FASTER \xB7 M MUTES",
      label(ViewerControl::kToStart) + " START \xB7 " + label(ViewerControl::kNextWave) +
          " WAVE \xB7 " + label(ViewerControl::kNextGame) + " GAME",
      "F11 FULL SCREEN \xB7 F12 SCREENSHOT",
  };
}

// Fills lines greedily in the order of the controls: a part joins the current line if it still
// fits with the three-character separator, otherwise the line is closed and the part starts the
// next. The fixed lines follow, each on its own.
std::vector<std::string> HintLines(const KeyBindings& bindings) {
  std::vector<std::string> lines;
  std::string line;
  for (const GameControl control : kGameControls) {
    const std::string part = ControlHint(bindings, control);
    if (part.empty()) continue;
    const std::string joined = line.empty() ? part : line + " \xB7 " + part;
    if (joined.size() <= static_cast<size_t>(kHintLineCharacters)) {
      line = joined;
    } else {
      lines.push_back(line);
      line = part;
    }
  }
  // The last line is still open when the loop ends and has to be added here.
  if (!line.empty()) lines.push_back(line);
  for (const std::string_view rest : kHintLines) lines.emplace_back(rest);
  return lines;
}

// True for the space as well, whose glyph is blank; false for lower-case letters.
bool OverlayFontHas(char c) {
  return FindGlyph(c) != nullptr;
}

int DrawOverlayText(std::span<uint8_t, kScreenPixels> surface, int x, int y, std::string_view text,
                    uint8_t colour, int scale) {
  for (size_t i = 0; i < text.size(); ++i) {
    const Glyph* glyph = FindGlyph(text[i]);
    // An unknown character is skipped but keeps its cell, since the position comes from the index
    // and not from a running x.
    if (glyph == nullptr) continue;
    const int left = x + static_cast<int>(i) * 8 * scale;
    for (int row = 0; row < 7; ++row) {
      for (int column = 0; column < 5; ++column) {
        // 0x10 is bit 4, the leftmost column; shifting it right by the column tests the pixels
        // from left to right.
        if ((glyph->rows[static_cast<size_t>(row)] & (0x10 >> column)) == 0) continue;
        FillRect(surface, left + column * scale, y + row * scale, left + (column + 1) * scale - 1,
                 y + (row + 1) * scale - 1, colour);
      }
    }
  }
  // The full width, trailing blanks included, so x plus this value is where further text would
  // continue.
  return TextWidth(text, scale);
}

DacColour Dimmed(DacColour colour) {
  // Two fifths, rounded down: 32 becomes 12. The product is computed as an int, so it does not
  // overflow the byte before the division.
  const auto dim = [](uint8_t component) { return static_cast<uint8_t>(component * 2 / 5); };
  return DacColour{dim(colour.red), dim(colour.green), dim(colour.blue)};
}

void ComposeOverlay(const Overlay& overlay, IndexedPicture& picture) {
  // Built on the first call and kept, from the default bindings. A caller whose player has bound
  // other keys passes its own lines to the overload below.
  static const std::vector<std::string> kDefaultHint = HintLines(KeyBindings{});
  ComposeOverlay(overlay, picture, kDefaultHint);
}

// Changes the picture in place, palette included. It needs a freshly drawn picture each time:
// composing a panel twice on the same one would dim it twice, 50 to 20 and then to 8.
void ComposeOverlay(const Overlay& overlay, IndexedPicture& picture,
                    std::span<const std::string> hintLines) {
  const std::span<uint8_t, kScreenPixels> surface(picture.pixels);
  DacPalette& palette = picture.palette;
  if (overlay.hint) {
    palette[kOverlayHint] = kOverlayHintColour;
    // The last lines, when there are more than fit between kHintTop and the bottom.
    constexpr size_t kMostLines = (kHintBottomLine - kHintTop) / kHintLineSpacing + 1;
    const size_t count = std::min(hintLines.size(), kMostLines);
    const std::span<const std::string> shown = hintLines.last(count);
    for (size_t line = 0; line < shown.size(); ++line) {
      // Lines are placed upwards from the bottom one: of three, the first stands two spacings
      // above kHintBottomLine and the last on it. The subtraction cannot wrap, as line is below
      // the size.
      const int y = kHintBottomLine - static_cast<int>(shown.size() - 1 - line) * kHintLineSpacing;
      DrawCentred(surface, y, shown[line], kOverlayHint);
    }
    // The best score a little above the hint's first line, the name above its place.
    if (overlay.bestScores != nullptr && !overlay.bestScores->best.empty()) {
      // One spacing and the gap above the first line shown. The name's place below depends on the
      // count alone, so it does not move when there is no best score.
      const int top = kHintBottomLine - static_cast<int>(count) * kHintLineSpacing - kBestGap;
      DrawCentred(surface, top, overlay.bestScores->best, kOverlayHint);
    }
    palette[kOverlayText] = kOverlayTextColour;
    DrawCentred(surface, NameTop(static_cast<int>(count)), kGameName, kOverlayText, 2);
  }
  if (overlay.replayMark != nullptr) {
    palette[kOverlayHint] = kOverlayHintColour;
    const std::vector<std::string>& mark = *overlay.replayMark;
    // Each string has its fixed row; strings beyond the rows available are left out.
    for (size_t i = 0; i < mark.size() && i < std::size(kReplayMarkLines); ++i) {
      DrawRightAligned(surface, kReplayMarkRight, kReplayMarkLines[i], mark[i], kOverlayHint);
    }
  }
  // One panel at most, the replay's pause before the scores and the scores before the game's
  // pause. They come after the hint because they dim and cover what is already there.
  if (overlay.replayPaused) {
    DrawReplayPause(picture);
  } else if (overlay.scores) {
    DrawScoreTable(overlay.bestScores, picture);
  } else if (overlay.paused) {
    DrawPause(picture);
  }
  // Last of all, so that no panel covers the mark or dims its colours.
  if (!overlay.mark.empty()) DrawMark(overlay.mark, picture);
}

}  // namespace rowfall
