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

// The chip's registers: an operator's register is its base plus the operator's offset, a
// voice's is its base plus the voice's number less one.
namespace fm_register {
inline constexpr int16_t kFirst = 0x01;  // the span ResetFm clears
inline constexpr int16_t kLast = 0xF5;
// An operator's: frequency multiple and envelope kind; key scaling and attenuation (63 is
// silent); attack and decay rates; sustain level and release rate.
inline constexpr int16_t kMultiple = 0x20;
inline constexpr int16_t kAttenuation = 0x40;
inline constexpr int16_t kAttackDecay = 0x60;
inline constexpr int16_t kSustainRelease = 0x80;
// A voice's: the F-number's low eight bits; then its key-on bit, block and two high bits.
inline constexpr int16_t kFNumberLow = 0xA0;
inline constexpr int16_t kKeyBlock = 0xB0;
inline constexpr int16_t kKeyOn = 0x20;
}  // namespace fm_register

// The modulator's operator offset of a voice (1 to 9); the carrier's is kCarrier more.
int16_t OperatorOffset(int16_t voice);
inline constexpr int16_t kCarrier = 3;

class Fm {
 public:
  explicit Fm(FmPort& port) : port_(port) {}

  // Only the low bytes of register and value reach the chip. The status reads that pace a real
  // chip are the port's business.
  void FmWrite(int16_t reg, int16_t value);
  // Zero into every register from fm_register::kFirst to kLast (0x01 to 0xF5), in order.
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
