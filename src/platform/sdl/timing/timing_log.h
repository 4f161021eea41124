// A record of the window's timing for the benchmarks: every retrace wait (its deadline, when it
// returned, whether it showed the picture, whether it gave up a stall) and every picture shown.
// Kept in memory and written when the window closes, so that recording costs no I/O while the
// game runs. Switched on by the environment variable ROWFALL_TIMING_LOG=FILE (for
// bench/process/window_bench.sh; not a player's setting).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace rowfall {

class TimingLog {
 public:
  // The log named by ROWFALL_TIMING_LOG, or nullptr when it is unset or empty.
  static std::unique_ptr<TimingLog> FromEnvironment();
  explicit TimingLog(std::string path) : path_(std::move(path)) {}

  // Names what draws the pictures, on the first line.
  void SetPresenter(std::string name) { presenter_ = std::move(name); }
  void Retrace(int64_t deadlineNs, int64_t returnedNs, bool shown, bool resynced);
  void Presented(int64_t endNs);

  // "# presenter: NAME", then one line an event, times in nanoseconds of CLOCK_MONOTONIC:
  //   retrace DEADLINE RETURNED SHOWN(0/1) RESYNCED(0/1)
  //   present END
  // False and the reason in `error` if the file cannot be written.
  bool Write(std::string* error) const;

 private:
  struct Event {
    int64_t a;
    int64_t b;
    uint8_t kind;  // 0 retrace, 1 present
    uint8_t shown;
    uint8_t resynced;
  };
  // A bound on the memory: about two hours of retraces and pictures.
  static constexpr size_t kMaxEvents = 1 << 20;

  std::string path_;
  std::string presenter_;
  std::vector<Event> events_;
};

}  // namespace rowfall
