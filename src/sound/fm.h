// src/sound/ (in rowfall_core): the FM write path and the five voices. Includes data/ and
// machine/.
//
// Register-level access to the FM chip and the voice operations built on it. The chip is
// driven blind: nothing is read back, and every register the voices do not set stays at the
// zero that ResetFm leaves.
#pragma once

#include <cstdint>

#include "machine/machine.h"

namespace rowfall {

// The modulator's operator offset of a voice (1 to 9); the carrier's is 3 more.
int16_t OperatorOffset(int16_t voice);

class Fm {
 public:
  explicit Fm(FmPort& port) : port_(port) {}

  // Only the low bytes of register and value reach the chip. The status reads that pace a real
  // chip are the port's business.
  void FmWrite(int16_t reg, int16_t value);
  // Zero into every register from 0x01 to 0xF5, in order.
  void ResetFm();

  void SetupVoice(int16_t voice);
  // Levels run from 0 to 63, 63 strongest; the chip receives 63 - level.
  void SetModulatorLevel(int16_t voice, int16_t level);
  void SetCarrierLevel(int16_t voice, int16_t level);
  // Keys the voice on, or changes the pitch of a voice already keyed on. Only ten bits of the
  // F-number reach the chip.
  void NoteOn(int16_t voice, int16_t block, int16_t fNumber);
  void NoteOff(int16_t voice);

 private:
  FmPort& port_;
};

}  // namespace rowfall
