#include "display/sprites.h"

#include "display/palette.h"

namespace rowfall {
namespace {

class Builder {
 public:
  Builder(Screen& screen, DataReader& data, const GameConfig& config)
      : screen_(screen), data_(data), background_(config.colBackground) {}

  // Draws the next h rows of the data list at (1, 1) in index colour; blanks stay as they are.
  void DrawPattern(int16_t w, int16_t h, int16_t colour) {
    for (int16_t y = 1; y <= h; ++y) {
      const std::string_view row = data_.ReadText();
      for (int16_t x = 1; x <= w; ++x) {
        if (static_cast<size_t>(x) <= row.size() && row[static_cast<size_t>(x - 1)] == '#') {
          screen_.SetPixel(x, y, colour);
        }
      }
    }
  }

  // Recolours every non-background pixel of rows y1 to y2, as read back from the surface.
  void Recolour(int16_t w, int16_t y1, int16_t y2, int16_t colour) {
    for (int16_t y = y1; y <= y2; ++y) {
      for (int16_t x = 1; x <= w; ++x) {
        if (screen_.ReadPixel(x, y) != background_) screen_.SetPixel(x, y, colour);
      }
    }
  }

  void Fill(int16_t w, int16_t h) { screen_.FillBox(1, 1, w, h, background_); }
  void Capture(int16_t w, int16_t h, ImageSet& set, int slot) {
    screen_.CaptureImage(1, 1, w, h, set, slot);
  }
  void Clear() { screen_.ClearScreen(background_); }

 private:
  Screen& screen_;
  DataReader& data_;
  int16_t background_;
};

}  // namespace

void BuildSprites(Screen& screen, ImageSets& s, DataReader& data, const GameConfig& c) {
  Builder b(screen, data, c);
  const int16_t cw = c.cannonW, ch = c.cannonH, iw = c.invaderW, ih = c.invaderH;

  b.Clear();
  b.DrawPattern(cw, ch, c.colCannon);
  b.Capture(cw, ch, s.cannonImage, 0);
  for (int k = 0; k < 2; ++k) {
    b.Fill(cw, ch);
    b.DrawPattern(cw, ch, c.colCannonExplosion);
    b.Capture(cw, ch, s.cannonExplosionImages, k);
  }
  b.Clear();

  // Each formation slot gets its own three colourings of its kind's sprite. The sprite enters
  // a slot's turn in the previous slot's second colour and is recoloured whole first.
  for (int kind = 0; kind < 3; ++kind) {
    for (int f = 0; f < 2; ++f) {
      b.Fill(iw, ih);
      b.DrawPattern(iw, ih, c.colCannon);
      for (int16_t slot = kKindFirstSlot[kind]; slot < kKindEndSlot[kind]; ++slot) {
        const int16_t white = static_cast<int16_t>(2 * slot - 1);
        const int16_t green = static_cast<int16_t>(2 * slot);
        const int base = 4 * (slot - 1) + 2 * f;
        SetInvaderColours(screen, slot);
        b.Recolour(iw, 1, 8, white);
        b.Capture(iw, ih, s.invaderImages, base);
        b.Recolour(iw, 5, 8, green);
        b.Capture(iw, ih, s.invaderImages, base + 1);
        b.Recolour(iw, 1, 4, green);
        b.Capture(iw, ih, s.invaderLowImages, base);
      }
    }
  }
  b.Clear();

  b.DrawPattern(iw, ih, c.colInvaderExplosion);
  b.Capture(iw, ih, s.invaderExplosionImages, 0);
  b.Recolour(iw, 5, 8, c.colInvaderExplosionLow);
  b.Capture(iw, ih, s.invaderExplosionImages, 1);
  b.Recolour(iw, 1, 4, c.colInvaderExplosionLow);
  b.Capture(iw, ih, s.invaderExplosionImages, 2);
  b.Clear();

  for (int k = 0; k < 2; ++k) {
    b.DrawPattern(bombW, c.bombH, c.colBomb);
    b.Capture(bombW, c.bombH, s.bombImages, k);
    b.Clear();
  }
  b.Clear();

  // The ship is captured with one more column and row of background than its pattern.
  b.DrawPattern(c.ufoW, c.ufoH, c.colUfo);
  b.Capture(static_cast<int16_t>(c.ufoW + 1), static_cast<int16_t>(c.ufoH + 1), s.ufoImage, 0);
  b.Clear();

  b.DrawPattern(c.shieldW, c.shieldH, c.colShield);
  b.Capture(c.shieldW, c.shieldH, s.shieldImage, 0);
  b.Clear();

  // Glyphs are 5 x 7 patterns captured 5 x 8, so each carries a blank row below.
  for (int g = 0; g < 21; ++g) {
    const std::string_view name = data.ReadText();
    const int code = name.empty() ? 0 : static_cast<uint8_t>(name[0]);
    b.DrawPattern(5, 7, c.colText);
    b.Capture(5, 8, s.glyphImages, code - 48);
    b.Fill(5, 8);
  }
  b.Clear();
}

}  // namespace rowfall
