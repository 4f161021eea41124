// The files a run reads and writes: the script, read whole under a size limit, and the
// outputs, claimed before anything is written so that no output overwrites the script or
// another output, whatever names they go by.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace rowfall::replay {

// The largest script rowfall-sim reads.
inline constexpr size_t kLargestScript = size_t{16} << 20;

// A regular file, by device and inode.
struct FileId {
  dev_t device = 0;
  ino_t inode = 0;
  friend bool operator==(const FileId&, const FileId&) = default;
};

// The regular file open at `fd` or named by `path`; nothing for anything else (a terminal, a
// pipe, /dev/null), which outputs may share.
std::optional<FileId> RegularFileAt(int fd);
std::optional<FileId> RegularFileNamed(const std::string& path);

// A write past the file-size limit (ulimit -f) ends the process by SIGXFSZ unless the signal is
// ignored; ignored, the write fails with EFBIG as one on a full disk does, and the program says
// so and goes on. Called by each program at its start.
void IgnoreFileSizeSignal();

enum class ScriptRead { kRead, kUnreadable, kTooLarge };

// Reads the whole script, "-" being standard input, a pipe or a terminal too (waited on: a
// script may come from another program). kUnreadable: the system's reason in *reason. A file
// the program reads on its own account is read with files::ReadRegularFile instead.
ScriptRead ReadScript(const std::string& path, std::string* text, std::optional<FileId>* id,
                      std::string* reason);

// Why a file a script names for an output would lie outside the working directory (an
// absolute path, a ".." on the way), or empty when it stays inside.
std::string OutsideWorkingDirectory(const std::string& path);

// Opens a file a script names for an output, relative to the working directory, for writing
// from its start (created if need be, emptied): only a regular file inside the working
// directory, reached through no symbolic link, neither on the way nor at its end, so that a
// shared script cannot write anywhere else. nullptr and the reason in *reason otherwise.
std::FILE* OpenInsideWorkingDirectory(const std::string& path, std::string* reason);

// One output named on the command line.
struct OutputClaim {
  std::string option;  // "--fm-log", as the messages name it
  std::string path;
};

// The outputs, each opened (and created if need be) but not yet emptied.
class ClaimedOutputs {
 public:
  ClaimedOutputs() = default;
  ~ClaimedOutputs();
  ClaimedOutputs(const ClaimedOutputs&) = delete;
  ClaimedOutputs& operator=(const ClaimedOutputs&) = delete;

  // Opens every output in turn. False, with a one-line message in *error, when one cannot be
  // opened or is the same file as the script, standard output or another output; then the
  // files this call created are removed again and nothing else was changed.
  bool Claim(const std::vector<OutputClaim>& claims, const std::optional<FileId>& script,
             std::string* error);

  // The i-th output, emptied, as a stream the caller owns; for outputs written by path, call
  // Release instead.
  std::FILE* Stream(size_t i);
  // Closes the i-th output without emptying it; whoever writes it next replaces it.
  void Release(size_t i);

  // Every regular file among the script and the outputs, which a run's other files (its
  // screenshots) must not overwrite.
  const std::vector<FileId>& Protected() const { return protected_; }

 private:
  struct Output {
    int fd = -1;
    bool created = false;
    std::string path;
  };
  std::vector<Output> outputs_;
  std::vector<FileId> protected_;
};

}  // namespace rowfall::replay
