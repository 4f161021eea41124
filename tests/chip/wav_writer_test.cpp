/*
 * Writes WAV files and checks them byte by byte after reading them back from disk. The header test
 * fixes the layout, and the later tests hold piecewise writing and an unclosed writer to it. The
 * last two make opening and then writing fail, and look for the system's reason in the error text.
 */
#include "chip/wav_writer.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace rowfall {
namespace {

std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Bytes promote to int, so the top one is made unsigned first: shifting 0x80 or more by 24 would
// run into the sign bit. The caller must make sure four bytes exist at the offset.
uint32_t Le32(const std::vector<uint8_t>& b, size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}
uint16_t Le16(const std::vector<uint8_t>& b, size_t at) {
  return static_cast<uint16_t>(b[at] | b[at + 1] << 8);
}
std::string Tag(const std::vector<uint8_t>& b, size_t at) {
  return std::string(b.begin() + static_cast<long>(at), b.begin() + static_cast<long>(at) + 4);
}

class WavFile : public ::testing::Test {
 protected:
  void TearDown() override { std::remove(path_.c_str()); }
  // The process id keeps test processes running side by side from overwriting each other's file.
  const std::string path_ =
      ::testing::TempDir() + "rowfall_wav_" + std::to_string(getpid()) + ".wav";
};

TEST_F(WavFile, HeaderDescribesMono16BitPcmAtTheGivenRate) {
  // Both extremes and a negative value check the sign; 0x1234 shows swapped bytes, as it must be
  // stored as 34 12.
  const std::vector<int16_t> samples = {0, 1, -1, 32767, -32768, 0x1234};
  ASSERT_TRUE(WriteWavFile(path_, samples, 49716));
  const auto b = ReadFile(path_);
  ASSERT_EQ(b.size(), 44 + 2 * samples.size());
  EXPECT_EQ(Tag(b, 0), "RIFF");
  // This size leaves out the tag and itself, eight bytes: a 56-byte file says 48.
  EXPECT_EQ(Le32(b, 4), 36 + 2 * samples.size());
  EXPECT_EQ(Tag(b, 8), "WAVE");
  EXPECT_EQ(Tag(b, 12), "fmt ");
  EXPECT_EQ(Le32(b, 16), 16u);     // format block size
  EXPECT_EQ(Le16(b, 20), 1);       // PCM
  EXPECT_EQ(Le16(b, 22), 1);       // channels
  EXPECT_EQ(Le32(b, 24), 49716u);  // frames per second
  EXPECT_EQ(Le32(b, 28), 99432u);  // bytes per second
  EXPECT_EQ(Le16(b, 32), 2);       // bytes per frame
  EXPECT_EQ(Le16(b, 34), 16);      // bits per sample
  EXPECT_EQ(Tag(b, 36), "data");
  EXPECT_EQ(Le32(b, 40), 2 * samples.size());
  for (size_t i = 0; i < samples.size(); ++i) {
    EXPECT_EQ(static_cast<int16_t>(Le16(b, 44 + 2 * i)), samples[i]) << i;
  }
}

TEST_F(WavFile, PiecesAppendedInTurnMakeTheSameFileAsOneWrite) {
  std::vector<int16_t> samples(10000);
  // The products wrap into 16 bits, giving both signs: 5 x 7919 = 39595 becomes -25941.
  for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<int16_t>(i * 7919);
  ASSERT_TRUE(WriteWavFile(path_, samples, 48000));
  const auto whole = ReadFile(path_);

  WavWriter wav;
  ASSERT_TRUE(wav.Open(path_, 48000));
  // The pieces are 3333, 3333, 3333 and 1 samples long, so the last is a short one.
  for (size_t at = 0; at < samples.size(); at += 3333) {
    ASSERT_TRUE(wav.Append(samples.data() + at, std::min<size_t>(3333, samples.size() - at)));
  }
  EXPECT_EQ(wav.SamplesWritten(), samples.size());
  ASSERT_TRUE(wav.Close());
  EXPECT_EQ(ReadFile(path_), whole);
}

TEST_F(WavFile, AWriterLeftOpenStillLeavesAValidFile) {
  {
    // No Close here: leaving the scope destroys the writer, and the data size must be right by
    // then, 3 samples x 2 = 6 bytes after the 44 of header.
    WavWriter wav;
    ASSERT_TRUE(wav.Open(path_, 49716));
    const int16_t s[3] = {5, 6, 7};
    ASSERT_TRUE(wav.Append(s, 3));
  }
  const auto b = ReadFile(path_);
  ASSERT_EQ(b.size(), 50u);
  EXPECT_EQ(Le32(b, 40), 6u);
}

TEST(WavWriter, ReportsAFileThatCannotBeCreated) {
  const std::string path = "/nonexistent-rowfall-dir/out.wav";
  WavWriter wav;
  EXPECT_FALSE(wav.Open(path, 49716));
  EXPECT_FALSE(wav.IsOpen());
  EXPECT_NE(wav.Error().find(path), std::string::npos) << wav.Error();
  EXPECT_NE(wav.Error().find("No such file or directory"), std::string::npos) << wav.Error();
  const int16_t s = 0;
  EXPECT_FALSE(wav.Append(&s, 1));
  std::string error;
  EXPECT_FALSE(WriteWavFile(path, {1, 2}, 49716, &error));
  EXPECT_NE(error.find(path), std::string::npos) << error;
}

TEST(WavWriter, ReportsADiskThatIsFull) {
  // On Linux this device opens normally but fails writes for lack of space, so the error has to
  // come from writing or closing.
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full here";
  std::string error;
  EXPECT_FALSE(WriteWavFile("/dev/full", std::vector<int16_t>(100000), 49716, &error));
  EXPECT_NE(error.find("No space left"), std::string::npos) << error;
}

}  // namespace
}  // namespace rowfall
