// A video file read back through libavformat and decoded whole: its pictures in 0x00RRGGBB,
// its sound as numbers, and what its streams say of their timing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace rowfall::video::testing {

struct DecodedClip {
  bool opened = false;
  std::string videoCodec;
  std::string audioCodec;
  int width = 0;
  int height = 0;
  // The video stream's time base and frame rate, and every picture's time stamp in it.
  int timeBaseNum = 0;
  int timeBaseDen = 1;
  int frameRateNum = 0;
  int frameRateDen = 1;
  std::vector<int64_t> pts;
  // The duration of the whole file, in seconds.
  double duration = 0;
  std::vector<std::vector<uint32_t>> pictures;  // kept only when asked for
  int sampleRate = 0;
  std::vector<float> sound;  // mono, -1 to 1
};

DecodedClip DecodeClip(const std::string& path, bool keepPictures);

}  // namespace rowfall::video::testing
