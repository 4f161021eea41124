/*
 * Opens a run's input and output files and tells files apart by device and inode, so that two
 * paths to one file compare equal. ReadScript reports the script's FileId, which Claim needs to
 * refuse an output that would overwrite it. Claim opens the outputs without emptying them, and
 * Stream or Release then hands each one over, so a refused claim costs no existing file its
 * contents. Files that a script names go through OpenInsideWorkingDirectory instead, which checks
 * the path's text and then walks it folder by folder.
 */
#include "replay/files.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <span>
#include <utility>

#include "files/whole_file.h"
#include "replay/messages.h"

namespace rowfall::replay {
namespace {

std::optional<FileId> RegularFile(const struct stat& info) {
  if (!S_ISREG(info.st_mode)) return std::nullopt;
  return FileId{info.st_dev, info.st_ino};
}

}  // namespace

std::optional<FileId> RegularFileAt(int fd) {
  struct stat info {};
  // A closed descriptor fails here and gives the same empty result as a pipe or a terminal.
  if (fstat(fd, &info) != 0) return std::nullopt;
  return RegularFile(info);
}

std::optional<FileId> RegularFileNamed(const std::string& path) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) return std::nullopt;
  return RegularFile(info);
}

void IgnoreFileSizeSignal() {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGXFSZ, &ignore, nullptr);
}

ScriptRead ReadScript(const std::string& path, std::string* text, std::optional<FileId>* id,
                      std::string* reason) {
  const bool standardInput = path == "-";
  const int fd = standardInput ? STDIN_FILENO : open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    *reason = std::strerror(errno);
    return ScriptRead::kUnreadable;
  }
  *id = RegularFileAt(fd);
  // A directory, or a standard input that is closed, is unreadable rather than an empty script.
  const files::FileRead read = files::ReadAll(fd, kLargestScript, text, reason);
  // Standard input belongs to the process and stays open; only a descriptor opened here is closed.
  if (!standardInput) close(fd);
  switch (read) {
    case files::FileRead::kRead:
      return ScriptRead::kRead;
    case files::FileRead::kTooLarge:
      return ScriptRead::kTooLarge;
    default:
      return ScriptRead::kUnreadable;
  }
}

std::string OutsideWorkingDirectory(const std::string& path) {
  if (path.starts_with('/')) return "it is an absolute path";
  // Compares whole names between slashes, so "a/../b" is refused and "a..b" is not. The loop runs
  // while start <= size, which gives an empty path or a trailing slash one last empty name.
  for (size_t start = 0; start <= path.size();) {
    const size_t end = std::min(path.find('/', start), path.size());
    if (path.compare(start, end - start, "..") == 0) return "it goes up a directory with \"..\"";
    start = end + 1;
  }
  return "";
}

namespace {

// The path's names, without empty ones and ".".
std::vector<std::string> NamesOnTheWay(const std::string& path) {
  std::vector<std::string> names;
  for (size_t start = 0; start <= path.size();) {
    const size_t end = std::min(path.find('/', start), path.size());
    const std::string name = path.substr(start, end - start);
    // "./a//b" gives "a" and "b"; "." and "" give no names, which the caller reports as a
    // directory.
    if (!name.empty() && name != ".") names.push_back(name);
    start = end + 1;
  }
  return names;
}

// The reason for the last call's errno, saying so for a symbolic link.
std::string LinkOr(const std::string& what) {
  // Reads errno, so nothing that may change it can come between the failed call and this one.
  return errno == ELOOP ? what + " is a symbolic link, which a script's output never follows"
                        : what + ": " + std::strerror(errno);
}

// The folder `folders` name in turn from the working directory, each opened without following
// a symbolic link; -1 and the reason otherwise.
int OpenFoldersOnTheWay(std::span<const std::string> folders, std::string* reason) {
  int directory = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (directory < 0) {
    *reason = std::strerror(errno);
    return -1;
  }
  // Each name is looked up in the folder already held open, so the part walked so far cannot be
  // swapped by renaming. One descriptor is held at a time: the old one is closed once the next is
  // open, and the caller closes the last. With no folders, that is the working directory itself.
  for (const std::string& name : folders) {
    const int next =
        openat(directory, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (next < 0) {
      // A symbolic link opened as a directory without following it fails as not being one.
      struct stat info {};
      if (errno == ENOTDIR && fstatat(directory, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
          S_ISLNK(info.st_mode)) {
        errno = ELOOP;
      }
      *reason = LinkOr(QuotedPath(name));
      close(directory);
      return -1;
    }
    close(directory);
    directory = next;
  }
  return directory;
}

// The regular file `name` in `directory`, created if need be and emptied, as a stream.
std::FILE* OpenRegularFileIn(int directory, const std::string& name, std::string* reason) {
  // Not blocking: a pipe with nobody reading it is refused rather than waited for.
  const int fd = openat(directory, name.c_str(),
                        O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
  if (fd < 0) {
    // ENXIO: a pipe with nobody reading it.
    *reason = errno == ENXIO ? "it is not a regular file" : LinkOr("it");
    return nullptr;
  }
  // Checked on the open descriptor and before the file is emptied, which is why the open above
  // does not ask for O_TRUNC.
  if (!RegularFileAt(fd)) {
    close(fd);
    *reason = "it is not a regular file";
    return nullptr;
  }
  // Setting the flags to 0 takes O_NONBLOCK off again, as it was wanted for the open alone.
  if (ftruncate(fd, 0) != 0 || fcntl(fd, F_SETFL, 0) != 0) {
    *reason = std::strerror(errno);
    close(fd);
    return nullptr;
  }
  // On success the stream owns the descriptor and fclose closes it; on failure it is still ours to
  // close.
  std::FILE* file = fdopen(fd, "wb");
  if (file == nullptr) {
    *reason = std::strerror(errno);
    close(fd);
  }
  return file;
}

}  // namespace

std::FILE* OpenInsideWorkingDirectory(const std::string& path, std::string* reason) {
  if (std::string why = OutsideWorkingDirectory(path); !why.empty()) {
    *reason = "outside the working directory: " + why;
    return nullptr;
  }
  const std::vector<std::string> names = NamesOnTheWay(path);
  if (names.empty()) {
    *reason = "it names a directory";
    return nullptr;
  }
  const int directory =
      OpenFoldersOnTheWay(std::span<const std::string>(names).first(names.size() - 1), reason);
  // The reason was already filled in by OpenFoldersOnTheWay.
  if (directory < 0) return nullptr;
  std::FILE* file = OpenRegularFileIn(directory, names.back(), reason);
  close(directory);
  return file;
}

// Closes what was neither streamed nor released; the files themselves stay, even those Claim
// created.
ClaimedOutputs::~ClaimedOutputs() {
  for (const Output& output : outputs_) {
    if (output.fd >= 0) close(output.fd);
  }
}

bool ClaimedOutputs::Claim(const std::vector<OutputClaim>& claims,
                           const std::optional<FileId>& script, std::string* error) {
  // The files no further output may be, each with the name an error message gives it. Outputs join
  // as they are opened, so each is compared with those before it.
  std::vector<std::pair<FileId, std::string>> taken;
  if (script) taken.emplace_back(*script, "the script");
  if (const auto out = RegularFileAt(STDOUT_FILENO)) {
    if (script && *out == *script) {
      *error = "standard output is the script";
      return false;
    }
    taken.emplace_back(*out, "standard output");
  }
  // Removes only files that Claim created; one that was there before keeps its contents, since
  // claiming never empties. Callers fill in *error first, because the calls here can change errno.
  const auto undo = [this] {
    for (Output& output : outputs_) {
      close(output.fd);
      if (output.created) unlink(output.path.c_str());
    }
    outputs_.clear();
  };
  for (const OutputClaim& claim : claims) {
    // O_EXCL tells a file created here from one that already existed, which undo needs to know.
    // When the same new path is claimed twice, the second open finds the file there, the identity
    // check refuses it, and undo removes it through the first entry.
    Output output{open(claim.path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666), true,
                  claim.path};
    if (output.fd < 0 && errno == EEXIST) {
      output = Output{open(claim.path.c_str(), O_WRONLY | O_CLOEXEC), false, claim.path};
    }
    if (output.fd < 0) {
      *error = "cannot create " + QuotedPath(claim.path) + " for " + claim.option + ": " +
               std::strerror(errno);
      undo();
      return false;
    }
    // Stored before the identity check, so that undo also closes and removes this one if it is
    // refused.
    outputs_.push_back(output);
    const std::string name = claim.option + " " + QuotedPath(claim.path);
    if (const auto id = RegularFileAt(output.fd)) {
      for (const auto& [other, who] : taken) {
        if (other == *id) {
          *error = name + " is the same file as " + who;
          undo();
          return false;
        }
      }
      taken.emplace_back(*id, name);
    }
  }
  // The list also takes in standard output when that is a regular file.
  protected_.clear();
  for (const auto& [id, who] : taken) protected_.push_back(id);
  return true;
}

std::FILE* ClaimedOutputs::Stream(size_t i) {
  Output& output = outputs_.at(i);
  // Emptied only if regular, as ftruncate fails on a pipe or a terminal. This is the first point
  // where an existing output loses its contents.
  if (RegularFileAt(output.fd) && ftruncate(output.fd, 0) != 0) return nullptr;
  std::FILE* file = fdopen(output.fd, "wb");
  // The stream now owns the descriptor; -1 keeps the destructor and Release from closing it a
  // second time.
  if (file != nullptr) output.fd = -1;
  return file;
}

void ClaimedOutputs::Release(size_t i) {
  Output& output = outputs_.at(i);
  if (output.fd >= 0) close(output.fd);
  output.fd = -1;
}

}  // namespace rowfall::replay
