// rowfall-sim SCRIPT [options]: runs the real program on the headless machine, driven by a
// script, and prints the dumps the script asks for. A development and test tool; the game
// itself takes no arguments and writes no files.
#include <algorithm>
#include <cstdio>
#include <exception>
#include <iostream>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "options.h"
#include "replay/files.h"
#include "replay/messages.h"
#include "replay/recorder.h"
#include "replay/runner.h"
#include "replay/script.h"
#include "replay/script_file.h"
#include "replay/sound_file.h"
#include "replay/version_text.h"
#include "video/clip_library.h"

namespace rowfall::replay {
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

  // Takes a newly opened stream, closing the one it held.
  void Reset(std::FILE* file) {
    if (file_ != nullptr) std::fclose(file_);
    file_ = file;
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

// Reads and parses the script; on failure says why and returns nullopt.
std::optional<Script> LoadScript(const Options& options, std::optional<FileId>* scriptFile) {
  std::optional<LoadedScript> loaded = LoadScriptFile(options.scriptPath, ScriptSource::kAnyFile,
                                                      {"rowfall-sim", "script", "the run"});
  if (!loaded) return std::nullopt;
  *scriptFile = loaded->file;
  return std::move(loaded->script);
}

// A shared script writes its screenshots only inside the working directory; a name that
// leaves it is refused before anything runs. False, with the reason said, for such a name.
bool DumpsStayInside(const Script& script, const std::string& scriptName) {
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
    if (outside(l.line, l.action)) return false;
  }
  for (const FrameLine& l : script.atFrame) {
    if (outside(l.line, l.action)) return false;
  }
  return true;
}

// The run's output files, open for writing.
struct OpenOutputs {
  ClaimedOutputs claimed;
  OutputFile fmLog;
  OutputFile frameHashes;
  SoundFile sound;
};

// Claims every output before any is written, so that a clash leaves every file as it was,
// then opens them; false, with the reason said, if one cannot be.
bool Open(const Options& options, const std::optional<FileId>& scriptFile, OpenOutputs& out) {
  std::vector<OutputClaim> claims;
  size_t fmLogAt = 0, frameHashesAt = 0, wavAt = 0;
  const auto claim = [&](const char* option, const std::string& path, size_t* at) {
    *at = claims.size();
    if (!path.empty()) claims.push_back({option, path});
  };
  claim("--fm-log", options.fmLogPath, &fmLogAt);
  claim("--frame-hashes", options.frameHashesPath, &frameHashesAt);
  claim("--wav", options.wavPath, &wavAt);
  std::string error;
  if (!out.claimed.Claim(claims, scriptFile, &error)) {
    std::cerr << "rowfall-sim: " << error << "\n";
    return false;
  }
  const auto stream = [&](const std::string& path, size_t at, OutputFile* file) {
    if (path.empty()) return true;
    file->Reset(out.claimed.Stream(at));
    return file->get() != nullptr;
  };
  const bool fmLogOpen = stream(options.fmLogPath, fmLogAt, &out.fmLog);
  const bool frameHashesOpen = stream(options.frameHashesPath, frameHashesAt, &out.frameHashes);
  if (!fmLogOpen || !frameHashesOpen) {
    std::cerr << "rowfall-sim: cannot open \""
              << Printable(fmLogOpen ? options.frameHashesPath : options.fmLogPath)
              << "\" for writing\n";
    return false;
  }
  if (!options.wavPath.empty()) {
    out.claimed.Release(wavAt);
    if (!out.sound.Open(options.wavPath, &error)) {
      std::cerr << "rowfall-sim: --wav " << QuotedPath(options.wavPath) << ": " << Printable(error)
                << "\n";
      return false;
    }
  }
  if (!options.videoPath.empty()) {
    // The clip is written under another name and renamed at the end: it must not replace
    // the script or another output.
    const auto existing = RegularFileNamed(options.videoPath);
    const auto& kept = out.claimed.Protected();
    if (existing && std::find(kept.begin(), kept.end(), *existing) != kept.end()) {
      std::cerr << "rowfall-sim: --video " << QuotedPath(options.videoPath)
                << ": it is the script or another output of the run\n";
      return false;
    }
  }
  return true;
}

// How a run went: its result, and for a clip that ended before the run would have, why.
struct Played {
  int status = 0;  // non-zero: the run failed, and said why
  RunResult result;
  const char* clipEnd = nullptr;
};

// Makes the clip of the run; the run's own result comes with it.
Played PlayIntoClip(const Script& script, const RunOutputs& outputs, const Options& options) {
  video::ClipRequest request;
  request.path = options.videoPath;
  request.size = options.videoSize;
  request.quality = options.videoQuality;
  request.loudness = options.videoLoudness;
  request.from = options.from;
  request.to = options.to;
  request.progress = !options.quiet;
  const video::ClipOutcome clip =
      video::MakeClipFromLibrary(script, outputs, options.maxRefreshes, request);
  Played played;
  if (clip.status == video::ClipOutcome::Status::kRecordingFails) {
    std::fflush(stdout);
    std::cerr << "rowfall-sim: " << Printable(options.scriptPath) << ":" << clip.failedLine << ": "
              << clip.message << "\n"
              << "rowfall-sim: no video is written to " << QuotedPath(options.videoPath) << "\n";
    played.status = kCheckpointFailed;
    return played;
  }
  if (clip.status != video::ClipOutcome::Status::kMade) {
    std::fflush(stdout);
    std::cerr << "rowfall-sim: " << clip.message << "\n";
    played.status = clip.status == video::ClipOutcome::Status::kBadRequest ? kBadInput : kRunFailed;
    return played;
  }
  played.result = clip.run;
  using Ending = video::ClipOutcome::Ending;
  if (clip.ending != Ending::kRun) {
    played.clipEnd = clip.ending == Ending::kClipEnd ? "the clip ended" : "the script is over";
  }
  if (!options.quiet) {
    if (!clip.notice.empty()) std::cerr << "rowfall-sim: " << clip.notice << "\n";
    std::cerr << "rowfall-sim: " << QuotedPath(options.videoPath) << ": refreshes " << clip.from
              << " to " << clip.to - 1 << "\n";
  }
  return played;
}

Played Play(const Script& script, const RunOutputs& outputs, const Options& options) {
  try {
    if (!options.videoPath.empty()) return PlayIntoClip(script, outputs, options);
    // The game is large; it lives on the heap.
    auto run = std::make_unique<SimRun>(script, outputs, options.maxRefreshes);
    Played played;
    played.result = run->Run();
    return played;
  } catch (const RunFailure& e) {
    std::fflush(stdout);
    std::cerr << "rowfall-sim: ";
    if (e.line != 0) std::cerr << Printable(options.scriptPath) << ":" << e.line << ": ";
    std::cerr << e.what() << "\n";
    return Played{kRunFailed, {}, nullptr};
  }
}

// Writes what is left of every output and closes it; false, with the reason said, if one
// could not be written.
bool Close(const Options& options, const RunResult& result, OpenOutputs& out) {
  bool ok = std::fflush(stdout) == 0;
  if (!out.fmLog.Close() || !out.frameHashes.Close()) ok = false;
  std::string error;
  if (!options.wavPath.empty() && !out.sound.Finish(result.endTick, &error)) {
    std::cerr << "rowfall-sim: --wav " << QuotedPath(options.wavPath) << ": " << Printable(error)
              << "\n";
    ok = false;
  }
  if (!ok) std::cerr << "rowfall-sim: an output could not be written\n";
  return ok;
}

// The run's summary on standard error: the lines never reached, how and where it ended.
void Summarise(Played played, const std::string& scriptName) {
  RunResult& result = played.result;
  // A clip that ends before the run would leaves the rest of the script unplayed on purpose.
  if (played.clipEnd != nullptr) result.unreachedLines.clear();
  for (int line : result.unreachedLines) {
    std::cerr << "rowfall-sim: " << scriptName << ":" << line << ": never reached\n";
  }
  SummaryForm form;
  form.how = played.clipEnd;
  std::cerr << "rowfall-sim: " << RunSummary(result, form) << "\n";
}

int Main(const std::vector<std::string>& args) {
  Options options;
  try {
    options = ParseOptions(args);
  } catch (const UsageError& e) {
    std::cerr << "rowfall-sim: " << e.what() << "\nTry 'rowfall-sim --help'.\n";
    return kBadInput;
  }
  if (options.help) {
    std::cout << UsageText();
    return 0;
  }
  if (options.version) {
    std::cout << VersionText("rowfall-sim", ROWFALL_VERSION);
    return 0;
  }
  const std::string scriptName = Printable(options.scriptPath);
  std::optional<FileId> scriptFile;
  const std::optional<Script> script = LoadScript(options, &scriptFile);
  if (!script) return kBadInput;
  if (!options.dumpAnywhere && !DumpsStayInside(*script, scriptName)) return kBadInput;
  OpenOutputs out;
  if (!Open(options, scriptFile, out)) return kBadInput;

  static char stdoutBuffer[1 << 16];
  std::setvbuf(stdout, stdoutBuffer, _IOFBF, sizeof stdoutBuffer);
  const RunOutputs outputs{stdout,
                           out.fmLog.get(),
                           out.frameHashes.get(),
                           options.wavPath.empty() ? nullptr : &out.sound,
                           out.claimed.Protected(),
                           options.dumpAnywhere};
  const Played played = Play(*script, outputs, options);
  if (played.status != 0) return played.status;
  if (!Close(options, played.result, out)) return kRunFailed;
  if (played.result.end == RunEnd::CheckpointFailed) {
    std::cerr << "rowfall-sim: " << scriptName << ":" << played.result.failedLine << ": "
              << played.result.failure << "\n";
    return kCheckpointFailed;
  }
  if (!options.quiet) Summarise(played, scriptName);
  return 0;
}

}  // namespace
}  // namespace rowfall::replay

int main(int argc, char** argv) {
  // Nothing ends the tool with an abort or a signal: whatever goes wrong is one line and a
  // status, a file too large for the limit as a full disk.
  rowfall::replay::IgnoreFileSizeSignal();
  try {
    return rowfall::replay::Main(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const std::bad_alloc&) {
    std::cerr << "rowfall-sim: out of memory\n";
  } catch (const std::exception& e) {
    std::cerr << "rowfall-sim: " << rowfall::replay::Printable(e.what(), 200) << "\n";
  } catch (...) {
    std::cerr << "rowfall-sim: an unexpected failure\n";
  }
  return 1;
}
