/*
 * Builds the bar as plain text and redraws it in place: Update limits the rate by a steady clock,
 * and Clear, which the destructor also calls, erases only what was drawn.
 */
#include "video/progress.h"

#include <cstdio>

namespace rowfall::video {
namespace {

constexpr int kBarWidth = 30;
constexpr auto kRedrawEvery = std::chrono::milliseconds(200);

}  // namespace

std::string ProgressLine(uint64_t done, uint64_t total, double elapsedSeconds) {
  // An empty job counts as complete, which avoids dividing zero by zero.
  const double share = total == 0 ? 1.0 : static_cast<double>(done) / static_cast<double>(total);
  const int filled = static_cast<int>(share * kBarWidth);
  std::string line(kBarWidth + 2, '.');
  line.front() = '[';
  line.back() = ']';
  for (int i = 1; i <= filled; ++i) line[static_cast<size_t>(i)] = '#';
  char text[64];
  std::snprintf(text, sizeof text, " %3d%%", static_cast<int>(share * 100));
  line += text;
  if (done > 0 && done < total) {
    // Assumes a steady pace: 10 seconds at a quarter done gives 10 * 0.75 / 0.25, or "0:30 left".
    const auto left = static_cast<long>(elapsedSeconds * (1 - share) / share + 0.5);
    std::snprintf(text, sizeof text, "  %ld:%02ld left", left / 60, left % 60);
    line += text;
  }
  return line;
}

Progress::Progress(bool shown, uint64_t total)
    : shown_(shown), total_(total), start_(Clock::now()), nextDraw_(start_) {}

Progress::~Progress() {
  Clear();
}

void Progress::Update(uint64_t done) {
  if (!shown_) return;
  const Clock::time_point now = Clock::now();
  // The finished count skips the wait, so the full bar is shown.
  if (now < nextDraw_ && done < total_) return;
  nextDraw_ = now + kRedrawEvery;
  const double elapsed = std::chrono::duration<double>(now - start_).count();
  // Erasing to the line's end removes leftovers when the new text is shorter.
  std::fprintf(stderr, "\r%s\033[K", ProgressLine(done, total_, elapsed).c_str());
  std::fflush(stderr);
  drawn_ = true;
}

void Progress::Clear() {
  if (!drawn_) return;
  std::fputs("\r\033[K", stderr);
  std::fflush(stderr);
  drawn_ = false;
}

}  // namespace rowfall::video
