/*
 * Turns the text of a clip's options into typed values, and a cut point back into words for
 * messages. Each parser gives either the value or one line saying what is accepted. Numbers all
 * pass through one helper that checks the range and that the whole text was used.
 */
#include "video/clip_options.h"

#include <charconv>
#include <cstdint>
#include <vector>

namespace rowfall::video {
namespace {

// A whole number from `least` to `most`, digits only.
template <typename T>
std::optional<T> Number(std::string_view text, T least, T most) {
  T n{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), n);
  // from_chars stops at the first character that is not part of the number, so "12a" yields 12 but
  // is refused because `end` falls short. A value too large for T comes back as an error.
  if (text.empty() || error != std::errc() || end != text.data() + text.size() || n < least ||
      n > most) {
    return std::nullopt;
  }
  return n;
}

// Splits at runs of spaces and tabs, so no word is empty. The words are views into `text` and must
// not outlive it.
std::vector<std::string_view> Words(std::string_view text) {
  std::vector<std::string_view> words;
  size_t at = 0;
  while (at < text.size()) {
    const size_t start = text.find_first_not_of(" \t", at);
    if (start == std::string_view::npos) break;
    size_t end = text.find_first_of(" \t", start);
    if (end == std::string_view::npos) end = text.size();
    words.push_back(text.substr(start, end - start));
    at = end;
  }
  return words;
}

}  // namespace

Parsed<VideoSize> ParseVideoSize(std::string_view text) {
  if (text == "raw") return VideoSize{true, 320, 200};
  // The split is at the first x: "640x480x2" leaves "480x2" for the height, which Number refuses.
  const size_t x = text.find('x');
  const std::string wrong = "the size is WIDTHxHEIGHT, both even and at most " +
                            std::to_string(kLargestVideoSide) + ", or raw";
  if (x == std::string_view::npos) return wrong;
  const auto w = Number<int>(text.substr(0, x), 2, kLargestVideoSide);
  const auto h = Number<int>(text.substr(x + 1), 2, kLargestVideoSide);
  if (!w || !h || *w % 2 != 0 || *h % 2 != 0) return wrong;
  return VideoSize{false, *w, *h};
}

Parsed<int> ParseVideoQuality(std::string_view text) {
  if (const auto q = Number<int>(text, 0, 100)) return *q;
  return std::string("the quality is a number from 0 to 100");
}

Parsed<VideoLoudness> ParseVideoLoudness(std::string_view text) {
  if (text == "on") return VideoLoudness::kOn;
  if (text == "off") return VideoLoudness::kOff;
  return std::string("the loudness is on (-16 LUFS) or off (the chip's own level)");
}

Parsed<CutPoint> ParseCutPoint(std::string_view text) {
  const std::vector<std::string_view> w = Words(text);
  const std::string wrong =
      "a point of the run is a refresh number, \"game G\" or \"game G wave W\"";
  constexpr int kMost = 1'000'000'000;
  CutPoint point;
  if (w.size() == 1 || (w.size() == 2 && w[0] == "refresh")) {
    // The number is the last word in both forms, "500" and "refresh 500". Zero is refused, and the
    // upper bound leaves room to add to a refresh without wrapping.
    const auto n = Number<uint64_t>(w.back(), 1, UINT64_MAX / 2);
    if (!n) return wrong;
    point.kind = CutPoint::Kind::kRefresh;
    point.refresh = *n;
    return point;
  }
  if ((w.size() == 2 || w.size() == 4) && w[0] == "game") {
    const auto game = Number<int>(w[1], 1, kMost);
    if (!game) return wrong;
    point.kind = CutPoint::Kind::kGame;
    point.game = *game;
    if (w.size() == 2) return point;
    // A third word other than "wave" ends in the same message as a bad number. "game 2 wave 5" has
    // already stored game 2 by here, and the kind then changes from kGame to kWave.
    const auto wave = w[2] == "wave" ? Number<int>(w[3], 1, kMost) : std::nullopt;
    if (!wave) return wrong;
    point.kind = CutPoint::Kind::kWave;
    point.wave = *wave;
    return point;
  }
  return wrong;
}

// Except for the run's edge, the text is in a form ParseCutPoint reads back.
std::string DescribeCutPoint(const CutPoint& point) {
  switch (point.kind) {
    case CutPoint::Kind::kRunEdge:
      return "the run's edge";
    case CutPoint::Kind::kRefresh:
      return "refresh " + std::to_string(point.refresh);
    case CutPoint::Kind::kGame:
      return "game " + std::to_string(point.game);
    case CutPoint::Kind::kWave:
      return "game " + std::to_string(point.game) + " wave " + std::to_string(point.wave);
  }
  return "";
}

}  // namespace rowfall::video
