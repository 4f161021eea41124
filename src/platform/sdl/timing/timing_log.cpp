/*
 * Collects retrace and present events in one bounded vector, in the order of the calls, and turns
 * them into text only when Write is called.
 */
#include "platform/sdl/timing/timing_log.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/sdl/config/environment.h"

namespace rowfall {

std::unique_ptr<TimingLog> TimingLog::FromEnvironment() {
  const char* path = ReadEnvironment().timingLog;
  if (path == nullptr || *path == '\0') return nullptr;
  return std::make_unique<TimingLog>(path);
}

void TimingLog::Retrace(int64_t deadlineNs, int64_t returnedNs, bool shown, bool resynced) {
  // Once the log is full, further events are dropped, so the start of a long run is what is kept.
  if (events_.size() < kMaxEvents) {
    events_.push_back(Event{deadlineNs, returnedNs, 0, shown, resynced});
  }
}

void TimingLog::Presented(int64_t endNs) {
  // A present uses only `a`; the zeros fill fields that Write does not print for this kind.
  if (events_.size() < kMaxEvents) events_.push_back(Event{endNs, 0, 1, 0, 0});
}

bool TimingLog::Write(std::string* error) const {
  std::FILE* file = std::fopen(path_.c_str(), "w");
  if (file == nullptr) {
    *error = path_ + ": " + std::strerror(errno);
    return false;
  }
  std::fprintf(file, "# presenter: %s\n", presenter_.c_str());
  for (const Event& e : events_) {
    if (e.kind == 0) {
      std::fprintf(file, "retrace %lld %lld %d %d\n", static_cast<long long>(e.a),
                   static_cast<long long>(e.b), e.shown, e.resynced);
    } else {
      std::fprintf(file, "present %lld\n", static_cast<long long>(e.a));
    }
  }
  // The error flag has to be read before fclose ends the stream. Closing flushes what is still
  // buffered and can fail too, so both results count.
  const bool ok = std::ferror(file) == 0;
  if (std::fclose(file) != 0 || !ok) {
    *error = path_ + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

}  // namespace rowfall
