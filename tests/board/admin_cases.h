// The keeper's commands (rowfall-board admin), the same cases over each database: a table of
// commands run on a small board, each with what it prints and what it leaves in the database;
// a released name claimed by the next game that scores; and a deleted game gone from the
// table a server answers.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <nlohmann/json.hpp>
#include <sstream>

#include "board/admin.h"
#include "board_fixture.h"
#include "scores/game_id.h"

namespace rowfall::board::testing {

// A fresh, empty database for a test: its URL.
using FreshUrl = std::function<std::string(const std::string& name)>;

inline const std::string kAceBest(64, '1');
inline const std::string kAceOther(64, '2');
inline const std::string kBeeGame(64, '3');
inline const std::string kOddGame(64, '4');

inline const std::string kDay = "2027-01-01";

inline NewGame SyntheticGame(const std::string& id, const std::string& name, int score,
                             int64_t receivedUs, const std::string& key,
                             const std::string& day = "") {
  NewGame g;
  g.day = day;
  g.row = {id, name, score, 1, 0, 6000, receivedUs, scores::kProofRulesVersion};
  g.keyHash = HashKey(key);
  g.recording = "# " + id + "\n";
  return g;
}

// Ace with two games (2530, in the day's table, and 730), Bee with one (5000), and a name
// holding an escape sequence that no server would have taken, as an edited database might.
inline void FillBoard(Store& store) {
  ASSERT_EQ(store.AddGame(SyntheticGame(kAceOther, "Ace", 730, 1'000, kKeyA), 100), Added::Added);
  ASSERT_EQ(store.AddGame(SyntheticGame(kAceBest, "ace", 2530, 2'000, kKeyA, kDay), 100),
            Added::Added);
  ASSERT_EQ(store.AddGame(SyntheticGame(kBeeGame, "Bee", 5000, 3'000, kKeyB), 100), Added::Added);
  ASSERT_EQ(store.AddGame(SyntheticGame(kOddGame, "Odd\x1b[2J", 40, 4'000, kKeyB), 100),
            Added::Added);
}

struct AdminRun {
  int status = -1;
  std::string out;
  std::string err;
};

inline AdminRun Admin(const std::string& url, std::vector<std::string> args) {
  args.insert(args.begin(), "--database=" + url);
  std::ostringstream out, err;
  AdminRun run;
  run.status = RunAdmin(args, out, err);
  run.out = out.str();
  run.err = err.str();
  return run;
}

struct AdminCase {
  const char* label;
  std::vector<std::string> args;
  int status;
  std::string out;  // the whole of standard output (when the status is 0), or a part of it
  std::string err;  // a part of standard error's one line
  std::function<void(Store&)> after;  // what the database holds afterwards
};

inline std::string Lines(std::initializer_list<const char*> lines) {
  std::string text;
  for (const char* l : lines) text += std::string(l) + "\n";
  return text;
}

inline void Unchanged(Store& store) {
  EXPECT_EQ(store.CountGames(), 4);
  EXPECT_EQ(store.CountNames(), 3);
  ASSERT_TRUE(store.FindName("ace"));
  EXPECT_EQ(store.FindName("ace")->name, "Ace");
  EXPECT_FALSE(store.FindName("ace")->released);
  EXPECT_EQ(store.GamesOf("ace").size(), 2u);
  EXPECT_EQ(store.DailyBest(kDay, 10, 0).size(), 1u);
}

inline std::vector<AdminCase> AdminCases() {
  return {
      {"names",
       {"names"},
       0,
       Lines({"name\tgames\tbest\tkey", "Ace\t2\t2530\theld", "Bee\t1\t5000\theld",
              "Odd\\x1b[2J\t1\t40\theld"}),
       "",
       Unchanged},
      {"games_of_a_name_whatever_its_case",
       {"games", "ACE"},
       0,
       "\t2530\t1\t0\t",
       "",
       [](Store&) {}},
      {"games_of_nobody", {"games", "Nobody"}, 1, "", "no name \"Nobody\"", Unchanged},
      {"rename",
       {"rename", "ace", "Zed"},
       0,
       "renamed \"Ace\" to \"Zed\"\n",
       "",
       [](Store& store) {
         EXPECT_FALSE(store.FindName("ace"));
         const std::optional<NameRow> zed = store.FindName("zed");
         ASSERT_TRUE(zed);
         EXPECT_EQ(zed->name, "Zed");
         EXPECT_EQ(zed->games, 2);
         EXPECT_TRUE(SameDigest(zed->keyHash, HashKey(kKeyA)));
         EXPECT_EQ(store.GamesOf("zed").size(), 2u);
         EXPECT_EQ(store.FindGame(kAceBest)->name, "Zed");
         const std::vector<GameRow> best = store.BestByName(10, 0);
         ASSERT_EQ(best.size(), 3u);
         EXPECT_EQ(best[1].id, kAceBest);
         EXPECT_EQ(store.NameRank("zed"), 2);
         EXPECT_EQ(store.DailyBest(kDay, 10, 0).at(0).name, "Zed");
         EXPECT_EQ(store.DailyRank(kDay, "zed"), 1);
       }},
      {"rename_in_another_case",
       {"rename", "Ace", "ACE"},
       0,
       "renamed \"Ace\" to \"ACE\"\n",
       "",
       [](Store& store) {
         EXPECT_EQ(store.FindName("ace")->name, "ACE");
         EXPECT_EQ(store.GamesOf("ace").size(), 2u);
       }},
      {"rename_onto_another_name",
       {"rename", "Ace", "BEE"},
       1,
       "",
       "\"BEE\" is another name on this board: \"Bee\"",
       Unchanged},
      {"rename_to_no_name", {"rename", "Ace", " Ace"}, 2, "", "cannot be a name", Unchanged},
      {"rename_nobody", {"rename", "Nobody", "Zed"}, 1, "", "no name \"Nobody\"", Unchanged},
      {"release",
       {"release", "ACE"},
       0,
       "released \"ACE\"",
       "",
       [](Store& store) {
         EXPECT_TRUE(store.FindName("ace")->released);
         EXPECT_EQ(store.GamesOf("ace").size(), 2u);  // its games stay
         EXPECT_FALSE(store.FindName("bee")->released);
       }},
      {"release_nobody", {"release", "Nobody"}, 1, "", "no name \"Nobody\"", Unchanged},
      {"delete_a_names_best_game",
       {"delete-game", kAceBest},
       0,
       "deleted game " + kAceBest + " of \"Ace\" (2530)\n",
       "",
       [](Store& store) {
         EXPECT_FALSE(store.FindGame(kAceBest));
         EXPECT_FALSE(store.Recording(kAceBest));
         EXPECT_FALSE(store.DailyDate(kAceBest));
         EXPECT_TRUE(store.DailyBest(kDay, 10, 0).empty());
         EXPECT_EQ(store.FindName("ace")->games, 1);
         const std::vector<GameRow> best = store.BestByName(10, 0);
         ASSERT_EQ(best.size(), 3u);
         EXPECT_EQ(best[1].id, kAceOther);  // the name's next best stands in its place
         EXPECT_EQ(store.CountGames(), 3);
         EXPECT_EQ(store.GameRank(kAceOther), 2);
       }},
      {"delete_a_names_last_game",
       {"delete-game", kBeeGame},
       0,
       "of \"Bee\" (5000)",
       "",
       [](Store& store) {
         EXPECT_EQ(store.CountNames(), 2);
         EXPECT_EQ(store.BestByName(10, 0)[0].id, kAceBest);
         EXPECT_EQ(store.FindName("bee")->games, 0);  // still claimed, by its key
       }},
      {"delete_no_game", {"delete-game", std::string(64, 'f')}, 1, "", "no game \"ffff", Unchanged},
      {"delete_a_game_by_no_id", {"delete-game", "ace"}, 1, "", "no game \"ace\"", Unchanged},
      {"delete_a_name",
       {"delete-name", "ace"},
       0,
       "deleted \"ace\" and its 2 games\n",
       "",
       [](Store& store) {
         EXPECT_FALSE(store.FindName("ace"));
         EXPECT_FALSE(store.FindGame(kAceOther));
         EXPECT_EQ(store.CountGames(), 2);
         EXPECT_EQ(store.CountDailyNames(kDay), 0);
         EXPECT_EQ(store.CountNames(), 2);
       }},
      {"delete_nobody", {"delete-name", "Nobody"}, 1, "", "no name \"Nobody\"", Unchanged},
      {"unknown_command", {"frobnicate"}, 2, "", "unknown command \"frobnicate\"", Unchanged},
      {"too_many_arguments", {"release", "Ace", "Bee"}, 2, "", "'release' takes NAME", Unchanged},
  };
}

inline void RunAdminCase(const AdminCase& c, const std::string& url) {
  {
    const std::unique_ptr<Store> store = OpenStore(url);
    FillBoard(*store);
  }
  const AdminRun run = Admin(url, c.args);
  EXPECT_EQ(run.status, c.status) << run.out << run.err;
  if (c.status == 0) {
    EXPECT_EQ(run.err, "");
    if (c.out.ends_with("\n")) {
      EXPECT_EQ(run.out, c.out);
    } else {
      EXPECT_NE(run.out.find(c.out), std::string::npos) << run.out;
    }
  } else {
    // One line, and nothing on standard output.
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find('\x1b'), std::string::npos);
    const size_t lines = static_cast<size_t>(std::count(run.err.begin(), run.err.end(), '\n'));
    EXPECT_EQ(lines, c.status == 2 ? 2u : 1u) << run.err;  // a wrong argument adds --help's way
  }
  const std::unique_ptr<Store> store = OpenStore(url);
  c.after(*store);
}

// Every game listed best first, and no name's escape sequence printed raw.
inline void CheckEveryGameListed(const std::string& url) {
  {
    const std::unique_ptr<Store> store = OpenStore(url);
    FillBoard(*store);
  }
  const AdminRun run = Admin(url, {"games"});
  ASSERT_EQ(run.status, 0) << run.err;
  std::istringstream lines(run.out);
  std::string line;
  std::vector<std::string> ids;
  std::getline(lines, line);
  EXPECT_EQ(line, "id\tname\tscore\tlevel\twaves\tdate");
  while (std::getline(lines, line)) ids.push_back(line.substr(0, 64));
  EXPECT_EQ(ids, (std::vector<std::string>{kBeeGame, kAceBest, kAceOther, kOddGame}));
  EXPECT_EQ(run.out.find('\x1b'), std::string::npos);
  EXPECT_NE(run.out.find("Odd\\x1b[2J"), std::string::npos);
}

// A released name goes to the next game under it that scores, whatever its key, and the key
// that held it before is another's then; over the board's API, with real proofs.
inline void CheckReleaseThenClaim(const std::string& url) {
  using nlohmann::json;
  TestBoard b("admin_release", {}, {}, OpenStore(url));
  ASSERT_EQ(b.Post(KeptGame("whole_game.sim"), "Ace", kKeyA).status, 201);
  EXPECT_EQ(b.Post(KeptGame("level3_ship.sim"), "Ace", kKeyB).status, 403);
  const AdminRun released = Admin(url, {"release", "ace"});
  ASSERT_EQ(released.status, 0) << released.err;
  // A game that scored nothing cannot claim it.
  EXPECT_EQ(b.store->AddGame(SyntheticGame(kAceOther, "Ace", 0, 5, kKeyB), 100), Added::NeedsScore);
  const Answer claimed = b.Post(KeptGame("level3_ship.sim"), "ACE", kKeyB);
  ASSERT_EQ(claimed.status, 201) << claimed.body;
  EXPECT_EQ(json::parse(claimed.body)["name"], "ACE");
  EXPECT_FALSE(b.store->FindName("ace")->released);
  EXPECT_EQ(b.store->FindName("ace")->games, 2);  // the games before stay with the name
  const Answer old = b.Post(KeptGame("whole_game.sim") + "# again\n", "Ace", kKeyA);
  EXPECT_EQ(old.status, 403) << old.body;
  EXPECT_EQ(b.Post(KeptGame("whole_game.sim") + "# again\n", "Ace", kKeyB).status, 201);
}

// A deleted game leaves the table a running board answers (within its second of memory), its
// recording and its summary.
inline void CheckDeletedGameGone(const std::string& url) {
  using nlohmann::json;
  TestBoard b("admin_delete", {}, {}, OpenStore(url));
  const std::string ace = KeptGame("whole_game.sim");
  const std::string bee = KeptGame("level3_ship.sim");
  ASSERT_EQ(b.Post(ace, "Ace", kKeyA).status, 201);
  b.now += 1;
  ASSERT_EQ(b.Post(bee, "Bee", kKeyB).status, 201);
  ASSERT_EQ(json::parse(b.Get("/api/scores").body)["total"], 2);
  const std::string id = scores::GameId(bee);
  const AdminRun deleted = Admin(url, {"delete-game", id});
  ASSERT_EQ(deleted.status, 0) << deleted.err;
  b.now += 1;
  const json table = json::parse(b.Get("/api/scores").body);
  EXPECT_EQ(table["total"], 1);
  ASSERT_EQ(table["scores"].size(), 1u);
  EXPECT_EQ(table["scores"][0]["name"], "Ace");
  EXPECT_EQ(table["scores"][0]["rank"], 1);
  EXPECT_EQ(json::parse(b.Get("/api/scores?all=1").body)["total"], 1);
  EXPECT_EQ(b.Get("/api/games/" + id).status, 404);
  EXPECT_EQ(b.Get("/api/games/" + id + "/summary").status, 404);
  EXPECT_EQ(b.Get("/").body.find(id), std::string::npos);
  // Sent again, it is a new game.
  EXPECT_EQ(b.Post(bee, "Bee", kKeyB).status, 201);
}

}  // namespace rowfall::board::testing
