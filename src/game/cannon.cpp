// The player's side: the cannon moved by Ctrl and Alt, the one shot fired by right Shift and
// what it meets, the invader explosion after a kill and the cannon explosion after a hit.
#include <string_view>

#include "game/game.h"
#include "machine/keyboard_bits.h"
#include "machine/numbers.h"

namespace rowfall {
namespace {

// The march tempo for 1 to 11 invaders left: the hexadecimal digit at that position.
constexpr std::string_view kTempoTable = "6778899AABB";

int16_t TempoFor(int16_t invadersLeft) {
  const char digit = kTempoTable[static_cast<size_t>(invadersLeft - 1)];
  return static_cast<int16_t>(digit <= '9' ? digit - '0' : digit - 'A' + 10);
}

// Each formation slot is drawn in its own two palette entries, 2 x slot - 1 and 2 x slot.
constexpr bool IsInvaderColour(int16_t colour) {
  return colour >= 1 && colour <= 2 * kFormationSlots;
}

}  // namespace

void Game::MoveCannon() {
  GameState& s = state;
  const GameConfig& c = config;
  s.keyFlags = ReadShiftState();
  EraseCannon();
  if (s.cannonX > c.cannonMinX && (s.keyFlags & kCtrl) != 0) --s.cannonX;
  if (s.cannonX < c.cannonMaxX && (s.keyFlags & kAlt) != 0) ++s.cannonX;
  screen.PutImage(s.cannonX, s.cannonY, images.cannonImage, 0);

  const bool fireHeld = (s.keyFlags & kShiftRight) != 0;
  if (!s.shotActive && s.invaderExplosionTimer == 0 && s.fireReady && fireHeld) {
    s.shotX = static_cast<int16_t>(s.cannonX + 7);
    s.shotY = static_cast<int16_t>(s.cannonY - c.shotLength);
    s.shotSoundOn = true;
    s.shotSoundFrames = 10;
    s.shotActive = true;
    s.shotsFired = Wrap16(s.shotsFired + 1);
  }
  // The latch is set only by a frame in which fire is up while a shot could be fired, so
  // holding the key fires once.
  s.fireReady = !s.shotActive && s.invaderExplosionTimer == 0 && !fireHeld;
}

void Game::MoveShot() {
  GameState& s = state;
  const GameConfig& c = config;
  screen.DrawLine(s.shotX, s.shotY, s.shotX, static_cast<int16_t>(s.shotY + c.shotLength),
                  c.colBackground);
  s.shotY = static_cast<int16_t>(s.shotY - c.shotSpeed);
  if (s.shotSoundOn) {
    --s.shotSoundFrames;
    if (s.shotSoundFrames == 0) {
      fm.NoteOff(c.voiceShot);
      s.shotSoundOn = false;
    } else {
      fm.NoteOn(c.voiceShot, 5, RoundToInt16(Single(NextRandom()) * 255 + 256));
    }
  }
  if (s.shotY < c.ufoY) {
    s.shotActive = false;
    return;
  }

  const int16_t upper = screen.ReadPixel(s.shotX, s.shotY);
  const int16_t lower = screen.ReadPixel(s.shotX, static_cast<int16_t>(s.shotY + 2));
  if (IsInvaderColour(upper) || IsInvaderColour(lower)) {
    HitInvader(IsInvaderColour(upper) ? upper : lower);
  } else if (upper == c.colShield) {
    // A shield pixel under the lower probe alone does not stop the shot.
    ErodeShield(s.shotX, s.shotY);
    s.shotSoundOn = false;
    fm.NoteOff(c.voiceShot);
    s.shotActive = false;
  } else if (upper == c.colUfo || lower == c.colUfo) {
    HitUfo();
  } else {
    screen.DrawLine(s.shotX, s.shotY, s.shotX, static_cast<int16_t>(s.shotY + c.shotLength),
                    c.colShot);
  }
}

// The shot has met an invader: `colour` names its slot. The shot ends, the invader explodes,
// the march speeds up as the formation thins, and the score counts the invader's row.
void Game::HitInvader(int16_t colour) {
  GameState& s = state;
  const GameConfig& c = config;
  s.shotSoundOn = false;
  fm.NoteOff(c.voiceShot);
  const auto slot = static_cast<size_t>((colour - 1) / 2 + 1);
  s.invaderAlive[slot] = false;
  --s.invadersLeft;
  s.explodingInvaderX = s.invaderX[slot];
  s.explodingInvaderY = s.invaderY[slot];
  const int16_t ex = s.explodingInvaderX, ey = s.explodingInvaderY;
  EraseBox(ex, ey, c.invaderW, c.invaderH);
  const int band = ey < c.shieldTop - c.invaderH ? 0 : ey < c.shieldTop ? 1 : 2;
  screen.PutImage(ex, ey, images.invaderExplosionImages, band);
  s.invaderExplosionTimer = c.invaderExplosionFrames;
  if (s.invadersLeft > 11) {
    s.marchTempo = 12;
  } else if (s.invadersLeft > 0) {
    s.marchTempo = TempoFor(s.invadersLeft);
  } else {
    fm.NoteOff(c.voiceMarch);
  }
  AddScore(slot <= 22 ? 10 : slot <= 44 ? 20 : 30);
  s.shotActive = false;
}

void Game::StepCannonExplosion() {
  GameState& s = state;
  const GameConfig& c = config;
  s.cannonExplosionFrame = Wrap16(s.cannonExplosionFrame + 1);
  if (s.cannonExplosionFrame < 130 || s.bombsActive > 0) {
    EraseCannon();
    screen.PutImage(s.cannonX, s.cannonY, images.cannonExplosionImages,
                    (s.cannonExplosionFrame & 4) / 4);
    fm.NoteOn(c.voiceCannonHit, 1, RoundToInt16(Single(NextRandom()) * 255 + 256));
    return;
  }
  fm.NoteOff(c.voiceCannonHit);
  fm.NoteOff(c.voiceUfo);
  EraseCannon();
  s.cannonExploding = false;
  --s.lives;
  if (s.lives == 0) {
    fm.NoteOff(c.voiceMarch);
    s.gameOver = true;
    return;
  }
  // The row of icons shows the cannons left, also when an extra one came during the
  // explosion or an invasion cut the lives short.
  for (int16_t n = static_cast<int16_t>(s.lives + 1); n <= 6; ++n) DrawLifeIcon(n, false);
  s.cannonX = c.cannonMinX;
  s.cannonY = static_cast<int16_t>(199 - 2 * c.cannonH);
  Pause(1.0f);
}

void Game::StepInvaderExplosion() {
  GameState& s = state;
  const GameConfig& c = config;
  --s.invaderExplosionTimer;
  const int16_t t = s.invaderExplosionTimer;
  // A falling sweep; the chip gets only ten bits, so the first five pitches wrap low.
  fm.NoteOn(c.voiceInvaderHit, 6, static_cast<int16_t>(640 + 40 * t));
  if (t != 0) return;
  fm.NoteOff(c.voiceInvaderHit);
  const int16_t ex = s.explodingInvaderX, ey = s.explodingInvaderY;
  EraseBox(ex, ey, c.invaderW, c.invaderH);
  if (s.invadersLeft == 0) {
    s.waveClearing = true;
    s.waveClearFrames = 0;
  }
}

}  // namespace rowfall
