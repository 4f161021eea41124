/*
 * Looks up a clip's container and encoders by the path's extension in one constant table, whose
 * entries are handed out by pointer or span and so stay valid for the whole program.
 */
#include "video/clip_format.h"

#include <array>
#include <cctype>

namespace rowfall::video {
namespace {

constexpr std::array<ClipFormat, 3> kFormats{{
    {".mp4", "mp4", "libx264", "aac", false},
    {".webm", "webm", "libvpx-vp9", "libopus", false},
    {".mkv", "matroska", "ffv1", "flac", true},
}};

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

std::span<const ClipFormat> ClipFormats() {
  return kFormats;
}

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
