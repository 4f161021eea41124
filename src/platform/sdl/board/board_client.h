// Talking to a shared board of best scores (rowfall-board) over HTTP through libcurl: its
// address checked, one request made and answered, and the table of names it answers printed.
#pragma once

#include <atomic>
#include <optional>
#include <string>
#include <string_view>

#include "machine/machine.h"

namespace rowfall {

// What is wrong with `url` as a board's address, or nullopt when it is one: an https:// URL,
// or http:// to a loopback address (localhost, 127.0.0.0/8, [::1]), since a key sent in plain
// text anywhere else could be read on the way.
std::optional<std::string> BoardAddressFault(std::string_view url);

// One request's answer: the HTTP status and body, or `error` (status 0) when none came.
struct BoardAnswer {
  long status = 0;
  std::string body;
  std::string error;
  // The answer's Retry-After, in seconds from when it came; nullopt when it had none.
  std::optional<long> retryAfter = std::nullopt;
};

// An answer's body is read up to this size; a larger one is an error.
inline constexpr size_t kLargestBoardAnswer = size_t{4} << 20;

// GET `path` (from "/api/...") of the board at `url`, which BoardAddressFault accepts.
BoardAnswer BoardGet(const std::string& url, std::string_view path);

// The player who sends a game: the name it is listed under and the key that claims it.
struct BoardPlayer {
  std::string name;
  std::string key;
};

// POST a kept game's recording to /api/games of the board at `url` (which BoardAddressFault
// accepts), under `player`. The transfer ends, as an error, as soon as `abandon` is set.
BoardAnswer BoardPostGame(const std::string& url, const BoardPlayer& player,
                          std::string_view recording, const std::atomic<bool>* abandon = nullptr);

// What --board-scores prints from the board's answer to GET /api/scores: the table, one name a
// line, best first; nullopt and why when the answer is not one.
std::optional<std::string> BoardScoresText(const std::string& url, const BoardAnswer& answer,
                                           std::string* error);

// The game of the day as the board gives it (GET /api/daily): the UTC date and the time of
// day that a run of that day starts from.
struct DailyGame {
  std::string date;
  ClockReading clock;
};

// The game of the day from the board's answer to GET /api/daily; nullopt and why when the
// answer is not one.
std::optional<DailyGame> BoardDailyGame(const std::string& url, const BoardAnswer& answer,
                                        std::string* error);

}  // namespace rowfall
