/*
 * Keeps the scores table and the game recordings in step on disk while several programs may run at
 * once. A change to the table takes one path: make its folder, take the lock, load the table, let
 * the caller's function work out the new entries, replace the file, then remove recordings no
 * longer needed. Entering a game and rebuilding a missing table differ in the function they hand
 * to that path. Marks are empty files beside the recordings, made without the table's lock, and
 * pruning reads them to spare games still waiting to be entered.
 */
#include "scores/score_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "files/whole_file.h"

namespace rowfall::scores {
namespace {

// A scores file larger than this is not one the game wrote.
constexpr size_t kLargestTable = size_t{1} << 20;
// The table and the games' files, readable by all.
constexpr mode_t kTableMode = 0644;

std::string Reason() {
  return std::strerror(errno);
}

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// A folder that cannot be opened gives no names, the same as an empty one. It is closed again
// before returning, so callers may remove files as they go through the list.
std::vector<std::string> NamesIn(const std::string& folder) {
  std::vector<std::string> names;
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return names;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  ::closedir(dir);
  std::sort(names.begin(), names.end());
  return names;
}

// Held while the table is read, changed and written. Another program's lock is waited for a
// while, never without end: a program that holds it for longer (stopped in a debugger, hung on
// a file) costs this one its change of the table, not its game.
class TableLock {
 public:
  explicit TableLock(const std::string& tablePath) {
    // Not blocking: a pipe in the lock's place is opened at once, and refused.
    fd_ = ::open((tablePath + ".lock").c_str(), O_RDWR | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0644);
    if (fd_ < 0) {
      reason_ = Reason();
      return;
    }
    struct stat info {};
    if (::fstat(fd_, &info) != 0 || !S_ISREG(info.st_mode)) {
      reason_ = "it is not a regular file";
      Release();
      return;
    }
    constexpr int kStepMilliseconds = 10;
    // Tries at 0, 10, 20 ms and so on; with a limit of 1000 the last try comes after 100 sleeps.
    // An interrupted try counts as a busy one. Only the sleeps are counted, so the real wait can
    // be a little longer.
    for (int waited = 0;; waited += kStepMilliseconds) {
      if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) return;
      if (errno != EWOULDBLOCK && errno != EINTR) {
        reason_ = Reason();
        break;
      }
      if (waited >= kLockWaitMilliseconds) {
        reason_ = "another program has held it for " +
                  std::to_string(kLockWaitMilliseconds / 1000) + " s";
        break;
      }
      ::usleep(kStepMilliseconds * 1000);
    }
    Release();
  }
  ~TableLock() { Release(); }
  TableLock(const TableLock&) = delete;
  TableLock& operator=(const TableLock&) = delete;
  bool Held() const { return fd_ >= 0; }
  const std::string& reason() const { return reason_; }

 private:
  // Closing the descriptor gives up the flock with it, and -1 makes Held() false and a second call
  // harmless. The lock file stays on disk: if it were removed, two programs could lock different
  // files under one name.
  void Release() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  int fd_ = -1;
  std::string reason_;
};

constexpr std::string_view kMarkEnd = ".unentered";

}  // namespace

LoadedTable LoadTable(const std::string& path) {
  LoadedTable table;
  std::string text, reason;
  switch (files::ReadRegularFile(path, kLargestTable, &text, &reason)) {
    case files::FileRead::kRead:
      break;
    case files::FileRead::kMissing:
      // Missing is not a failure: `readable` stays true, so Change goes on and can write the first
      // table.
      return table;
    case files::FileRead::kTooLarge:
      table.exists = true;
      table.readable = false;
      table.warnings.push_back(path + " is larger than any table of scores; it is left alone");
      return table;
    case files::FileRead::kNotRegular:
    case files::FileRead::kUnreadable:
      table.exists = true;
      table.readable = false;
      table.warnings.push_back("cannot read " + path + ": " + reason);
      return table;
  }
  table.exists = true;
  ParsedTable parsed = ParseTable(text, path);
  table.entries = std::move(parsed.entries);
  table.warnings = std::move(parsed.warnings);
  return table;
}

bool MakeFolders(const std::string& path, std::string* error) {
  // Makes each folder on the way down: "a/b/c" gives "a", "a/b", "a/b/c". Starting at 1 steps over
  // the root's own slash.
  for (size_t at = 1; at <= path.size(); ++at) {
    if (at != path.size() && path[at] != '/') continue;
    const std::string part = path.substr(0, at);
    if (::mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) {
      *error = "cannot make " + part + ": " + Reason();
      return false;
    }
  }
  // A plain file in the folder's place also gives EEXIST above, so what is there has to be looked
  // at.
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
    *error = path + " is not a folder";
    return false;
  }
  return true;
}

// The lock is held until the return, pruning included, so the table `change` is given is still the
// current one when its result is written. Time spent in `change` is time others wait. Its nullopt
// means the file is left alone, which counts as success.
bool ScoreStore::Change(
    const std::function<std::optional<std::vector<ScoreEntry>>(const LoadedTable&)>& change,
    std::vector<ScoreEntry>* written, std::vector<std::string>* warnings, std::string* error) {
  if (!MakeFolders(FolderOf(tablePath_), error)) return false;
  const TableLock lock(tablePath_);
  if (!lock.Held()) {
    *error = "cannot lock " + tablePath_ + ".lock: " + lock.reason();
    return false;
  }
  // Under the lock, a temporary file is one a killed game left.
  const std::string temporaryStart = files::NewFilePrefix(tablePath_);
  for (const std::string& name : NamesIn(FolderOf(tablePath_))) {
    if (name.starts_with(temporaryStart)) ::unlink((FolderOf(tablePath_) + "/" + name).c_str());
  }
  LoadedTable table = LoadTable(tablePath_);
  if (!table.readable) {
    *error = table.warnings.front();
    return false;
  }
  warnings->insert(warnings->end(), table.warnings.begin(), table.warnings.end());
  std::optional<std::vector<ScoreEntry>> next = change(table);
  if (!next) {
    if (written != nullptr) *written = table.entries;
    return true;
  }
  std::string reason;
  if (!files::ReplaceFile(tablePath_, FormatTable(*next), kTableMode, &reason)) {
    *error = "cannot write " + tablePath_ + ": " + reason;
    return false;
  }
  // Only once the new table is in place, so that a failed write removes no recordings.
  Prune(*next, table.entries);
  if (written != nullptr) *written = *next;
  return true;
}

bool ScoreStore::Enter(const ScoreEntry& entry, const Vetting& vet,
                       std::vector<ScoreEntry>* written, std::vector<std::string>* warnings,
                       std::string* error) {
  return Change(
      [&](const LoadedTable& table) -> std::optional<std::vector<ScoreEntry>> {
        // The lines vetted are those just read under the lock, so another program's fresh entry is
        // not lost. The new entry is added afterwards and does not go through `vet`.
        return Merge(vet(table.entries, warnings), {entry});
      },
      written, warnings, error);
}

bool ScoreStore::RebuildIfMissing(const Prover& prove, std::vector<std::string>* warnings,
                                  std::string* error) {
  {
    struct stat info {};
    if (::stat(tablePath_.c_str(), &info) == 0 || errno != ENOENT) return true;
  }
  // With no games there is nothing to make it of, and nothing is written.
  const std::vector<std::string> games = GameFiles();
  if (games.empty()) return true;
  // Proved before the lock is taken, which is never held for long.
  std::vector<ScoreEntry> proved;
  std::vector<std::string> unproved;
  for (const std::string& name : games) {
    std::string reason;
    if (std::optional<ScoreEntry> entry = prove(name, &reason)) {
      proved.push_back(*entry);
    } else {
      unproved.push_back(GamePath(name) + " is not entered: " + reason);
    }
  }
  // Proving takes time, so the table is looked for again under the lock. When no game proves its
  // score a table without entries is still written, and the next call finds it and returns at
  // once.
  return Change(
      [&](const LoadedTable& table) -> std::optional<std::vector<ScoreEntry>> {
        if (table.exists) return std::nullopt;  // another game made it meanwhile
        warnings->insert(warnings->end(), unproved.begin(), unproved.end());
        return Merge({}, proved);
      },
      nullptr, warnings, error);
}

// "2026-12-21-14-05-09.sim" is marked by ".2026-12-21-14-05-09.sim.unentered", which
// IsGameFileName refuses, so GameFiles does not list marks as recordings.
std::string ScoreStore::MarkPath(const std::string& name) const {
  return GamePath("." + name + std::string(kMarkEnd));
}

bool ScoreStore::MarkUnentered(const std::string& name, std::string* error) const {
  const int fd = ::open(MarkPath(name).c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0644);
  if (fd < 0) {
    *error = "cannot mark " + GamePath(name) + " to be entered later: " + Reason();
    return false;
  }
  ::close(fd);
  return true;
}

std::vector<std::string> ScoreStore::Unentered() const {
  std::vector<std::string> names;
  for (const std::string& file : NamesIn(gamesFolder_)) {
    if (!file.starts_with('.') || !file.ends_with(kMarkEnd)) continue;
    // Takes off the dot and the ending's ten characters. For a file named just ".unentered" the
    // length wraps round to the largest size_t and gives "unentered", which is no game's name, so
    // that file is removed.
    const std::string name = file.substr(1, file.size() - 1 - kMarkEnd.size());
    struct stat info {};
    if (IsGameFileName(name) && ::lstat(GamePath(name).c_str(), &info) == 0) {
      names.push_back(name);
    } else {
      ::unlink(GamePath(file).c_str());
    }
  }
  return names;
}

void ScoreStore::Entered(const std::string& name) const {
  ::unlink(MarkPath(name).c_str());
}

std::vector<std::string> ScoreStore::GameFiles() const {
  std::vector<std::string> names = NamesIn(gamesFolder_);
  std::erase_if(names, [](const std::string& name) { return !IsGameFileName(name); });
  return names;
}

void ScoreStore::Prune(const std::vector<ScoreEntry>& table,
                       const std::vector<ScoreEntry>& read) const {
  // The recordings of lines that were not written again (they did not prove their scores, or
  // could not be read) stay this time: nothing is removed for a line found wanting.
  std::vector<ScoreEntry> kept = table;
  kept.insert(kept.end(), read.begin(), read.end());
  // A game waiting to be entered may be in neither list of entries. Without this check it would be
  // removed once enough later games exist, and could not be proved afterwards.
  std::vector<std::string> marked = Unentered();
  for (const std::string& name : RecordingsToRemove(GameFiles(), kept)) {
    if (std::find(marked.begin(), marked.end(), name) != marked.end()) continue;
    ::unlink(GamePath(name).c_str());
  }
}

std::optional<std::string> ScoreStore::CreateGameFile(const std::string& dateTime,
                                                      std::string* error) const {
  if (!MakeFolders(gamesFolder_, error)) return std::nullopt;
  for (int number = 1; number < 1000; ++number) {
    const std::string name = GameFileName(dateTime, number);
    // O_EXCL finds a free name and takes it in one step: of two games begun in the same second,
    // one gets the plain name and the other the name with "-2".
    const int fd = ::open(GamePath(name).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd >= 0) {
      ::close(fd);
      return name;
    }
    if (errno != EEXIST) {
      *error = "cannot create " + GamePath(name) + ": " + Reason();
      return std::nullopt;
    }
  }
  *error = "too many games begun at " + dateTime;
  return std::nullopt;
}

}  // namespace rowfall::scores
