// The run's sound as a WAV file: every FM register write, at its own place on the virtual
// clock, goes through the same chip emulation as the game's window.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace rowfall::replay {

class SoundFile {
 public:
  SoundFile();
  ~SoundFile();
  SoundFile(const SoundFile&) = delete;
  SoundFile& operator=(const SoundFile&) = delete;

  bool Open(const std::string& path, std::string* error);
  // Ticks never go back.
  void Write(uint64_t tick, uint8_t reg, uint8_t value);
  // A game kept alone goes on as the longer run did (FmLogRenderer::GoOnAsFrom).
  void GoOnAsFrom(uint64_t tick, uint64_t laterTick);
  // Renders up to endTick and completes the file.
  bool Finish(uint64_t endTick, std::string* error);

 private:
  struct Parts;
  std::unique_ptr<Parts> parts_;
};

}  // namespace rowfall::replay
