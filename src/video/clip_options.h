// What a clip is asked for on a command line (the game's and rowfall-sim's): its size, its
// quality and which part of the run it shows. Each parser gives the value, or what is wrong.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace rowfall::video {

// The picture as the window shows it at width x height, or the surface's own 320 x 200.
struct VideoSize {
  bool raw = false;
  int width = 1440;
  int height = 1080;
  friend bool operator==(const VideoSize&, const VideoSize&) = default;
};

inline constexpr int kLargestVideoSide = 4096;

// 0 is the smallest file, 100 the best picture; a lossless format ignores it.
inline constexpr int kDefaultQuality = 75;

// The clip's sound: brought to the loudness shared clips are heard at, by one gain for the whole
// clip, or the chip's samples as they are. By default, each format's own choice.
enum class VideoLoudness { kFormatDefault, kOn, kOff };

// A point of the run: a refresh by number, a game, or a wave of a game. As the start of a
// clip it is the refresh, or the first refresh of the game or wave; as the end, the refresh
// (not included), or the refresh after the game's or wave's last.
struct CutPoint {
  enum class Kind { kRunEdge, kRefresh, kGame, kWave };
  Kind kind = Kind::kRunEdge;
  uint64_t refresh = 0;
  int game = 0;
  int wave = 0;
  friend bool operator==(const CutPoint&, const CutPoint&) = default;
};

// Either the value or what is wrong with the text.
template <typename T>
using Parsed = std::variant<T, std::string>;

// "WxH" with even sides from 2 to kLargestVideoSide, or "raw".
Parsed<VideoSize> ParseVideoSize(std::string_view text);
// 0 to 100.
Parsed<int> ParseVideoQuality(std::string_view text);
// "on" or "off".
Parsed<VideoLoudness> ParseVideoLoudness(std::string_view text);
// "N" or "refresh N" (N from 1), "game G", "game G wave W" (from 1).
Parsed<CutPoint> ParseCutPoint(std::string_view text);

// The point as the messages name it: "refresh 700", "game 1 wave 2".
std::string DescribeCutPoint(const CutPoint& point);

}  // namespace rowfall::video
