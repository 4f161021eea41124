// The kinds of video file a clip can be, chosen by the file's extension, and the encoders
// each one uses from FFmpeg's libraries.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace rowfall::video {

struct ClipFormat {
  std::string_view extension;  // ".mp4", compared without regard to case
  const char* muxer;           // libavformat's name of the container
  const char* videoEncoder;    // libavcodec's names of the encoders
  const char* audioEncoder;
  // Every pixel and every sample kept exactly: the picture in RGB, the sound at the chip's own
  // rate. Otherwise the picture is 4:2:0 YUV and the sound is resampled to 48 kHz.
  bool lossless;
};

// .mp4 (H.264 and AAC), .webm (VP9 and Opus), .mkv (FFV1 in RGB and FLAC).
std::span<const ClipFormat> ClipFormats();

// The format the path's extension names, or nullptr.
const ClipFormat* FormatOfPath(std::string_view path);

// The extensions, for a message: ".mp4, .webm or .mkv".
std::string KnownExtensions();

}  // namespace rowfall::video
