// Proofs that cannot hurt the server: each recording is replayed in a worker process of its
// own, limited in address space and processor time, behind a bounded queue. A proof that
// crashes, runs away or exhausts its memory costs its own request and its worker, which is
// started again; never the server.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <future>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "scores/proof.h"

namespace rowfall::board {

struct ProofResult {
  enum class Kind {
    Proved,        // `game` holds what it proved
    NotRecording,  // the text is not a script at all: `reason` says where, in one line
    Refused,       // the recording proves nothing: `reason` says why, in one line
    Failed,        // the proof itself failed (its worker crashed): `reason` says how
  };
  Kind kind = Kind::Failed;
  scores::ProvedGame game;  // with `game.game`, which game of its run it is
  std::string reason;
  // Proved: the time of day its run starts from (its clock line), in hundredths since midnight.
  int startClock = 0;
};

// The proof itself, as a worker runs it.
ProofResult ProveText(const std::string& text, uint64_t maxRefreshes = scores::kMaxProofRefreshes);

struct ProofLimits {
  uint64_t addressSpace = 1ull << 30;  // bytes of a worker's address space
  int cpuSeconds = 60;                 // a worker's processor time before it is started anew
  std::chrono::milliseconds wallTime{20'000};  // one proof's time before its worker is killed
  // The refreshes a proof may replay (0: no bound, which only the tests of the other limits
  // want).
  uint64_t maxRefreshes = scores::kMaxProofRefreshes;
};

// What a worker process runs: reads recordings from `in` and answers each on `out`, until
// `in` ends. Its limits are set first. The exit status: 0 at the end of its input, 3 when
// it has used half its processor time (so that the next proof is given a fresh one).
int RunProofWorker(int in, int out, const ProofLimits& limits);

class ProofPool {
 public:
  struct Options {
    // The worker's program and its arguments (argv[0] first); empty to prove in the pool's
    // own threads instead, as the tests and the benchmarks' bare rate do.
    std::vector<std::string> workerCommand;
    int workers = 2;
    size_t queueCapacity = 64;
    ProofLimits limits;
  };

  explicit ProofPool(Options options);
  ~ProofPool();
  ProofPool(const ProofPool&) = delete;
  ProofPool& operator=(const ProofPool&) = delete;

  // The recording's proof to come, or nothing when the queue is full.
  std::optional<std::future<ProofResult>> Submit(std::string recording);

  size_t Queued();

 private:
  struct Job {
    std::string recording;
    std::promise<ProofResult> promise;
  };
  struct Worker {
    pid_t pid = -1;
    int to = -1;    // the worker's standard input
    int from = -1;  // its standard output
  };

  void Serve();
  ProofResult ProveInWorker(Worker& worker, const std::string& recording);
  bool Start(Worker& worker, std::string* reason);
  void Stop(Worker& worker, bool kill);

  Options options_;
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<Job> queue_;
  bool closing_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace rowfall::board
