// rowfall-clip-frames SCRIPT WxH|raw SOUND: the pictures of a clip of the whole run, as raw
// 32-bit BGRA frames on standard output, and its sound as raw 16-bit mono samples at the
// chip's rate in SOUND. The reference for bench/video/video_bench.py: the same pictures and
// sound that a clip encodes, piped into the ffmpeg command instead.
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

#include "replay/files.h"
#include "replay/script.h"
#include "video/clip.h"

int main(int argc, char** argv) {
  namespace replay = rowfall::replay;
  namespace video = rowfall::video;
  if (argc != 4) {
    std::cerr << "usage: rowfall-clip-frames SCRIPT WxH|raw SOUND\n";
    return 2;
  }
  std::string text, reason;
  std::optional<replay::FileId> id;
  if (replay::ReadScript(argv[1], &text, &id, &reason) != replay::ScriptRead::kRead) {
    std::cerr << "rowfall-clip-frames: cannot read " << argv[1] << "\n";
    return 2;
  }
  const replay::Script script = replay::ParseScript(text);
  const auto size = video::ParseVideoSize(argv[2]);
  if (!std::holds_alternative<video::VideoSize>(size)) {
    std::cerr << "rowfall-clip-frames: " << std::get<std::string>(size) << "\n";
    return 2;
  }
  const video::ClipPlan plan = video::PlanClip(script, 0, {}, {});
  const auto& span = plan.span;
  std::FILE* sound = std::fopen(argv[3], "wb");
  if (!span || sound == nullptr) {
    std::cerr << "rowfall-clip-frames: " << (span ? "cannot write the sound" : plan.why) << "\n";
    return 2;
  }
  static char buffer[1 << 20];
  std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
  video::ClipFeed feed(std::get<video::VideoSize>(size));
  feed.onPicture = [&](const uint32_t* pixels, int pitch, std::span<const rowfall::RowBand>) {
    for (int y = 0; y < feed.Height(); ++y) {
      std::fwrite(pixels + static_cast<ptrdiff_t>(y) * pitch, 4, static_cast<size_t>(feed.Width()),
                  stdout);
    }
  };
  feed.onSound = [&](std::span<const int16_t> samples) {
    std::fwrite(samples.data(), 2, samples.size(), sound);
  };
  std::FILE* nowhere = std::fopen("/dev/null", "w");
  feed.Run(script, replay::RunOutputs{nowhere, nullptr, nullptr, nullptr, {}}, 0, *span);
  const bool ok = std::fflush(stdout) == 0 && std::fclose(sound) == 0;
  std::fclose(nowhere);
  return ok ? 0 : 1;
}
