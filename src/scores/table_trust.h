// What the table of best scores trusts: nothing that its file says alone. A line stands only
// when its recording, replayed on the headless machine, proves that line's score, level and
// waves cleared; the file is text anyone can edit, but a recording that proves a score can only
// come from playing it. A line whose recording is missing, or does not prove it, is not listed,
// with one warning, and the next change of the table leaves it out; a line whose recording
// cannot be read for another reason (an I/O error, a permission, a games folder that is not
// there or holds no game at all, as one not mounted) stands unproved, with one warning.
// Nothing is ever removed for a line that does not stand. Of two lines of the same game (by
// its identity, scores/game_id.h) only the better stands.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "scores/score_file.h"

namespace rowfall::scores {

class TableTrust {
 public:
  explicit TableTrust(const ScoreStore& store) : store_(store) {}

  // Of `entries` (the best first), those that stand; each line that does not, or stands
  // unproved, is told in *warnings once in the life of this object, however often it is read.
  // A line is proved once and remembered, by its whole text, for as long as the object lives.
  std::vector<ScoreEntry> Standing(const std::vector<ScoreEntry>& entries,
                                   std::vector<std::string>* warnings);

  // The vetting a change of the store's table takes.
  Vetting AsVetting() {
    return [this](const std::vector<ScoreEntry>& entries, std::vector<std::string>* warnings) {
      return Standing(entries, warnings);
    };
  }

 private:
  enum class Trust { kProved, kNotListed, kUnproved };
  struct Verdict {
    Trust trust = Trust::kNotListed;
    std::string identity;  // of a proved line's game
    std::string warning;
  };
  Verdict Judge(const ScoreEntry& entry) const;
  void Warn(const std::string& key, const std::string& warning, std::vector<std::string>* warnings);

  const ScoreStore& store_;
  std::map<std::string, Verdict> verdicts_;  // by the line's text
  std::map<std::string, bool> warned_;       // the warnings said, by what they are about
};

}  // namespace rowfall::scores
