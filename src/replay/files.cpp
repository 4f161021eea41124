#include "replay/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "replay/messages.h"

namespace rowfall::sim {
namespace {

std::optional<FileId> RegularFile(const struct stat& info) {
  if (!S_ISREG(info.st_mode)) return std::nullopt;
  return FileId{info.st_dev, info.st_ino};
}

}  // namespace

std::optional<FileId> RegularFileAt(int fd) {
  struct stat info {};
  if (fstat(fd, &info) != 0) return std::nullopt;
  return RegularFile(info);
}

std::optional<FileId> RegularFileNamed(const std::string& path) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) return std::nullopt;
  return RegularFile(info);
}

ScriptRead ReadScript(const std::string& path, std::string* text, std::optional<FileId>* id,
                      std::string* reason) {
  const bool standardInput = path == "-";
  const int fd = standardInput ? STDIN_FILENO : open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    *reason = std::strerror(errno);
    return ScriptRead::Unreadable;
  }
  *id = RegularFileAt(fd);
  std::string data;
  ScriptRead result = ScriptRead::Read;
  for (;;) {
    char buffer[1 << 16];
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // A directory, or a standard input that is closed, ends here rather than reading as
      // an empty script.
      *reason = std::strerror(errno);
      result = ScriptRead::Unreadable;
      break;
    }
    if (n == 0) break;
    if (data.size() + static_cast<size_t>(n) > kLargestScript) {
      result = ScriptRead::TooLarge;
      break;
    }
    data.append(buffer, static_cast<size_t>(n));
  }
  if (!standardInput) close(fd);
  if (result == ScriptRead::Read) *text = std::move(data);
  return result;
}

ClaimedOutputs::~ClaimedOutputs() {
  for (const Output& output : outputs_) {
    if (output.fd >= 0) close(output.fd);
  }
}

bool ClaimedOutputs::Claim(const std::vector<OutputClaim>& claims,
                           const std::optional<FileId>& script, std::string* error) {
  std::vector<std::pair<FileId, std::string>> taken;
  if (script) taken.emplace_back(*script, "the script");
  if (const auto out = RegularFileAt(STDOUT_FILENO)) {
    if (script && *out == *script) {
      *error = "standard output is the script";
      return false;
    }
    taken.emplace_back(*out, "standard output");
  }
  const auto undo = [this] {
    for (Output& output : outputs_) {
      close(output.fd);
      if (output.created) unlink(output.path.c_str());
    }
    outputs_.clear();
  };
  for (const OutputClaim& claim : claims) {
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
  protected_.clear();
  for (const auto& [id, who] : taken) protected_.push_back(id);
  return true;
}

std::FILE* ClaimedOutputs::Stream(size_t i) {
  Output& output = outputs_.at(i);
  if (RegularFileAt(output.fd) && ftruncate(output.fd, 0) != 0) return nullptr;
  std::FILE* file = fdopen(output.fd, "wb");
  if (file != nullptr) output.fd = -1;
  return file;
}

void ClaimedOutputs::Release(size_t i) {
  Output& output = outputs_.at(i);
  if (output.fd >= 0) close(output.fd);
  output.fd = -1;
}

}  // namespace rowfall::sim
