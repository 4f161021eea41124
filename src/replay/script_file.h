// A script or a recording loaded from its file for a program to play: read, its last line
// dropped when it is cut short, and parsed, each fault said in one line in the program's words.
#pragma once

#include <cstdio>
#include <optional>
#include <string>

#include "replay/files.h"
#include "replay/script.h"

namespace rowfall::replay {

// How a program's messages name the file it loads.
struct ScriptNaming {
  const char* program;  // each message's first word: "rowfall-sim"
  const char* file;     // what the file is: "script", "the recording"
  const char* played;   // what goes up to a last line cut short: "the run", "the replay"
};

// How the file is read: as rowfall-sim reads a script ("-" is standard input, a pipe is read
// to its end), or only as a regular file, as the game reads what it reads.
enum class ScriptSource { kAnyFile, kRegularFile };

struct LoadedScript {
  Script script;
  std::string text;            // the file's text, a line cut short left out
  std::optional<FileId> file;  // kAnyFile: the file read, when it is a regular one
};

// Reads, checks and parses the script at `path`. A file that cannot be read, is too large or
// does not parse is one line on `messages` and nothing comes back; a last line cut short is
// one line there too, and the rest of the file is loaded.
std::optional<LoadedScript> LoadScriptFile(const std::string& path, ScriptSource source,
                                           const ScriptNaming& naming,
                                           std::FILE* messages = stderr);

}  // namespace rowfall::replay
