// src/files/ (library rowfall_files): files read and written whole, for every program and
// library that keeps a file of its own. Includes nothing of src/; the C++ library and POSIX
// alone, so that the best scores' table, the replay library, the window and the page can all
// use it.
//
// A file the program reads (its settings, the window's place, a recording, the best scores) is
// opened without blocking and read only when it is a regular file within a bound, so that a
// pipe or a device put in its place is never waited on nor read without end. A file the
// program writes over is written to a new file beside it, synced, and renamed over the old one
// with its folder synced: whatever happens, the old file or the new one stands whole.
//
//   std::string text, reason;
//   if (files::ReadRegularFile(path, 4096, &text, &reason) == files::FileRead::kRead) ...
//   if (!files::ReplaceFile(path, text, 0644, &reason)) ...
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace rowfall::files {

enum class FileRead { kRead, kMissing, kNotRegular, kTooLarge, kUnreadable };

// Reads what is left of the open file `fd` (a pipe or a terminal too, which it waits on), at
// most `limit` bytes. kTooLarge when there is more; kUnreadable with the system's reason (a
// directory, a closed standard input). `fd` stays open.
FileRead ReadAll(int fd, size_t limit, std::string* text, std::string* reason);

// Reads a whole file: opened without blocking, and read only when it is a regular file of at
// most `limit` bytes. kMissing when there is none; kNotRegular, kTooLarge and kUnreadable come
// with a reason for a message ("it is a pipe, not a regular file", "it is larger than 4 KiB").
// *text is changed only for kRead.
FileRead ReadRegularFile(const std::string& path, size_t limit, std::string* text,
                         std::string* reason);

// The start of the name of every new file made beside `path` (".window.new-" for
// "/some/folder/window"): one that a killed writer left can be found and removed.
std::string NewFilePrefix(const std::string& path);

// A new file beside `path`, in its folder so that the rename stays on one file system, which
// takes the place of `path` whole at Commit. Until then `path` stands as it was; a NewFile
// destroyed uncommitted removes itself.
class NewFile {
 public:
  NewFile() = default;
  ~NewFile();
  NewFile(NewFile&& other) noexcept;
  NewFile& operator=(NewFile&& other) noexcept;
  NewFile(const NewFile&) = delete;
  NewFile& operator=(const NewFile&) = delete;

  // Makes the new file, with the permissions `mode` (the umask not applied). False, and the
  // system's reason, when it cannot be made.
  bool Create(const std::string& path, mode_t mode, std::string* reason);

  // The new file, open for reading and writing; it stays open after Commit (failed or not)
  // until the NewFile goes, for writers that go on writing it in its place.
  int Fd() const { return fd_; }
  // Writes all of `text` at the file's offset; false, and the system's reason, when it cannot.
  bool WriteAll(std::string_view text, std::string* reason);

  // Syncs the new file to the disk, renames it over `path`, and syncs the folder, so that the
  // rename lasts too. False, and the system's reason, when the sync or the rename fails: then
  // `path` stands whole as it was and the new file's name is removed.
  bool Commit(std::string* reason);

  // The new file's name until Commit, empty after. A test seam.
  const std::string& NewPath() const { return newPath_; }

 private:
  void Discard();

  int fd_ = -1;
  std::string newPath_, path_;
};

// Writes `text` whole in place of `path` through a NewFile; a file that was there stays whole
// if anything fails. False, and the system's reason, when it cannot.
bool ReplaceFile(const std::string& path, std::string_view text, mode_t mode, std::string* reason);

}  // namespace rowfall::files
