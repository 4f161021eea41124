// Mono 16-bit PCM WAV files, written as the samples come, so that a long run's audio need not
// be held in memory. Failures are reported, never thrown: a tool that cannot write its sound
// file says so and goes on or stops as it sees fit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace rowfall {

class WavWriter {
 public:
  WavWriter() = default;
  // Closes the file if it is still open, ignoring any failure (call Close() to learn of one).
  ~WavWriter();
  WavWriter(const WavWriter&) = delete;
  WavWriter& operator=(const WavWriter&) = delete;

  // Creates or truncates the file and writes a header for an empty sound. False on failure,
  // with the reason in Error().
  bool Open(const std::string& path, uint32_t rateHz);
  // False on failure, or once the data would outgrow the format's 32-bit sizes (about 12 hours
  // at the chip's rate); after a failure every later call fails too.
  bool Append(const int16_t* samples, size_t count);
  // Puts the final sizes into the header and closes the file.
  bool Close();

  // Test seams.
  bool IsOpen() const { return file_ != nullptr; }
  uint64_t SamplesWritten() const { return samplesWritten_; }
  const std::string& Error() const { return error_; }

 private:
  // The reason, with the system's own when errorNumber is not 0.
  bool Fail(const std::string& what, int errorNumber);

  std::FILE* file_ = nullptr;
  std::string path_;
  std::string error_;
  uint32_t rateHz_ = 0;
  uint64_t samplesWritten_ = 0;
  bool failed_ = false;
};

// The whole file at once. False on failure, with the reason in *error when it is given.
bool WriteWavFile(const std::string& path, const std::vector<int16_t>& mono, uint32_t rateHz,
                  std::string* error = nullptr);

}  // namespace rowfall
