#include "sound/march.h"

namespace rowfall {

void InitSound(Fm& fm, DataReader& data, GameConfig& c) {
  for (int16_t& note : c.marchNotes) note = data.ReadNumber();
  fm.ResetFm();
  for (int16_t voice = 1; voice <= 5; ++voice) fm.SetupVoice(voice);
  fm.SetModulatorLevel(c.voiceMarch, 40);
  fm.SetModulatorLevel(c.voiceShot, 45);
  fm.SetCarrierLevel(c.voiceShot, 45);
  fm.SetModulatorLevel(c.voiceInvaderHit, 20);
  fm.SetCarrierLevel(c.voiceInvaderHit, 53);
  fm.SetCarrierLevel(c.voiceUfo, 55);
  fm.SetModulatorLevel(c.voiceCannonHit, 63);
}

void StepMarchSound(Fm& fm, const GameConfig& c, GameState& s) {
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
