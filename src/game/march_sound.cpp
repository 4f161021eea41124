// The march's sound: one of four notes in turn, each held for a while and followed by a gap,
// both shortening as the formation thins. Runs in every frame pass, frozen or not.
#include "game/game.h"

namespace rowfall {

void Game::StepMarchSound() {
  const GameConfig& c = config;
  GameState& s = state;
  s.marchCountdown = static_cast<int16_t>(s.marchCountdown - 1);
  if (s.marchCountdown != 0) return;
  if (s.marchNoteSounding) {
    // With 11 or fewer invaders the tempo is never below their number, so every gap is one
    // frame and the note is held into the next one.
    if (s.invadersLeft > 11) fm.NoteOff(c.voiceMarch);
    s.marchCountdown = static_cast<int16_t>(s.invadersLeft - s.marchTempo);
    if (s.marchCountdown < 1) s.marchCountdown = 1;
  } else {
    if (s.invadersLeft > 0 && !s.cannonExploding && !s.waveClearing) {
      fm.NoteOn(c.voiceMarch, 1, c.marchNotes[static_cast<size_t>(s.marchNoteIndex)]);
      s.marchNoteIndex = static_cast<int16_t>((s.marchNoteIndex + 1) & 3);
    }
    s.marchCountdown = s.marchTempo;
  }
  s.marchNoteSounding = !s.marchNoteSounding;
}

}  // namespace rowfall
