#include "replay/script_file.h"

#include <cerrno>
#include <cstring>

#include "replay/messages.h"
#include "replay/recorder.h"

namespace rowfall::replay {
namespace {

// The file's text, or nothing when it cannot be read (said on `messages`).
bool ReadText(const std::string& path, ScriptSource source, const ScriptNaming& naming,
              std::FILE* messages, LoadedScript* loaded) {
  std::string reason;
  bool tooLarge = false;
  if (source == ScriptSource::kAnyFile) {
    switch (ReadScript(path, &loaded->text, &loaded->file, &reason)) {
      case ScriptRead::Read:
        return true;
      case ScriptRead::Unreadable:
        break;
      case ScriptRead::TooLarge:
        tooLarge = true;
        break;
    }
  } else {
    switch (ReadRegularFile(path, kLargestScript, &loaded->text, &reason)) {
      case FileRead::kRead:
        return true;
      case FileRead::kMissing:
        reason = std::strerror(ENOENT);
        break;
      case FileRead::kNotRegular:
      case FileRead::kUnreadable:
        break;
      case FileRead::kTooLarge:
        tooLarge = true;
        break;
    }
  }
  const std::string quoted = QuotedPath(path);
  if (tooLarge) {
    std::fprintf(messages, "%s: %s %s is larger than %zu MiB\n", naming.program, naming.file,
                 quoted.c_str(), kLargestScript >> 20);
  } else {
    std::fprintf(messages, "%s: cannot read %s %s: %s\n", naming.program, naming.file,
                 quoted.c_str(), reason.c_str());
  }
  return false;
}

}  // namespace

std::optional<LoadedScript> LoadScriptFile(const std::string& path, ScriptSource source,
                                           const ScriptNaming& naming, std::FILE* messages) {
  LoadedScript loaded;
  if (!ReadText(path, source, naming, messages, &loaded)) return std::nullopt;
  const std::string name = Printable(path);
  if (const int cut = DropCutLine(&loaded.text)) {
    std::fprintf(messages, "%s: %s:%d: %s; %s goes up to it\n", naming.program, name.c_str(), cut,
                 kCutLineWords, naming.played);
  }
  try {
    loaded.script = ParseScript(loaded.text);
  } catch (const ScriptError& e) {
    std::fprintf(messages, "%s: %s:%d: %s\n", naming.program, name.c_str(), e.line, e.what());
    return std::nullopt;
  }
  return loaded;
}

}  // namespace rowfall::replay
