// The board's answers through its API, over a real SQLite database: proved games entered
// with their rank, sent again, tampered with, cut, not recordings, too large, compressed past
// the limit; names claimed by their key, folded, raced for; rate limits on an injected clock;
// a full proof queue.
#include <gtest/gtest.h>
#include <zlib.h>

#include <nlohmann/json.hpp>
#include <thread>

#include "board_fixture.h"
#include "scores/game_id.h"

namespace rowfall::board::testing {
namespace {

using nlohmann::json;

// Compresses in one call: deflateBound gives a size that is enough for the whole output, so a
// single deflate with Z_FINISH ends the stream, and the string is then cut to the bytes written.
std::string Gzip(const std::string& text) {
  z_stream z{};
  // Adding 16 to the window bits makes zlib write a gzip header and trailer instead of its own.
  deflateInit2(&z, 9, Z_DEFLATED, 16 + MAX_WBITS, 9, Z_DEFAULT_STRATEGY);
  std::string out(deflateBound(&z, text.size()), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  z.avail_in = static_cast<uInt>(text.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

// Gives the first header spelled exactly like `name`. A missing header and an empty one both give
// "", which the test of the site uses to check that a mark is absent.
std::string Header(const Answer& a, const std::string& name) {
  for (const auto& [k, v] : a.headers) {
    if (k == name) return v;
  }
  return "";
}

TEST(BoardApi, AProvedGameIsEnteredWithItsRankAndSentAgainAnswersTheSame) {
  TestBoard b("proved");
  const std::string game = KeptGame("whole_game.sim");
  const Answer first = b.Post(game, "Ace", kKeyA);
  ASSERT_EQ(first.status, 201) << first.body;
  const json entered = json::parse(first.body);
  EXPECT_EQ(entered["score"], 730);
  EXPECT_EQ(entered["level"], 1);
  EXPECT_EQ(entered["waves"], 0);
  EXPECT_EQ(entered["name"], "Ace");
  EXPECT_EQ(entered["rank"], 1);
  EXPECT_GT(entered["refreshes"].get<uint64_t>(), 5000u);
  EXPECT_EQ(entered["id"], scores::GameId(game));

  // The second answer is made at a later time and must still equal the first in every field; the
  // status alone tells a game entered now (201) from one known already (200).
  b.now += 60;
  const Answer again = b.Post(game, "Ace", kKeyA);
  EXPECT_EQ(again.status, 200) << again.body;
  EXPECT_EQ(json::parse(again.body), entered);

  // This game scores 2530 against 730, so it takes rank 1 and moves Ace's to 2. Sending Ace's game
  // again then answers 2: the rank is worked out for each answer, not kept from the day of entry.
  const Answer better = b.Post(KeptGame("level3_ship.sim"), "Bee", kKeyB);
  ASSERT_EQ(better.status, 201) << better.body;
  EXPECT_EQ(json::parse(better.body)["rank"], 1);
  EXPECT_EQ(json::parse(b.Post(game, "Ace", kKeyA).body)["rank"], 2);

  const Answer recording = b.Get("/api/games/" + entered["id"].get<std::string>());
  EXPECT_EQ(recording.status, 200);
  EXPECT_EQ(recording.body, game);
  EXPECT_EQ(Header(recording, "X-Content-Type-Options"), "nosniff");
  const Answer summary = b.Get("/api/games/" + entered["id"].get<std::string>() + "/summary");
  EXPECT_EQ(json::parse(summary.body)["score"], 730);
  EXPECT_EQ(b.Get("/api/games/" + std::string(64, '0')).status, 404);
}

// Both of the first two games belong to one name, since "ace" folds to "Ace" and comes with the
// same key. The plain table therefore has one row, with the better score of 2530, while all=1
// lists both games.
TEST(BoardApi, TheTableHasOneRowANameTheBestFirstAndEveryGameOnAsking) {
  TestBoard b("table");
  ASSERT_EQ(b.Post(KeptGame("whole_game.sim"), "Ace", kKeyA).status, 201);
  b.now += 1;
  ASSERT_EQ(b.Post(KeptGame("level3_ship.sim"), "ace", kKeyA).status, 201);
  b.now += 1;
  // The same game under another name is the same game: it stays under its first.
  EXPECT_EQ(b.Post(KeptGame("whole_game.sim"), "Bee", kKeyB).status, 200);
  const json best = json::parse(b.Get("/api/scores?limit=10").body);
  ASSERT_EQ(best["scores"].size(), 1u);
  EXPECT_EQ(best["scores"][0]["score"], 2530);
  EXPECT_EQ(best["scores"][0]["name"], "Ace");  // as its first game gave it
  EXPECT_EQ(best["total"], 1);
  const json all = json::parse(b.Get("/api/scores?all=1").body);
  ASSERT_EQ(all["scores"].size(), 2u);
  EXPECT_EQ(all["scores"][1]["score"], 730);
  EXPECT_EQ(all["scores"][1]["rank"], 2);
  // The offset skips the row of 2530, so the first row of this page is the second of the table.
  EXPECT_EQ(json::parse(b.Get("/api/scores?all=1&offset=1&limit=1").body)["scores"][0]["score"],
            730);
  // 0 and 101 are refused as limits, "1x" shows that text after a number is not ignored, and "%zz"
  // is a broken percent escape.
  for (const char* bad : {"/api/scores?limit=0", "/api/scores?limit=101", "/api/scores?offset=-1",
                          "/api/scores?limit=1x", "/api/scores?limit=%zz"}) {
    EXPECT_EQ(b.Get(bad).status, 400) << bad;
  }
}

TEST(BoardApi, APageOfTheTableIsReadAgainFromMemoryForASecondAtMost) {
  TestBoard b("pages");
  ASSERT_EQ(b.Post(KeptGame("whole_game.sim"), "Ace", kKeyA).status, 201);
  EXPECT_EQ(json::parse(b.Get("/api/scores").body)["total"], 1);
  // A game that another server over the same database enters shows within the second.
  NewGame other;
  // The row is made up and goes straight into the store, past the board and its proof, as another
  // server's game would. That is why the recording need not be a script.
  other.row = {std::string(64, 'e'), "Bee", 5000, 2, 1, 9000, 1, scores::kProofRulesVersion};
  other.keyHash = HashKey(kKeyB);
  other.recording = "elsewhere\n";
  ASSERT_EQ(b.store->AddGame(other, 10), Added::Added);
  // The clock has not moved since the page was first read, so the board still answers from memory
  // with 1, though the store holds two games.
  EXPECT_EQ(json::parse(b.Get("/api/scores").body)["total"], 1);
  // One whole second is enough for the page to be read from the store again.
  b.now += 1;
  EXPECT_EQ(json::parse(b.Get("/api/scores").body)["total"], 2);
  // One this board enters shows at once.
  ASSERT_EQ(b.Post(KeptGame("level3_ship.sim"), "Cee", kKeyB).status, 201);
  // The clock stands still here too, so the count can go from 2 to 3 only if entering a game makes
  // the board drop the page it remembers.
  EXPECT_EQ(json::parse(b.Get("/api/scores").body)["total"], 3);
}

// One way to spoil a good recording and the status it must get. `edit` is a plain function
// pointer, so the lambdas in the table cannot capture anything.
struct Tampering {
  const char* what;
  std::string (*edit)(std::string);
  int status;
};

// GoogleTest finds this by the type's namespace and prints the case's words in a failure instead
// of the struct's bytes.
void PrintTo(const Tampering& t, std::ostream* os) {
  *os << t.what;
}

// Changes the first match and returns the text as it was if there is none. An edit that no longer
// matches the kept game does not pass unseen: the untouched game would be entered with 201, and
// the case expects an error.
std::string Replace(std::string text, const std::string& from, const std::string& to) {
  const size_t at = text.find(from);
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// 422 is for text that reads as a script but does not prove its game; 400 is for what cannot be
// read as a recording at all. A new case needs the status for the stage at which it fails.
const Tampering kTamperings[] = {
    {"a higher score at the end",
     [](std::string t) { return Replace(t, "end expect score=730", "end expect score=7300"); },
     422},
    {"a checkpoint's hash",
     [](std::string t) { return Replace(t, "hash=902f815bfc93e9aa", "hash=902f815bfc93e9ab"); },
     422},
    {"other keys held",
     [](std::string t) { return Replace(t, "frame 6 hold 0x08", "frame 6 hold 0x04"); }, 422},
    {"cut before its end",
     [](std::string t) { return t.substr(0, t.find("at game 1 wave 1 frame 5608")); }, 422},
    {"no stop at the end", [](std::string t) { return Replace(t, "at game 1 end stop\n", ""); },
     422},
    {"a line that is no script", [](std::string t) { return "hello, board\n" + t; }, 400},
    {"binary",
     [](std::string) {
       // The length is given because the text holds zero bytes, at which a plain C string would
       // end. The literal is split after \x7f because the E that follows is a hex digit and would
       // be read as part of the escape.
       return std::string(
           "\x7f"
           "ELF\0\0\1",
           7);
     },
     400},
    {"empty", [](std::string) { return std::string(); }, 400},
};

class TamperedGames : public ::testing::TestWithParam<Tampering> {};

TEST_P(TamperedGames, AreNeverEntered) {
  TestBoard b(std::string("tampered"));
  const Answer a = b.Post(GetParam().edit(KeptGame("whole_game.sim")), "Ace", kKeyA);
  EXPECT_EQ(a.status, GetParam().status) << a.body;
  EXPECT_TRUE(json::parse(a.body).contains("error"));
  // The reason must fit on one line.
  EXPECT_EQ(json::parse(a.body)["error"].get<std::string>().find('\n'), std::string::npos);
  // Asked with all=1, so a game entered by mistake would show whatever its name or score.
  EXPECT_EQ(json::parse(b.Get("/api/scores?all=1").body)["total"], 0);
}

INSTANTIATE_TEST_SUITE_P(Each, TamperedGames, ::testing::ValuesIn(kTamperings),
                         [](const auto& test) {
                           std::string name;
                           for (const char c : std::string(test.param.what)) {
                             // GoogleTest allows letters, digits and underscores in these names,
                             // so "a checkpoint's hash" becomes "a_checkpoint_s_hash". The cast is
                             // needed because isalnum is undefined for negative char values.
                             name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                           }
                           return name;
                         });

TEST(BoardApi, BodiesAreBoundedAfterDecoding) {
  TestBoard b("sizes");
  const std::string game = KeptGame("whole_game.sim");
  const Answer zipped =
      b.Post(Gzip(game), "Ace", kKeyA, "192.0.2.1", {{"content-encoding", "gzip"}});
  EXPECT_EQ(zipped.status, 201) << zipped.body;
  // The id is that of the plain text, so a game has the same id whether it was sent gzipped or
  // not.
  EXPECT_EQ(b.Get("/api/games/" + scores::GameId(game)).body, game);  // as sent, decoded

  // A megabyte of comments behind a real game is too large, and so is its few kilobytes gzipped.
  const std::string large = game + "# " + std::string(kLongestRecording, 'x') + "\n";
  EXPECT_EQ(b.Post(large, "Ace", kKeyA).status, 413);
  const std::string bomb = Gzip(large);
  // Shows that the bytes sent are few, so the 413 below must come from the size reached in
  // decoding.
  ASSERT_LT(bomb.size(), 10'000u);
  EXPECT_EQ(b.Post(bomb, "Ace", kKeyA, "192.0.2.1", {{"content-encoding", "gzip"}}).status, 413);
  // Half a gzip stream has no end and is answered as a malformed body, 400, not as one that is too
  // large.
  EXPECT_EQ(b.Post(bomb.substr(0, bomb.size() / 2), "Ace", kKeyA, "192.0.2.1",
                   {{"content-encoding", "gzip"}})
                .status,
            400);
  // This body is the plain game that the board already holds, yet an encoding it does not know is
  // refused before the content counts.
  EXPECT_EQ(b.Post(game, "Ace", kKeyA, "192.0.2.1", {{"content-encoding", "br"}}).status, 415);
}

TEST(BoardApi, ANameIsItsFirstKeysWhateverItsCase) {
  TestBoard b("names");
  ASSERT_EQ(b.Post(KeptGame("whole_game.sim"), "Ace", kKeyA).status, 201);
  const Answer other = b.Post(KeptGame("level3_ship.sim"), "ACE", kKeyB);
  EXPECT_EQ(other.status, 403) << other.body;
  // The same recording was refused a moment ago under B's key. Getting 201 here, not 200, also
  // shows that the refusal left no game behind.
  EXPECT_EQ(b.Post(KeptGame("level3_ship.sim"), "aCe", kKeyA).status, 201);
  struct Bad {
    std::string name, key;
  };
  // A name must not be empty, longer than 16 characters, begin with a space, or hold control
  // characters or bytes outside ASCII. A key must be exactly 64 lower-case hex digits, so
  // capitals, 63 digits and the letter g each fail.
  for (const Bad& bad : std::vector<Bad>{{"", kKeyA},
                                         {std::string(17, 'n'), kKeyA},
                                         {"tab\there", kKeyA},
                                         {"esc\x1b[2J", kKeyA},
                                         {" lead", kKeyA},
                                         {"caf\xc3\xa9", kKeyA},
                                         {"Dee", std::string(64, 'A')},
                                         {"Dee", std::string(63, 'a')},
                                         {"Dee", std::string(64, 'g')}}) {
    // The game is on the board by now, so a known game does not excuse a bad name or key: the
    // answer is 400, not 200.
    EXPECT_EQ(b.Post(KeptGame("level3_ship.sim"), bad.name, bad.key).status, 400) << bad.name;
  }
}

TEST(BoardApi, NamesAreEscapedInTheHtmlTable) {
  TestBoard b("html");
  // At 14 characters the name is within the limit and is accepted as it stands; the escaping is
  // done when the page is written.
  ASSERT_EQ(b.Post(KeptGame("whole_game.sim"), "<b>\"x\"&'y'</b>", kKeyA).status, 201);
  const Answer page = b.Get("/");
  EXPECT_EQ(page.status, 200);
  EXPECT_EQ(page.type, "text/html; charset=utf-8");
  EXPECT_NE(page.body.find("&lt;b&gt;&quot;x&quot;&amp;&#39;y&#39;&lt;/b&gt;"), std::string::npos);
  // This searches the whole page, so the page's own markup cannot use a b tag without breaking the
  // check.
  EXPECT_EQ(page.body.find("<b>"), std::string::npos);
  // The recording's path is itself a value in the link's query, so its slashes are written as %2F.
  EXPECT_NE(page.body.find("index.html?replay=%2Fapi%2Fgames%2F" +
                           scores::GameId(KeptGame("whole_game.sim"))),
            std::string::npos);
}

TEST(BoardApi, AClaimRaceHasOneWinner) {
  // Four workers let both proofs run at the same time, so that the two claims can meet; with one
  // worker the games would be proved in turn.
  TestBoard b("race", {}, ProofPool::Options{{}, 4, 64, {}});
  for (int round = 0; round < 5; ++round) {
    const std::string name = "Racer" + std::to_string(round);
    Answer first, second;
    std::thread a([&] {
      // The comment line gives the recording a new id in each round. Without it, later rounds
      // would send games the board already has. The two clients have different addresses, so they
      // do not share a rate limit.
      first = b.Post(KeptGame("whole_game.sim") + "# " + name + "\n", name, kKeyA, "192.0.2.1");
    });
    std::thread c([&] {
      second = b.Post(KeptGame("level3_ship.sim") + "# " + name + "\n", name, kKeyB, "192.0.2.2");
    });
    a.join();
    c.join();
    // Checked after both joins, when the threads have finished writing their answers. Exactly one
    // claim may win, and the loser must get 403 rather than a server error.
    EXPECT_EQ((first.status == 201) + (second.status == 201), 1) << first.body << second.body;
    EXPECT_EQ((first.status == 403) + (second.status == 403), 1) << first.body << second.body;
  }
}

TEST(BoardApi, ClientsThatSendTooMuchWaitTheirTurnOnTheClock) {
  BoardOptions options;
  // Three posts at once, then one more for every 10 seconds. The fourth post at the same moment is
  // refused and told to wait the full 10.
  options.submitBurst = 3;
  options.submitPeriod = 10;
  TestBoard b("rate", options);
  const std::string game = KeptGame("whole_game.sim");
  // Games sent again count too: one post is answered 201 and two 200, and together they use up the
  // burst.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(b.Post(game, "Ace", kKeyA).status, i == 0 ? 201 : 200);
  const Answer refused = b.Post(game, "Ace", kKeyA);
  EXPECT_EQ(refused.status, 429);
  EXPECT_EQ(Header(refused, "Retry-After"), "10");
  EXPECT_EQ(b.Post(game, "Ace", kKeyA, "192.0.2.77").status, 200);  // another client
  b.now += 9;
  // A refused post costs nothing: after this one at 9 seconds, the next is still accepted at 10.
  EXPECT_EQ(b.Post(game, "Ace", kKeyA).status, 429);
  b.now += 1;
  EXPECT_EQ(b.Post(game, "Ace", kKeyA).status, 200);
  // Ten seconds gave back one post, not the whole burst of three, so the second post at this
  // moment is refused.
  EXPECT_EQ(b.Post(game, "Ace", kKeyA).status, 429);
}

TEST(BoardApi, NewNamesFromOneClientAreLimitedToo) {
  BoardOptions options;
  options.claimBurst = 2;
  options.claimPeriod = 600;
  TestBoard b("claims", options);
  const std::string game = KeptGame("whole_game.sim");
  // A line that starts with # is a comment to the script: the play stays the same but the text,
  // and so the id, differs. Each post here is a new game to the board.
  EXPECT_EQ(b.Post(game + "#1\n", "One", kKeyA).status, 201);
  EXPECT_EQ(b.Post(game + "#2\n", "Two", kKeyA).status, 201);
  EXPECT_EQ(b.Post(game + "#3\n", "Three", kKeyA).status, 429);
  // The limit on claims is used up, yet this is accepted, because a name the key already holds is
  // no new claim.
  EXPECT_EQ(b.Post(game + "#4\n", "One", kKeyA).status, 201);  // a name it has already
  b.now += 600;
  // After one period one claim is free again. The answer is 201, so the refused attempt had
  // entered nothing.
  EXPECT_EQ(b.Post(game + "#3\n", "Three", kKeyA).status, 201);
}

TEST(BoardApi, ANameKeepsAQuotaOfGames) {
  BoardOptions options;
  options.gamesPerName = 2;
  TestBoard b("quota", options);
  const std::string game = KeptGame("whole_game.sim");
  EXPECT_EQ(b.Post(game + "#1\n", "Ace", kKeyA).status, 201);
  EXPECT_EQ(b.Post(game + "#2\n", "Ace", kKeyA).status, 201);
  EXPECT_EQ(b.Post(game + "#3\n", "Ace", kKeyA).status, 403);
  // The name is at its quota, but this game is already among its two, so it is answered as known
  // instead of refused.
  EXPECT_EQ(b.Post(game + "#1\n", "Ace", kKeyA).status, 200);
}

TEST(BoardApi, AFullProofQueueAnswers503WithRetryAfter) {
  // One worker that never answers, and room for one proof behind it.
  ProofPool::Options pool{{"/bin/sleep", "30"}, 1, 1, {}};
  // The limit stops the 30-second sleep after one second; it bounds the test's time and gives the
  // refusal checked at the end.
  pool.limits.wallTime = std::chrono::milliseconds(1000);
  TestBoard b("queue", {}, pool);
  auto held = b.proofs->Submit("held");
  ASSERT_TRUE(held);
  while (b.proofs->Queued() != 0) std::this_thread::yield();
  // Submitted once the queue is empty, which means the worker has taken the first proof. Sent any
  // earlier, this one could find the first still in the only place and be turned away.
  auto waiting = b.proofs->Submit("waiting");
  ASSERT_TRUE(waiting);
  const Answer a = b.Post(KeptGame("whole_game.sim"), "Ace", kKeyA);
  EXPECT_EQ(a.status, 503) << a.body;
  EXPECT_EQ(Header(a, "Retry-After"), "5");
  // The proof that took too long costs its own request.
  EXPECT_EQ(held->get().kind, ProofResult::Kind::Refused);
}

TEST(BoardApi, CorsAnswersThePreflightForTheBoardsHeaders) {
  TestBoard b("cors");
  // Built by hand because the fixture's Post and Get fix the method. The headers are asked for in
  // lower case, as browsers send them, and the answer spells them the board's way.
  Request r;
  r.method = "OPTIONS";
  r.target = "/api/games";
  r.headers = {{"origin", "https://example.org"},
               {"access-control-request-headers", "x-rowfall-name, x-rowfall-key"}};
  const Answer a = b.board->Handle(r);
  EXPECT_EQ(a.status, 204);
  EXPECT_EQ(Header(a, "Access-Control-Allow-Origin"), "*");
  EXPECT_NE(Header(a, "Access-Control-Allow-Headers").find("X-Rowfall-Key"), std::string::npos);
  EXPECT_NE(Header(a, "Access-Control-Allow-Methods").find("POST"), std::string::npos);
  // A browser checks this header on the answer itself as well as on the preflight, so plain
  // answers must carry it too.
  EXPECT_EQ(Header(b.Get("/api/scores"), "Access-Control-Allow-Origin"), "*");
}

TEST(BoardApi, TheSiteIsServedButNothingOutsideIt) {
  BoardOptions options;
  // This board serves no site; it lends its folder, so that a file can lie just outside the site
  // of the second board. The site must be in `options` before that board is made, since it takes
  // them by value.
  TestBoard probe("site_probe");
  options.site = probe.folder + "/site";
  std::filesystem::create_directories(options.site);
  std::ofstream(options.site + "/index.html") << "<p>page</p>";
  std::ofstream(probe.folder + "/secret") << "secret";
  // The link's own path is inside the site, so looking for ".." in the request would not catch it;
  // the file it leads to is what counts.
  std::filesystem::create_symlink(probe.folder + "/secret", options.site + "/link");
  TestBoard b("site", options);
  EXPECT_EQ(b.Get("/index.html").body, "<p>page</p>");
  EXPECT_EQ(b.Get("/index.html").type, "text/html; charset=utf-8");
  // The page knows by this that the board serves it (and the API's answers need no such mark).
  EXPECT_EQ(Header(b.Get("/index.html"), "X-Rowfall-Board"), "1");
  EXPECT_EQ(Header(b.Get("/api/scores"), "X-Rowfall-Board"), "");
  // "%2e" is an encoded dot, so the path must be judged after decoding. The loop asks that no
  // answer gives the file's text away, whatever its status; the two statuses that matter are
  // checked after it.
  for (const char* bad : {"/../secret", "/%2e%2e/secret", "/link", "/nothing.js", "/"}) {
    EXPECT_EQ(b.Get(bad).body.find("secret"), std::string::npos) << bad;
  }
  EXPECT_EQ(b.Get("/../secret").status, 404);
  EXPECT_EQ(b.Get("/link").status, 404);
}

}  // namespace
}  // namespace rowfall::board::testing
