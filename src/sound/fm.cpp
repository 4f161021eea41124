#include "sound/fm.h"

namespace rowfall {

int16_t OperatorOffset(int16_t voice) {
  // The chip's operator slots come in groups of three with a gap of five after each group.
  if (voice <= 3) return static_cast<int16_t>(voice - 1);
  if (voice <= 6) return static_cast<int16_t>(voice + 4);
  return static_cast<int16_t>(voice + 9);
}

void Fm::FmWrite(int16_t reg, int16_t value) {
  port_.WriteRegister(static_cast<uint8_t>(reg & 0xFF), static_cast<uint8_t>(value & 0xFF));
}

void Fm::ResetFm() {
  for (int16_t reg = 0x01; reg <= 0xF5; ++reg) FmWrite(reg, 0);
}

void Fm::SetupVoice(int16_t voice) {
  const int16_t op = OperatorOffset(voice);
  // The same plain instrument on every voice: frequency multiple 1, fastest attack, no decay,
  // sustain level 7, release rate 7; the modulator starts at its weakest level.
  FmWrite(static_cast<int16_t>(0x20 + op), 0x01);
  FmWrite(static_cast<int16_t>(0x40 + op), 0x3F);
  FmWrite(static_cast<int16_t>(0x60 + op), 0xF0);
  FmWrite(static_cast<int16_t>(0x80 + op), 0x77);
  FmWrite(static_cast<int16_t>(0x23 + op), 0x01);
  FmWrite(static_cast<int16_t>(0x43 + op), 0x00);
  FmWrite(static_cast<int16_t>(0x63 + op), 0xF0);
  FmWrite(static_cast<int16_t>(0x83 + op), 0x77);
}

void Fm::SetModulatorLevel(int16_t voice, int16_t level) {
  FmWrite(static_cast<int16_t>(0x40 + OperatorOffset(voice)), static_cast<int16_t>(63 - level));
}

void Fm::SetCarrierLevel(int16_t voice, int16_t level) {
  FmWrite(static_cast<int16_t>(0x43 + OperatorOffset(voice)), static_cast<int16_t>(63 - level));
}

void Fm::NoteOn(int16_t voice, int16_t block, int16_t fNumber) {
  FmWrite(static_cast<int16_t>(0xA0 + voice - 1), static_cast<int16_t>(fNumber & 0xFF));
  FmWrite(static_cast<int16_t>(0xB0 + voice - 1),
          static_cast<int16_t>(0x20 | (block * 4) | ((fNumber & 0x300) / 256)));
}

void Fm::NoteOff(int16_t voice) {
  FmWrite(static_cast<int16_t>(0xB0 + voice - 1), 0);
}

}  // namespace rowfall
