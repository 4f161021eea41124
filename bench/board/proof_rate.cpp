// The bare cost of proving: the same recording proved over and over on N threads for a time,
// in this process, with nothing around it. The board's benchmark sets the games it enters a
// second against this.
//   rowfall-board-proof-rate RECORDING THREADS SECONDS
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "board/proof_pool.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: rowfall-board-proof-rate RECORDING THREADS SECONDS\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  const std::string recording = text.str();
  const int threads = std::atoi(argv[2]);
  const double seconds = std::atof(argv[3]);
  std::atomic<long> proved = 0;
  std::atomic<bool> stop = false;
  const auto start = std::chrono::steady_clock::now();
  std::vector<std::thread> workers;
  for (int i = 0; i < threads; ++i) {
    workers.emplace_back([&] {
      while (!stop) {
        const rowfall::board::ProofResult r = rowfall::board::ProveText(recording);
        if (r.kind != rowfall::board::ProofResult::Kind::Proved) {
          std::fprintf(stderr, "the recording proves nothing: %s\n", r.reason.c_str());
          std::exit(1);
        }
        ++proved;
      }
    });
  }
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  stop = true;
  for (std::thread& t : workers) t.join();
  const double took =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("%.1f\n", static_cast<double>(proved) / took);
  return 0;
}
