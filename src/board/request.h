// What the board reads from a request before it looks anything up: where it goes, the
// submission a POST carries (its name, key and decoded recording) and the page of the table a
// query asks for. Pure functions of the request, so that what a client sends can be tried
// without a database, a proof or a socket.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "board/names.h"

namespace rowfall::board {

// The longest recording the board takes, after any content decoding: 1 MiB, some thirty
// hours of play.
inline constexpr size_t kLongestRecording = 1u << 20;

// The most rows one page of the table holds.
inline constexpr int64_t kLongestPage = 100;

struct Request {
  std::string method;
  std::string target;  // the path and the query: "/api/scores?limit=10"
  std::vector<std::pair<std::string, std::string>> headers;  // names in lower case
  std::string body;
  std::string client;  // the client's address
  const std::string* Header(std::string_view name) const;
};

struct Answer {
  int status = 200;
  std::string type;  // the Content-Type
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
};

// A JSON answer {"error": message}.
Answer ErrorAnswer(int status, const std::string& message);

// Where a request goes, by its method and path.
struct Route {
  enum class To {
    Preflight,    // OPTIONS, anywhere
    Submit,       // POST /api/games
    SubmitOnly,   // /api/games with another method: 405
    ReadOnly,     // anything else that is not GET or HEAD: 405
    Scores,       // GET /api/scores
    Daily,        // GET /api/daily
    DailyScores,  // GET /api/daily/scores
    Recording,    // GET /api/games/ID (`id` as sent, checked by the answer)
    Summary,      // GET /api/games/ID/summary
    Health,       // GET /health
    Table,        // GET /
    Elsewhere,    // any other path: the site's file, or nothing
  };
  To to = To::Elsewhere;
  std::string_view path;
  std::string_view query;  // after the '?', without it
  std::string_view id;
};
Route RouteOf(const Request& request);

// A game as its POST sends it.
struct Submission {
  std::string name;
  std::string folded;
  Digest keyHash{};
  std::string recording;  // the body, decoded
};

// The submission a POST carries, or the answer that refuses it: 415 for a type other than
// text/plain or an encoding other than identity, gzip and deflate; 413 for a recording larger
// than kLongestRecording after decoding; 400 for a body that is not what its encoding says, a
// name or key that is missing or malformed, or a body that is not text.
std::variant<Submission, Answer> ReadSubmission(const Request& request);

// A page of the table: `limit` 1 to kLongestPage, `offset` from 0, `all` 0 or 1 (read only
// where `allowAll`). Nothing when the query is malformed or a value out of its range.
struct PageQuery {
  int64_t limit = 10;
  int64_t offset = 0;
  bool all = false;
};
std::optional<PageQuery> ReadPageQuery(std::string_view query, int64_t defaultLimit, bool allowAll);

// The value of `key` in a query, decoded; nothing when the query has none or is malformed.
std::optional<std::string> QueryValue(std::string_view query, std::string_view key);

// A query's value with its %XX (and, when `plusIsSpace`, +) decoded; nothing when a % is not
// followed by two hexadecimal digits.
std::optional<std::string> Unescape(std::string_view text, bool plusIsSpace = true);

// Decodes a body sent with `encoding` (identity, gzip or deflate) into *out, at most `limit`
// bytes. 0 when it is done, else the status to answer: 413 past the limit, 400 for a body that
// is not what its encoding says, 415 for an encoding the board does not take.
int DecodeBody(std::string_view encoding, const std::string& body, size_t limit, std::string* out);

}  // namespace rowfall::board
