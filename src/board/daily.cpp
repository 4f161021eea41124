/*
 * Derives a day's clock from a secret and a date, and converts between moments and UTC dates. The
 * secret is held as hexadecimal text and turned back into bytes just before it keys the HMAC,
 * whose message is the date's text. Two spellings of one day would therefore give two clocks, and
 * DayStartUs accepts just the spelling that UtcDate writes.
 */
#include "board/daily.h"

#include <sys/random.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <ctime>
#include <stdexcept>

#include "replay/script.h"

namespace rowfall::board {
namespace {

// The whole text must be a number: "1a" stops before the a and gives nothing, as empty text does.
// A minus sign is accepted, so the caller checks the range.
std::optional<int> Digits(std::string_view text) {
  int value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// The bytes a hexadecimal text stands for; the secret is kept as text in the database.
std::string Bytes(std::string_view hex) {
  std::string bytes;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) {
    unsigned value = 0;
    std::from_chars(hex.data() + i, hex.data() + i + 2, value, 16);
    bytes += static_cast<char>(value);
  }
  return bytes;
}

}  // namespace

scores::Sha256Digest HmacSha256(std::string_view key, std::string_view message) {
  constexpr size_t kBlock = 64;
  std::string k(key);
  if (k.size() > kBlock) {
    const scores::Sha256Digest hashed = scores::Sha256(k);
    k.assign(hashed.begin(), hashed.end());
  }
  // A short key, or the digest of a long one, is padded with zeros to the 64 bytes the loop below
  // mixes.
  k.resize(kBlock, '\0');
  std::string inner(kBlock, '\0'), outer(kBlock, '\0');
  for (size_t i = 0; i < kBlock; ++i) {
    inner[i] = static_cast<char>(k[i] ^ 0x36);
    outer[i] = static_cast<char>(k[i] ^ 0x5c);
  }
  const scores::Sha256Digest first = scores::Sha256(inner.append(message));
  return scores::Sha256(outer.append(first.begin(), first.end()));
}

std::string NewDailySecret() {
  uint8_t bytes[32];
  size_t got = 0;
  // getrandom may return fewer bytes than asked or be interrupted by a signal, so it is called
  // until all 32 are in.
  while (got < sizeof bytes) {
    const ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      throw std::runtime_error(std::string("cannot make the game of the day's secret: ") +
                               std::strerror(errno));
    }
    got += static_cast<size_t>(n);
  }
  // Nothing is hashed here: the digest type only carries the bytes to HexText.
  scores::Sha256Digest digest{};
  std::memcpy(digest.data(), bytes, sizeof bytes);
  return scores::HexText(digest);
}

std::string UtcDate(int64_t us) {
  // Whole days rounded down, so that a moment before 1970 still falls on its own day.
  int64_t seconds = us / 1'000'000;
  // Division rounds towards zero: -1 microsecond gives 0 seconds with remainder -1, and needs this
  // step to -1 to land on 1969-12-31.
  if (us % 1'000'000 < 0) --seconds;
  const auto whole = static_cast<std::time_t>(seconds);
  std::tm tm{};
  gmtime_r(&whole, &tm);
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
  return text;
}

std::optional<int64_t> DayStartUs(std::string_view date) {
  if (date.size() != 10 || date[4] != '-' || date[7] != '-') return std::nullopt;
  const std::optional<int> year = Digits(date.substr(0, 4));
  const std::optional<int> month = Digits(date.substr(5, 2));
  const std::optional<int> day = Digits(date.substr(8, 2));
  if (!year || !month || !day || *year < 1970 || *month < 1 || *month > 12 || *day < 1) {
    return std::nullopt;
  }
  std::tm tm{};
  tm.tm_year = *year - 1900;
  tm.tm_mon = *month - 1;
  tm.tm_mday = *day;
  const int64_t start = static_cast<int64_t>(timegm(&tm)) * 1'000'000;
  // timegm carries 2027-02-30 into March: such a date is none.
  if (UtcDate(start) != date) return std::nullopt;
  return start;
}

ClockReading DailyClock(std::string_view secret, std::string_view date) {
  const scores::Sha256Digest mac = HmacSha256(Bytes(secret), date);
  uint64_t value = 0;
  // The first byte ends up highest, whatever the machine's own byte order.
  for (int i = 0; i < 8; ++i) value = value << 8 | mac[static_cast<size_t>(i)];
  return ReadingAtHundredths(static_cast<int>(value % kHundredthsADay));
}

std::string ClockText(const ClockReading& clock) {
  // Drops the six characters in front and the newline behind: 18 characters leave 11.
  const std::string line = replay::ClockLine(clock);  // "clock 13:45:12.34\n"
  return line.substr(6, line.size() - 7);
}

}  // namespace rowfall::board
