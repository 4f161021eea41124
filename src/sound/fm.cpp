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
  for (int16_t reg = fm_register::kFirst; reg <= fm_register::kLast; ++reg) FmWrite(reg, 0);
}

void Fm::SetupVoice(int16_t voice) {
  using namespace fm_register;
  const int16_t modulator = OperatorOffset(voice);
  const int16_t carrier = static_cast<int16_t>(modulator + kCarrier);
  const auto at = [](int16_t base, int16_t op) { return static_cast<int16_t>(base + op); };
  // The same plain instrument on every voice: frequency multiple 1, fastest attack, no decay,
  // sustain level 7, release rate 7; the modulator starts at its weakest level.
  FmWrite(at(kMultiple, modulator), 0x01);
  FmWrite(at(kAttenuation, modulator), 0x3F);
  FmWrite(at(kAttackDecay, modulator), 0xF0);
  FmWrite(at(kSustainRelease, modulator), 0x77);
  FmWrite(at(kMultiple, carrier), 0x01);
  FmWrite(at(kAttenuation, carrier), 0x00);
  FmWrite(at(kAttackDecay, carrier), 0xF0);
  FmWrite(at(kSustainRelease, carrier), 0x77);
}

void Fm::SetModulatorLevel(int16_t voice, int16_t level) {
  FmWrite(static_cast<int16_t>(fm_register::kAttenuation + OperatorOffset(voice)),
          static_cast<int16_t>(63 - level));
}

void Fm::SetCarrierLevel(int16_t voice, int16_t level) {
  FmWrite(static_cast<int16_t>(fm_register::kAttenuation + OperatorOffset(voice) + kCarrier),
          static_cast<int16_t>(63 - level));
}

void Fm::NoteOn(int16_t voice, int16_t block, int16_t fNumber) {
  FmWrite(static_cast<int16_t>(fm_register::kFNumberLow + voice - 1),
          static_cast<int16_t>(fNumber & 0xFF));
  FmWrite(static_cast<int16_t>(fm_register::kKeyBlock + voice - 1),
          static_cast<int16_t>(fm_register::kKeyOn | (block * 4) | ((fNumber & 0x300) / 256)));
}

void Fm::NoteOff(int16_t voice) {
  FmWrite(static_cast<int16_t>(fm_register::kKeyBlock + voice - 1), 0);
}

}  // namespace rowfall
