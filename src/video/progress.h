// A progress bar on standard error while a clip is made: the share done and the time left,
// redrawn a few times a second on one line, and wiped at the end. Silent unless shown.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace rowfall::video {

class Progress {
 public:
  Progress(bool shown, uint64_t total);
  ~Progress();
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;

  void Update(uint64_t done);
  // Wipes the bar's line, once.
  void Clear();

 private:
  using Clock = std::chrono::steady_clock;
  bool shown_;
  uint64_t total_;
  Clock::time_point start_;
  Clock::time_point nextDraw_;
  bool drawn_ = false;
};

// The bar's line for `done` of `total` after `elapsedSeconds`, without the carriage return:
// "[#########...........]  45%  0:12 left".
std::string ProgressLine(uint64_t done, uint64_t total, double elapsedSeconds);

}  // namespace rowfall::video
