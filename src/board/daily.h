// The game of the day: one clock for everyone each UTC day, the time of day a run starts from,
// and so the same random numbers and the same game for every player who starts from it. It is
// HMAC-SHA-256 of the date under a secret the board makes once and keeps in its database, so
// every server over one database hands out the same clock, and nobody can work out a day's
// clock before the board gives it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "machine/machine.h"
#include "machine/time_of_day.h"
#include "scores/game_id.h"

namespace rowfall::board {

// A day's table also takes, for this long after the day has ended, a game started from that
// day's clock: a run begun just before midnight UTC is sent once it is over.
inline constexpr int64_t kDailyGraceUs = int64_t{3600} * 1'000'000;

// RFC 2104's HMAC over SHA-256.
scores::Sha256Digest HmacSha256(std::string_view key, std::string_view message);

// 32 random bytes from the system, as 64 lowercase hexadecimal digits.
std::string NewDailySecret();

// The UTC date of a moment (microseconds since 1970): "2027-01-01".
std::string UtcDate(int64_t us);

// The first microsecond of a date written YYYY-MM-DD, or nothing when it is no date.
std::optional<int64_t> DayStartUs(std::string_view date);

// The clock of a day's game, from the board's secret (its hexadecimal text) and the date: the
// HMAC's first eight bytes, as a number, taken modulo the hundredths of a day.
ClockReading DailyClock(std::string_view secret, std::string_view date);

// "13:45:12.34".
std::string ClockText(const ClockReading& clock);

}  // namespace rowfall::board
