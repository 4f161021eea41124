#include "video/clip_format.h"

#include <array>
#include <cctype>

namespace rowfall::video {
namespace {

// The fastest preset: a recording's pictures are mostly still and their blocks sharp, so what
// the slower presets add (deblocking, finer motion search) buys little here, and a whole game
// encodes at several times the speed it plays on two cores.
constexpr CodecOption kH264[] = {{"preset", "ultrafast"}};
// Constant quality alone (no bit rate), at the encoder's fastest, each frame's rows in threads.
constexpr CodecOption kVp9[] = {
    {"b", "0"}, {"deadline", "realtime"}, {"cpu-used", "8"}, {"row-mt", "1"}};
// FFmpeg's AAC encoder searches its scale factors in the fast coder's one pass rather than the
// default's two loops: an eighth of a whole clip's encoding time, and at 160 kbit/s for one
// voice of an FM chip nothing to hear.
constexpr CodecOption kAac[] = {{"aac_coder", "fast"}};
constexpr CodecOption kFfv1[] = {{"level", "3"}, {"slices", "4"}};
// An MP4 carries its index at the front, so a browser plays it before it has all of it.
constexpr CodecOption kMp4Muxer[] = {{"movflags", "+faststart"}};

// Each sound encoder's rise in the true peak on the game's sound (FFmpeg's AAC encoder at 160
// kbit/s mono: a decibel or two on short, sharp cuts, none over a whole game; Opus at 96
// kbit/s: up to 0.8 dB) is partly kept free when the gain is chosen; what passes the ceiling
// anyway is encoded again.
// clang-format off
constexpr std::array<ClipFormat, 3> kFormats{{
    {".mp4", "mp4", "libx264", "aac", false, kH264, "crf", 10, 40, 160000, kAac, kMp4Muxer,
     true, 1.0, true},
    {".webm", "webm", "libvpx-vp9", "libopus", false, kVp9, "crf", 15, 50, 96000, {}, {},
     true, 0.5},
    {".mkv", "matroska", "ffv1", "flac", true, kFfv1, nullptr, 0, 0, 0, {}, {},
     false, 0},
}};
// clang-format on

bool EndsWithNoCase(std::string_view text, std::string_view end) {
  if (text.size() < end.size()) return false;
  text.remove_prefix(text.size() - end.size());
  for (size_t i = 0; i < end.size(); ++i) {
    // Only the text is lowered, so the table's extensions must be written in lower case to match.
    if (std::tolower(static_cast<unsigned char>(text[i])) != end[i]) return false;
  }
  return true;
}

}  // namespace

const ClipFormat* FormatOfPath(std::string_view path) {
  // The extension belongs to the file's own name, not to a directory above it.
  const size_t slash = path.rfind('/');
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  for (const ClipFormat& format : kFormats) {
    // The strict size test refuses a bare ".mp4", which has no name before its extension.
    if (name.size() > format.extension.size() && EndsWithNoCase(name, format.extension)) {
      return &format;
    }
  }
  return nullptr;
}

std::string KnownExtensions() {
  std::string text;
  for (size_t i = 0; i < kFormats.size(); ++i) {
    if (i != 0) text += i + 1 == kFormats.size() ? " or " : ", ";
    text += kFormats[i].extension;
  }
  return text;
}

}  // namespace rowfall::video
