// rowfall-sim SCRIPT [options]: runs the real program on the headless machine, driven by a
// script, and prints the dumps the script asks for. A development and test tool; the game
// itself takes no arguments and writes no files.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "options.h"
#include "runner.h"
#include "script.h"
#include "sound_file.h"

namespace rowfall::sim {
namespace {

// Bad scripts and bad command lines end with this status, before anything runs.
constexpr int kBadInput = 2;
// An output that could not be written during the run.
constexpr int kRunFailed = 1;

class OutputFile {
 public:
  OutputFile() = default;
  ~OutputFile() {
    if (file_ != nullptr) std::fclose(file_);
  }
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  bool Open(const std::string& path) {
    file_ = std::fopen(path.c_str(), "wb");
    return file_ != nullptr;
  }
  bool Close() {
    std::FILE* f = file_;
    file_ = nullptr;
    return f == nullptr || std::fclose(f) == 0;
  }
  std::FILE* get() const { return file_; }

 private:
  std::FILE* file_ = nullptr;
};

bool ReadWhole(const std::string& path, std::string* text) {
  std::ostringstream buffer;
  if (path == "-") {
    buffer << std::cin.rdbuf();
  } else {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    buffer << in.rdbuf();
    if (in.bad()) return false;
  }
  *text = std::move(buffer).str();
  return true;
}

const char* EndText(RunEnd end) {
  switch (end) {
    case RunEnd::Stopped:
      return "stopped";
    case RunEnd::Bound:
      return "reached the refresh bound";
    case RunEnd::Exited:
      return "the program exited";
  }
  return "";
}

int Main(const std::vector<std::string>& args) {
  Options options;
  try {
    options = ParseOptions(args);
  } catch (const UsageError& e) {
    std::cerr << "rowfall-sim: " << e.what() << "\n" << kUsage;
    return kBadInput;
  }
  if (options.help) {
    std::cout << kUsage;
    return 0;
  }

  std::string text;
  if (!ReadWhole(options.scriptPath, &text)) {
    std::cerr << "rowfall-sim: cannot read script \"" << options.scriptPath << "\"\n";
    return kBadInput;
  }
  Script script;
  try {
    script = ParseScript(text);
  } catch (const ScriptError& e) {
    std::cerr << "rowfall-sim: " << options.scriptPath << ":" << e.line << ": " << e.what() << "\n";
    return kBadInput;
  }

  OutputFile fmLog, frameHashes;
  if (!options.fmLogPath.empty() && !fmLog.Open(options.fmLogPath)) {
    std::cerr << "rowfall-sim: cannot create \"" << options.fmLogPath << "\"\n";
    return kBadInput;
  }
  if (!options.frameHashesPath.empty() && !frameHashes.Open(options.frameHashesPath)) {
    std::cerr << "rowfall-sim: cannot create \"" << options.frameHashesPath << "\"\n";
    return kBadInput;
  }
  SoundFile sound;
  if (!options.wavPath.empty()) {
    std::string error;
    if (!sound.Open(options.wavPath, &error)) {
      std::cerr << "rowfall-sim: --wav " << options.wavPath << ": " << error << "\n";
      return kBadInput;
    }
  }

  static char stdoutBuffer[1 << 16];
  std::setvbuf(stdout, stdoutBuffer, _IOFBF, sizeof stdoutBuffer);
  const RunOutputs outputs{stdout, fmLog.get(), frameHashes.get(),
                           options.wavPath.empty() ? nullptr : &sound};
  RunResult result;
  try {
    // The game is large; it lives on the heap.
    auto run = std::make_unique<SimRun>(script, outputs, options.maxRefreshes);
    result = run->Run();
  } catch (const RunFailure& e) {
    std::fflush(stdout);
    std::cerr << "rowfall-sim: ";
    if (e.line != 0) std::cerr << options.scriptPath << ":" << e.line << ": ";
    std::cerr << e.what() << "\n";
    return kRunFailed;
  }

  bool ok = std::fflush(stdout) == 0;
  if (!fmLog.Close() || !frameHashes.Close()) ok = false;
  if (!options.wavPath.empty()) {
    std::string error;
    if (!sound.Finish(result.endTick, &error)) {
      std::cerr << "rowfall-sim: --wav " << options.wavPath << ": " << error << "\n";
      ok = false;
    }
  }
  if (!ok) {
    std::cerr << "rowfall-sim: an output could not be written\n";
    return kRunFailed;
  }

  if (!options.quiet) {
    for (int line : result.unreachedLines) {
      std::cerr << "rowfall-sim: " << options.scriptPath << ":" << line << ": never reached\n";
    }
    std::cerr << "rowfall-sim: " << EndText(result.end);
    if (result.end == RunEnd::Stopped) std::cerr << " by line " << result.stopLine;
    std::cerr << " at refresh " << result.last.refresh << " (game " << result.last.game << " wave "
              << result.last.wave << " frame " << result.last.frame << "), " << result.framePasses
              << " frame passes\n";
  }
  return 0;
}

}  // namespace
}  // namespace rowfall::sim

int main(int argc, char** argv) {
  return rowfall::sim::Main(std::vector<std::string>(argv + 1, argv + argc));
}
