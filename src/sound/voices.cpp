/*
 * Takes the march's notes from the data, then gives the chip's five voices their instrument and
 * levels.
 */
#include "sound/voices.h"

namespace rowfall {

void InitSound(Fm& fm, DataReader& data, GameConfig& c) {
  for (int16_t& note : c.marchNotes) note = data.ReadNumber();
  // Goes first, since it zeroes the registers that the calls below set.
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

}  // namespace rowfall
