// The kinds of video file a clip can be, chosen by the file's extension: the encoders each
// one uses from FFmpeg's libraries, and what each encoder is told.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace rowfall::video {

// One of an encoder's or a muxer's own options, by libavcodec's or libavformat's name.
struct CodecOption {
  const char* name;
  const char* value;
};

struct ClipFormat {
  std::string_view extension;  // ".mp4", compared without regard to case
  const char* muxer;           // libavformat's name of the container
  const char* videoEncoder;    // libavcodec's names of the encoders
  const char* audioEncoder;
  // Every pixel and every sample kept exactly: the picture in RGB, the sound at the chip's own
  // rate. Otherwise the picture is 4:2:0 YUV and the sound is resampled to 48 kHz.
  bool lossless = false;
  std::span<const CodecOption> videoOptions = {};
  // The video encoder's constant-quality option, where lower is better: `bestQuality` at
  // quality 100, `worstQuality` at 0. None for a lossless encoder.
  const char* qualityOption = nullptr;
  int bestQuality = 0;
  int worstQuality = 0;
  int audioBitRate = 0;  // bits a second; 0 for a lossless encoder
  std::span<const CodecOption> audioOptions = {};
  std::span<const CodecOption> muxerOptions = {};
  // The sound brought to the loudness of shared video unless asked otherwise: the formats
  // that are shared are; the lossless one keeps the chip's samples, as an archive should.
  bool loudByDefault = false;
  // What the sound encoder may add to the true peak, in dB: kept free below the ceiling when
  // the gain is chosen, so that the encoded sound rarely needs a second encoding.
  double peakHeadroom = 0;
  // The container has players leave out the sound encoder's first samples, its priming (an
  // MP4's edit list).
  bool primingCut = false;
};

// The format the path's extension names (.mp4: H.264 and AAC, .webm: VP9 and Opus, .mkv: FFV1
// in RGB and FLAC), or nullptr.
const ClipFormat* FormatOfPath(std::string_view path);

// The extensions, for a message: ".mp4, .webm or .mkv".
std::string KnownExtensions();

}  // namespace rowfall::video
