/*
 * Passes register writes to a renderer whose samples go straight into a WAV writer; Open has to
 * come first, since it creates both.
 */
#include "replay/sound_file.h"

#include "chip/log_render.h"
#include "chip/wav_writer.h"

namespace rowfall::replay {

// The samples stream from the renderer into the file, so a long run needs no memory for them.
struct SoundFile::Parts {
  // The renderer's callback uses the two members above it, so they are declared first and
  // destroyed last.
  WavWriter wav;
  bool writeFailed = false;
  FmLogRenderer renderer{[this](const int16_t* samples, size_t count) {
    if (!writeFailed && !wav.Append(samples, count)) writeFailed = true;
  }};
};

bool SoundFile::Open(const std::string& path, std::string* error) {
  parts_ = std::make_unique<Parts>();
  if (parts_->wav.Open(path, kOplRateHz)) return true;
  *error = parts_->wav.Error();
  return false;
}

void SoundFile::Write(uint64_t tick, uint8_t reg, uint8_t value) {
  parts_->renderer.Write(tick, reg, value);
}

void SoundFile::GoOnAsFrom(uint64_t tick, uint64_t laterTick) {
  parts_->renderer.GoOnAsFrom(tick, laterTick);
}

bool SoundFile::Finish(uint64_t endTick, std::string* error) {
  parts_->renderer.Finish(endTick);
  // After a failed append Close is skipped, and the writer's error is reported.
  if (!parts_->writeFailed && parts_->wav.Close()) return true;
  *error = parts_->wav.Error();
  return false;
}

SoundFile::SoundFile() = default;
SoundFile::~SoundFile() = default;

}  // namespace rowfall::replay
