/*
 * Sends requests to a score board through libcurl and turns its JSON answers into a daily game or
 * a printable table. BoardGet and BoardPostGame both end in Perform, which hands back a
 * BoardAnswer holding either a status and body or an error text. BoardDailyGame and
 * BoardScoresText do no network work: they take such an answer, pass it through AnswerJson, then
 * check its shape field by field. On failure they return nullopt and write one line to the
 * caller's error. BoardAddressFault is a separate check, to be made before an address is used for
 * requests.
 */
#include "platform/sdl/board/board_client.h"

#include <arpa/inet.h>
#include <curl/curl.h>

#include <cstdio>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <vector>

#include "replay/messages.h"

namespace rowfall {
namespace {

struct UrlDeleter {
  void operator()(CURLU* u) const { curl_url_cleanup(u); }
};
struct EasyDeleter {
  void operator()(CURL* c) const { curl_easy_cleanup(c); }
};

// One part of a parsed URL, or empty.
std::string UrlPart(CURLU* url, CURLUPart part) {
  char* text = nullptr;
  if (curl_url_get(url, part, &text, 0) != CURLUE_OK || text == nullptr) return {};
  // The text belongs to libcurl and has to go back through curl_free, so it is copied first.
  std::string value(text);
  curl_free(text);
  return value;
}

bool IsLoopback(std::string host) {
  if (host == "localhost" || host == "[::1]") return true;
  in_addr v4{};
  // An IPv4 literal counts when its top byte in host order is 127. Names are not looked up, so a
  // name other than localhost counts as remote.
  if (inet_pton(AF_INET, host.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
  return false;
}

// libcurl's global setup must come before its other calls, and either BoardAddressFault or Perform
// may be the first to need it.
void StartCurl() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// libcurl may deliver one body in many pieces, so each is appended; a body of exactly
// kLargestBoardAnswer bytes still passes.
size_t Collect(char* data, size_t size, size_t count, void* user) {
  auto* body = static_cast<std::string*>(user);
  const size_t bytes = size * count;
  // Returning fewer bytes than were given ends the transfer with an error.
  if (body->size() + bytes > kLargestBoardAnswer) return 0;
  body->append(data, bytes);
  return bytes;
}

// The address without a final slash, so that "/api/..." follows it.
std::string Joined(const std::string& url, std::string_view path) {
  std::string base = url;
  while (!base.empty() && base.back() == '/') base.pop_back();
  return base + std::string(path);
}

}  // namespace

// Returns nullopt when the address will do, otherwise the reason it will not.
std::optional<std::string> BoardAddressFault(std::string_view url) {
  StartCurl();
  std::unique_ptr<CURLU, UrlDeleter> parsed(curl_url());
  if (parsed == nullptr) return "cannot parse the address";
  // A string_view need not end in a null character, which curl_url_set relies on, hence the copy.
  const std::string text(url);
  if (text.find("://") == std::string::npos ||
      curl_url_set(parsed.get(), CURLUPART_URL, text.c_str(), 0) != CURLUE_OK) {
    return "not an address like https://board.example.org/";
  }
  const std::string scheme = UrlPart(parsed.get(), CURLUPART_SCHEME);
  if (!UrlPart(parsed.get(), CURLUPART_USER).empty()) {
    return "an address with a user name or password in it is not used";
  }
  // Joined puts the API path at the end of the address, where a query or fragment would absorb it.
  if (!UrlPart(parsed.get(), CURLUPART_QUERY).empty() ||
      !UrlPart(parsed.get(), CURLUPART_FRAGMENT).empty()) {
    return "the board's address takes no '?' or '#' part";
  }
  if (scheme == "https") return std::nullopt;
  // BoardPostGame sends the player's key in a header, and plain http would carry it unencrypted,
  // so it is allowed only when the host is this machine.
  if (scheme == "http") {
    if (IsLoopback(UrlPart(parsed.get(), CURLUPART_HOST))) return std::nullopt;
    return "plain http:// only to this machine (localhost, 127.0.0.1, [::1]); use https://";
  }
  return "the address must begin with https:// (or http:// to this machine)";
}

namespace {

struct ListDeleter {
  void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

// libcurl asks on the way whether to go on: not once `abandon` is set.
int GoOn(void* abandon, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  // A non-zero result makes libcurl stop with CURLE_ABORTED_BY_CALLBACK. The flag is atomic
  // because it can be set while the transfer is blocking this thread.
  const auto* flag = static_cast<const std::atomic<bool>*>(abandon);
  return flag != nullptr && flag->load() ? 1 : 0;
}

// One request to `path` of the board at `url`: a GET, or a POST of `body` when there is one,
// with `headers`.
BoardAnswer Perform(const std::string& url, std::string_view path, const std::string* body,
                    const std::vector<std::string>& headers, long totalSeconds,
                    const std::atomic<bool>* abandon) {
  StartCurl();
  BoardAnswer answer;
  std::unique_ptr<CURL, EasyDeleter> curl(curl_easy_init());
  if (curl == nullptr) {
    answer.error = "cannot start libcurl";
    return answer;
  }
  curl_slist* raw = nullptr;
  for (const std::string& header : headers) {
    // On failure curl_slist_append returns null and leaves the old list as it was, so the old head
    // is kept until the result is checked.
    curl_slist* longer = curl_slist_append(raw, header.c_str());
    if (longer == nullptr) {
      curl_slist_free_all(raw);
      answer.error = "cannot start libcurl";
      return answer;
    }
    raw = longer;
  }
  // libcurl keeps only a pointer to the list, so it has to live until the transfer is over. With
  // no headers it is null and the option is left alone.
  const std::unique_ptr<curl_slist, ListDeleter> list(raw);
  char reason[CURL_ERROR_SIZE] = {};
  const std::string full = Joined(url, path);
  CURL* c = curl.get();
  curl_easy_setopt(c, CURLOPT_URL, full.c_str());
  // Redirects are not followed, which is libcurl's default: a 301 comes back as the status itself,
  // and AnswerJson reports it.
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
  // Keeps libcurl from using signals for its timeouts, which would be unsuitable in a program with
  // several threads.
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, 10L);
  // This limit covers the whole request, the connecting included.
  curl_easy_setopt(c, CURLOPT_TIMEOUT, totalSeconds);
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, reason);
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &Collect);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &answer.body);
  if (list != nullptr) curl_easy_setopt(c, CURLOPT_HTTPHEADER, list.get());
  if (body != nullptr) {
    curl_easy_setopt(c, CURLOPT_POST, 1L);
    // POSTFIELDS does not copy, so the body must outlive curl_easy_perform. The explicit size
    // keeps a null byte from ending it early.
    curl_easy_setopt(c, CURLOPT_POSTFIELDS, body->data());
    curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body->size()));
  }
  if (abandon != nullptr) {
    // The progress callback is off by default and runs only once NOPROGRESS is 0.
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, &GoOn);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, const_cast<std::atomic<bool>*>(abandon));
  }
  const CURLcode done = curl_easy_perform(c);
  if (done != CURLE_OK) {
    // The two endings caused by our own callbacks get their own words; otherwise libcurl's
    // detailed message is preferred, and its general one serves when the buffer stayed empty.
    answer.error = done == CURLE_WRITE_ERROR           ? "the board's answer is too large"
                   : done == CURLE_ABORTED_BY_CALLBACK ? "given up as the game closed"
                   : reason[0] != '\0'                 ? std::string(reason)
                                                       : std::string(curl_easy_strerror(done));
    // Drops a partly received body. The status has not been read at this point, so AnswerJson
    // takes the answer as none at all.
    answer.body.clear();
    return answer;
  }
  // An HTTP error is not a transfer failure here: a 404 or 429 arrives with its body, from which
  // AnswerJson can quote the board's reason.
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &answer.status);
  curl_off_t retry = 0;
  if (curl_easy_getinfo(c, CURLINFO_RETRY_AFTER, &retry) == CURLE_OK && retry > 0) {
    answer.retryAfter = static_cast<long>(retry);
  }
  return answer;
}

}  // namespace

BoardAnswer BoardGet(const std::string& url, std::string_view path) {
  return Perform(url, path, nullptr, {}, 30L, nullptr);
}

BoardAnswer BoardPostGame(const std::string& url, const BoardPlayer& player,
                          std::string_view recording, const std::atomic<bool>* abandon) {
  // Perform needs a std::string that lasts through the transfer. The name and key travel as
  // headers, so the body is the recording alone.
  const std::string body(recording);
  // No "Expect: 100-continue": the board answers the whole request at once.
  return Perform(url, "/api/games", &body,
                 {"Content-Type: text/plain", "X-Rowfall-Name: " + player.name,
                  "X-Rowfall-Key: " + player.key, "Expect:"},
                 // The board may take a while to prove a long game when it is busy.
                 60L, abandon);
}

namespace {

// The JSON of a board's answer of 200; nullopt, and why in one line, when there is no answer
// or another one.
std::optional<nlohmann::json> AnswerJson(const std::string& where, const BoardAnswer& answer,
                                         std::string* error) {
  if (answer.status == 0) {
    *error = "cannot reach the board at " + where + ": " + replay::Printable(answer.error, 300);
    return std::nullopt;
  }
  // With exceptions turned off, malformed text gives a discarded value that is not an object. An
  // error page in HTML is thus reported by its status alone, and a malformed 200 is left for the
  // callers' shape checks to refuse.
  nlohmann::json json = nlohmann::json::parse(answer.body, nullptr, false);
  if (answer.status != 200) {
    std::string why = "HTTP " + std::to_string(answer.status);
    if (json.is_object() && json.contains("error") && json["error"].is_string()) {
      why += ": " + replay::Printable(json["error"].get<std::string>(), 300);
    }
    *error = "the board at " + where + " answers " + why;
    return std::nullopt;
  }
  return json;
}

// Two digits from 0 to `high` at `text[at]`.
std::optional<int> TwoDigits(const std::string& text, size_t at, int high) {
  // The length test comes first, so neither character is read past the end.
  if (at + 2 > text.size() || text[at] < '0' || text[at] > '9' || text[at + 1] < '0' ||
      text[at + 1] > '9') {
    return std::nullopt;
  }
  const int value = (text[at] - '0') * 10 + (text[at + 1] - '0');
  if (value > high) return std::nullopt;
  return value;
}

// "HH:MM:SS.cc", as a script's clock line writes a time of day.
std::optional<ClockReading> ParseClock(const std::string& text) {
  // The fixed length and separators leave only the digit pairs to check: "07:05:09.50" gives {7,
  // 5, 9, 50}, while "24:00:00.00" fails on its hour.
  if (text.size() != 11 || text[2] != ':' || text[5] != ':' || text[8] != '.') return std::nullopt;
  const auto h = TwoDigits(text, 0, 23), m = TwoDigits(text, 3, 59), s = TwoDigits(text, 6, 59),
             c = TwoDigits(text, 9, 99);
  if (!h || !m || !s || !c) return std::nullopt;
  return ClockReading{*h, *m, *s, *c};
}

// "2027-01-01": the date as the board writes it, which the game only shows.
bool IsDate(const std::string& text) {
  if (text.size() != 10) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    const bool dash = i == 4 || i == 7;
    // The conditional takes in the whole || expression: positions 4 and 7 must be dashes, the
    // other eight digits. Only the shape is tested, not the calendar.
    if (dash ? text[i] != '-' : text[i] < '0' || text[i] > '9') return false;
  }
  return true;
}

}  // namespace

std::optional<DailyGame> BoardDailyGame(const std::string& url, const BoardAnswer& answer,
                                        std::string* error) {
  const std::string where = replay::Printable(url);
  const std::optional<nlohmann::json> json = AnswerJson(where, answer, error);
  if (!json) return std::nullopt;
  // A missing key, a wrong type or an answer that is no object all become an empty string, which
  // ParseClock and IsDate refuse by its length.
  const auto text = [&](const char* key) -> std::string {
    return json->is_object() && json->contains(key) && (*json)[key].is_string()
               ? (*json)[key].get<std::string>()
               : std::string();
  };
  const std::optional<ClockReading> clock = ParseClock(text("clock"));
  const std::string date = text("date");
  if (!clock || !IsDate(date)) {
    *error = "the board at " + where + " answers something that is not its game of the day";
    return std::nullopt;
  }
  return DailyGame{date, *clock};
}

std::optional<std::string> BoardScoresText(const std::string& url, const BoardAnswer& answer,
                                           std::string* error) {
  const std::string where = replay::Printable(url);
  const std::optional<nlohmann::json> answered = AnswerJson(where, answer, error);
  if (!answered) return std::nullopt;
  const nlohmann::json& json = *answered;
  const auto bad = [&] {
    *error = "the board at " + where + " answers something that is not its table of scores";
    return std::nullopt;
  };
  if (!json.is_object() || !json.contains("scores") || !json["scores"].is_array()) return bad();
  const nlohmann::json& rows = json["scores"];
  if (rows.empty()) return "No scores on the board yet (" + where + ").\n";
  std::string text = "The board's best scores (" + where + "):\n";
  for (const nlohmann::json& row : rows) {
    // One malformed row refuses the whole answer, and the lines built so far are dropped.
    if (!row.is_object()) return bad();
    const auto number = [&](const char* key) -> std::optional<long long> {
      // Fractions and numbers written as strings are refused: 12 passes, 12.5 and "12" do not.
      if (!row.contains(key) || !row[key].is_number_integer()) return std::nullopt;
      return row[key].get<long long>();
    };
    const auto string = [&](const char* key) -> std::optional<std::string> {
      if (!row.contains(key) || !row[key].is_string()) return std::nullopt;
      return row[key].get<std::string>();
    };
    const auto rank = number("rank"), score = number("score"), level = number("level"),
               waves = number("waves");
    const auto name = string("name"), id = string("id"), date = string("date");
    if (!rank || !score || !level || !waves || !name || !id || !date) return bad();
    char line[160];
    // Rank 1, score 12345, level 7 and one wave begin the line as "  1.   12345  level 7  1 wave
    // cleared". snprintf stays within the buffer however wide the numbers are.
    std::snprintf(line, sizeof line, "%3lld. %7lld  level %lld  %lld wave%s cleared  %-16s  ",
                  *rank, *score, *level, *waves, *waves == 1 ? "" : "s",
                  replay::Printable(*name, 16).c_str());
    // Only the first ten characters of the date are shown, so a longer time stamp is cut to its
    // day; a shorter text is taken whole.
    text += line + replay::Printable(date->substr(0, 10)) + "  " +
            Joined(replay::Printable(url), "/api/games/" + replay::Printable(*id, 64)) + "\n";
  }
  return text;
}

}  // namespace rowfall
