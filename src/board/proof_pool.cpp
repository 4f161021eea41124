/*
 * Proves recordings on a fixed set of threads that take jobs from one bounded queue and fulfil the
 * promise behind the future that the caller holds. With a worker command set, each thread keeps at
 * most one child process, started when a job first needs it and replaced after it dies, overruns
 * its time or reports itself tired. The two sides talk over a pair of pipes: an eight-byte length,
 * lowest byte first, then the text one way, and one line of text back. The letters and the order
 * of numbers in that line are agreed only between RunProofWorker and ProveInWorker, so both must
 * change together. The queue and the closing flag are shared under one mutex; a worker belongs to
 * its thread alone and needs no lock.
 */
#include "board/proof_pool.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>

#include "board/daily.h"
#include "replay/messages.h"
#include "replay/script.h"

extern char** environ;

namespace rowfall::board {
namespace {

// The longest recording a worker takes: the board's own limit is far below.
constexpr uint64_t kLongestRequest = 16u << 20;
constexpr size_t kLongestAnswer = 4096;

// A pipe may take only part of a large recording at once, so the rest is offered again until all
// of it is gone.
bool WriteAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// Reads exactly `size` bytes; false at the end of the input or on an error.
bool ReadAll(int fd, char* data, size_t size) {
  while (size > 0) {
    const ssize_t n = ::read(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// User and system time are added because RLIMIT_CPU counts both, and the result is compared with
// that same limit.
double CpuSecondsUsed() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

void Limit(int resource, rlim_t soft, rlim_t hard) {
  const rlimit limit{soft, hard};
  setrlimit(resource, &limit);
}

// AddressSanitizer reserves terabytes of address space for its shadow memory, so a build under
// it cannot limit the workers' address space; every other limit holds there too.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kLimitAddressSpace = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kLimitAddressSpace = false;
#else
constexpr bool kLimitAddressSpace = true;
#endif
#else
constexpr bool kLimitAddressSpace = true;
#endif

}  // namespace

// The text is parsed here first for its clock and to tell text that is no script (NotRecording,
// with the line at fault) from a script that proves nothing (Refused). In the second case
// ProveRecording has written the reason straight into the result.
ProofResult ProveText(const std::string& text, uint64_t maxRefreshes) {
  ProofResult result;
  try {
    result.startClock = HundredthsOfDay(replay::ParseScript(text).clock);
  } catch (const replay::ScriptError& e) {
    result.kind = ProofResult::Kind::NotRecording;
    result.reason = "line " + std::to_string(e.line) + ": " + e.what();
    return result;
  }
  const std::optional<scores::ProvedGame> proved =
      scores::ProveRecording(text, maxRefreshes, &result.reason);
  if (proved) {
    result.kind = ProofResult::Kind::Proved;
    result.game = *proved;
  } else {
    result.kind = ProofResult::Kind::Refused;
  }
  return result;
}

int RunProofWorker(int in, int out, const ProofLimits& limits) {
  // A worker outlives nothing: it dies with the server that started it.
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  // The server may have died before the prctl took hold, and then no signal would ever come; a
  // parent of 1 shows that the worker was already orphaned.
  if (getppid() == 1) return 1;
  const rlim_t cpu = static_cast<rlim_t>(limits.cpuSeconds);
  if (kLimitAddressSpace) Limit(RLIMIT_AS, limits.addressSpace, limits.addressSpace);
  // The soft limit raises SIGXCPU and the hard one, a second later, SIGKILL. ProveInWorker reads
  // the signal to say what ended the proof.
  Limit(RLIMIT_CPU, cpu, cpu + 1);
  Limit(RLIMIT_CORE, 0, 0);
  // No file can grow, but the pipe that carries the answers is not subject to this limit.
  Limit(RLIMIT_FSIZE, 0, 0);
  Limit(RLIMIT_NOFILE, 16, 16);
  Limit(RLIMIT_NPROC, 0, 0);
  for (;;) {
    unsigned char header[8];
    // The end of input is how Stop ends an idle worker: the server closes its end of the pipe and
    // this read fails.
    if (!ReadAll(in, reinterpret_cast<char*>(header), sizeof header)) return 0;
    uint64_t size = 0;
    // The lowest byte comes first, so the loop starts from the last: bytes 44, 1 and six zeros
    // give 1 << 8 | 44 = 300.
    for (int i = 7; i >= 0; --i) size = size << 8 | header[i];
    // The length is checked before memory is taken for it. There is no way to find the next
    // request after a bad one, so the worker ends.
    if (size > kLongestRequest) return 2;
    std::string answer;
    try {
      // The text is allocated inside the try, so running out of memory here is answered like
      // running out during the proof.
      std::string text(size, '\0');
      if (!ReadAll(in, text.data(), text.size())) return 2;
      const ProofResult r = ProveText(text, limits.maxRefreshes);
      const scores::ProvedGame& g = r.game;
      switch (r.kind) {
        case ProofResult::Kind::Proved:
          // Six numbers in a fixed order, which ProveInWorker reads back by position.
          answer = "P " + std::to_string(g.score) + " " + std::to_string(g.level) + " " +
                   std::to_string(g.wavesCleared) + " " + std::to_string(g.refreshes) + " " +
                   std::to_string(g.game) + " " + std::to_string(r.startClock);
          break;
        case ProofResult::Kind::NotRecording:
          // The reason has to stay on one line and well below kLongestAnswer, since the reader
          // stops at the newline or at that size.
          answer = "N " + replay::Printable(r.reason, 400);
          break;
        default:
          answer = "R " + replay::Printable(r.reason, 400);
      }
    } catch (const std::bad_alloc&) {
      answer = "R its proof ran out of memory";
    }
    // "+" the worker takes the next one, "-" it ends after this answer.
    const bool tired = CpuSecondsUsed() * 2 > static_cast<double>(limits.cpuSeconds);
    // With a limit of 60 seconds, a worker that has used 31 sends "-" and one that has used 29
    // sends "+". The sign goes out with the answer so that the server replaces the worker before
    // it sends another recording.
    answer = (tired ? "-" : "+") + answer + "\n";
    if (!WriteAll(out, answer.data(), answer.size())) return 1;
    if (tired) return 3;
  }
}

// A count below 1 still gives one thread, as otherwise nothing would ever answer a queued job.
ProofPool::ProofPool(Options options) : options_(std::move(options)) {
  const int count = options_.workers < 1 ? 1 : options_.workers;
  for (int i = 0; i < count; ++i) threads_.emplace_back([this] { Serve(); });
}

// Proofs already under way are finished, since Serve looks at the flag only between jobs. Jobs
// still queued are then answered as Failed, so no holder of a future waits forever; after the
// joins no thread touches the queue and it needs no lock.
ProofPool::~ProofPool() {
  {
    std::lock_guard lock(mutex_);
    // Set under the lock, so that a thread between testing its condition and going to sleep cannot
    // miss the wake-up.
    closing_ = true;
  }
  ready_.notify_all();
  for (std::thread& t : threads_) t.join();
  for (Job& job : queue_) {
    job.promise.set_value({ProofResult::Kind::Failed, {}, "the server is stopping"});
  }
}

std::optional<std::future<ProofResult>> ProofPool::Submit(std::string recording) {
  std::future<ProofResult> future;
  {
    std::lock_guard lock(mutex_);
    if (closing_ || queue_.size() >= options_.queueCapacity) return std::nullopt;
    queue_.push_back(Job{std::move(recording), {}});
    // The future is taken before the lock is released: right after that a thread may move the job
    // out of the queue.
    future = queue_.back().promise.get_future();
  }
  ready_.notify_one();
  return future;
}

size_t ProofPool::Queued() {
  std::lock_guard lock(mutex_);
  return queue_.size();
}

void ProofPool::Serve() {
  Worker worker;
  for (;;) {
    Job job;
    {
      std::unique_lock lock(mutex_);
      ready_.wait(lock, [this] { return closing_ || !queue_.empty(); });
      // Closing goes before any waiting job; the destructor answers those that are left.
      if (closing_) break;
      job = std::move(queue_.front());
      queue_.pop_front();
    }
    ProofResult result = options_.workerCommand.empty()
                             ? ProveText(job.recording, options_.limits.maxRefreshes)
                             : ProveInWorker(worker, job.recording);
    job.promise.set_value(std::move(result));
  }
  Stop(worker, false);
}

bool ProofPool::Start(Worker& worker, std::string* reason) {
  int to[2];
  int from[2];
  // Close-on-exec keeps these ends out of workers that other threads start. A stray copy of the
  // writing end would keep this worker's input from ever ending, and Stop would wait for it. The
  // copies made on descriptors 0 and 1 do not carry the flag.
  if (pipe2(to, O_CLOEXEC) != 0) {
    *reason = std::string("cannot make a pipe: ") + std::strerror(errno);
    return false;
  }
  if (pipe2(from, O_CLOEXEC) != 0) {
    *reason = std::string("cannot make a pipe: ") + std::strerror(errno);
    close(to[0]);
    close(to[1]);
    return false;
  }
  std::vector<std::string> args = options_.workerCommand;
  args.push_back(std::to_string(options_.limits.addressSpace));
  args.push_back(std::to_string(options_.limits.cpuSeconds));
  args.push_back(std::to_string(options_.limits.maxRefreshes));
  std::vector<char*> argv;
  // The pointers are taken only when the list is complete, since a later push_back could move the
  // strings.
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, to[0], 0);
  posix_spawn_file_actions_adddup2(&actions, from[1], 1);
  pid_t pid = -1;
  const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The child's ends are closed here: if the server kept from[1] open, its read would never see
  // the end of the output after the worker died.
  close(to[0]);
  close(from[1]);
  if (rc != 0) {
    *reason = "cannot start a proof worker (" + replay::Printable(args[0], 200) +
              "): " + std::strerror(rc);
    close(to[1]);
    close(from[0]);
    return false;
  }
  worker = Worker{pid, to[1], from[0]};
  return true;
}

// Without `kill`, closing the pipes ends the worker's wait for a request and it exits by itself.
// Either way waitpid reaps it, and the cleared Worker makes a second Stop do nothing and the next
// proof start a new process.
void ProofPool::Stop(Worker& worker, bool kill) {
  if (worker.pid < 0) return;
  if (kill) ::kill(worker.pid, SIGKILL);
  close(worker.to);
  close(worker.from);
  int status = 0;
  while (waitpid(worker.pid, &status, 0) < 0 && errno == EINTR) {
  }
  worker = Worker{};
}

ProofResult ProofPool::ProveInWorker(Worker& worker, const std::string& recording) {
  using Kind = ProofResult::Kind;
  std::string reason;
  if (worker.pid < 0 && !Start(worker, &reason)) return {Kind::Failed, {}, reason};
  unsigned char header[8];
  uint64_t size = recording.size();
  for (unsigned char& b : header) {
    b = static_cast<unsigned char>(size & 0xff);
    size >>= 8;
  }
  const bool sent = WriteAll(worker.to, reinterpret_cast<const char*>(header), sizeof header) &&
                    WriteAll(worker.to, recording.data(), recording.size());
  std::string answer;
  const auto deadline = std::chrono::steady_clock::now() + options_.limits.wallTime;
  bool timedOut = false;
  // When sending failed the loop is skipped, and the empty answer leads to the branch for a dead
  // worker below.
  while (sent && (answer.empty() || answer.back() != '\n') && answer.size() < kLongestAnswer) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      timedOut = true;
      break;
    }
    pollfd p{worker.from, POLLIN, 0};
    const int ready = poll(&p, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    // A poll that ran out of time goes back to the top, where the deadline is found to have
    // passed.
    if (ready <= 0) continue;
    char buffer[512];
    const ssize_t n = ::read(worker.from, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    answer.append(buffer, static_cast<size_t>(n));
  }
  if (timedOut) {
    // The worker is still busy with this recording, and a late answer would be taken for the next
    // one's, so it cannot be kept.
    Stop(worker, true);
    return {Kind::Refused, {}, "its proof took longer than any game's"};
  }
  // A sign, a letter and the newline are the least an answer has, so answer[0] and answer[1] exist
  // below.
  if (answer.size() < 3 || answer.back() != '\n') {
    // The worker died mid-way: how says what it cost.
    ::kill(worker.pid, SIGKILL);
    // Done here and not through Stop, because the exit status that Stop drops is needed to choose
    // the answer.
    close(worker.to);
    close(worker.from);
    int status = 0;
    while (waitpid(worker.pid, &status, 0) < 0 && errno == EINTR) {
    }
    worker = Worker{};
    if (WIFSIGNALED(status) && WTERMSIG(status) == SIGXCPU) {
      return {Kind::Refused, {}, "its proof ran out of processor time"};
    }
    if (WIFSIGNALED(status) && WTERMSIG(status) != SIGKILL) {
      return {
          Kind::Failed, {}, "its proof crashed (signal " + std::to_string(WTERMSIG(status)) + ")"};
    }
    if (WIFSIGNALED(status)) return {Kind::Refused, {}, "its proof ran out of processor time"};
    return {
        Kind::Failed,
        {},
        "its proof ended without an answer (status " + std::to_string(WEXITSTATUS(status)) + ")"};
  }
  answer.pop_back();
  const bool last = answer[0] == '-';
  if (last) Stop(worker, false);
  ProofResult result;
  if (answer[1] == 'P') {
    long long values[6] = {};
    // For example "+P 1200 3 4 900 1 4320000" gives score 1200, level 3, 4 waves, 900 refreshes,
    // game 1 and a start at noon (12 * 3600 * 100).
    if (std::sscanf(answer.c_str() + 2, "%lld %lld %lld %lld %lld %lld", &values[0], &values[1],
                    &values[2], &values[3], &values[4], &values[5]) != 6) {
      return {Kind::Failed, {}, "its proof answered in a way the server does not understand"};
    }
    result.kind = Kind::Proved;
    result.game.score = static_cast<int>(values[0]);
    result.game.level = static_cast<int>(values[1]);
    result.game.wavesCleared = static_cast<int>(values[2]);
    result.game.refreshes = static_cast<uint64_t>(values[3]);
    result.game.game = static_cast<int>(values[4]);
    result.startClock = static_cast<int>(values[5]);
    return result;
  }
  result.kind = answer[1] == 'N' ? Kind::NotRecording : Kind::Refused;
  result.reason = answer.substr(3);
  return result;
}

}  // namespace rowfall::board
