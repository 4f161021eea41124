// Where the board keeps its names and games: the interface that the API answers through, and
// its two stores, SQLite in one file and PostgreSQL for several servers over one database.
// Every query is a prepared statement; a game, its name's claim and its name's best are
// committed together or not at all, and durably before AddGame returns.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "board/names.h"

namespace rowfall::board {

// The version of the database's tables that this server writes. A server refuses a database
// whose version is newer than its own, and brings an older one up to date. Version 2 added the
// game of the day: its secret and the games of each day's table.
inline constexpr int kSchemaVersion = 2;

// The database cannot answer now (it is down, full, locked or cannot write): the request may
// be tried again later. The message is one line.
struct StoreUnavailable : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The database is not one this server can use (a newer schema, a damaged file). One line.
struct StoreRefused : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct GameRow {
  std::string id;    // the SHA-256 of the normalised recording, in hexadecimal
  std::string name;  // as its first listed game gave it
  int score = 0;
  int level = 1;
  int waves = 0;
  uint64_t refreshes = 0;
  int64_t receivedUs = 0;  // when the board committed it, microseconds since 1970 (UTC)
  int rules = 0;           // the version of the rules that proved it
};

struct NewGame {
  GameRow row;  // row.name as sent
  Digest keyHash{};
  std::string recording;  // as sent (after any content decoding)
  // The date (YYYY-MM-DD) of the day's table that the game enters as well; empty for none.
  std::string day;
};

struct NameRow {
  std::string name;
  std::string folded;
  Digest keyHash{};
  int64_t games = 0;
  // Released by the board's keeper: the name has no key, and the next game under it that
  // scores claims it for its own key (`keyHash` means nothing then).
  bool released = false;
};

// A name as the board's keeper lists it.
struct NameSummary {
  std::string name;
  std::string folded;
  int64_t games = 0;
  std::optional<int> best;  // the best game's score; nothing when it has no game
  bool released = false;
  int64_t claimedUs = 0;
};

enum class Renamed {
  Renamed,
  NoSuchName,
  Clash,  // the new name folds to another name's
};

enum class Added {
  Added,         // committed: the game, and the name's claim if it had none
  Duplicate,     // a game of the same id is on the board already
  WrongKey,      // the name is another key's
  NeedsScore,    // the name is nobody's, and a game that scored nothing cannot claim it
  QuotaReached,  // the name has as many games as one name may
};

class Store {
 public:
  virtual ~Store() = default;

  virtual std::optional<GameRow> FindGame(const std::string& id) = 0;
  virtual std::optional<std::string> Recording(const std::string& id) = 0;
  virtual std::optional<NameRow> FindName(const std::string& folded) = 0;

  // Adds the game under its name in one transaction: claims the name with the game's key when
  // nobody has (a unique index on the folded name decides between claims at once), checks the
  // key otherwise, counts the name's games against `quota`, keeps the name's best, and enters
  // the game in the day's table of `game.day` when it names one.
  virtual Added AddGame(const NewGame& game, int64_t quota) = 0;

  // The place of a name's best game among every name's best (1 is the best), and of a game
  // among every game, the best first and, of equal scores, the earlier.
  virtual int64_t NameRank(const std::string& folded) = 0;
  virtual int64_t GameRank(const std::string& id) = 0;

  // Each name's best game, the best first; and every game.
  virtual std::vector<GameRow> BestByName(int64_t limit, int64_t offset) = 0;
  virtual std::vector<GameRow> AllGames(int64_t limit, int64_t offset) = 0;
  virtual int64_t CountNames() = 0;
  virtual int64_t CountGames() = 0;

  // Throws StoreUnavailable unless the database answers.
  virtual void Check() = 0;

  // The game of the day's secret: 64 hexadecimal digits, made once with the database's schema
  // and the same for every server over it.
  virtual std::string DailySecret() = 0;
  // The date of the day's table a game is in, if it is in one.
  virtual std::optional<std::string> DailyDate(const std::string& id) = 0;
  // A day's table: each name's best game of that day's, the best first and, of equal scores,
  // the earlier; the number of names in it, and a name's place there (0 when it is not in it).
  virtual std::vector<GameRow> DailyBest(const std::string& day, int64_t limit, int64_t offset) = 0;
  virtual int64_t CountDailyNames(const std::string& day) = 0;
  virtual int64_t DailyRank(const std::string& day, const std::string& folded) = 0;

  // The keeper's work, each in one transaction, so that it may be done while servers run.
  // Every name, by its folded form.
  virtual std::vector<NameSummary> ListNames() = 0;
  // A name's games, the best first.
  virtual std::vector<GameRow> GamesOf(const std::string& folded) = 0;
  // The name listed as `name` from now on, its games and its key with it.
  virtual Renamed RenameName(const std::string& folded, const std::string& name) = 0;
  // Drops the name's key: the next game under it that scores claims it. False when there is no
  // such name.
  virtual bool ReleaseName(const std::string& folded) = 0;
  // Deletes the game; its name's count and best follow. False when there is no such game.
  virtual bool DeleteGame(const std::string& id) = 0;
  // Deletes the name and its games: how many games, or nothing when there is no such name.
  virtual std::optional<int64_t> DeleteName(const std::string& folded) = 0;
};

// Opens (creating, or bringing up to date) the database `url` names: "sqlite:PATH" or a plain
// path for SQLite, "postgresql://..." for PostgreSQL. Throws StoreRefused or
// StoreUnavailable with one line.
std::unique_ptr<Store> OpenStore(const std::string& url);

// Whether `url` names a PostgreSQL database rather than a SQLite file.
bool IsPostgresUrl(const std::string& url);
// The SQLite file `url` names (a plain path, or "sqlite:PATH").
std::string SqlitePath(const std::string& url);
std::unique_ptr<Store> OpenSqliteStore(const std::string& path);
std::unique_ptr<Store> OpenPostgresStore(const std::string& url);

}  // namespace rowfall::board
