// The board in PostgreSQL, for several servers over one database: every server is stateless,
// a unique index on the folded name decides between claims made at once on different
// servers, and the schema is created and brought up to date under an advisory lock, so
// servers starting together do it once. The password comes from libpq's own PGPASSWORD or
// password file, never from the URL.
#include <libpq-fe.h>

#include <cstring>
#include <mutex>

#include "board/daily.h"
#include "board/store.h"

namespace rowfall::board {
namespace {

// The advisory lock that one server at a time holds while it looks at the schema.
constexpr int64_t kSchemaLock = 0x526f7746616c6c;  // "RowFall"

// Each statement the store runs, prepared once on each connection under its index.
enum Query : int {
  // The order is that of kSql: the number picks the SQL there and, written as text, names the
  // prepared statement. An entry added at different places in the two lists makes the queries
  // after it run the wrong statement.
  kFindGame,
  kRecording,
  kFindName,
  kClaim,
  kLockName,
  kAddGame,
  kSetBest,
  kCountGame,
  kNameRank,
  kGameRank,
  kBestByName,
  kAllGames,
  kCountNames,
  kCountGames,
  kCheck,
  kAddDaily,
  kDailyDate,
  kDailyBest,
  kCountDaily,
  kDailyRank,
  kReclaim,
  kListNames,
  kGamesOf,
  kRenameTo,
  kMoveGames,
  kDeleteNameRow,
  kSetName,
  kRelease,
  kGameName,
  kDeleteGame,
  kAfterDelete,
  kDeleteGamesOf,
  // Sizes kSql and ends the loop in Prepare, so it stays last.
  kQueries
};

// ReadGame takes these by position, so a column added or moved here must be moved there too. The
// statement around it has to call games `g` and names `n`.
#define GAME_COLUMNS "g.id, n.name, g.score, g.level, g.waves, g.refreshes, g.received_us, g.rules"

// A day's games ($1), each name's best of them first in its name's order.
#define DAILY_BEST                                                                       \
  "WITH ranked AS (SELECT g.id, g.folded, g.score, g.received_us, ROW_NUMBER() OVER "    \
  "(PARTITION BY g.folded ORDER BY g.score DESC, g.received_us, g.id) AS place FROM "    \
  "daily_games d JOIN games g ON g.id = d.id WHERE d.day = $1), best AS (SELECT * FROM " \
  "ranked WHERE place = 1) "

// A rank is one more than the rows ahead, by the same order as the matching list: higher score,
// then earlier time, then the smaller id or folded name. With 900, 700 received at 5 and 700
// received at 8, the last has two ahead and ranks 3. A change to a list's order has to be made in
// its rank as well, or places and pages disagree.
constexpr const char* kSql[kQueries] = {
    "SELECT " GAME_COLUMNS " FROM games g JOIN names n ON n.folded = g.folded WHERE g.id = $1",
    "SELECT recording FROM games WHERE id = $1",
    "SELECT name, encode(key_hash, 'hex'), games FROM names WHERE folded = $1",
    "INSERT INTO names (folded, name, key_hash, claimed_us, games) VALUES ($1, $2, "
    "decode($3, 'hex'), $4, 0) ON CONFLICT (folded) DO NOTHING",
    "SELECT encode(key_hash, 'hex'), games, best_score, best_us FROM names WHERE folded = $1 FOR "
    "UPDATE",
    "INSERT INTO games (id, folded, score, level, waves, refreshes, received_us, rules, "
    "recording) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9) ON CONFLICT (id) DO NOTHING",
    "UPDATE names SET games = games + 1, best_game = CASE WHEN $2 THEN $3 ELSE best_game END, "
    "best_score = CASE WHEN $2 THEN $4::integer ELSE best_score END, best_us = CASE WHEN $2 THEN "
    "$5::bigint ELSE best_us END WHERE folded = $1",
    "SELECT 1 FROM games WHERE id = $1",
    "SELECT 1 + COUNT(*) FROM names o, names n WHERE n.folded = $1 AND (o.best_score > "
    "n.best_score OR (o.best_score = n.best_score AND (o.best_us < n.best_us OR (o.best_us = "
    "n.best_us AND o.folded < n.folded))))",
    "SELECT 1 + COUNT(*) FROM games o, games g WHERE g.id = $1 AND (o.score > g.score OR "
    "(o.score = g.score AND (o.received_us < g.received_us OR (o.received_us = g.received_us "
    "AND o.id < g.id))))",
    "SELECT " GAME_COLUMNS
    " FROM names n JOIN games g ON g.id = n.best_game ORDER BY n.best_score DESC, n.best_us, "
    "n.folded LIMIT $1 OFFSET $2",
    "SELECT " GAME_COLUMNS
    " FROM games g JOIN names n ON n.folded = g.folded ORDER BY g.score DESC, g.received_us, "
    "g.id LIMIT $1 OFFSET $2",
    "SELECT COUNT(*) FROM names WHERE games > 0",
    "SELECT COUNT(*) FROM games",
    "SELECT 1",
    "INSERT INTO daily_games (id, day) VALUES ($1, $2)",
    "SELECT day FROM daily_games WHERE id = $1",
    DAILY_BEST "SELECT " GAME_COLUMNS
               " FROM best b JOIN games g ON g.id = b.id JOIN names n ON n.folded = g.folded "
               "ORDER BY g.score DESC, g.received_us, g.folded LIMIT $2 OFFSET $3",
    "SELECT COUNT(DISTINCT g.folded) FROM daily_games d JOIN games g ON g.id = d.id WHERE d.day "
    "= $1",
    DAILY_BEST
    "SELECT 1 + COUNT(o.id), COUNT(n.id) FROM best n LEFT JOIN best o ON o.score > n.score OR "
    "(o.score = n.score AND (o.received_us < n.received_us OR (o.received_us = n.received_us "
    "AND o.folded < n.folded))) WHERE n.folded = $2",
    "UPDATE names SET name = $2, key_hash = decode($3, 'hex'), claimed_us = $4 WHERE folded = $1",
    "SELECT name, folded, games, best_score, octet_length(key_hash), claimed_us FROM names ORDER "
    "BY folded COLLATE \"C\"",
    "SELECT " GAME_COLUMNS
    " FROM games g JOIN names n ON n.folded = g.folded WHERE g.folded = $1 ORDER BY g.score "
    "DESC, g.received_us, g.id",
    "INSERT INTO names (folded, name, key_hash, claimed_us, games, best_game, best_score, "
    "best_us) SELECT $2, $3, key_hash, claimed_us, games, best_game, best_score, best_us FROM "
    "names WHERE folded = $1 ON CONFLICT (folded) DO NOTHING",
    "UPDATE games SET folded = $2 WHERE folded = $1",
    "DELETE FROM names WHERE folded = $1",
    "UPDATE names SET name = $2 WHERE folded = $1",
    "UPDATE names SET key_hash = ''::bytea WHERE folded = $1",
    "SELECT folded FROM games WHERE id = $1",
    "DELETE FROM games WHERE id = $1",
    "UPDATE names SET games = games - 1, best_game = b.id, best_score = b.score, best_us = "
    "b.received_us FROM (SELECT $1::text AS folded) f LEFT JOIN LATERAL (SELECT id, score, "
    "received_us FROM games WHERE folded = $1 ORDER BY score DESC, received_us, id LIMIT 1) b "
    "ON true WHERE names.folded = f.folded",
    "DELETE FROM games WHERE folded = $1",
};

// The text PQgetvalue points to belongs to the result, so a Result has to live until its values
// are copied out.
struct ResultFree {
  void operator()(PGresult* r) const { PQclear(r); }
};
using Result = std::unique_ptr<PGresult, ResultFree>;

// libpq ends its messages with a newline and may spread them over several lines; a null text
// becomes an empty line.
std::string OneLine(const char* text) {
  std::string line = text == nullptr ? "" : text;
  while (!line.empty() && (line.back() == '\n' || line.back() == ' ')) line.pop_back();
  for (char& c : line) {
    if (c == '\n' || c == '\t') c = ' ';
  }
  return line;
}

// One parameter: text, or bytes sent as they are.
struct Param {
  std::string value;
  bool binary = false;
};

// Numbers travel as decimal text and the server reads them into the parameter's type; an int
// widens to this overload.
Param P(int64_t v) {
  return {std::to_string(v), false};
}
Param P(std::string v) {
  return {std::move(v), false};
}
// Sent with its length, so zero bytes inside a recording arrive; a text parameter would end at the
// first one.
Param Bytes(std::string v) {
  return {std::move(v), true};
}

// One session with the server. Nothing here locks, so one thread at a time may use it, which
// holding it through a Lease ensures.
class Connection {
 public:
  explicit Connection(const std::string& url) : pg_(PQconnectdb(url.c_str())) {
    if (pg_ == nullptr || PQstatus(pg_) != CONNECTION_OK) {
      const std::string message = pg_ ? OneLine(PQerrorMessage(pg_)) : "out of memory";
      // libpq hands back an object even when connecting failed, and the destructor does not run
      // for a constructor that throws, so it is released here, after its message was copied.
      // PQfinish takes null as well.
      PQfinish(pg_);
      throw StoreUnavailable("cannot connect to the database: " + message);
    }
    // The server's notices (a table that is there already) are not the board's to print.
    PQsetNoticeProcessor(
        pg_, [](void*, const char*) {}, nullptr);
  }
  ~Connection() { PQfinish(pg_); }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // Reads the state libpq last saw and sends nothing: a connection whose server has gone still
  // looks healthy until a statement on it fails.
  bool Healthy() const { return PQstatus(pg_) == CONNECTION_OK; }

  // A statement without parameters (the schema's, and transactions'), and its rows.
  Result Exec(const char* sql) {
    // Check throws or leaves the accepted result in last_, from where it is moved to the caller.
    Check(Result(PQexec(pg_, sql)), sql);
    return std::move(last_);
  }

  Result Run(Query q, const std::vector<Param>& params, bool binaryResult = false) {
    // Prepared at the first Run rather than on connecting, because the statements name tables that
    // Migrate may have yet to create through Exec. The session keeps prepared statements even if
    // the transaction they were made in is rolled back.
    if (!prepared_) Prepare();
    std::vector<const char*> values;
    std::vector<int> lengths;
    std::vector<int> formats;
    for (const Param& p : params) {
      // Pointers into `params`, which outlives the call. For text, libpq ignores the length and
      // reads up to the terminating zero that std::string supplies.
      values.push_back(p.value.data());
      lengths.push_back(static_cast<int>(p.value.size()));
      formats.push_back(p.binary ? 1 : 0);
    }
    Result r(PQexecPrepared(pg_, std::to_string(q).c_str(), static_cast<int>(params.size()),
                            values.data(), lengths.data(), formats.data(), binaryResult ? 1 : 0));
    Check(std::move(r), kSql[q]);
    return std::move(last_);
  }

 private:
  void Prepare() {
    for (int q = 0; q < kQueries; ++q) {
      // No parameter types are given, so the server infers them from the SQL; the casts in kSql
      // settle them where they are written.
      Check(Result(PQprepare(pg_, std::to_string(q).c_str(), kSql[q], 0, nullptr)), kSql[q]);
    }
    prepared_ = true;
  }

  void Check(Result r, const char*) {
    // No result at all, as when memory runs out or the statement could not be sent, counts as a
    // failure, and the message then comes from the connection.
    const ExecStatusType status = r ? PQresultStatus(r.get()) : PGRES_FATAL_ERROR;
    if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) {
      last_ = std::move(r);
      return;
    }
    // SQLSTATE's first two characters are its class. 22003, a number out of range, ends in
    // StoreRefused; 40P01, a deadlock, ends in StoreUnavailable, as does a failure without a
    // state.
    const char* state = r ? PQresultErrorField(r.get(), PG_DIAG_SQLSTATE) : nullptr;
    const std::string message = "the database cannot answer: " +
                                OneLine(r ? PQresultErrorMessage(r.get()) : PQerrorMessage(pg_));
    // Data that the database cannot hold (it should never come to this) is refused, the rest
    // (a connection lost, a database shutting down, a full disk, a lock) is for later.
    if (state != nullptr &&
        (std::strncmp(state, "22", 2) == 0 || std::strncmp(state, "42", 2) == 0)) {
      throw StoreRefused(message);
    }
    throw StoreUnavailable(message);
  }

  PGconn* pg_;
  bool prepared_ = false;
  Result last_;
};

// Copies by length, so a recording fetched in binary is whole even with zero bytes in it.
std::string Text(PGresult* r, int row, int col) {
  return std::string(PQgetvalue(r, row, col), static_cast<size_t>(PQgetlength(r, row, col)));
}
// A null column reads as empty text, on which stoll throws, so a column that may be null is tested
// with PQgetisnull first.
int64_t Int(PGresult* r, int row, int col) {
  return std::stoll(PQgetvalue(r, row, col));
}

GameRow ReadGame(PGresult* r, int row) {
  GameRow g;
  g.id = Text(r, row, 0);
  g.name = Text(r, row, 1);
  g.score = static_cast<int>(Int(r, row, 2));
  g.level = static_cast<int>(Int(r, row, 3));
  g.waves = static_cast<int>(Int(r, row, 4));
  g.refreshes = static_cast<uint64_t>(Int(r, row, 5));
  g.receivedUs = Int(r, row, 6);
  g.rules = static_cast<int>(Int(r, row, 7));
  return g;
}

// Reads run as single statements on a leased connection. Changes that touch several rows run in a
// transaction that locks the name's row before it changes the name's games, so games, best_score
// and the rest of the row stay in step with the games table, whichever server makes the change.
// What threads share is the idle list, under mutex_; url_ and dailySecret_ are set during
// construction and only read afterwards.
class PostgresStore final : public Store {
 public:
  explicit PostgresStore(std::string url) : url_(std::move(url)) {
    Lease c(*this);
    c->Exec("BEGIN");
    try {
      // Tables are created inside the transaction, which PostgreSQL can undo, so a step that fails
      // leaves no half-made schema behind. Ending the transaction also lets go of the advisory
      // lock.
      Migrate(*c);
      c->Exec("COMMIT");
    } catch (...) {
      c->Exec("ROLLBACK");
      throw;
    }
  }

  std::optional<GameRow> FindGame(const std::string& id) override {
    Lease c(*this);
    Result r = c->Run(kFindGame, {P(id)});
    if (PQntuples(r.get()) == 0) return std::nullopt;
    return ReadGame(r.get(), 0);
  }

  std::optional<std::string> Recording(const std::string& id) override {
    Lease c(*this);
    // Asked for in binary, the bytea comes as its own bytes and not as PostgreSQL's escaped text.
    Result r = c->Run(kRecording, {P(id)}, true);
    if (PQntuples(r.get()) == 0) return std::nullopt;
    return Text(r.get(), 0, 0);
  }

  std::optional<NameRow> FindName(const std::string& folded) override {
    Lease c(*this);
    Result r = c->Run(kFindName, {P(folded)});
    if (PQntuples(r.get()) == 0) return std::nullopt;
    NameRow row{Text(r.get(), 0, 0), folded, {}, Int(r.get(), 0, 2)};
    // An empty key hash marks a released name. Look at `released` before keyHash, which then holds
    // a mere filler.
    row.released = Text(r.get(), 0, 1).empty();
    row.keyHash = DigestFromHex(Text(r.get(), 0, 1)).value_or(Digest{});
    return row;
  }

  Added AddGame(const NewGame& game, int64_t quota) override {
    Lease c(*this);
    const GameRow& g = game.row;
    const std::string folded = FoldName(g.name);
    c->Exec("BEGIN");
    try {
      const Added added = Add(*c, game, folded, quota);
      // A refusal is rolled back too, because Add may have inserted the name before it refused.
      // With a quota of 0, a new name is claimed, then 0 >= 0 gives QuotaReached, and the rollback
      // takes the claim away again.
      c->Exec(added == Added::Added ? "COMMIT" : "ROLLBACK");
      return added;
    } catch (...) {
      // On a broken connection the ROLLBACK would throw in place of the first error, and the
      // server drops the open transaction by itself.
      if (c->Healthy()) c->Exec("ROLLBACK");
      throw;
    }
  }

  // COUNT gives a row even when the name is not there, so an unknown name also yields 1; the rank
  // does not show that the name exists. GameRank does the same for an unknown id.
  int64_t NameRank(const std::string& folded) override {
    Lease c(*this);
    return Int(c->Run(kNameRank, {P(folded)}).get(), 0, 0);
  }
  int64_t GameRank(const std::string& id) override {
    Lease c(*this);
    return Int(c->Run(kGameRank, {P(id)}).get(), 0, 0);
  }
  std::vector<GameRow> BestByName(int64_t limit, int64_t offset) override {
    return Rows(kBestByName, limit, offset);
  }
  std::vector<GameRow> AllGames(int64_t limit, int64_t offset) override {
    return Rows(kAllGames, limit, offset);
  }
  int64_t CountNames() override { return Count(kCountNames); }
  int64_t CountGames() override { return Count(kCountGames); }
  // One round trip to the database; the value is dropped, and a failure shows as the exception.
  void Check() override { Count(kCheck); }

  std::string DailySecret() override { return dailySecret_; }

  std::optional<std::string> DailyDate(const std::string& id) override {
    Lease c(*this);
    Result r = c->Run(kDailyDate, {P(id)});
    if (PQntuples(r.get()) == 0) return std::nullopt;
    return Text(r.get(), 0, 0);
  }

  std::vector<GameRow> DailyBest(const std::string& day, int64_t limit, int64_t offset) override {
    Lease c(*this);
    Result r = c->Run(kDailyBest, {P(day), P(limit), P(offset)});
    std::vector<GameRow> rows;
    for (int i = 0; i < PQntuples(r.get()); ++i) rows.push_back(ReadGame(r.get(), i));
    return rows;
  }

  int64_t CountDailyNames(const std::string& day) override {
    Lease c(*this);
    return Int(c->Run(kCountDaily, {P(day)}).get(), 0, 0);
  }

  int64_t DailyRank(const std::string& day, const std::string& folded) override {
    Lease c(*this);
    Result r = c->Run(kDailyRank, {P(day), P(folded)});
    // The second count tells whether the name played that day, since without it an absent name
    // would read as rank 1. With two names ahead the join gives two rows, so the counts are 3 and
    // 2 and the rank is 3; with none ahead the left join keeps one row, giving 1 and 1.
    return Int(r.get(), 0, 1) > 0 ? Int(r.get(), 0, 0) : 0;
  }

  std::vector<NameSummary> ListNames() override {
    Lease c(*this);
    Result r = c->Run(kListNames, {});
    std::vector<NameSummary> names;
    for (int i = 0; i < PQntuples(r.get()); ++i) {
      NameSummary n{Text(r.get(), i, 0), Text(r.get(), i, 1),     Int(r.get(), i, 2),
                    std::nullopt,        Int(r.get(), i, 4) == 0, Int(r.get(), i, 5)};
      // A name without games has a null best_score, and `best` then stays empty.
      if (!PQgetisnull(r.get(), i, 3)) n.best = static_cast<int>(Int(r.get(), i, 3));
      names.push_back(std::move(n));
    }
    return names;
  }

  std::vector<GameRow> GamesOf(const std::string& folded) override {
    Lease c(*this);
    Result r = c->Run(kGamesOf, {P(folded)});
    std::vector<GameRow> rows;
    for (int i = 0; i < PQntuples(r.get()); ++i) rows.push_back(ReadGame(r.get(), i));
    return rows;
  }

  Renamed RenameName(const std::string& folded, const std::string& name) override {
    return InTransaction<Renamed>([&](Connection& c) {
      // The lock keeps games from being added or deleted under the name while its row is replaced.
      if (PQntuples(c.Run(kLockName, {P(folded)}).get()) == 0) return Renamed::NoSuchName;
      const std::string to = FoldName(name);
      // From "Ace" to "ACE" the folded name is the same, so only the spelling shown changes and
      // the games stay where they are.
      if (to == folded) {
        c.Run(kSetName, {P(folded), P(name)});
        return Renamed::Renamed;
      }
      // The unique index decides against a name claimed meanwhile, on any server.
      if (Changed(c.Run(kRenameTo, {P(folded), P(to), P(name)})) != 1) return Renamed::Clash;
      // games.folded refers to names, which fixes the order: the new row must exist before the
      // games point to it, and the old one can go only when none do.
      c.Run(kMoveGames, {P(folded), P(to)});
      c.Run(kDeleteNameRow, {P(folded)});
      return Renamed::Renamed;
    });
  }

  // Only the key is taken away: the games, the best and the place in the lists remain, and the
  // next scoring game with room in the quota claims the name.
  bool ReleaseName(const std::string& folded) override {
    Lease c(*this);
    return Changed(c->Run(kRelease, {P(folded)})) == 1;
  }

  bool DeleteGame(const std::string& id) override {
    return InTransaction<bool>([&](Connection& c) {
      Result found = c.Run(kGameName, {P(id)});
      if (PQntuples(found.get()) == 0) return false;
      const std::string folded = Text(found.get(), 0, 0);
      // The name's row first, as a game entered under it takes it.
      c.Run(kLockName, {P(folded)});
      // Another request may have deleted the game between the lookup and the lock. Stopping here
      // keeps the name's count from being lowered twice for one game.
      if (Changed(c.Run(kDeleteGame, {P(id)})) != 1) return false;
      // Lowers the count and picks the best again from the games left. When none is left, the left
      // join still gives a row, so the three best columns become null. The game's daily row has
      // gone with it by the cascade.
      c.Run(kAfterDelete, {P(folded)});
      return true;
    });
  }

  std::optional<int64_t> DeleteName(const std::string& folded) override {
    return InTransaction<std::optional<int64_t>>([&](Connection& c) -> std::optional<int64_t> {
      if (PQntuples(c.Run(kLockName, {P(folded)}).get()) == 0) return std::nullopt;
      // Games first, as the name's row cannot go while they refer to it.
      const int64_t games = Changed(c.Run(kDeleteGamesOf, {P(folded)}));
      c.Run(kDeleteNameRow, {P(folded)});
      return games;
    });
  }

 private:
  Added Add(Connection& c, const NewGame& game, const std::string& folded, int64_t quota) {
    const GameRow& g = game.row;
    // A game without a score cannot claim a name, but it is entered under one already held by its
    // key.
    if (g.score > 0) {
      // The unique index decides: of claims at once, on any server, one inserts the name.
      c.Run(kClaim, {P(folded), P(g.name), P(DigestHex(game.keyHash)), P(g.receivedUs)});
    }
    // Read after the claim, so this finds either the row just inserted, with this game's key, or
    // the earlier owner's. The lock lasts to the end of the transaction, so the count and best
    // read here still hold when kSetBest writes them.
    Result owner = c.Run(kLockName, {P(folded)});
    if (PQntuples(owner.get()) == 0) return Added::NeedsScore;
    const bool released = Text(owner.get(), 0, 0).empty();
    const std::optional<Digest> key = DigestFromHex(Text(owner.get(), 0, 0));
    // A stored hash that is not 64 hexadecimal digits matches no key.
    if (!released && (!key || !SameDigest(*key, game.keyHash))) return Added::WrongKey;
    // Tested before the insert: with a quota of 100, a name with 99 games takes one more and a
    // name with 100 takes none. A released name's old games count too.
    if (Int(owner.get(), 0, 1) >= quota) return Added::QuotaReached;
    if (released) {
      // A released name is claimed again as a new one is: by a game that scored. The row is
      // locked, so of claims at once one sets its key and the others find it.
      if (g.score <= 0) return Added::NeedsScore;
      // Sets key, spelling and claim time; the count and best of the earlier games stay.
      c.Run(kReclaim, {P(folded), P(g.name), P(DigestHex(game.keyHash)), P(g.receivedUs)});
    }
    // Stays true for a name's first game, whose best is still null. Otherwise a tie goes to the
    // earlier game: against 500 received at 20, another 500 received at 10 wins and one received
    // at 30 does not.
    bool better = true;
    if (!PQgetisnull(owner.get(), 0, 2)) {
      const int64_t best = Int(owner.get(), 0, 2);
      better = g.score > best || (g.score == best && g.receivedUs < Int(owner.get(), 0, 3));
    }
    Result inserted = c.Run(kAddGame, {P(g.id), P(folded), P(g.score), P(g.level), P(g.waves),
                                       P(static_cast<int64_t>(g.refreshes)), P(g.receivedUs),
                                       P(g.rules), Bytes(game.recording)});
    // ON CONFLICT DO NOTHING reports 0 rows when the id is there already, so a recording sent
    // twice is counted once.
    if (std::strcmp(PQcmdTuples(inserted.get()), "1") != 0) return Added::Duplicate;
    // Comes after the game's own row, which daily_games refers to.
    if (!game.day.empty()) c.Run(kAddDaily, {P(g.id), P(game.day)});
    c.Run(kSetBest,
          {P(folded), P(better ? "true" : "false"), P(g.id), P(g.score), P(g.receivedUs)});
    return Added::Added;
  }

  static int64_t Changed(const Result& r) {
    // libpq gives the count as text, empty for a command that has none.
    const char* n = PQcmdTuples(r.get());
    return n[0] == '\0' ? 0 : std::stoll(n);
  }

  // Runs `work` in a transaction, committed when it returns and rolled back when it throws.
  template <typename T, typename Work>
  T InTransaction(Work work) {
    Lease c(*this);
    c->Exec("BEGIN");
    try {
      // A refusal that is returned, such as NoSuchName or Clash, is committed like a success, so
      // `work` has to refuse before it has changed anything, or throw.
      T result = work(*c);
      c->Exec("COMMIT");
      return result;
    } catch (...) {
      if (c->Healthy()) c->Exec("ROLLBACK");
      throw;
    }
  }

  void Migrate(Connection& c) {
    // Waits until the server holding the lock ends its transaction; the version read below is
    // therefore the one that server left.
    c.Exec(("SELECT pg_advisory_xact_lock(" + std::to_string(kSchemaLock) + ")").c_str());
    c.Exec("CREATE TABLE IF NOT EXISTS board_meta (key text PRIMARY KEY, value text NOT NULL)");
    Result found = c.Exec("SELECT value FROM board_meta WHERE key = 'schema'");
    // No row means a new database, version 0, which runs each step below; one at version 1 skips
    // the first and gains daily_games alone.
    const int version = PQntuples(found.get()) == 0 ? 0 : std::stoi(PQgetvalue(found.get(), 0, 0));
    if (version > kSchemaVersion) {
      throw StoreRefused("the database is of schema version " + std::to_string(version) +
                         ", newer than this server's " + std::to_string(kSchemaVersion) +
                         ": run a newer rowfall-board");
    }
    if (version < 1) {
      c.Exec(
          "CREATE TABLE names (folded text PRIMARY KEY, name text NOT NULL, key_hash bytea NOT "
          "NULL, claimed_us bigint NOT NULL, games bigint NOT NULL, best_game text, best_score "
          "integer, best_us bigint)");
      // Indexed in the order BestByName sorts by, as games_best is for AllGames.
      c.Exec("CREATE INDEX names_best ON names (best_score DESC, best_us, folded)");
      c.Exec(
          "CREATE TABLE games (id text PRIMARY KEY, folded text NOT NULL REFERENCES names "
          "(folded), score integer NOT NULL, level integer NOT NULL, waves integer NOT NULL, "
          "refreshes bigint NOT NULL, received_us bigint NOT NULL, rules integer NOT NULL, "
          "recording bytea NOT NULL)");
      c.Exec("CREATE INDEX games_best ON games (score DESC, received_us, id)");
      c.Exec("CREATE INDEX games_name ON games (folded)");
    }
    // Steps build on one another, so a later change to the schema goes in a new step after this
    // one, with kSchemaVersion raised; editing an old step would not reach databases already past
    // it.
    if (version < 2) {
      c.Exec(
          "CREATE TABLE daily_games (id text PRIMARY KEY REFERENCES games (id) ON DELETE "
          "CASCADE, day text NOT NULL)");
      c.Exec("CREATE INDEX daily_games_day ON daily_games (day)");
    }
    // The secret is made by the first server and read by every one after it (the advisory
    // lock holds them back until it is committed). It is 64 hexadecimal digits of our own.
    c.Exec(("INSERT INTO board_meta (key, value) VALUES ('daily-secret', '" + NewDailySecret() +
            "') ON CONFLICT (key) DO NOTHING")
               .c_str());
    Result secret = c.Exec("SELECT value FROM board_meta WHERE key = 'daily-secret'");
    // Read back instead of kept from the insert, which does nothing when a secret is already
    // stored; servers over one database must share the same one.
    if (PQntuples(secret.get()) == 1) dailySecret_ = Text(secret.get(), 0, 0);
    // Written in the same transaction as the steps, so the version recorded matches the tables
    // that exist.
    c.Exec(("INSERT INTO board_meta (key, value) VALUES ('schema', '" +
            std::to_string(kSchemaVersion) +
            "') ON CONFLICT (key) DO UPDATE SET value = EXCLUDED.value")
               .c_str());
  }

  std::vector<GameRow> Rows(Query q, int64_t limit, int64_t offset) {
    Lease c(*this);
    Result r = c->Run(q, {P(limit), P(offset)});
    std::vector<GameRow> rows;
    for (int i = 0; i < PQntuples(r.get()); ++i) rows.push_back(ReadGame(r.get(), i));
    return rows;
  }

  int64_t Count(Query q) {
    Lease c(*this);
    return Int(c->Run(q, {}).get(), 0, 0);
  }

  // A connection of the pool for as long as it lives; one that broke is dropped, so the next
  // request connects anew (a database restarted under the board is found again by itself).
  class Lease {
   public:
    explicit Lease(PostgresStore& store) : store_(store), c_(store.Take()) {}
    // Runs when a statement throws as well, so a connection that is still healthy returns to the
    // pool after an error.
    ~Lease() { store_.Give(std::move(c_)); }
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;
    Connection* operator->() { return c_.get(); }
    Connection& operator*() { return *c_; }

   private:
    PostgresStore& store_;
    std::unique_ptr<Connection> c_;
  };

  // The pool has no upper bound: it grows to as many connections as were leased at once, so the
  // callers' thread count is what limits it.
  std::unique_ptr<Connection> Take() {
    {
      std::lock_guard lock(mutex_);
      if (!idle_.empty()) {
        std::unique_ptr<Connection> c = std::move(idle_.back());
        idle_.pop_back();
        return c;
      }
    }
    // Connecting happens outside the lock, so a slow database does not hold up threads that give
    // back or take an idle connection.
    return std::make_unique<Connection>(url_);
  }
  void Give(std::unique_ptr<Connection> c) {
    // A connection not put back is closed as `c` goes out of scope. After a restart of the
    // database, an idle one may fail one request before it is dropped here.
    if (!c->Healthy()) return;
    std::lock_guard lock(mutex_);
    idle_.push_back(std::move(c));
  }

  std::string url_;
  std::string dailySecret_;
  std::mutex mutex_;
  std::vector<std::unique_ptr<Connection>> idle_;
};

}  // namespace

std::unique_ptr<Store> OpenPostgresStore(const std::string& url) {
  char* error = nullptr;
  // Parsed for checking only; the connection is made from the URL itself. PQconninfoParse does not
  // look at the environment, so a password in PGPASSWORD is not mistaken for one in the URL.
  PQconninfoOption* options = PQconninfoParse(url.c_str(), &error);
  if (options == nullptr) {
    const std::string message = OneLine(error);
    PQfreemem(error);
    throw StoreRefused("the database URL is not one PostgreSQL takes: " + message);
  }
  bool password = false;
  // The array ends at a null keyword, and an option the URL leaves out has a null value.
  for (PQconninfoOption* o = options; o->keyword != nullptr; ++o) {
    if (std::strcmp(o->keyword, "password") == 0 && o->val != nullptr && o->val[0] != '\0') {
      password = true;
    }
  }
  // Freed before the throw below, which is why the finding is carried in a flag.
  PQconninfoFree(options);
  if (password) {
    throw StoreRefused(
        "a password in the database URL is seen by every user of the machine: give it in "
        "PGPASSWORD or a password file (PGPASSFILE, ~/.pgpass) instead");
  }
  return std::make_unique<PostgresStore>(url);
}

}  // namespace rowfall::board
