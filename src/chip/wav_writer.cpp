/*
 * Writes a WAV file in one pass although its header, which comes first, needs the final length.
 * Open puts down a header with a data size of 0, Append adds samples behind it, and Close goes
 * back to the start and overwrites the header with the real sizes. A failure sets failed_, which
 * makes later Appends fail and Close skip the header, until the next Open clears it.
 */
#include "chip/wav_writer.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

namespace rowfall {
namespace {

constexpr uint32_t kHeaderBytes = 44;
constexpr uint16_t kChannels = 1;
constexpr uint16_t kBitsPerSample = 16;
constexpr uint16_t kBytesPerSample = kBitsPerSample / 8;
// Both size fields of the header are 32 bits, and the RIFF size counts the header's 36 bytes
// after its own field besides the data.
constexpr uint64_t kMaxDataBytes = 0xFFFFFFFFull - (kHeaderBytes - 8);

void PutLe16(uint8_t* at, uint16_t v) {
  at[0] = static_cast<uint8_t>(v & 0xFF);
  at[1] = static_cast<uint8_t>(v >> 8);
}

void PutLe32(uint8_t* at, uint32_t v) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>((v >> (8 * i)) & 0xFF);
}

std::array<uint8_t, kHeaderBytes> Header(uint32_t rateHz, uint32_t dataBytes) {
  std::array<uint8_t, kHeaderBytes> h{};
  std::memcpy(&h[0], "RIFF", 4);
  // For 100 samples dataBytes is 200, so this field holds 236.
  PutLe32(&h[4], (kHeaderBytes - 8) + dataBytes);
  std::memcpy(&h[8], "WAVE", 4);
  std::memcpy(&h[12], "fmt ", 4);
  PutLe32(&h[16], 16);  // the size of a plain PCM format block
  PutLe16(&h[20], 1);   // PCM
  PutLe16(&h[22], kChannels);
  PutLe32(&h[24], rateHz);
  PutLe32(&h[28], rateHz * kChannels * kBytesPerSample);
  PutLe16(&h[32], kChannels * kBytesPerSample);
  PutLe16(&h[34], kBitsPerSample);
  std::memcpy(&h[36], "data", 4);
  PutLe32(&h[40], dataBytes);
  return h;
}

}  // namespace

WavWriter::~WavWriter() {
  if (file_ != nullptr) Close();
}

bool WavWriter::Open(const std::string& path, uint32_t rateHz) {
  // Finishes the earlier file while its path, rate and sample count are still in place; the lines
  // below reset them for the new one.
  if (file_ != nullptr) Close();
  path_ = path;
  error_.clear();
  failed_ = false;
  samplesWritten_ = 0;
  file_ = std::fopen(path.c_str(), "wb");
  if (file_ == nullptr) return Fail("cannot create", errno);
  rateHz_ = rateHz;
  const auto header = Header(rateHz, 0);
  if (std::fwrite(header.data(), 1, header.size(), file_) != header.size()) {
    return Fail("cannot write", errno);
  }
  return true;
}

bool WavWriter::Append(const int16_t* samples, size_t count) {
  if (failed_ || file_ == nullptr) {
    // An earlier failure's reason is kept rather than replaced by this general one.
    if (error_.empty()) error_ = "no WAV file is open";
    return false;
  }
  // Tested before any byte of this call goes out, and it is what lets Close narrow the data size
  // to 32 bits. The limit of 4294967259 bytes admits 2147483629 samples.
  if ((samplesWritten_ + count) * kBytesPerSample > kMaxDataBytes) {
    return Fail("too much sound for one WAV file:", 0);
  }
  // The format is little-endian whatever the host is.
  std::array<uint8_t, 4096> bytes;
  size_t done = 0;
  while (done < count) {
    const size_t n = std::min(count - done, bytes.size() / kBytesPerSample);
    for (size_t i = 0; i < n; ++i) {
      // The cast keeps the two's complement bits: -2 becomes 0xFFFE and is stored as FE FF.
      PutLe16(&bytes[i * kBytesPerSample], static_cast<uint16_t>(samples[done + i]));
    }
    if (std::fwrite(bytes.data(), kBytesPerSample, n, file_) != n)
      return Fail("cannot write", errno);
    done += n;
  }
  // Counts a call's samples only once all of them are written.
  samplesWritten_ += count;
  return true;
}

bool WavWriter::Close() {
  if (file_ == nullptr) return !failed_;
  bool ok = !failed_;
  if (ok) {
    const auto header = Header(rateHz_, static_cast<uint32_t>(samplesWritten_ * kBytesPerSample));
    ok = std::fseek(file_, 0, SEEK_SET) == 0 &&
         std::fwrite(header.data(), 1, header.size(), file_) == header.size();
    // fflush first: a full disk often shows only when the buffered data goes out.
    ok = ok && std::fflush(file_) == 0;
    if (!ok) Fail("cannot write", errno);
  }
  // Runs even after a failure, so the handle is released either way. errno is saved next, before
  // another call can change it.
  const bool closed = std::fclose(file_) == 0;
  const int closeError = errno;
  file_ = nullptr;
  // When an earlier step has failed, its reason stays in error_ and the result of fclose is not
  // reported.
  if (!closed && ok) return Fail("cannot write", closeError);
  return ok;
}

bool WavWriter::Fail(const std::string& what, int errorNumber) {
  failed_ = true;
  error_ = what + " " + path_;
  if (errorNumber != 0) error_ += ": " + std::string(std::strerror(errorNumber));
  return false;
}

bool WriteWavFile(const std::string& path, const std::vector<int16_t>& mono, uint32_t rateHz,
                  std::string* error) {
  WavWriter wav;
  // The first failing step stops the chain, and the destructor closes a file left open. An empty
  // vector still gives a valid file, with a header and no data.
  const bool ok = wav.Open(path, rateHz) && wav.Append(mono.data(), mono.size()) && wav.Close();
  if (!ok && error != nullptr) *error = wav.Error();
  return ok;
}

}  // namespace rowfall
