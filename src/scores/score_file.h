// The scores file and the games folder on disk. The file is only ever replaced whole: the new
// table goes into a temporary file beside it, is flushed to the disk, and is renamed over the
// old one, so that a game killed at any moment leaves the old table or the new one. Every
// change is made under a lock (a file beside the table) and merged with the table as it then
// stands, so that two games ending at once both get in.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "scores/score_table.h"

namespace rowfall::scores {

struct LoadedTable {
  bool exists = false;
  // False when it is there but cannot be read (or is far too large): it is never written over.
  bool readable = true;
  std::vector<ScoreEntry> entries;
  // The damaged lines', or why the file cannot be read.
  std::vector<std::string> warnings;
};

LoadedTable LoadTable(const std::string& path);

// Proves the game file of that name in the games folder: its entry, or nullopt (and why in
// *reason) when its recording does not prove it.
using Prover =
    std::function<std::optional<ScoreEntry>(const std::string& name, std::string* reason)>;

// Of a table's entries, those that stand: each line's recording there proves it. Why each of
// the others does not is added to *warnings.
using Vetting = std::function<std::vector<ScoreEntry>(const std::vector<ScoreEntry>& entries,
                                                      std::vector<std::string>* warnings)>;

// How long a change of the table waits for another program's lock before it gives up.
inline constexpr int kLockWaitMilliseconds = 1000;

class ScoreStore {
 public:
  ScoreStore(std::string tablePath, std::string gamesFolder)
      : tablePath_(std::move(tablePath)), gamesFolder_(std::move(gamesFolder)) {}

  const std::string& tablePath() const { return tablePath_; }
  const std::string& gamesFolder() const { return gamesFolder_; }
  std::string GamePath(const std::string& name) const { return gamesFolder_ + "/" + name; }

  // Enters `entry` in the table as it stands on disk now, of which only the lines `vet` lets
  // stand are written again, and removes the game files no longer kept (never those the table
  // named as it was read). Returns the table written; false, and why, when it cannot be
  // written (the old one stays) or its lock cannot be had within kLockWaitMilliseconds.
  // Damaged lines found on the way are added to *warnings.
  bool Enter(const ScoreEntry& entry, const Vetting& vet, std::vector<ScoreEntry>* written,
             std::vector<std::string>* warnings, std::string* error);

  // When there is no table, makes one from the game files that prove their scores (proved
  // before the lock is taken); a file that does not is named in *warnings. Does nothing when
  // the table is there.
  bool RebuildIfMissing(const Prover& prove, std::vector<std::string>* warnings,
                        std::string* error);

  // A game whose score could not be entered when it ended (the table's lock held too long by
  // another program, a table that cannot be written) is marked, beside its file, and entered
  // at the next start. Unentered: the marked games' names whose files are there (marks of
  // games no longer there are removed); Entered: the mark removed.
  bool MarkUnentered(const std::string& name, std::string* error) const;
  std::vector<std::string> Unentered() const;
  void Entered(const std::string& name) const;

  // The game files in the folder, by name; none when it is missing.
  std::vector<std::string> GameFiles() const;

  // A new game file for a game begun at `dateTime` ("2026-12-21-14-05-09"), created empty;
  // the folder is made if need be. Its name, or nullopt and why.
  std::optional<std::string> CreateGameFile(const std::string& dateTime, std::string* error) const;

 private:
  // Runs `change` on the table under the lock and writes what it returns.
  bool Change(
      const std::function<std::optional<std::vector<ScoreEntry>>(const LoadedTable&)>& change,
      std::vector<ScoreEntry>* written, std::vector<std::string>* warnings, std::string* error);
  void Prune(const std::vector<ScoreEntry>& table, const std::vector<ScoreEntry>& read) const;
  std::string MarkPath(const std::string& name) const;

  std::string tablePath_;
  std::string gamesFolder_;
};

// Makes the folder and its parents; false and why if it cannot.
bool MakeFolders(const std::string& path, std::string* error);

}  // namespace rowfall::scores
