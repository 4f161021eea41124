/*
 * Reads and replaces whole files through POSIX descriptors. A read gathers chunks in a local
 * string and hands them to the caller only at end of file. A replacement runs Create, WriteAll and
 * Commit in that order on one NewFile, where a non-empty newPath_ marks a name still to be
 * unlinked and fd_ is closed separately. Failures are described from errno or by a fixed text.
 */
#include "files/whole_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace rowfall::files {
namespace {

std::string Reason() {
  // Call this before any cleanup, since a later close or unlink may overwrite errno.
  return std::strerror(errno);
}

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  // For "/window" the slash is at 0 and the substring would be empty, so the root is named
  // outright.
  return slash == 0 ? "/" : path.substr(0, slash);
}

const char* Kind(mode_t mode) {
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISFIFO(mode)) return "a pipe";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  if (S_ISSOCK(mode)) return "a socket";
  return "something else";
}

}  // namespace

FileRead ReadAll(int fd, size_t limit, std::string* text, std::string* reason) {
  std::string data;
  for (;;) {
    char buffer[1 << 16];
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      *reason = Reason();
      return FileRead::kUnreadable;
    }
    if (n == 0) break;
    // Checked before appending, so data never grows past limit. With a limit of 4096, a file of
    // 4096 bytes passes and one of 4097 does not.
    if (data.size() + static_cast<size_t>(n) > limit) {
      *reason = "it is larger than " + std::to_string(limit >> 10) + " KiB";
      return FileRead::kTooLarge;
    }
    data.append(buffer, static_cast<size_t>(n));
  }
  *text = std::move(data);
  return FileRead::kRead;
}

FileRead ReadRegularFile(const std::string& path, size_t limit, std::string* text,
                         std::string* reason) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return FileRead::kMissing;
    *reason = Reason();
    return FileRead::kUnreadable;
  }
  struct stat info {};
  FileRead result = FileRead::kUnreadable;
  // The type is taken from the open descriptor, not the path, so the file checked is the file read
  // even if the path is renamed meanwhile.
  if (::fstat(fd, &info) != 0) {
    *reason = Reason();
  } else if (!S_ISREG(info.st_mode)) {
    *reason = std::string("it is ") + Kind(info.st_mode) + ", not a regular file";
    result = FileRead::kNotRegular;
  } else {
    result = ReadAll(fd, limit, text, reason);
  }
  ::close(fd);
  return result;
}

std::string NewFilePrefix(const std::string& path) {
  const size_t slash = path.rfind('/');
  return "." + (slash == std::string::npos ? path : path.substr(slash + 1)) + ".new-";
}

NewFile::~NewFile() {
  Discard();
}

NewFile::NewFile(NewFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      newPath_(std::move(other.newPath_)),
      path_(std::move(other.path_)) {
  // A moved-from string has an unspecified value; left uncleared, it could make the other object's
  // destructor unlink the file this one now owns.
  other.newPath_.clear();
}

NewFile& NewFile::operator=(NewFile&& other) noexcept {
  if (this != &other) {
    Discard();
    fd_ = std::exchange(other.fd_, -1);
    newPath_ = std::move(other.newPath_);
    path_ = std::move(other.path_);
    other.newPath_.clear();
  }
  return *this;
}

void NewFile::Discard() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!newPath_.empty()) ::unlink(newPath_.c_str());
  newPath_.clear();
}

bool NewFile::Create(const std::string& path, mode_t mode, std::string* reason) {
  Discard();
  const size_t slash = path.rfind('/');
  // "/some/folder/window" gives "/some/folder/.window.new-XXXXXX"; mkostemp overwrites the six X's
  // in place, so name then holds the real path.
  std::string name = (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) +
                     NewFilePrefix(path) + "XXXXXX";
  const int fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) {
    *reason = Reason();
    return false;
  }
  fd_ = fd;
  newPath_ = std::move(name);
  path_ = path;
  if (::fchmod(fd_, mode) != 0) {
    *reason = Reason();
    Discard();
    return false;
  }
  return true;
}

bool NewFile::WriteAll(std::string_view text, std::string* reason) {
  while (!text.empty()) {
    const ssize_t n = ::write(fd_, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    // A write that returns 0 sets no errno and would repeat forever, so it is reported as EIO.
    if (n <= 0) {
      *reason = n < 0 ? Reason() : std::strerror(EIO);
      return false;
    }
    text.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

bool NewFile::Commit(std::string* reason) {
  if (newPath_.empty()) return true;
  // The sync comes first, so that the final name never points at contents a crash could still
  // lose.
  if (::fsync(fd_) != 0 || ::rename(newPath_.c_str(), path_.c_str()) != 0) {
    *reason = Reason();
    ::unlink(newPath_.c_str());
    newPath_.clear();
    return false;
  }
  newPath_.clear();
  // The rename itself reaches the disk with the folder.
  const int folder = ::open(FolderOf(path_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder >= 0) {
    ::fsync(folder);
    ::close(folder);
  }
  return true;
}

bool ReplaceFile(const std::string& path, std::string_view text, mode_t mode, std::string* reason) {
  NewFile file;
  // The first failure stops the chain, and the destructor then unlinks whatever was not committed.
  return file.Create(path, mode, reason) && file.WriteAll(text, reason) && file.Commit(reason);
}

}  // namespace rowfall::files
