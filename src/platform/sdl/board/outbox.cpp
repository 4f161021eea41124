/*
 * Stores games as files in a folder and moves them on by what the board answers. Put adds a file,
 * and SendWaiting goes through Waiting in name order, sending each game and turning its answer
 * into a fate with FateOf. A sent game is removed by Take, a refused one is moved aside by Refuse,
 * and one that must wait ends the pass with its file untouched. Games that cannot be read, removed
 * or moved go into passedOver_, so that later passes skip them.
 */
#include "platform/sdl/board/outbox.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <system_error>

#include "replay/messages.h"

namespace rowfall {
namespace {

// What a board says of itself in a message is cut to this length.
constexpr size_t kLongestReason = 300;

// A leading dot rules out hidden files and the bare name ".sim". A name that passes has at least
// one character before its ending, so cutting four characters off leaves a stem.
bool IsGameName(const std::string& name) {
  return !name.empty() && name.front() != '.' && name.ends_with(".sim");
}

// The answer's {"error": "..."} in a message's words, or the reason none came.
std::string AnswerText(const BoardAnswer& answer) {
  if (answer.status == 0) return "no answer: " + replay::Printable(answer.error, kLongestReason);
  std::string text = "HTTP " + std::to_string(answer.status);
  // Parsed without exceptions: a body that is not JSON, such as a gateway's HTML page, gives a
  // value that is no object, and the message is then the status alone.
  const nlohmann::json json = nlohmann::json::parse(answer.body, nullptr, false);
  if (json.is_object() && json.contains("error") && json["error"].is_string()) {
    text += ": " + replay::Printable(json["error"].get<std::string>(), kLongestReason);
  }
  return text;
}

}  // namespace

BoardFate FateOf(const BoardAnswer& answer) {
  switch (answer.status) {
    case 200:
    case 201:
      return BoardFate::kSent;
    case 0:    // no answer: the network, the board down, the transfer given up
    case 429:  // too many from this client for now
    case 503:  // the board cannot take it now (its queue, its database, its disk)
    case 502:  // a gateway in front of the board could not reach it
    case 504:
      return BoardFate::kWait;
    // A status not listed above, 400 or 500 for example, takes the game out of the queue, so one
    // that should be tried again has to be added to the kWait cases.
    default:
      return BoardFate::kRefused;
  }
}

bool Outbox::Put(const std::string& name, std::string_view recording, std::string* error) const {
  std::error_code failed;
  std::filesystem::create_directories(folder_, failed);
  if (failed) {
    *error = "cannot make the folder " + replay::QuotedPath(folder_) + ": " + failed.message();
    return false;
  }
  // A game whose name came round again (the clock set back) while the first still waits.
  std::string path = PathOf(name);
  // Looks for a free name: "a.sim", then "a-2.sim", "a-3.sim" and so on. A file with the same
  // recording also ends the search, so putting a game twice leaves one copy to send. `name` must
  // end in ".sim", as four characters are cut from it.
  for (int n = 2; n < 1000; ++n) {
    std::string there;
    std::string reason;
    if (files::ReadRegularFile(path, kLargestBoardGame, &there, &reason) ==
            files::FileRead::kMissing ||
        there == recording) {
      break;
    }
    path = PathOf(name.substr(0, name.size() - 4) + "-" + std::to_string(n) + ".sim");
  }
  std::string reason;
  if (!files::ReplaceFile(path, recording, 0644, &reason)) {
    *error = "cannot write " + replay::QuotedPath(path) + ": " + reason;
    return false;
  }
  return true;
}

// A folder that is missing or cannot be read gives an empty list, or the names found so far, and
// no error. Sorting is needed because a directory is listed in no set order.
std::vector<std::string> Outbox::Waiting() const {
  std::vector<std::string> names;
  std::error_code failed;
  for (std::filesystem::directory_iterator it(folder_, failed), end; !failed && it != end;
       it.increment(failed)) {
    const std::string name = it->path().filename().string();
    std::error_code kind;
    if (IsGameName(name) && it->is_regular_file(kind)) names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

bool Outbox::Remove(const std::string& name, std::string* error) const {
  // A file already gone counts as removed, since another window may have sent the same game.
  if (std::remove(PathOf(name).c_str()) == 0 || errno == ENOENT) return true;
  *error = "cannot remove " + replay::QuotedPath(PathOf(name)) + ": " + std::strerror(errno);
  return false;
}

std::optional<std::string> Outbox::Refuse(const std::string& name, std::string* error) const {
  const std::string aside = refusedFolder();
  std::error_code failed;
  std::filesystem::create_directories(aside, failed);
  if (failed) {
    *error = "cannot make the folder " + replay::QuotedPath(aside) + ": " + failed.message();
    return std::nullopt;
  }
  // A game refused before under the same name stays as it is.
  const std::string stem = name.substr(0, name.size() - 4);
  for (int n = 1; n < 1000; ++n) {
    // The first try keeps the name and later ones number it: "a.sim", then "a-refused-2.sim". Only
    // EEXIST leads to the next number; another error would come back for each name, so it ends the
    // search.
    const std::string there =
        aside + "/" + (n == 1 ? name : stem + "-refused-" + std::to_string(n) + ".sim");
    // Linked, then unlinked, so that nothing already in refused/ is replaced.
    if (::link(PathOf(name).c_str(), there.c_str()) == 0) {
      ::unlink(PathOf(name).c_str());
      return there;
    }
    if (errno != EEXIST) {
      *error = "cannot move " + replay::QuotedPath(PathOf(name)) + " to " +
               replay::QuotedPath(aside) + ": " + std::strerror(errno);
      return std::nullopt;
    }
  }
  *error = "too many games of that name in " + replay::QuotedPath(aside);
  return std::nullopt;
}

std::string OutboxSender::Board() const {
  return "the board at " + replay::Printable(parts_.boardUrl);
}

// Returns how many games the board took or already had. The games are sent one at a time, and
// `goOn` is asked before each send, so a stop takes effect between games.
int OutboxSender::SendWaiting(const std::function<bool()>& goOn) {
  // A wait the board asked for holds for whole passes, also those started by a new game's end.
  if (parts_.seconds() < notBefore_) return 0;
  int sent = 0;
  for (const std::string& name : parts_.outbox.Waiting()) {
    if (passedOver_.contains(name)) continue;
    if (!goOn()) break;
    const std::string path = parts_.outbox.PathOf(name);
    std::string text, reason;
    switch (files::ReadRegularFile(path, kLargestBoardGame, &text, &reason)) {
      case files::FileRead::kRead:
        break;
      case files::FileRead::kMissing:
        continue;  // sent meanwhile by another window of the game
      case files::FileRead::kTooLarge:
        Refuse(name, "it is larger than the 1 MiB a board takes");
        continue;
      case files::FileRead::kNotRegular:
      case files::FileRead::kUnreadable:
        // Nothing was sent, so the file stays where it is; passing over it keeps the same
        // complaint from coming at each game's end.
        passedOver_.insert(name);
        parts_.say("cannot send " + replay::QuotedPath(path) + " to the board: " + reason);
        continue;
    }
    const BoardAnswer answer = parts_.send(text);
    switch (FateOf(answer)) {
      case BoardFate::kSent:
        Take(name, answer);
        ++sent;
        continue;
      case BoardFate::kRefused:
        Refuse(name, AnswerText(answer));
        continue;
      // Leaves only the switch. The code below it is reached for kWait alone, as the other fates
      // have gone on to the next game.
      case BoardFate::kWait:
        break;
    }
    std::string when;
    if (answer.retryAfter) {
      const long wait = std::min(*answer.retryAfter, kLongestBoardWait);
      // Counted on the clock of parts_.seconds: a wait of 30 taken at 100.0 makes passes before
      // 130.0 return 0 without sending.
      notBefore_ = parts_.seconds() + static_cast<double>(wait);
      when = " (it asks for " + std::to_string(wait) + " s)";
    }
    // Said once until a game gets through, so a board that is down does not repeat the message at
    // each game's end.
    if (!waitSaid_) {
      waitSaid_ = true;
      parts_.say(Board() + " cannot take games now: " + AnswerText(answer) + when +
                 "; they wait in " + replay::QuotedPath(parts_.outbox.folder()) +
                 " and are sent at the next game's end or the next start");
    }
    // The games after this one would most likely meet the same answer, so they are left for a
    // later pass.
    break;
  }
  return sent;
}

void OutboxSender::Take(const std::string& name, const BoardAnswer& answer) {
  // The board is taking games again, so its next failure is worth a message.
  waitSaid_ = false;
  std::string error;
  if (!parts_.outbox.Remove(name, &error)) {
    // The file could not be removed, and without this the next pass would send the same game
    // again.
    passedOver_.insert(name);
    parts_.say(error + "; the board has the game already");
  }
  const nlohmann::json json = nlohmann::json::parse(answer.body, nullptr, false);
  std::string what;
  // Score and rank are optional extras of the message: a body without them still counts as sent.
  // The rank is looked at only when there is a score, giving for example ": 1200 points, rank 3".
  if (json.is_object() && json.contains("score") && json["score"].is_number_integer()) {
    what = ": " + std::to_string(json["score"].get<long long>()) + " points";
    if (json.contains("rank") && json["rank"].is_number_integer()) {
      what += ", rank " + std::to_string(json["rank"].get<long long>());
    }
  }
  // Status 200 is worded as a game the board had already, and 201 as one it took now.
  parts_.say(Board() + (answer.status == 200 ? " had " : " took ") + replay::Printable(name) +
             (answer.status == 200 ? " already" : "") + what);
}

// Used both for the board's refusals and for a file too large to send. If the move fails, the game
// stays in the outbox but is passed over, and the message gives both reasons.
void OutboxSender::Refuse(const std::string& name, const std::string& why) {
  std::string error;
  const std::optional<std::string> there = parts_.outbox.Refuse(name, &error);
  std::string kept;
  if (there) {
    kept = "it is kept in " + replay::QuotedPath(*there) + " and not sent again";
  } else {
    passedOver_.insert(name);
    kept = "it stays in " + replay::QuotedPath(parts_.outbox.PathOf(name)) + " (" + error + ")";
  }
  parts_.say(Board() + " refuses " + replay::Printable(name) + ": " + why + "; " + kept);
}

}  // namespace rowfall
