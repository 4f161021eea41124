// The board in one SQLite file: write-ahead logging, and every commit synced to the disk before
// it returns (synchronous = FULL), so a game answered 201 survives a crash or a power cut.
#include <sqlite3.h>

#include <map>
#include <mutex>

#include "board/daily.h"
#include "board/store.h"

namespace rowfall::board {
namespace {

// A failure of SQLite as one line: what was being done, and SQLite's words.
[[noreturn]] void Fail(sqlite3* db, const std::string& doing) {
  // The low byte of an extended code is its primary code: 267 & 0xff is 11, SQLITE_CORRUPT. A
  // damaged file or one that is no database becomes StoreRefused; everything else, a lock that
  // stayed busy included, becomes StoreUnavailable.
  const int code = sqlite3_extended_errcode(db);
  const std::string message = "the database cannot " + doing + ": " + sqlite3_errmsg(db);
  switch (code & 0xff) {
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
      throw StoreRefused(message);
    default:
      throw StoreUnavailable(message);
  }
}

// Owns one prepared statement. Parameters count from 1 and result columns from 0, as in SQLite.
// The column readers hold only while Step has just returned true, and a statement left on a row
// keeps its read open until Reset, so the store's methods copy what they need and then reset.
class Statement {
 public:
  Statement(sqlite3* db, const char* sql) : db_(db) {
    // The persistent flag tells SQLite that the statement will be kept and used many times, as
    // Connection does.
    if (sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt_, nullptr) != SQLITE_OK) {
      Fail(db, "prepare a query");
    }
  }
  ~Statement() { sqlite3_finalize(stmt_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  Statement& Bind(int i, int64_t v) {
    Check(sqlite3_bind_int64(stmt_, i, v));
    return *this;
  }
  Statement& Bind(int i, const std::string& v) {
    // SQLITE_TRANSIENT makes SQLite copy the bytes during the call, so a temporary string may be
    // bound and the statement run later.
    Check(sqlite3_bind_text(stmt_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT));
    return *this;
  }
  Statement& BindBlob(int i, const void* data, size_t size) {
    Check(sqlite3_bind_blob64(stmt_, i, data, size, SQLITE_TRANSIENT));
    return *this;
  }
  // True while there is a row.
  bool Step() {
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    // Anything but a row or the end throws, so a false result means that the query ran to its end.
    Fail(db_, "run a query");
  }
  void Run() {
    while (Step()) {
    }
  }
  // Resetting alone would keep the old parameters; clearing them as well means that one forgotten
  // by the next user is NULL and not a value from an earlier call.
  void Reset() {
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
  }
  int64_t Int(int col) const { return sqlite3_column_int64(stmt_, col); }
  bool IsNull(int col) const { return sqlite3_column_type(stmt_, col) == SQLITE_NULL; }
  std::string Text(int col) const {
    // The blob is asked for before its size, the order SQLite wants. Going by size and not by a
    // terminator keeps zero bytes in a recording. NULL and an empty blob both come out as an empty
    // string, so IsNull is needed to tell them apart.
    const void* data = sqlite3_column_blob(stmt_, col);
    const int size = sqlite3_column_bytes(stmt_, col);
    return data == nullptr ? std::string() : std::string(static_cast<const char*>(data), size);
  }
  Digest DigestAt(int col) const {
    Digest d{};
    const std::string bytes = Text(col);
    // A value of another length is not copied and raises no error. AddGame therefore tests for an
    // empty hash before it compares digests.
    if (bytes.size() == d.size()) std::copy(bytes.begin(), bytes.end(), d.begin());
    return d;
  }

 private:
  void Check(int rc) {
    if (rc != SQLITE_OK) Fail(db_, "bind a query's value");
  }
  sqlite3* db_;
  sqlite3_stmt* stmt_ = nullptr;
};

// One connection, used by one thread at a time, with its statements prepared once.
class Connection {
 public:
  explicit Connection(const std::string& path) {
    // SQLite's own lock on the connection is left out, which holds only as long as no two threads
    // use one connection at once; Take and Give see to that.
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    if (sqlite3_open_v2(path.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
      // A failed open usually still leaves a handle, which holds the message and has to be closed;
      // it is null only when there was no memory for it.
      const std::string message = db_ != nullptr ? sqlite3_errmsg(db_) : "out of memory";
      sqlite3_close(db_);
      throw StoreUnavailable("cannot open the database " + path + ": " + message);
    }
    sqlite3_extended_result_codes(db_, 1);
    // A statement that finds the database locked waits up to 5 seconds before it fails as busy.
    sqlite3_busy_timeout(db_, 5000);
    // These two settings belong to the connection and not to the file, so each new connection
    // makes them again. Without foreign_keys the references would go unchecked and deleting a game
    // would leave its daily_games row behind.
    Exec("PRAGMA synchronous = FULL");
    Exec("PRAGMA foreign_keys = ON");
  }
  ~Connection() {
    // The statements go first, because sqlite3_close refuses to close a connection that still has
    // any.
    statements_.clear();
    sqlite3_close(db_);
  }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  void Exec(const char* sql) {
    if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK) {
      Fail(db_, std::string("run ") + sql);
    }
  }
  // Returns the statement for `sql`, prepared on its first use. The map compares the pointer and
  // not the text, so `sql` must be a string literal or live as long as the connection. Asking
  // again for the same literal resets the statement and hands out the same object, so one must be
  // finished with before the next is asked for.
  Statement& Query(const char* sql) {
    auto [it, added] = statements_.try_emplace(sql);
    if (added) {
      try {
        it->second = std::make_unique<Statement>(db_, sql);
      } catch (...) {
        // The entry was made before the statement; left in place, it would give a null pointer to
        // the next call.
        statements_.erase(it);
        throw;
      }
    }
    // Clears whatever an earlier user left, such as a row it returned from without a Reset.
    it->second->Reset();
    return *it->second;
  }
  sqlite3* db() { return db_; }

 private:
  sqlite3* db_ = nullptr;
  std::map<const char*, std::unique_ptr<Statement>> statements_;
};

// A transaction that rolls back unless committed.
class Transaction {
 public:
  Transaction(Connection& c, const char* begin) : c_(c) { c_.Exec(begin); }
  ~Transaction() {
    if (done_) return;
    // A query left mid-way (an early answer) is ended first, so the rollback ends it all.
    for (sqlite3_stmt* s = sqlite3_next_stmt(c_.db(), nullptr); s != nullptr;
         s = sqlite3_next_stmt(c_.db(), s)) {
      sqlite3_reset(s);
    }
    // Run directly and not through Exec, which throws: a destructor may be running because of
    // another exception. Its result is not looked at.
    sqlite3_exec(c_.db(), "ROLLBACK", nullptr, nullptr, nullptr);
  }
  void Commit() {
    c_.Exec("COMMIT");
    // Set only after COMMIT has succeeded, so a commit that throws is still rolled back by the
    // destructor.
    done_ = true;
  }

 private:
  Connection& c_;
  bool done_ = false;
};

// Reads by position, so its numbers must follow the order of GAME_COLUMNS.
GameRow ReadGame(const Statement& s) {
  GameRow row;
  row.id = s.Text(0);
  row.name = s.Text(1);
  row.score = static_cast<int>(s.Int(2));
  row.level = static_cast<int>(s.Int(3));
  row.waves = static_cast<int>(s.Int(4));
  row.refreshes = static_cast<uint64_t>(s.Int(5));
  row.receivedUs = s.Int(6);
  row.rules = static_cast<int>(s.Int(7));
  return row;
}

// A query using this has to call the games table g and the names table n.
#define GAME_COLUMNS "g.id, n.name, g.score, g.level, g.waves, g.refreshes, g.received_us, g.rules"

// A day's games (?1), each name's best of them first in its name's order.
#define DAILY_BEST                                                                       \
  "WITH ranked AS (SELECT g.id, g.folded, g.score, g.received_us, ROW_NUMBER() OVER "    \
  "(PARTITION BY g.folded ORDER BY g.score DESC, g.received_us, g.id) AS place FROM "    \
  "daily_games d JOIN games g ON g.id = d.id WHERE d.day = ?1), best AS (SELECT * FROM " \
  "ranked WHERE place = 1) "

// The board's tables behind a pool of connections. A row in `names` carries the number of its
// games and a copy of its best one, so that ranks and the table need no search through `games`;
// AddGame and DeleteGame must keep that copy true within the same transaction as the game itself.
// Each method that writes takes its Lease before its Transaction, so the rollback or commit is
// over before the connection goes back to the pool.
class SqliteStore final : public Store {
 public:
  explicit SqliteStore(std::string path) : path_(std::move(path)) {
    Connection& c = Take();
    try {
      // Outside the transaction, since SQLite cannot change to write-ahead logging inside one. The
      // mode is stored in the file, so later connections need not set it.
      c.Exec("PRAGMA journal_mode = WAL");
      // IMMEDIATE takes the write lock before the version is read. Of two servers opening a new
      // file together, the second waits and then finds the tables made.
      Transaction t(c, "BEGIN IMMEDIATE");
      c.Exec("CREATE TABLE IF NOT EXISTS board_meta (key TEXT PRIMARY KEY, value TEXT NOT NULL)");
      Statement& v = c.Query("SELECT value FROM board_meta WHERE key = 'schema'");
      // A new database has no such row and counts as version 0.
      const int version = v.Step() ? std::stoi(v.Text(0)) : 0;
      v.Reset();
      if (version > kSchemaVersion) {
        throw StoreRefused("the database " + path_ + " is of schema version " +
                           std::to_string(version) + ", newer than this server's " +
                           std::to_string(kSchemaVersion) + ": run a newer rowfall-board");
      }
      // Each step brings the file from one version to the next: a new file runs both, one of
      // version 1 only the second. A later change needs a step of its own, as files that have
      // passed this one never run it again.
      if (version < 1) {
        c.Exec(
            "CREATE TABLE names (folded TEXT PRIMARY KEY, name TEXT NOT NULL, key_hash BLOB NOT "
            "NULL, claimed_us INTEGER NOT NULL, games INTEGER NOT NULL, best_game TEXT, "
            "best_score INTEGER, best_us INTEGER)");
        // The same order as BestByName's, so a page can be read from the index without sorting all
        // the names; games_best does this for AllGames.
        c.Exec("CREATE INDEX names_best ON names (best_score DESC, best_us, folded)");
        c.Exec(
            "CREATE TABLE games (id TEXT PRIMARY KEY, folded TEXT NOT NULL REFERENCES names "
            "(folded), score INTEGER NOT NULL, level INTEGER NOT NULL, waves INTEGER NOT NULL, "
            "refreshes INTEGER NOT NULL, received_us INTEGER NOT NULL, rules INTEGER NOT NULL, "
            "recording BLOB NOT NULL)");
        c.Exec("CREATE INDEX games_best ON games (score DESC, received_us, id)");
        c.Exec("CREATE INDEX games_name ON games (folded)");
      }
      if (version < 2) {
        c.Exec(
            "CREATE TABLE daily_games (id TEXT PRIMARY KEY REFERENCES games (id) ON DELETE "
            "CASCADE, day TEXT NOT NULL)");
        c.Exec("CREATE INDEX daily_games_day ON daily_games (day)");
      }
      // A secret is made at every start but stored only when there is none yet. The one in the
      // file is read back below, so it stays the same over restarts.
      c.Query("INSERT OR IGNORE INTO board_meta (key, value) VALUES ('daily-secret', ?)")
          .Bind(1, NewDailySecret())
          .Run();
      Statement& secret = c.Query("SELECT value FROM board_meta WHERE key = 'daily-secret'");
      if (secret.Step()) dailySecret_ = secret.Text(0);
      secret.Reset();
      // Written in the same transaction as the tables, so the version never claims a step that did
      // not complete.
      c.Query("INSERT OR REPLACE INTO board_meta (key, value) VALUES ('schema', ?)")
          .Bind(1, std::to_string(kSchemaVersion))
          .Run();
      t.Commit();
    } catch (...) {
      // The Transaction has already rolled back when the handler runs. The connection goes back to
      // idle_, which closes it as the failed object's members are destroyed.
      Give(c);
      throw;
    }
    Give(c);
  }

  std::optional<GameRow> FindGame(const std::string& id) override {
    Lease c(*this);
    Statement& s = c->Query("SELECT " GAME_COLUMNS
                            " FROM games g JOIN names n ON n.folded = g.folded WHERE g.id = ?");
    s.Bind(1, id);
    if (!s.Step()) return std::nullopt;
    GameRow row = ReadGame(s);
    // Ends the read. A connection returned to the pool in the middle of a query would hold on to
    // an old view of the database.
    s.Reset();
    return row;
  }

  std::optional<std::string> Recording(const std::string& id) override {
    Lease c(*this);
    Statement& s = c->Query("SELECT recording FROM games WHERE id = ?");
    s.Bind(1, id);
    if (!s.Step()) return std::nullopt;
    std::string text = s.Text(0);
    s.Reset();
    return text;
  }

  std::optional<NameRow> FindName(const std::string& folded) override {
    Lease c(*this);
    Statement& s = c->Query("SELECT name, key_hash, games FROM names WHERE folded = ?");
    s.Bind(1, folded);
    if (!s.Step()) return std::nullopt;
    // The last field says whether the name is released, which is stored as an empty key_hash.
    NameRow row{s.Text(0), folded, s.DigestAt(1), s.Int(2), s.Text(1).empty()};
    s.Reset();
    return row;
  }

  // Decides and writes in one transaction. The checks come in the order duplicate id, key, quota,
  // score, and each early return lets the Transaction undo everything, a name claimed a moment
  // before included. A game that passes goes into `games`, into `daily_games` when it has a day,
  // and into its name's count and best.
  Added AddGame(const NewGame& game, int64_t quota) override {
    Lease c(*this);
    // The write lock is taken before the first read, so no other game can change the count or the
    // best between the checks and the writes.
    Transaction t(*c, "BEGIN IMMEDIATE");
    const GameRow& g = game.row;
    const std::string folded = FoldName(g.name);
    {
      Statement& s = c->Query("SELECT 1 FROM games WHERE id = ?");
      s.Bind(1, g.id);
      if (s.Step()) return Added::Duplicate;
    }
    Statement& s =
        c->Query("SELECT key_hash, games, best_score, best_us FROM names WHERE folded = ?");
    s.Bind(1, folded);
    // Stays true for a new name and for one whose games were all deleted, whose best_score is
    // NULL: their next game is the best.
    bool better = true;
    if (s.Step()) {
      const bool released = s.Text(0).empty();
      // The key is compared only for a name that someone holds; a released one may be taken with
      // any key.
      if (!released && !SameDigest(s.DigestAt(0), game.keyHash)) return Added::WrongKey;
      // With a quota of 100, a name that has 100 games gets no 101st. DeleteGame lowers the count
      // and so makes room again.
      if (s.Int(1) >= quota) return Added::QuotaReached;
      if (!s.IsNull(2)) {
        // An equal score wins only when it was received earlier: 1200 received at 40 replaces 1200
        // received at 50, but not the other way round.
        better = g.score > s.Int(2) || (g.score == s.Int(2) && g.receivedUs < s.Int(3));
      }
      s.Reset();
      if (released) {
        // A released name is claimed again as a new one is: by a game that scored.
        if (g.score <= 0) return Added::NeedsScore;
        // The spelling, the key and the time of the claim are replaced, while the games, their
        // count and the best stay with the name.
        c->Query("UPDATE names SET name = ?, key_hash = ?, claimed_us = ? WHERE folded = ?")
            .Bind(1, g.name)
            .BindBlob(2, game.keyHash.data(), game.keyHash.size())
            .Bind(3, g.receivedUs)
            .Bind(4, folded)
            .Run();
      }
    } else {
      s.Reset();
      if (g.score <= 0) return Added::NeedsScore;
      // The name has to exist before the game that refers to it. It starts with 0 games, and the
      // update at the end counts this one.
      c->Query(
           "INSERT INTO names (folded, name, key_hash, claimed_us, games) VALUES (?, ?, ?, ?, 0)")
          .Bind(1, folded)
          .Bind(2, g.name)
          .BindBlob(3, game.keyHash.data(), game.keyHash.size())
          .Bind(4, g.receivedUs)
          .Run();
    }
    c->Query(
         "INSERT INTO games (id, folded, score, level, waves, refreshes, received_us, rules, "
         "recording) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)")
        .Bind(1, g.id)
        .Bind(2, folded)
        .Bind(3, g.score)
        .Bind(4, g.level)
        .Bind(5, g.waves)
        .Bind(6, static_cast<int64_t>(g.refreshes))
        .Bind(7, g.receivedUs)
        .Bind(8, g.rules)
        .BindBlob(9, game.recording.data(), game.recording.size())
        .Run();
    // After the insert into `games`, which this row refers to. An empty day means that the game is
    // not a daily one.
    if (!game.day.empty()) {
      c->Query("INSERT INTO daily_games (id, day) VALUES (?, ?)")
          .Bind(1, g.id)
          .Bind(2, game.day)
          .Run();
    }
    if (better) {
      c->Query(
           "UPDATE names SET games = games + 1, best_game = ?, best_score = ?, best_us = ? WHERE "
           "folded = ?")
          .Bind(1, g.id)
          .Bind(2, g.score)
          .Bind(3, g.receivedUs)
          .Bind(4, folded)
          .Run();
    } else {
      c->Query("UPDATE names SET games = games + 1 WHERE folded = ?").Bind(1, folded).Run();
    }
    t.Commit();
    return Added::Added;
  }

  // One more than the number of names ahead: with two ahead the rank is 3. Ties go to the earlier
  // best and then to the lower folded name, the order BestByName lists them in, so the two must
  // change together. For an unknown name nothing is counted and the result is 1, so the caller has
  // to know that the name exists.
  int64_t NameRank(const std::string& folded) override {
    Lease c(*this);
    Statement& s = c->Query(
        "SELECT 1 + COUNT(*) FROM names o, names n WHERE n.folded = ?1 AND (o.best_score > "
        "n.best_score OR (o.best_score = n.best_score AND (o.best_us < n.best_us OR (o.best_us = "
        "n.best_us AND o.folded < n.folded))))");
    s.Bind(1, folded);
    const int64_t rank = s.Step() ? s.Int(0) : 0;
    s.Reset();
    return rank;
  }

  // Works as NameRank does but over single games, with the id as the last tie-break, as in
  // AllGames. An unknown id gives 1 here too.
  int64_t GameRank(const std::string& id) override {
    Lease c(*this);
    Statement& s = c->Query(
        "SELECT 1 + COUNT(*) FROM games o, games g WHERE g.id = ?1 AND (o.score > g.score OR "
        "(o.score = g.score AND (o.received_us < g.received_us OR (o.received_us = "
        "g.received_us AND o.id < g.id))))");
    s.Bind(1, id);
    const int64_t rank = s.Step() ? s.Int(0) : 0;
    s.Reset();
    return rank;
  }

  // The join on best_game leaves out names without games. The folded name makes the order
  // complete, so pages neither repeat nor skip a row while the table stays unchanged.
  std::vector<GameRow> BestByName(int64_t limit, int64_t offset) override {
    Lease c(*this);
    return Rows(c->Query("SELECT " GAME_COLUMNS
                         " FROM names n JOIN games g ON g.id = n.best_game ORDER BY n.best_score "
                         "DESC, n.best_us, n.folded LIMIT ? OFFSET ?"),
                limit, offset);
  }

  std::vector<GameRow> AllGames(int64_t limit, int64_t offset) override {
    Lease c(*this);
    return Rows(c->Query("SELECT " GAME_COLUMNS
                         " FROM games g JOIN names n ON n.folded = g.folded ORDER BY g.score "
                         "DESC, g.received_us, g.id LIMIT ? OFFSET ?"),
                limit, offset);
  }

  // Leaves out names whose games were all deleted, so that the count agrees with the rows of
  // BestByName.
  int64_t CountNames() override { return Count("SELECT COUNT(*) FROM names WHERE games > 0"); }
  int64_t CountGames() override { return Count("SELECT COUNT(*) FROM games"); }

  // The count is dropped: what matters is that reading a table throws when the database cannot be
  // used.
  void Check() override { Count("SELECT COUNT(*) FROM board_meta"); }

  // Read once by the constructor and not changed afterwards, so it needs neither a connection nor
  // a lock.
  std::string DailySecret() override { return dailySecret_; }

  std::optional<std::string> DailyDate(const std::string& id) override {
    Lease c(*this);
    Statement& s = c->Query("SELECT day FROM daily_games WHERE id = ?");
    s.Bind(1, id);
    if (!s.Step()) return std::nullopt;
    std::string day = s.Text(0);
    s.Reset();
    return day;
  }

  // DAILY_BEST numbers each name's games of the day from the best down and keeps number 1: a name
  // with 900 and 700 that day appears once, with 900.
  std::vector<GameRow> DailyBest(const std::string& day, int64_t limit, int64_t offset) override {
    Lease c(*this);
    Statement& s = c->Query(DAILY_BEST "SELECT " GAME_COLUMNS
                                       " FROM best b JOIN games g ON g.id = b.id JOIN names n ON "
                                       "n.folded = g.folded ORDER BY g.score DESC, g.received_us, "
                                       "g.folded LIMIT ?2 OFFSET ?3");
    s.Bind(1, day);
    // The day is parameter 1, so the limit and the offset are 2 and 3.
    return Rows(s, limit, offset, 2);
  }

  int64_t CountDailyNames(const std::string& day) override {
    Lease c(*this);
    Statement& s = c->Query(
        "SELECT COUNT(DISTINCT g.folded) FROM daily_games d JOIN games g ON g.id = d.id WHERE "
        "d.day = ?");
    s.Bind(1, day);
    const int64_t n = s.Step() ? s.Int(0) : 0;
    s.Reset();
    return n;
  }

  // The outer join keeps the day's leader, who has nobody ahead: COUNT(o.id) is 0 and the rank 1.
  // COUNT(n.id) is 0 only when the name has no game that day, which gives rank 0 and so differs
  // from first place.
  int64_t DailyRank(const std::string& day, const std::string& folded) override {
    Lease c(*this);
    Statement& s = c->Query(
        DAILY_BEST
        "SELECT 1 + COUNT(o.id), COUNT(n.id) FROM best n LEFT JOIN best o ON o.score > n.score OR "
        "(o.score = n.score AND (o.received_us < n.received_us OR (o.received_us = "
        "n.received_us AND o.folded < n.folded))) WHERE n.folded = ?2");
    s.Bind(1, day).Bind(2, folded);
    const int64_t rank = s.Step() && s.Int(1) > 0 ? s.Int(0) : 0;
    s.Reset();
    return rank;
  }

  std::vector<NameSummary> ListNames() override {
    Lease c(*this);
    Statement& s = c->Query(
        "SELECT name, folded, games, best_score, length(key_hash), claimed_us FROM names ORDER "
        "BY folded");
    std::vector<NameSummary> names;
    while (s.Step()) {
      // An empty key_hash marks a released name. The best stays empty for a name without games, so
      // that it is not taken for a score of 0.
      NameSummary n{s.Text(0), s.Text(1), s.Int(2), std::nullopt, s.Int(4) == 0, s.Int(5)};
      if (!s.IsNull(3)) n.best = static_cast<int>(s.Int(3));
      names.push_back(std::move(n));
    }
    s.Reset();
    return names;
  }

  std::vector<GameRow> GamesOf(const std::string& folded) override {
    Lease c(*this);
    Statement& s = c->Query("SELECT " GAME_COLUMNS
                            " FROM games g JOIN names n ON n.folded = g.folded WHERE g.folded = ? "
                            "ORDER BY g.score DESC, g.received_us, g.id");
    s.Bind(1, folded);
    std::vector<GameRow> rows;
    while (s.Step()) rows.push_back(ReadGame(s));
    s.Reset();
    return rows;
  }

  Renamed RenameName(const std::string& folded, const std::string& name) override {
    Lease c(*this);
    Transaction t(*c, "BEGIN IMMEDIATE");
    if (!Exists(*c, "SELECT 1 FROM names WHERE folded = ?", folded)) return Renamed::NoSuchName;
    const std::string to = FoldName(name);
    // The folded form is the same, so only the displayed spelling changes and no game has to move.
    if (to == folded) {
      c->Query("UPDATE names SET name = ? WHERE folded = ?").Bind(1, name).Bind(2, folded).Run();
    } else {
      // A released name, or one without games, still has its row and clashes as well.
      if (Exists(*c, "SELECT 1 FROM names WHERE folded = ?", to)) return Renamed::Clash;
      // The folded name is the key its games point at: a new row, the games moved to it, the
      // old row gone.
      c->Query(
           "INSERT INTO names (folded, name, key_hash, claimed_us, games, best_game, best_score, "
           "best_us) SELECT ?, ?, key_hash, claimed_us, games, best_game, best_score, best_us "
           "FROM names WHERE folded = ?")
          .Bind(1, to)
          .Bind(2, name)
          .Bind(3, folded)
          .Run();
      // The order matters because references are checked after each statement: the games can move
      // only once the new row exists, and the old row can go only when no game points at it.
      c->Query("UPDATE games SET folded = ? WHERE folded = ?").Bind(1, to).Bind(2, folded).Run();
      c->Query("DELETE FROM names WHERE folded = ?").Bind(1, folded).Run();
    }
    t.Commit();
    return Renamed::Renamed;
  }

  bool ReleaseName(const std::string& folded) override {
    Lease c(*this);
    Transaction t(*c, "BEGIN IMMEDIATE");
    // An empty blob and not NULL, which the column does not allow. The games and the best stay,
    // and AddGame lets the next scoring game claim the name.
    c->Query("UPDATE names SET key_hash = X'' WHERE folded = ?").Bind(1, folded).Run();
    // The update touches one row or none, so this tells whether the name exists; a name already
    // released counts as found.
    const bool found = sqlite3_changes(c->db()) == 1;
    t.Commit();
    return found;
  }

  bool DeleteGame(const std::string& id) override {
    Lease c(*this);
    Transaction t(*c, "BEGIN IMMEDIATE");
    Statement& s = c->Query("SELECT folded FROM games WHERE id = ?");
    s.Bind(1, id);
    if (!s.Step()) return false;
    // Copied before the Reset, after which the row can no longer be read.
    const std::string folded = s.Text(0);
    s.Reset();
    // The game's row in daily_games goes with it through ON DELETE CASCADE.
    c->Query("DELETE FROM games WHERE id = ?").Bind(1, id).Run();
    // Run after the delete, so the subqueries see only the games left: of 900 and 700, deleting
    // the 900 makes 700 the best. All three share one order and so pick the same game. After the
    // last game they give NULL, and the name stays with 0 games and its key.
    c->Query(
         "UPDATE names SET games = games - 1, best_game = (SELECT id FROM games WHERE folded = "
         "?1 ORDER BY score DESC, received_us, id LIMIT 1), best_score = (SELECT score FROM "
         "games WHERE folded = ?1 ORDER BY score DESC, received_us, id LIMIT 1), best_us = "
         "(SELECT received_us FROM games WHERE folded = ?1 ORDER BY score DESC, received_us, id "
         "LIMIT 1) WHERE folded = ?1")
        .Bind(1, folded)
        .Run();
    t.Commit();
    return true;
  }

  std::optional<int64_t> DeleteName(const std::string& folded) override {
    Lease c(*this);
    Transaction t(*c, "BEGIN IMMEDIATE");
    if (!Exists(*c, "SELECT 1 FROM names WHERE folded = ?", folded)) return std::nullopt;
    // The games go first, as a name that games still refer to cannot be deleted.
    c->Query("DELETE FROM games WHERE folded = ?").Bind(1, folded).Run();
    // Read before the next statement replaces it. Rows removed from daily_games by the cascade are
    // not counted, so this is the number of games; 0 means a name without games, and an empty
    // result no such name.
    const int64_t games = sqlite3_changes(c->db());
    c->Query("DELETE FROM names WHERE folded = ?").Bind(1, folded).Run();
    t.Commit();
    return games;
  }

 private:
  // A connection of the pool for as long as it lives.
  class Lease {
   public:
    explicit Lease(SqliteStore& store) : store_(store), c_(store.Take()) {}
    // Gives the connection back on every way out, exceptions included. The store must outlive its
    // leases.
    ~Lease() { store_.Give(c_); }
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;
    Connection* operator->() { return &c_; }
    Connection& operator*() { return c_; }

   private:
    SqliteStore& store_;
    Connection& c_;
  };

  // Hands out an idle connection or opens a new one. The caller owns it until Give, which is why
  // the pointer is released from the list. Nothing limits their number: the pool grows to the most
  // that were in use at the same time, and keeps them.
  Connection& Take() {
    {
      std::lock_guard lock(mutex_);
      if (!idle_.empty()) {
        Connection* c = idle_.back().release();
        idle_.pop_back();
        return *c;
      }
    }
    // Opened after the lock is released, so a slow open does not hold up threads that return or
    // take other connections.
    return *new Connection(path_);
  }
  void Give(Connection& c) {
    std::lock_guard lock(mutex_);
    idle_.emplace_back(&c);
  }

  // The rows of a query whose limit and offset are its parameters `first` and `first` + 1.
  std::vector<GameRow> Rows(Statement& s, int64_t limit, int64_t offset, int first = 1) {
    // Other parameters are bound by the caller beforehand; Query has already cleared the old ones.
    s.Bind(first, limit).Bind(first + 1, offset);
    std::vector<GameRow> rows;
    while (s.Step()) rows.push_back(ReadGame(s));
    s.Reset();
    return rows;
  }

  // Runs on the caller's connection, and so inside its transaction: what it finds stays true until
  // the commit.
  static bool Exists(Connection& c, const char* sql, const std::string& value) {
    Statement& s = c.Query(sql);
    s.Bind(1, value);
    const bool found = s.Step();
    s.Reset();
    return found;
  }

  int64_t Count(const char* sql) {
    Lease c(*this);
    Statement& s = c->Query(sql);
    const int64_t n = s.Step() ? s.Int(0) : 0;
    s.Reset();
    return n;
  }

  std::string path_;
  std::string dailySecret_;
  // Guards idle_ alone; a connection that has been taken out is used without it.
  std::mutex mutex_;
  std::vector<std::unique_ptr<Connection>> idle_;
};

}  // namespace

std::unique_ptr<Store> OpenSqliteStore(const std::string& path) {
  return std::make_unique<SqliteStore>(path);
}

}  // namespace rowfall::board
