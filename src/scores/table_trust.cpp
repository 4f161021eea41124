/*
 * Decides which lines of the score table may stand, by replaying each line's recording and
 * comparing the result with the line. Standing takes the entries in the order given, has Judge
 * examine each distinct line text once, and keeps the answer in verdicts_; warned_ keeps a warning
 * from being repeated. A recording that changes after its line was judged therefore does not
 * change the verdict this object holds.
 */
#include "scores/table_trust.h"

#include <optional>
#include <set>

#include "files/whole_file.h"
#include "replay/files.h"
#include "scores/game_id.h"
#include "scores/proof.h"

namespace rowfall::scores {
namespace {

// The line's own words: the whole entry, as the file holds it.
std::string Key(const ScoreEntry& e) {
  // Every field takes part, so a line edited in any of them gets a new key and is judged afresh.
  return std::to_string(e.score) + " " + std::to_string(e.level) + " " +
         std::to_string(e.wavesCleared) + " " + e.when + " " + std::to_string(e.playSeconds) + " " +
         e.recording;
}

std::string Named(const ScoreEntry& e) {
  return "the score " + std::to_string(e.score) + " of " + e.when;
}

}  // namespace

TableTrust::Verdict TableTrust::Judge(const ScoreEntry& entry) const {
  const std::string path = store_.GamePath(entry.recording);
  const std::string notListed = Named(entry) + " is not listed: its recording " + path;
  std::string text, reason;
  switch (files::ReadRegularFile(path, replay::kLargestScript, &text, &reason)) {
    case files::FileRead::kRead:
      break;
    case files::FileRead::kMissing:
      return {Trust::kNotListed, "", notListed + " is missing"};
    case files::FileRead::kNotRegular:
    case files::FileRead::kTooLarge:
      return {Trust::kNotListed, "", notListed + " is none: " + reason};
    // A failed read says nothing about the score, so the line is kept, unlike in the cases above.
    // This verdict is remembered too: the same object does not try the read again.
    case files::FileRead::kUnreadable:
      return {
          Trust::kUnproved, "",
          Named(entry) + " is listed unproved: cannot read its recording " + path + ": " + reason};
  }
  const std::optional<ProvedGame> proved = ProveRecording(text, &reason);
  if (!proved) return {Trust::kNotListed, "", notListed + " does not prove it (" + reason + ")"};
  if (proved->score != entry.score || proved->level != entry.level ||
      proved->wavesCleared != entry.wavesCleared) {
    // notListed already begins with the entry's score, so the end of the message adds just its
    // level and waves.
    return {Trust::kNotListed, "",
            notListed + " proves the score " + std::to_string(proved->score) + " at level " +
                std::to_string(proved->level) + " with " + std::to_string(proved->wavesCleared) +
                " waves cleared, not level " + std::to_string(entry.level) + " with " +
                std::to_string(entry.wavesCleared)};
  }
  return {Trust::kProved, GameId(text), ""};
}

void TableTrust::Warn(const std::string& key, const std::string& warning,
                      std::vector<std::string>* warnings) {
  // emplace reports true in second only when the key is new; the stored bool itself is not read.
  if (warned_.emplace(key, true).second) warnings->push_back(warning);
}

std::vector<ScoreEntry> TableTrust::Standing(const std::vector<ScoreEntry>& entries,
                                             std::vector<std::string>* warnings) {
  if (entries.empty()) return entries;
  // A games folder that is not there, or holds no game at all, while the table names games:
  // one not mounted, or on a disk that is away. The table stands as it is, unproved.
  if (store_.GameFiles().empty()) {
    Warn("",
         "the games folder " + store_.gamesFolder() +
             " holds none of the table's recordings (is it mounted?): its " +
             std::to_string(entries.size()) + " score" + (entries.size() == 1 ? "" : "s") +
             " stand unproved",
         warnings);
    // Returning before Judge keeps "missing" verdicts out of verdicts_, where they would last as
    // long as the object. Once the folder holds games again, a later call proves the lines as
    // usual.
    return entries;
  }
  std::vector<ScoreEntry> standing;
  std::map<std::string, const ScoreEntry*> games;  // the proved lines, by their game's identity
  for (const ScoreEntry& entry : entries) {
    const std::string key = Key(entry);
    auto found = verdicts_.find(key);
    if (found == verdicts_.end()) found = verdicts_.emplace(key, Judge(entry)).first;
    const Verdict& verdict = found->second;
    if (verdict.trust != Trust::kProved) {
      Warn(key, verdict.warning, warnings);
      if (verdict.trust == Trust::kUnproved) standing.push_back(entry);
      continue;
    }
    // emplace leaves an earlier line of the same game in place, so with the best first the better
    // one stands. This outcome depends on the whole list, so it is not stored in the line's
    // verdict.
    const auto [same, first] = games.emplace(verdict.identity, &entry);
    if (!first) {
      Warn(key + " twice",
           Named(entry) + " is not listed: its recording " + store_.GamePath(entry.recording) +
               " is the same game as " + store_.GamePath(same->second->recording) + ", listed",
           warnings);
      continue;
    }
    standing.push_back(entry);
  }
  return standing;
}

}  // namespace rowfall::scores
