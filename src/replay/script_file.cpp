/*
 * Turns a path into a parsed script, or into one line on the message stream and an empty result.
 * The text is read first, by one of two readers that the source selects, then loses a last line
 * that was cut short, and only then reaches the parser, so the text handed back is the text that
 * was parsed. A cut line is reported without failing the load.
 */
#include "replay/script_file.h"

#include <cerrno>
#include <cstring>

#include "files/whole_file.h"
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
      case ScriptRead::kRead:
        return true;
      case ScriptRead::kUnreadable:
        break;
      case ScriptRead::kTooLarge:
        tooLarge = true;
        break;
    }
  } else {
    switch (files::ReadRegularFile(path, kLargestScript, &loaded->text, &reason)) {
      case files::FileRead::kRead:
        return true;
      // A missing file gets its reason here, so that it ends in the same message as a file that
      // cannot be read.
      case files::FileRead::kMissing:
        reason = std::strerror(ENOENT);
        break;
      case files::FileRead::kNotRegular:
      case files::FileRead::kUnreadable:
        break;
      case files::FileRead::kTooLarge:
        tooLarge = true;
        break;
    }
  }
  const std::string quoted = QuotedPath(path);
  if (tooLarge) {
    // The shift turns bytes into whole MiB: 4194304 >> 20 prints as 4.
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
  // This has to come before parsing, or a half-written last line could fail the whole script. A
  // result of 0 means nothing was dropped.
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
