// rowfall-sim SCRIPT [options]: runs the real program on the headless machine, driven by a
// script, and prints the dumps the script asks for. A development and test tool; the game
// itself takes no arguments and writes no files.
#include <algorithm>
#include <cstdio>
#include <exception>
#include <iostream>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "options.h"
#include "replay/files.h"
#include "replay/messages.h"
#include "replay/recorder.h"
#include "replay/runner.h"
#include "replay/script.h"
#include "replay/sound_file.h"
#include "video/clip.h"

namespace rowfall::sim {
namespace {

// Bad scripts and bad command lines end with this status, before anything runs.
constexpr int kBadInput = 2;
// An output that could not be written during the run, or any other failure of the run.
constexpr int kRunFailed = 1;
// A checkpoint ("expect") found a value other than the one required.
constexpr int kCheckpointFailed = 3;

// Owns a stream of one output.
class OutputFile {
 public:
  explicit OutputFile(std::FILE* file = nullptr) : file_(file) {}
  ~OutputFile() {
    if (file_ != nullptr) std::fclose(file_);
  }
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  bool Close() {
    std::FILE* f = file_;
    file_ = nullptr;
    return f == nullptr || std::fclose(f) == 0;
  }
  std::FILE* get() const { return file_; }

 private:
  std::FILE* file_ = nullptr;
};

const char* EndText(RunEnd end) {
  switch (end) {
    case RunEnd::Stopped:
      return "stopped";
    case RunEnd::Bound:
      return "reached the refresh bound";
    case RunEnd::Exited:
      return "the program exited";
    case RunEnd::CheckpointFailed:
      return "a checkpoint failed";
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
  const std::string scriptName = Printable(options.scriptPath);

  std::string text, reason;
  std::optional<FileId> scriptFile;
  switch (ReadScript(options.scriptPath, &text, &scriptFile, &reason)) {
    case ScriptRead::Read:
      break;
    case ScriptRead::Unreadable:
      std::cerr << "rowfall-sim: cannot read script " << QuotedPath(options.scriptPath) << ": "
                << reason << "\n";
      return kBadInput;
    case ScriptRead::TooLarge:
      std::cerr << "rowfall-sim: script " << QuotedPath(options.scriptPath) << " is larger than "
                << (kLargestScript >> 20) << " MiB\n";
      return kBadInput;
  }
  if (const int cut = DropCutLine(&text)) {
    std::cerr << "rowfall-sim: " << scriptName << ":" << cut
              << ": the recording's last line is cut short (no newline at its end); the run "
                 "goes up to it\n";
  }
  Script script;
  try {
    script = ParseScript(text);
  } catch (const ScriptError& e) {
    std::cerr << "rowfall-sim: " << scriptName << ":" << e.line << ": " << e.what() << "\n";
    return kBadInput;
  }

  // A shared script writes its screenshots only inside the working directory; a name that
  // leaves it is refused before anything runs.
  if (!options.dumpAnywhere) {
    const auto outside = [&](int line, const Action& action) {
      if (action.kind != ActionKind::DumpScreen) return false;
      const std::string why = OutsideWorkingDirectory(action.file);
      if (why.empty()) return false;
      std::cerr << "rowfall-sim: " << scriptName << ":" << line << ": dump screen "
                << QuotedPath(action.file) << " lies outside the working directory: " << why
                << " (--dump-anywhere allows it)\n";
      return true;
    };
    for (const RefreshLine& l : script.atRefresh) {
      if (outside(l.line, l.action)) return kBadInput;
    }
    for (const FrameLine& l : script.atFrame) {
      if (outside(l.line, l.action)) return kBadInput;
    }
  }

  // Every output is claimed before any is written, so a clash leaves every file as it was.
  std::vector<OutputClaim> claims;
  size_t fmLogAt = 0, frameHashesAt = 0, wavAt = 0;
  const auto claim = [&](const char* option, const std::string& path, size_t* at) {
    *at = claims.size();
    if (!path.empty()) claims.push_back({option, path});
  };
  claim("--fm-log", options.fmLogPath, &fmLogAt);
  claim("--frame-hashes", options.frameHashesPath, &frameHashesAt);
  claim("--wav", options.wavPath, &wavAt);
  ClaimedOutputs claimed;
  std::string error;
  if (!claimed.Claim(claims, scriptFile, &error)) {
    std::cerr << "rowfall-sim: " << error << "\n";
    return kBadInput;
  }
  const auto stream = [&](const std::string& path, size_t at, std::FILE** file) {
    if (path.empty()) return true;
    *file = claimed.Stream(at);
    return *file != nullptr;
  };
  std::FILE* fmLogStream = nullptr;
  std::FILE* frameHashesStream = nullptr;
  const bool fmLogOpen = stream(options.fmLogPath, fmLogAt, &fmLogStream);
  OutputFile fmLog(fmLogStream);
  const bool frameHashesOpen = stream(options.frameHashesPath, frameHashesAt, &frameHashesStream);
  OutputFile frameHashes(frameHashesStream);
  if (!fmLogOpen || !frameHashesOpen) {
    std::cerr << "rowfall-sim: cannot open \""
              << Printable(fmLogOpen ? options.frameHashesPath : options.fmLogPath)
              << "\" for writing\n";
    return kBadInput;
  }
  SoundFile sound;
  if (!options.wavPath.empty()) {
    claimed.Release(wavAt);
    if (!sound.Open(options.wavPath, &error)) {
      std::cerr << "rowfall-sim: --wav " << QuotedPath(options.wavPath) << ": " << Printable(error)
                << "\n";
      return kBadInput;
    }
  }

  if (!options.videoPath.empty()) {
    // The clip is written under another name and renamed at the end: it must not replace
    // the script or another output.
    const auto existing = RegularFileNamed(options.videoPath);
    const auto& kept = claimed.Protected();
    if (existing && std::find(kept.begin(), kept.end(), *existing) != kept.end()) {
      std::cerr << "rowfall-sim: --video " << QuotedPath(options.videoPath)
                << ": it is the script or another output of the run\n";
      return kBadInput;
    }
  }

  static char stdoutBuffer[1 << 16];
  std::setvbuf(stdout, stdoutBuffer, _IOFBF, sizeof stdoutBuffer);
  const RunOutputs outputs{stdout,
                           fmLog.get(),
                           frameHashes.get(),
                           options.wavPath.empty() ? nullptr : &sound,
                           claimed.Protected(),
                           options.dumpAnywhere};
  RunResult result;
  const char* clipEnd = nullptr;
  try {
    if (options.videoPath.empty()) {
      // The game is large; it lives on the heap.
      auto run = std::make_unique<SimRun>(script, outputs, options.maxRefreshes);
      result = run->Run();
    } else {
      video::ClipRequest request;
      request.path = options.videoPath;
      request.size = options.videoSize;
      request.quality = options.videoQuality;
      request.from = options.from;
      request.to = options.to;
      request.progress = !options.quiet;
      const video::ClipOutcome clip =
          video::MakeClip(script, outputs, options.maxRefreshes, request);
      if (clip.status != video::ClipOutcome::Status::kMade) {
        std::fflush(stdout);
        std::cerr << "rowfall-sim: " << clip.message << "\n";
        return clip.status == video::ClipOutcome::Status::kBadRequest ? kBadInput : kRunFailed;
      }
      result = clip.run;
      using Ending = video::ClipOutcome::Ending;
      if (clip.ending != Ending::kRun) {
        clipEnd = clip.ending == Ending::kClipEnd ? "the clip ended" : "the script is over";
      }
      if (!options.quiet) {
        std::cerr << "rowfall-sim: " << QuotedPath(options.videoPath) << ": refreshes " << clip.from
                  << " to " << clip.to - 1 << "\n";
      }
    }
  } catch (const RunFailure& e) {
    std::fflush(stdout);
    std::cerr << "rowfall-sim: ";
    if (e.line != 0) std::cerr << scriptName << ":" << e.line << ": ";
    std::cerr << e.what() << "\n";
    return kRunFailed;
  }

  bool ok = std::fflush(stdout) == 0;
  if (!fmLog.Close() || !frameHashes.Close()) ok = false;
  if (!options.wavPath.empty()) {
    if (!sound.Finish(result.endTick, &error)) {
      std::cerr << "rowfall-sim: --wav " << QuotedPath(options.wavPath) << ": " << Printable(error)
                << "\n";
      ok = false;
    }
  }
  if (!ok) {
    std::cerr << "rowfall-sim: an output could not be written\n";
    return kRunFailed;
  }

  if (result.end == RunEnd::CheckpointFailed) {
    std::cerr << "rowfall-sim: " << scriptName << ":" << result.failedLine << ": " << result.failure
              << "\n";
    return kCheckpointFailed;
  }
  if (!options.quiet) {
    // A clip that ends before the run would leaves the rest of the script unplayed on purpose.
    if (clipEnd != nullptr) result.unreachedLines.clear();
    for (int line : result.unreachedLines) {
      std::cerr << "rowfall-sim: " << scriptName << ":" << line << ": never reached\n";
    }
    std::cerr << "rowfall-sim: " << (clipEnd != nullptr ? clipEnd : EndText(result.end));
    if (result.end == RunEnd::Stopped) std::cerr << " by line " << result.stopLine;
    std::cerr << " at refresh " << result.last.refresh << " (game " << result.last.game << " wave "
              << result.last.wave << " frame " << result.last.frame << "), " << result.framePasses
              << " frame passes";
    if (result.checkpointsHeld != 0) {
      std::cerr << ", " << result.checkpointsHeld << " checkpoint"
                << (result.checkpointsHeld == 1 ? "" : "s") << " held";
    }
    std::cerr << "\n";
  }
  return 0;
}

}  // namespace
}  // namespace rowfall::sim

int main(int argc, char** argv) {
  // Nothing ends the tool with an abort: whatever goes wrong is one line and a status.
  try {
    return rowfall::sim::Main(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const std::bad_alloc&) {
    std::cerr << "rowfall-sim: out of memory\n";
  } catch (const std::exception& e) {
    std::cerr << "rowfall-sim: " << rowfall::sim::Printable(e.what(), 200) << "\n";
  } catch (...) {
    std::cerr << "rowfall-sim: an unexpected failure\n";
  }
  return 1;
}
