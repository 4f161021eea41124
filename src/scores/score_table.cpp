/*
 * Turns the text of the scores table into entries and back, and decides which entries and
 * recordings are kept, without touching the disk itself. Reading refuses a line at its first bad
 * column and carries on with the next. Reading and merging end in the same sorting and cutting
 * step, so both return lists in order, with scores above zero and within the limit. A recording's
 * name stands for its game throughout: it shows up duplicates, gives the order in which games were
 * made and tells which files the table still needs.
 */
#include "scores/score_table.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <set>
#include <tuple>

namespace rowfall::scores {
namespace {

// The largest values a line may hold; anything beyond is a damaged line.
constexpr int kMaxScore = 9'999'999;
constexpr int kMaxLevel = 99;
constexpr int kMaxWaves = 9'999;
constexpr int kMaxPlaySeconds = 999 * 60 * 60;

constexpr std::string_view kHeader =
    "# Rowfall's best scores, the best first: the score, the level reached, the waves\n"
    "# cleared, the game's date and time, how long it lasted (minutes:seconds) and its\n"
    "# recording in the games folder ($XDG_STATE_HOME/rowfall/games/). Each score was proved\n"
    "# by replaying its recording, and is again whenever the table is read: a line that its\n"
    "# recording does not prove is not listed, and is dropped when the table is next written.\n"
    "#   score  level  waves  date       time      played  recording\n";

bool AllDigits(std::string_view text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A whole number from 0 to `max`, in plain digits.
bool ParseNumber(std::string_view text, int max, int* value) {
  // Nine digits at most, leading zeros included: 999 999 999 fits an int, so from_chars cannot
  // overflow and leave `value` unset.
  if (!AllDigits(text) || text.size() > 9) return false;
  std::from_chars(text.data(), text.data() + text.size(), *value);
  return *value <= max;
}

// Digits in the places `pattern` has '9', the pattern's own character elsewhere.
bool Matches(std::string_view text, std::string_view pattern) {
  if (text.size() != pattern.size()) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    if (pattern[i] == '9' ? (text[i] < '0' || text[i] > '9') : text[i] != pattern[i]) return false;
  }
  return true;
}

// The result of from_chars is not looked at, so the places must already be known to hold digits,
// few enough for an int.
int Digits(std::string_view text, size_t at, size_t count) {
  int value = 0;
  std::from_chars(text.data() + at, text.data() + at + count, value);
  return value;
}

// "2026-12-21" and "14:05:09", each within its calendar's and clock's ranges.
bool ValidDate(std::string_view date) {
  if (!Matches(date, "9999-99-99")) return false;
  const int month = Digits(date, 5, 2), day = Digits(date, 8, 2);
  return month >= 1 && month <= 12 && day >= 1 && day <= 31;
}

bool ValidTime(std::string_view time) {
  if (!Matches(time, "99:99:99")) return false;
  // Seconds go up to 60, so a leap second's 23:59:60 passes.
  return Digits(time, 0, 2) < 24 && Digits(time, 3, 2) < 60 && Digits(time, 6, 2) < 61;
}

bool ParsePlayTime(std::string_view text, int* seconds) {
  // "62:05" is read as 62 * 60 + 5 = 3725 s. Exactly two characters must follow the first colon,
  // so "62:5" and "1:02:05" are refused.
  const size_t colon = text.find(':');
  if (colon == std::string_view::npos || text.size() - colon != 3) return false;
  int minutes = 0, rest = 0;
  if (!ParseNumber(text.substr(0, colon), kMaxPlaySeconds / 60, &minutes) ||
      !ParseNumber(text.substr(colon + 1), 59, &rest)) {
    return false;
  }
  *seconds = minutes * 60 + rest;
  // Minutes at their limit can still go over with the seconds: "59940:01" is 3 596 401 s, one too
  // many.
  return *seconds <= kMaxPlaySeconds;
}

std::vector<std::string_view> Fields(std::string_view line) {
  std::vector<std::string_view> fields;
  size_t at = 0;
  while (at < line.size()) {
    const size_t start = line.find_first_not_of(" \t\r", at);
    if (start == std::string_view::npos) break;
    // The last column may have no blank after it; min then turns npos into the line's end. "\r"
    // counts as a blank, so "\r\n" line ends read the same.
    const size_t end = std::min(line.find_first_of(" \t\r", start), line.size());
    fields.push_back(line.substr(start, end - start));
    at = end;
  }
  return fields;
}

// What is wrong with the line, or empty when `entry` holds it.
std::string ParseLine(std::string_view line, ScoreEntry* entry) {
  // Columns are stored in `entry` as they are read, so after a fault it is half filled and must
  // not be used.
  const std::vector<std::string_view> f = Fields(line);
  if (f.size() != 7) {
    return "not an entry of seven columns (score, level, waves, date, time, played, recording)";
  }
  if (!ParseNumber(f[0], kMaxScore, &entry->score)) return "the score is not a whole number";
  if (!ParseNumber(f[1], kMaxLevel, &entry->level) || entry->level < 1) {
    return "the level is not a whole number from 1";
  }
  if (!ParseNumber(f[2], kMaxWaves, &entry->wavesCleared)) {
    return "the waves cleared are not a whole number";
  }
  if (!ValidDate(f[3]) || !ValidTime(f[4]))
    return "not a date and time such as 2026-12-21 14:05:09";
  if (!ParsePlayTime(f[5], &entry->playSeconds)) return "the time played is not minutes:seconds";
  if (!IsGameFileName(f[6])) return "not the name of one of the game's recordings";
  entry->when = std::string(f[3]) + " " + std::string(f[4]);
  entry->recording = f[6];
  return {};
}

// A game that scored nothing is kept with the rest, but is no best score.
void SortAndCut(std::vector<ScoreEntry>& entries) {
  std::erase_if(entries, [](const ScoreEntry& e) { return e.score <= 0; });
  std::stable_sort(entries.begin(), entries.end(), Better);
  if (entries.size() > kBestKept) entries.resize(kBestKept);
}

// The game files in the order they were made: by date and time, then by the number after it.
std::tuple<std::string_view, int> MadeOrder(std::string_view name) {
  // Takes only names IsGameFileName accepts. "2026-12-21-14-05-09-10.sim" gives its first 19
  // characters and 10; a name without a number counts as 1. Compared as numbers, 2 comes before
  // 10, which text order would turn round.
  const std::string_view stem = name.substr(0, name.size() - 4);
  const std::string_view base = stem.substr(0, 19);
  return {base, stem.size() > 19 ? Digits(stem, 20, stem.size() - 20) : 1};
}

}  // namespace

bool Better(const ScoreEntry& a, const ScoreEntry& b) {
  // The scores change sides to put the higher first: 500 against 300 compares 300 < 500, which is
  // true. On equal scores the earlier game leads, as `when` has fixed widths and sorts as text in
  // order of time.
  return std::tie(b.score, a.when, a.recording) < std::tie(a.score, b.when, b.recording);
}

std::string PlayTimeText(int seconds) {
  char text[24];
  std::snprintf(text, sizeof text, "%d:%02d", seconds / 60, seconds % 60);
  return text;
}

std::string FormatTable(const std::vector<ScoreEntry>& entries) {
  std::string text(kHeader);
  for (const ScoreEntry& e : entries) {
    char line[160];
    // An entry within ParseLine's limits takes at most 87 characters with its line end, so the
    // buffer cuts none of them short.
    std::snprintf(line, sizeof line, "%9d  %5d  %5d  %-19s  %6s  %s\n", e.score, e.level,
                  e.wavesCleared, e.when.c_str(), PlayTimeText(e.playSeconds).c_str(),
                  e.recording.c_str());
    text += line;
  }
  return text;
}

ParsedTable ParseTable(std::string_view text, std::string_view fileName) {
  ParsedTable table;
  std::set<std::string> named;
  int number = 0;
  size_t at = 0;
  while (at < text.size()) {
    const size_t end = std::min(text.find('\n', at), text.size());
    const std::string_view line = text.substr(at, end - at);
    at = end + 1;
    ++number;
    const std::vector<std::string_view> fields = Fields(line);
    if (fields.empty() || fields.front().starts_with('#')) continue;
    ScoreEntry entry;
    std::string fault = ParseLine(line, &entry);
    // A name is noted only when its line has no other fault, so a damaged line does not shut out a
    // later good one for the same recording.
    if (fault.empty() && !named.insert(entry.recording).second) {
      fault = "names a recording that an earlier line names";
    }
    if (!fault.empty()) {
      table.warnings.push_back(std::string(fileName) + ":" + std::to_string(number) + ": " + fault +
                               "; line ignored");
      continue;
    }
    table.entries.push_back(std::move(entry));
  }
  SortAndCut(table.entries);
  return table;
}

std::vector<ScoreEntry> Merge(std::vector<ScoreEntry> table, const std::vector<ScoreEntry>& added) {
  for (const ScoreEntry& entry : added) {
    // An entry for a recording already in the table replaces that line, so entering a game twice
    // leaves one line.
    std::erase_if(table, [&](const ScoreEntry& e) { return e.recording == entry.recording; });
    table.push_back(entry);
  }
  SortAndCut(table);
  return table;
}

bool IsGameFileName(std::string_view name) {
  if (name.size() < 23 || !name.ends_with(".sim")) return false;
  const std::string_view stem = name.substr(0, name.size() - 4);
  if (!Matches(stem.substr(0, 19), "9999-99-99-99-99-99")) return false;
  if (stem.size() == 19) return true;
  // The stem has at least 20 characters here, so substr(20) is empty at worst, and AllDigits
  // refuses that before number[0] is read. Six digits at most keep the number within an int for
  // MadeOrder.
  const std::string_view number = stem.substr(20);
  return stem[19] == '-' && AllDigits(number) && number.size() <= 6 && number[0] != '0';
}

std::string GameFileName(std::string_view dateTime, int number) {
  std::string name(dateTime);
  if (number > 1) name += "-" + std::to_string(number);
  return name + ".sim";
}

std::string WhenFromFileName(std::string_view name) {
  // The name must hold at least the 19 characters of date and time: "2026-12-21-14-05-09.sim"
  // becomes "2026-12-21 14:05:09".
  std::string when(name.substr(0, 19));
  when[10] = ' ';
  when[13] = ':';
  when[16] = ':';
  return when;
}

std::vector<std::string> RecordingsToRemove(std::vector<std::string> names,
                                            const std::vector<ScoreEntry>& table) {
  std::erase_if(names, [](const std::string& name) { return !IsGameFileName(name); });
  std::sort(names.begin(), names.end(),
            [](const std::string& a, const std::string& b) { return MadeOrder(a) < MadeOrder(b); });
  if (names.size() <= kLastGamesKept) return {};
  // The newest are at the back after the sort, so this leaves the older ones: with three names
  // more than kLastGamesKept, the three oldest. Those the table names are then taken off, so a
  // best score keeps its recording however old it is.
  names.resize(names.size() - kLastGamesKept);
  std::erase_if(names, [&](const std::string& name) {
    return std::any_of(table.begin(), table.end(),
                       [&](const ScoreEntry& e) { return e.recording == name; });
  });
  return names;
}

}  // namespace rowfall::scores
