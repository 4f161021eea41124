/*
 * Renders timed register writes into a WAV file if the chip headers are found at build time;
 * otherwise the same methods are stubs, and Open and Finish fail with a message. Open must succeed
 * before Write or Finish, which use the parts it makes.
 */
#include "sound_file.h"

#if __has_include("chip/log_render.h") && __has_include("chip/wav_writer.h")
#define ROWFALL_SIM_HAS_CHIP 1
#include "chip/log_render.h"
#include "chip/wav_writer.h"
#else
#define ROWFALL_SIM_HAS_CHIP 0
#endif

namespace rowfall::sim {

#if ROWFALL_SIM_HAS_CHIP

// The samples stream from the renderer into the file, so a long run needs no memory for them.
struct SoundFile::Parts {
  // Declared before the renderer, whose callback writes to it, so it is destroyed after it.
  WavWriter wav;
  // Set by the first failed append, which stops later ones; Finish then reports the failure.
  bool writeFailed = false;
  FmLogRenderer renderer{[this](const int16_t* samples, size_t count) {
    if (!writeFailed && !wav.Append(samples, count)) writeFailed = true;
  }};
};

bool SoundFile::Available() {
  return true;
}

bool SoundFile::Open(const std::string& path, std::string* error) {
  parts_ = std::make_unique<Parts>();
  if (parts_->wav.Open(path, kOplRateHz)) return true;
  *error = parts_->wav.Error();
  return false;
}

void SoundFile::Write(uint64_t tick, uint8_t reg, uint8_t value) {
  parts_->renderer.Write(tick, reg, value);
}

bool SoundFile::Finish(uint64_t endTick, std::string* error) {
  // Comes before the test and Close, since the renderer may still deliver samples here.
  parts_->renderer.Finish(endTick);
  if (!parts_->writeFailed && parts_->wav.Close()) return true;
  *error = parts_->wav.Error();
  return false;
}

#else

struct SoundFile::Parts {};

bool SoundFile::Available() {
  return false;
}

bool SoundFile::Open(const std::string&, std::string* error) {
  *error = "sound rendering is not available in this build (no FM chip emulation)";
  return false;
}

void SoundFile::Write(uint64_t, uint8_t, uint8_t) {}

bool SoundFile::Finish(uint64_t, std::string* error) {
  *error = "sound rendering is not available in this build";
  return false;
}

#endif

SoundFile::SoundFile() = default;
// Defined where Parts is complete, as destroying parts_ requires.
SoundFile::~SoundFile() = default;

}  // namespace rowfall::sim
