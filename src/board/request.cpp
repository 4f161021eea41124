/*
 * Sorts a request by method and path, and turns its headers, body and query into checked values or
 * an error answer. Malformed input is reported through the return value: an empty optional, an
 * HTTP status or a ready Answer. Queries are split first and decoded afterwards by Unescape, and
 * one bad escape spoils the whole query. Bodies pass through DecodeBody, which holds the size
 * limit while it inflates, before their content is looked at.
 */
#include "board/request.h"

#include <zlib.h>

#include <charconv>
#include <nlohmann/json.hpp>

namespace rowfall::board {
namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The pairs are kept in the order sent and Find returns the first match, so the first of two equal
// keys wins. Once `good` is false the pairs are incomplete; Number does not look at it, so its
// caller has to.
struct Query {
  std::vector<std::pair<std::string, std::string>> values;
  bool good = true;
  const std::string* Find(std::string_view key) const {
    for (const auto& [k, v] : values) {
      if (k == key) return &v;
    }
    return nullptr;
  }
};

// "limit=10&&all" gives ("limit", "10") and ("all", ""): empty parts are passed over and a key
// without '=' has an empty value.
Query ParseQuery(std::string_view text) {
  Query q;
  while (!text.empty()) {
    const size_t amp = text.find('&');
    const std::string_view part = text.substr(0, amp);
    text = amp == std::string_view::npos ? std::string_view() : text.substr(amp + 1);
    if (part.empty()) continue;
    const size_t eq = part.find('=');
    // Decoded only after the split, so an escaped %26 or %3D stays part of its key or value and
    // separates nothing.
    const std::optional<std::string> key = Unescape(part.substr(0, eq));
    const std::optional<std::string> value =
        Unescape(eq == std::string_view::npos ? std::string_view() : part.substr(eq + 1));
    if (!key || !value) {
      q.good = false;
      return q;
    }
    q.values.emplace_back(*key, *value);
  }
  return q;
}

// A whole number from `low` to `high`, or `fallback` when the query has none.
std::optional<int64_t> Number(const Query& q, std::string_view key, int64_t fallback, int64_t low,
                              int64_t high) {
  const std::string* text = q.Find(key);
  if (text == nullptr) return fallback;
  int64_t value = 0;
  const auto [end, ec] = std::from_chars(text->data(), text->data() + text->size(), value);
  // The whole text has to be the number: "10x", " 10" and an empty value are refused. The fallback
  // is returned without being held to the range.
  if (ec != std::errc() || end != text->data() + text->size() || value < low || value > high) {
    return std::nullopt;
  }
  return value;
}

}  // namespace

// The comparison is exact and the stored names are in lower case, so `name` must be given in lower
// case too.
const std::string* Request::Header(std::string_view name) const {
  for (const auto& [k, v] : headers) {
    if (k == name) return &v;
  }
  return nullptr;
}

Answer ErrorAnswer(int status, const std::string& message) {
  return Answer{status, "application/json", {}, nlohmann::json{{"error", message}}.dump() + "\n"};
}

// The views in the route point into request.target, so the request must outlive the route and keep
// its target unchanged.
Route RouteOf(const Request& request) {
  Route route;
  const std::string_view target = request.target;
  const size_t q = target.find('?');
  route.path = target.substr(0, q);
  route.query = q == std::string_view::npos ? std::string_view() : target.substr(q + 1);
  const std::string_view path = route.path;
  const bool get = request.method == "GET" || request.method == "HEAD";
  using To = Route::To;
  if (request.method == "OPTIONS") {
    route.to = To::Preflight;
  } else if (path == "/api/games") {
    // Tested before the check for reading methods, so that a POST gets here and a GET of this path
    // is told that it only takes submissions.
    route.to = request.method == "POST" ? To::Submit : To::SubmitOnly;
  } else if (!get) {
    route.to = To::ReadOnly;
  } else if (path == "/api/scores") {
    route.to = To::Scores;
  } else if (path == "/api/daily") {
    route.to = To::Daily;
  } else if (path == "/api/daily/scores") {
    route.to = To::DailyScores;
  } else if (path.starts_with("/api/games/")) {
    // 11 is the length of "/api/games/" and 8 that of "/summary": "/api/games/ab12/summary" leaves
    // "ab12/summary", then "ab12". The id may come out empty or hold further slashes.
    route.id = path.substr(11);
    route.to = To::Recording;
    if (route.id.ends_with("/summary")) {
      route.id.remove_suffix(8);
      route.to = To::Summary;
    }
  } else if (path == "/health") {
    route.to = To::Health;
  } else if (path == "/") {
    route.to = To::Table;
  } else {
    route.to = To::Elsewhere;
  }
  return route;
}

// The checks run in a fixed order and the first that fails is the answer: type, decoding, name,
// key, then the text itself.
std::variant<Submission, Answer> ReadSubmission(const Request& request) {
  if (const std::string* type = request.Header("content-type")) {
    // Parameters are dropped, so "text/plain; charset=utf-8" passes. A request without a
    // Content-Type passes too.
    const std::string_view media = std::string_view(*type).substr(0, type->find(';'));
    if (media != "text/plain") return ErrorAnswer(415, "send the recording as text/plain");
  }
  Submission s;
  const std::string* encoding = request.Header("content-encoding");
  switch (DecodeBody(encoding ? *encoding : "", request.body, kLongestRecording, &s.recording)) {
    case 0:
      break;
    case 413:
      return ErrorAnswer(413, "the recording is larger than 1 MiB");
    case 415:
      return ErrorAnswer(415, "the content encoding is not identity, gzip or deflate");
    default:
      return ErrorAnswer(400, "the body is not what its content encoding says");
  }
  const std::string* name = request.Header("x-rowfall-name");
  if (name == nullptr) return ErrorAnswer(400, "the X-Rowfall-Name header is missing");
  if (const std::optional<std::string> problem = NameProblem(*name)) {
    return ErrorAnswer(400, *problem);
  }
  const std::string* key = request.Header("x-rowfall-key");
  if (key == nullptr || !IsKey(*key)) {
    return ErrorAnswer(400, "X-Rowfall-Key must be 64 lowercase hexadecimal digits");
  }
  // Looked at after decoding, since compressed bytes may well hold a zero byte. One zero byte is
  // enough to call the recording no text.
  if (s.recording.empty() || s.recording.find('\0') != std::string::npos) {
    return ErrorAnswer(400, "the body is not a recording: it is not text");
  }
  s.name = *name;
  s.folded = FoldName(*name);
  // Only the key's hash goes on into the submission; the key itself is not kept there.
  s.keyHash = HashKey(*key);
  return s;
}

std::optional<PageQuery> ReadPageQuery(std::string_view text, int64_t defaultLimit, bool allowAll) {
  const Query q = ParseQuery(text);
  const std::optional<int64_t> limit = Number(q, "limit", defaultLimit, 1, kLongestPage);
  const std::optional<int64_t> offset = Number(q, "offset", 0, 0, int64_t{1} << 40);
  // Where `all` is not allowed it is not read, so even a malformed value for it does not fail the
  // query.
  const std::optional<int64_t> all = allowAll ? Number(q, "all", 0, 0, 1) : 0;
  if (!q.good || !limit || !offset || !all) return std::nullopt;
  return PageQuery{*limit, *offset, *all == 1};
}

std::optional<std::string> QueryValue(std::string_view query, std::string_view key) {
  const Query q = ParseQuery(query);
  // A bad escape anywhere gives nothing, even when `key` itself was read before it.
  const std::string* value = q.good ? q.Find(key) : nullptr;
  if (value == nullptr) return std::nullopt;
  return *value;
}

std::optional<std::string> Unescape(std::string_view text, bool plusIsSpace) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '+' && plusIsSpace) {
      out += ' ';
    } else if (text[i] == '%') {
      // Both digits must lie inside the text: in "a%4" the '%' is at 1 and 1 + 2 reaches the size
      // 3, so it is refused, while "%41" gives "A".
      if (i + 2 >= text.size()) return std::nullopt;
      const int hi = HexValue(text[i + 1]);
      const int lo = HexValue(text[i + 2]);
      if (hi < 0 || lo < 0) return std::nullopt;
      out += static_cast<char>(hi * 16 + lo);
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

int DecodeBody(std::string_view encoding, const std::string& body, size_t limit, std::string* out) {
  if (encoding.empty() || encoding == "identity") {
    if (body.size() > limit) return 413;
    *out = body;
    return 0;
  }
  int window = 0;
  if (encoding == "gzip" || encoding == "x-gzip") {
    // Adding 16 to the window bits tells zlib to expect a gzip header; without it zlib expects its
    // own wrapper, which is what HTTP calls deflate.
    window = 16 + MAX_WBITS;
  } else if (encoding == "deflate") {
    window = MAX_WBITS;
  } else {
    return 415;
  }
  // Every return after inflateInit2 has succeeded must call inflateEnd first, or the decoder's
  // memory is lost.
  z_stream z{};
  if (inflateInit2(&z, window) != Z_OK) return 400;
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(body.data()));
  z.avail_in = static_cast<uInt>(body.size());
  out->clear();
  char buffer[16384];
  int rc = Z_OK;
  while (rc != Z_STREAM_END) {
    z.next_out = reinterpret_cast<Bytef*>(buffer);
    z.avail_out = sizeof buffer;
    rc = inflate(&z, Z_NO_FLUSH);
    if (rc != Z_OK && rc != Z_STREAM_END) {
      inflateEnd(&z);
      return 400;
    }
    const size_t made = sizeof buffer - z.avail_out;
    // Checked before the append, so *out never grows past `limit`, however far a small body
    // expands; the excess is at most one buffer.
    if (out->size() + made > limit) {
      inflateEnd(&z);
      return 413;
    }
    out->append(buffer, made);
    // All input is used, nothing more came out and the end of the stream was not seen: without
    // this test the loop could go round without progress.
    if (rc == Z_OK && made == 0 && z.avail_in == 0) {
      inflateEnd(&z);
      return 400;  // cut short
    }
  }
  // Bytes after the end of the stream are refused, so a second gzip member in the same body is not
  // accepted.
  const bool trailing = z.avail_in != 0;
  inflateEnd(&z);
  return trailing ? 400 : 0;
}

}  // namespace rowfall::board
