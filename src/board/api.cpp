/*
 * Answers the board's HTTP requests: Handle picks a method by route, turns the store's exceptions
 * into error answers and adds the shared headers. A sent recording gets an id from its text,
 * passes the limits and the name's ownership check, is proved by the pool, and is stored with the
 * score the proof found. The reading routes build JSON or HTML from the store. Pages of scores are
 * kept briefly under pagesMutex_, and generation_, raised by a new game, makes them stale. The
 * day's table rests on a clock derived from the store's secret and the UTC date, compared with the
 * clock a run started from.
 */
#include "board/api.h"

#include <cmath>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "board/daily.h"
#include "replay/messages.h"
#include "replay/script.h"
#include "scores/game_id.h"

namespace rowfall::board {
namespace {

using nlohmann::json;

constexpr int kRetrySeconds = 5;
constexpr double kPageSeconds = 1;
constexpr size_t kPagesKept = 256;
// 86,400,000,000 does not fit in 32 bits, so the product starts from an int64_t.
constexpr int64_t kDayUs = int64_t{86400} * 1'000'000;
// The names of the day's table that the HTML page shows.
constexpr int64_t kDailyShown = 10;

Answer Json(int status, const json& value) {
  // Strings in the value must be valid UTF-8, since dump() throws on others.
  return Answer{status, "application/json", {}, value.dump() + "\n"};
}

Answer Error(int status, const std::string& message) {
  return ErrorAnswer(status, message);
}

// A 503 says that the trouble is passing, and Retry-After tells the client how many seconds to
// wait.
Answer Busy(const std::string& message, int retry = kRetrySeconds) {
  Answer a = Error(503, message);
  a.headers.emplace_back("Retry-After", std::to_string(retry));
  return a;
}

json GameJson(const GameRow& g) {
  return json{{"id", g.id},
              {"score", g.score},
              {"level", g.level},
              {"waves", g.waves},
              {"refreshes", g.refreshes},
              {"name", g.name},
              {"date", IsoTime(g.receivedUs)},
              {"rules", g.rules}};
}

// "2027-01-01 03:40".
std::string ShortTime(int64_t us) {
  // Cuts "2027-01-01T03:40:12.345Z" after the minutes, 16 characters, and puts a space over the T
  // at index 10.
  std::string when = IsoTime(us);
  when.resize(16);
  when[10] = ' ';
  return when;
}

bool IsGameId(std::string_view id) {
  return IsKey(id);
}

std::string ContentType(const std::filesystem::path& path) {
  // The types matter to browsers: streaming compilation of WebAssembly asks for application/wasm,
  // and module scripts need a JavaScript type, all the more with the nosniff header that Handle
  // adds.
  static const std::pair<const char*, const char*> kTypes[] = {
      {".html", "text/html; charset=utf-8"},
      {".js", "text/javascript; charset=utf-8"},
      {".mjs", "text/javascript; charset=utf-8"},
      {".wasm", "application/wasm"},
      {".json", "application/json"},
      {".webmanifest", "application/manifest+json"},
      {".css", "text/css; charset=utf-8"},
      {".png", "image/png"},
      {".svg", "image/svg+xml"},
      {".ico", "image/x-icon"},
      {".sim", "text/plain; charset=utf-8"},
      {".txt", "text/plain; charset=utf-8"},
  };
  // The extension is the last one, with its dot, and is compared case by case: ".HTML" is not in
  // the table and becomes application/octet-stream.
  const std::string ext = path.extension().string();
  for (const auto& [e, type] : kTypes) {
    if (ext == e) return type;
  }
  return "application/octet-stream";
}

// Why a game does not enter a day's table, from its place in its run and the clock its run
// starts from; the same words whenever it is sent again.
std::string DailyRefusal(int game, int startClock) {
  // The place in the run is looked at first, so a second game from a wrong clock is told about its
  // place. startClock is in hundredths of a second.
  if (game != 1) {
    return "it is game " + std::to_string(game) +
           " of its run, and a day's table takes only the first game of a run";
  }
  return "its run starts from " + ClockText(ReadingAtHundredths(startClock)) +
         ", not from the game of the day's clock";
}

}  // namespace

// One pass over the input, so the & of an entity just written is not escaped again: "<a&b" becomes
// "&lt;a&amp;b". With both quotes covered, the result also fits inside a quoted attribute. Bytes
// of UTF-8 sequences pass through unchanged.
std::string EscapeHtml(std::string_view text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// Microseconds since 1970 as UTC text, cut to milliseconds and not rounded: 1,999,999 gives
// 1970-01-01T00:00:01.999Z. Expects no negative time, for which % would give a negative fraction.
// gmtime_r fills a local tm, so threads do not share gmtime's static one.
std::string IsoTime(int64_t us) {
  const std::time_t seconds = static_cast<std::time_t>(us / 1'000'000);
  std::tm tm{};
  gmtime_r(&seconds, &tm);
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900,
                tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec,
                static_cast<int>(us % 1'000'000 / 1000));
  return text;
}

// The limiters read options_, not the parameter, which has been moved from; options_ must
// therefore be declared before them in the class. Without a clock of the caller's, a steady one
// measures the limits and the age of pages.
Board::Board(Store& store, ProofPool& proofs, BoardOptions options)
    : store_(store),
      proofs_(proofs),
      options_(std::move(options)),
      submits_(options_.submitBurst, options_.submitPeriod,
               options_.clock ? options_.clock : SteadyClock()),
      claims_(options_.claimBurst, options_.claimPeriod,
              options_.clock ? options_.clock : SteadyClock()),
      proving_(options_.proofsPerClient),
      clock_(options_.clock ? options_.clock : SteadyClock()) {
  // Dates need wall time, which the steady clock does not give, hence a second time source that
  // tests or callers can replace on its own.
  if (!options_.nowUs) {
    options_.nowUs = [] {
      timespec ts{};
      clock_gettime(CLOCK_REALTIME, &ts);
      return static_cast<int64_t>(ts.tv_sec) * 1'000'000 + ts.tv_nsec / 1000;
    };
  }
}

void Board::Log(const std::string& line) const {
  if (options_.log) options_.log(line);
}

Answer Board::Handle(const Request& request) {
  Answer answer;
  const Route route = RouteOf(request);
  try {
    switch (route.to) {
      case Route::To::Preflight:
        // A browser asks this before a cross-origin POST with the X-Rowfall headers, and sends the
        // POST only if they are listed here. It may remember the answer for up to 86,400 seconds,
        // one day.
        answer.status = 204;
        answer.headers = {{"Access-Control-Allow-Methods", "GET, HEAD, POST, OPTIONS"},
                          {"Access-Control-Allow-Headers",
                           "Content-Type, Content-Encoding, X-Rowfall-Name, X-Rowfall-Key"},
                          {"Access-Control-Max-Age", "86400"}};
        break;
      case Route::To::Submit:
        answer = Submit(request);
        break;
      case Route::To::SubmitOnly:
        answer = Error(405, "POST a recording here");
        answer.headers.emplace_back("Allow", "POST, OPTIONS");
        break;
      case Route::To::ReadOnly:
        answer = Error(405, "only GET and HEAD here");
        answer.headers.emplace_back("Allow", "GET, HEAD, OPTIONS");
        break;
      case Route::To::Scores:
        answer = Scores(route.query);
        break;
      case Route::To::Daily:
        answer = Daily();
        break;
      case Route::To::DailyScores:
        answer = DailyScores(route.query);
        break;
      case Route::To::Recording:
      case Route::To::Summary:
        answer = Game(route.id, route.to == Route::To::Summary);
        break;
      case Route::To::Health:
        answer = Health();
        break;
      case Route::To::Table:
        answer = Table(route.query);
        break;
      case Route::To::Elsewhere:
        answer = options_.site.empty() ? Error(404, "nothing here") : SiteFile(route.path);
        break;
    }
  } catch (const StoreUnavailable& e) {
    // Unavailable invites a retry with 503; a refusal by the store is a plain 500. Exceptions of
    // other types pass through to the caller.
    answer = Busy(e.what());
  } catch (const StoreRefused& e) {
    answer = Error(500, e.what());
  }
  // Added after the try block so that errors carry it too; without it a page of another origin
  // could not read why it was refused.
  answer.headers.emplace_back("Access-Control-Allow-Origin", options_.allowOrigin);
  // With one named origin, Vary tells caches to keep answers apart by the Origin they were asked
  // with.
  if (options_.allowOrigin != "*") answer.headers.emplace_back("Vary", "Origin");
  answer.headers.emplace_back("X-Content-Type-Options", "nosniff");
  // HEAD runs the same code as GET and drops the body last, so status and headers match.
  if (request.method == "HEAD") answer.body.clear();
  return answer;
}

// The checks run from cheap to costly: the rate, the request's form, a known game, the name's
// owner and quota, the claim, and last the proof. What can be refused early takes no place in the
// pool.
Answer Board::Submit(const Request& request) {
  const std::string& client = request.client;
  if (!submits_.Allow(client)) {
    Answer a = Error(429, "too many games sent from " + client + "; try again later");
    // Rounded up: a wait of 3.2 seconds is told as 4, as 3 would bring the client back too soon.
    a.headers.emplace_back("Retry-After",
                           std::to_string(static_cast<int>(std::ceil(submits_.Wait(client)))));
    return a;
  }
  std::variant<Submission, Answer> read = ReadSubmission(request);
  if (Answer* refused = std::get_if<Answer>(&read)) return std::move(*refused);
  const Submission& sent = std::get<Submission>(read);
  const std::string& text = sent.recording;
  const std::string* name = &sent.name;
  const std::string& folded = sent.folded;
  const std::string id = scores::GameId(text);
  // A game already on the board is answered with 200 and its present ranks, so sending it again
  // after a lost answer costs no second proof. The ranks go by the name in the row, which may
  // differ from the name just sent.
  const auto already = [&]() -> std::optional<Answer> {
    const std::optional<GameRow> row = store_.FindGame(id);
    if (!row) return std::nullopt;
    json body = GameJson(*row);
    body["rank"] = store_.NameRank(FoldName(row->name));
    body["gameRank"] = store_.GameRank(id);
    body["daily"] = DailyJson(id, FoldName(row->name), text);
    return Json(200, body);
  };
  if (std::optional<Answer> a = already()) return *a;
  const Digest& keyHash = sent.keyHash;
  const std::optional<NameRow> owner = store_.FindName(folded);
  // A released name skips the comparison, since its old key no longer holds it.
  if (owner && !owner->released && !SameDigest(owner->keyHash, keyHash)) {
    return Error(403, "the name is claimed by another key");
  }
  // An early answer that spares a proof; AddGame enforces the same quota when the game is stored.
  if (owner && owner->games >= options_.gamesPerName) {
    return Error(403, "the name has as many games on this board as one name may keep");
  }
  // A released name is claimed again as a new one is.
  if ((!owner || owner->released) && !claims_.Allow(client)) {
    Answer a = Error(429, "too many names claimed from " + client + "; try again later");
    a.headers.emplace_back("Retry-After",
                           std::to_string(static_cast<int>(std::ceil(claims_.Wait(client)))));
    return a;
  }
  // Kept in a local to the end of the function, so the client's place stays taken while its proof
  // is waited for.
  ClientSlots::Slot slot = proving_.Take(client);
  if (!slot) {
    return Error(429, "as many of this client's games are being proved as it may have at once");
  }
  std::optional<std::future<ProofResult>> pending = proofs_.Submit(text);
  if (!pending) return Busy("the board is proving as many games as it can; try again soon");
  // Blocks the calling thread until the pool has finished this proof.
  const ProofResult proof = pending->get();
  switch (proof.kind) {
    case ProofResult::Kind::Proved:
      break;
    case ProofResult::Kind::NotRecording:
      return Error(400, "the body is not a recording: " + proof.reason);
    case ProofResult::Kind::Refused:
      Log("refused a game for " + replay::Printable(*name) + ": " + proof.reason);
      return Error(422, proof.reason);
    case ProofResult::Kind::Failed:
      Log("a proof failed: " + proof.reason);
      return Error(500, proof.reason);
  }
  NewGame game;
  game.row.id = id;
  game.row.name = *name;
  // Score, level, waves and refreshes come from replaying the recording, not from anything the
  // client claims about it.
  game.row.score = proof.game.score;
  game.row.level = proof.game.level;
  game.row.waves = proof.game.wavesCleared;
  game.row.refreshes = proof.game.refreshes;
  // The time after the proof, not of the request's arrival.
  game.row.receivedUs = options_.nowUs();
  game.row.rules = scores::kProofRulesVersion;
  game.keyHash = keyHash;
  game.recording = text;
  std::string refused;
  game.day = DayOf(proof, &refused);
  // The key and the quota are judged again here, because another request may have claimed or
  // filled the name while the proof ran.
  const Added added = store_.AddGame(game, options_.gamesPerName);
  // Raised after the game is stored. Raised before, a page read from the old rows could carry the
  // new number and pass for current.
  if (added == Added::Added) ++generation_;
  switch (added) {
    case Added::Added:
      break;
    case Added::Duplicate:
      // The same recording may have been entered by another request during the proof; then it is
      // answered like any known game.
      if (std::optional<Answer> a = already()) return *a;
      return Busy("the game is being entered; try again");
    case Added::WrongKey:
      return Error(403, "the name is claimed by another key");
    case Added::NeedsScore:
      return Error(422, "a game that scored nothing cannot claim a name");
    case Added::QuotaReached:
      return Error(403, "the name has as many games on this board as one name may keep");
  }
  const std::optional<GameRow> row = store_.FindGame(id);
  // Should the row be gone again already, the answer is built from the values just entered.
  json body = GameJson(row ? *row : game.row);
  body["rank"] = store_.NameRank(folded);
  body["gameRank"] = store_.GameRank(id);
  body["daily"] = game.day.empty() ? json{{"entered", false}, {"reason", refused}}
                                   : json{{"entered", true},
                                          {"date", game.day},
                                          {"rank", store_.DailyRank(game.day, folded)}};
  Log("entered game " + id + " of " + replay::Printable(*name) + ": " +
      std::to_string(game.row.score));
  return Json(201, body);
}

Answer Board::Scores(std::string_view text) {
  const std::optional<PageQuery> page = ReadPageQuery(text, 10, true);
  if (!page) return Error(400, "limit is 1 to 100, offset 0 or more, all 0 or 1");
  // The same page is answered from memory for up to a second, or until this board enters a
  // game: a busy table is read far more often than it changes.
  const std::string key = std::to_string(page->all ? 1 : 0) + " " + std::to_string(page->limit) +
                          " " + std::to_string(page->offset);
  // Read before the lock and used both to judge a kept page and to date a new one, so a page's age
  // includes the time its queries took.
  const double now = clock_();
  {
    std::lock_guard lock(pagesMutex_);
    auto it = pages_.find(key);
    // A page must be of the present generation and under a second old. The last test turns away a
    // page dated after this request read the clock: its negative age would otherwise pass as less
    // than a second.
    if (it != pages_.end() && it->second.generation == generation_ &&
        now - it->second.made < kPageSeconds && now >= it->second.made) {
      return it->second.answer;
    }
  }
  // Noted before the queries. If a game is entered while they run, the page is kept under the old
  // number and the next request builds it anew. No lock is held meanwhile, so other readers need
  // not wait for the store.
  const uint64_t generation = generation_;
  const std::vector<GameRow> rows = page->all ? store_.AllGames(page->limit, page->offset)
                                              : store_.BestByName(page->limit, page->offset);
  json list = json::array();
  // Ranks go on from the offset: with offset 20 the first row is 21.
  int64_t rank = page->offset;
  for (const GameRow& g : rows) {
    json item = GameJson(g);
    item["rank"] = ++rank;
    list.push_back(std::move(item));
  }
  const int64_t total = page->all ? store_.CountGames() : store_.CountNames();
  Answer answer = Json(200, json{{"total", total}, {"offset", page->offset}, {"scores", list}});
  std::lock_guard lock(pagesMutex_);
  // At 256 pages the whole map is emptied, which bounds the memory without tracking which page was
  // used last.
  if (pages_.size() >= kPagesKept) pages_.clear();
  pages_[key] = Page{answer, now, generation};
  return answer;
}

Answer Board::Game(std::string_view id, bool summary) {
  // Turns away malformed ids before the store is asked.
  if (!IsGameId(id)) return Error(404, "a game's id is 64 lowercase hexadecimal digits");
  const std::string key(id);
  if (summary) {
    const std::optional<GameRow> row = store_.FindGame(key);
    if (!row) return Error(404, "no such game on this board");
    json body = GameJson(*row);
    body["rank"] = store_.NameRank(FoldName(row->name));
    body["gameRank"] = store_.GameRank(key);
    body["daily"] = DailyJson(key, FoldName(row->name), store_.Recording(key).value_or(""));
    return Json(200, body);
  }
  std::optional<std::string> text = store_.Recording(key);
  if (!text) return Error(404, "no such game on this board");
  Answer a{200, "text/plain; charset=utf-8", {}, std::move(*text)};
  // An id is computed from the recording's text, so what it names does not change and caches may
  // keep it for 365 days (31,536,000 seconds) without asking again.
  a.headers.emplace_back("Cache-Control", "public, max-age=31536000, immutable");
  return a;
}

// Builds the whole page on the server, straight from the store and not from the pages Scores
// keeps. The limit and offset apply to the best scores; the day's table below shows its first
// kDailyShown names whatever the offset.
Answer Board::Table(std::string_view text) {
  const std::optional<PageQuery> page = ReadPageQuery(text, kLongestPage, false);
  if (!page) return Error(400, "limit is 1 to 100, offset 0 or more");
  std::ostringstream html;
  html << "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
          "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
          "<title>Rowfall: best scores</title>\n"
          "<style>body{font-family:sans-serif;margin:2em}table{border-collapse:collapse}"
          "td,th{padding:.2em .8em;text-align:right}td.name{text-align:left}</style>\n"
          "</head>\n<body>\n<h1>Best scores</h1>\n";
  const std::vector<GameRow> rows = store_.BestByName(page->limit, page->offset);
  if (rows.empty()) {
    html << "<p>No game has been entered yet.</p>\n";
  } else {
    html << "<table>\n<tr><th>#</th><th>Name</th><th>Score</th><th>Level</th><th>Waves</th>"
            "<th>Date (UTC)</th><th>Game</th></tr>\n";
    int64_t rank = page->offset;
    for (const GameRow& g : rows) {
      // The name is a player's own text and must be escaped; the other cells are numbers, a date
      // and a hexadecimal id. The watch link hands /api/games/ID to the page as its replay value,
      // with the slashes percent-encoded.
      html << "<tr><td>" << ++rank << "</td><td class=\"name\">" << EscapeHtml(g.name)
           << "</td><td>" << g.score << "</td><td>" << g.level << "</td><td>" << g.waves
           << "</td><td>" << ShortTime(g.receivedUs)
           << "</td><td><a href=\"index.html?replay=%2Fapi%2Fgames%2F" << g.id
           << "\">watch</a> · <a href=\"api/games/" << g.id << "\">recording</a></td></tr>\n";
    }
    html << "</table>\n";
  }
  // Taken once, so the heading, the clock and the table speak of the same day even if midnight
  // passes while the page is built.
  const std::string today = UtcDate(options_.nowUs());
  const std::string clock = ClockText(DailyClock(store_.DailySecret(), today));
  html << "<h2>Game of the day, " << today << "</h2>\n<p>Today every run starts from " << clock
       << ": <a href=\"index.html?clock=" << clock
       << "\">play it</a>, or <code>rowfall --daily</code>. The first game of each run from "
          "it enters this table.</p>\n";
  const std::vector<GameRow> daily = store_.DailyBest(today, kDailyShown, 0);
  if (daily.empty()) {
    html << "<p>No game of today's has been entered yet.</p>\n";
  } else {
    html << "<table id=\"daily\">\n<tr><th>#</th><th>Name</th><th>Score</th><th>Level</th>"
            "<th>Waves</th><th>Game</th></tr>\n";
    int64_t rank = 0;
    for (const GameRow& g : daily) {
      html << "<tr><td>" << ++rank << "</td><td class=\"name\">" << EscapeHtml(g.name)
           << "</td><td>" << g.score << "</td><td>" << g.level << "</td><td>" << g.waves
           << "</td><td><a href=\"index.html?replay=%2Fapi%2Fgames%2F" << g.id
           << "\">watch</a> · <a href=\"api/games/" << g.id << "\">recording</a></td></tr>\n";
    }
    html << "</table>\n";
  }
  html << "</body>\n</html>\n";
  return Answer{200, "text/html; charset=utf-8", {}, html.str()};
}

// Returns the date of the table the game enters, or an empty string with the reason in *refused,
// which is left alone when the game enters.
std::string Board::DayOf(const ProofResult& proof, std::string* refused) {
  const int64_t now = options_.nowUs();
  const std::string secret = store_.DailySecret();
  const std::string today = UtcDate(now);
  // UtcDate writes the form that DayStartUs reads, so the result can be dereferenced.
  const int64_t start = *DayStartUs(today);
  std::string day;
  // A later game of a run is out whatever its clock. Otherwise today's clock is tried first, then
  // yesterday's while less than kDailyGraceUs has passed since midnight. start - 1 is the last
  // microsecond of the day before, so months and leap years come out right: from 2027-03-01 it
  // gives 2027-02-28.
  if (proof.game.game != 1) {
    day.clear();
  } else if (HundredthsOfDay(DailyClock(secret, today)) == proof.startClock) {
    day = today;
  } else if (now - start < kDailyGraceUs &&
             HundredthsOfDay(DailyClock(secret, UtcDate(start - 1))) == proof.startClock) {
    // A run begun before midnight, sent just after it, counts for the day it began on.
    day = UtcDate(start - 1);
  }
  if (day.empty()) *refused = DailyRefusal(proof.game.game, proof.startClock);
  return day;
}

json Board::DailyJson(const std::string& id, const std::string& folded,
                      const std::string& recording) {
  // The store's record decides when there is one. Otherwise the reason is worked out again from
  // the recording, through the same DailyRefusal as at entry.
  if (const std::optional<std::string> day = store_.DailyDate(id)) {
    return json{{"entered", true}, {"date", *day}, {"rank", store_.DailyRank(*day, folded)}};
  }
  // The recording proved its game when it was entered, so it parses.
  std::string reason = "the game is in no day's table";
  try {
    const replay::Script script = replay::ParseScript(recording);
    // back() needs at least one entry; a script without any keeps the general reason. The last
    // entry tells which game of the run the recording is of.
    if (!script.atFrame.empty()) {
      reason = DailyRefusal(script.atFrame.back().at.game, HundredthsOfDay(script.clock));
    }
  } catch (const replay::ScriptError&) {
  }
  return json{{"entered", false}, {"reason", reason}};
}

Answer Board::Daily() {
  const int64_t now = options_.nowUs();
  const std::string today = UtcDate(now);
  const int64_t next = *DayStartUs(today) + kDayUs;
  // Seconds are rounded up by adding 999,999 before the division: one microsecond before midnight
  // gives 1, and midnight itself gives 86,400 for the new day. So 0 is not reported while the day
  // lasts.
  return Json(200, json{{"date", today},
                        {"clock", ClockText(DailyClock(store_.DailySecret(), today))},
                        {"secondsLeft", (next - now + 999'999) / 1'000'000}});
}

Answer Board::DailyScores(std::string_view text) {
  const std::optional<PageQuery> page = ReadPageQuery(text, 10, false);
  if (!page) return Error(400, "limit is 1 to 100, offset 0 or more");
  const std::string today = UtcDate(options_.nowUs());
  const std::optional<std::string> date = QueryValue(text, "date");
  // Without a date the day is today's, and the answer names the day it used.
  const std::string day = date ? *date : today;
  // Parsing the date is also its check: text that is no day gives no start and a 400.
  const std::optional<int64_t> start = DayStartUs(day);
  if (!start) return Error(400, "date is a day written YYYY-MM-DD");
  // A day to come has no table yet, and its clock is not given before its day.
  if (*start > *DayStartUs(today)) return Error(404, "the game of " + day + " has not come yet");
  json list = json::array();
  int64_t rank = page->offset;
  for (const GameRow& g : store_.DailyBest(day, page->limit, page->offset)) {
    json item = GameJson(g);
    item["rank"] = ++rank;
    list.push_back(std::move(item));
  }
  // A past day's clock is not looked up but derived again from the secret and the date. The total
  // counts the day's names, not the rows on this page, so a client can tell whether more pages
  // follow.
  return Json(200, json{{"date", day},
                        {"clock", ClockText(DailyClock(store_.DailySecret(), day))},
                        {"total", store_.CountDailyNames(day)},
                        {"offset", page->offset},
                        {"scores", list}});
}

Answer Board::Health() {
  // Returns nothing: a store that cannot answer throws, and Handle makes that a 503 or 500, so
  // "ok" below means that the store replied.
  store_.Check();
  return Json(200, json{{"status", "ok"}, {"queued", proofs_.Queued()}});
}

Answer Board::SiteFile(std::string_view path) {
  namespace fs = std::filesystem;
  // Decoded before any check, so that "%2e%2e" is judged as "..". The failures in this method
  // share one 404, which does not tell a missing file from a refused path.
  const std::optional<std::string> decoded = Unescape(path, false);
  if (!decoded || decoded->find('\0') != std::string::npos ||
      decoded->find('\\') != std::string::npos) {
    return Error(404, "nothing here");
  }
  std::error_code ec;
  // The root and the wanted path are both resolved, symbolic links and ".." included, so that the
  // comparison below is between real places.
  const fs::path root = fs::canonical(options_.site, ec);
  if (ec) return Error(404, "nothing here");
  // relative_path() drops the leading slash; joined with an absolute path, the root would be
  // replaced by it. weakly_canonical accepts a path whose end does not exist, which the file test
  // then catches.
  const fs::path wanted = fs::weakly_canonical(root / fs::path(*decoded).relative_path(), ec);
  if (ec) return Error(404, "nothing here");
  // Compares whole components, and the root must be used up: for a root /srv/site, the path
  // /srv/site2/a stops at "site", though as plain text it begins with the root. A link inside the
  // site that leads out of it fails in the same way.
  const auto [end, _] = std::mismatch(root.begin(), root.end(), wanted.begin(), wanted.end());
  if (end != root.end() || !fs::is_regular_file(wanted, ec)) return Error(404, "nothing here");
  std::ifstream in(wanted, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  // Tells of a file that could not be opened. An empty file sets the fail bit on bytes, not on in,
  // and is served with an empty body.
  if (!in) return Error(404, "nothing here");
  Answer a{200, ContentType(wanted), {}, bytes.str()};
  // The page reads this from its own file to know that a board serves it, and takes the
  // board's address from its own; a page served anywhere else never asks the API of a server
  // that has none.
  a.headers.emplace_back("X-Rowfall-Board", "1");
  return a;
}

}  // namespace rowfall::board
