// The runner's script language: what each directive and action reads, and the bad lines it
// refuses, naming the line, before anything runs.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "replay/script.h"

namespace rowfall::replay {
namespace {

// The script must be refused at `line` with a message that contains `message`.
void ExpectRefused(const char* script, int line, const char* message) {
  // The checks below don't stop the caller, so a table loop goes on to its next row after a
  // mismatch. An exception of another type is not caught here: it leaves the function, and the
  // rest of the calling test is not run.
  try {
    ParseScript(script);
    ADD_FAILURE() << "accepted: " << script;
  } catch (const ScriptError& e) {
    // The script goes into the failure text because the table rows share this one check, and the
    // source position alone would not tell which row went wrong.
    EXPECT_EQ(e.line, line) << script;
    // The message only has to contain the given fragment, so a row can quote the part that
    // matters. A short fragment such as "bad time" pins less than one that also holds the refused
    // word.
    EXPECT_NE(std::string(e.what()).find(message), std::string::npos)
        << script << "gave: " << e.what();
  }
}

TEST(SimScript, ReadsEveryDirectiveAndAction) {
  const Script s = ParseScript(
      "# a comment line, then a blank one\n"
      "\n"
      "clock 23:59:58.50\n"
      "at refresh 3 key space   # trailing comment\n"
      "at refresh 3 hold 0x09\n"
      "at refresh 70 hold 12\n"
      "at wave 1 frame 2 dump state score invaderX[7] bombActive\n"
      "at game 2 wave 1 frame 1 dump pixels 32 0 256 200\n"
      "\tat game 2 wave 3 frame 4 dump palette\r\n"
      "at game 2 wave 3 frame 4 dump screen out/shot.png\n"
      "at game 3 wave 1 frame 1 stop\n");
  // The four parts of the time all differ, so two fields read in the wrong order would show.
  EXPECT_EQ(s.clock.hours, 23);
  EXPECT_EQ(s.clock.minutes, 59);
  EXPECT_EQ(s.clock.seconds, 58);
  EXPECT_EQ(s.clock.hundredths, 50);

  // This has to be an ASSERT: the indexing below would run past the end of a shorter list.
  ASSERT_EQ(s.atRefresh.size(), 3u);
  EXPECT_EQ(s.atRefresh[0].line, 4);
  EXPECT_EQ(s.atRefresh[0].refresh, 3u);
  EXPECT_EQ(s.atRefresh[0].action.kind, ActionKind::Key);
  // The trailing comment must be cut off before the action's words are read, since a word left
  // over after an action is refused, as in "stop now".
  EXPECT_EQ(s.atRefresh[0].action.key, Key::Char(' '));
  EXPECT_EQ(s.atRefresh[1].action.kind, ActionKind::Hold);
  // Masks are read in both bases: 0x09 gives 9 here, and the plain 12 of the next hold is decimal.
  EXPECT_EQ(s.atRefresh[1].action.mask, 9);
  EXPECT_EQ(s.atRefresh[2].action.mask, 12);

  ASSERT_EQ(s.atFrame.size(), 5u);
  EXPECT_EQ(s.atFrame[0].at, (FramePosition{1, 1, 2})) << "the game is 1 unless named";
  // The reference points into s, which lives to the end of the test. Each item pairs a pointer to
  // the variable's description with an index.
  const auto& items = s.atFrame[0].action.items;
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0].variable->name, "score");
  EXPECT_EQ(items[1].variable->name, "invaderX");
  EXPECT_EQ(items[1].index, 7);
  EXPECT_EQ(items[2].variable->name, "bombActive");
  EXPECT_LT(items[2].index, 0) << "a bare array name stands for all its slots";

  const Action& pixels = s.atFrame[1].action;
  EXPECT_EQ(pixels.kind, ActionKind::DumpPixels);
  EXPECT_EQ(s.atFrame[1].at, (FramePosition{2, 1, 1}));
  // The rectangle touches the limits without crossing them: 32 + 256 = 288 is within the width of
  // 320, and 0 + 200 is exactly the height. Comparing arrays shows all four numbers when one is
  // wrong.
  EXPECT_EQ((std::array{pixels.x, pixels.y, pixels.w, pixels.h}), (std::array{32, 0, 256, 200}));
  EXPECT_EQ(s.atFrame[2].action.kind, ActionKind::DumpPalette);
  // This line also starts with a tab, which is skipped like a space. The CR must not count as a
  // line break of its own, or this entry and those after it would get higher numbers.
  EXPECT_EQ(s.atFrame[2].line, 9) << "a CR at the end of a line is a blank";
  EXPECT_EQ(s.atFrame[3].action.file, "out/shot.png");
  EXPECT_EQ(s.atFrame[4].action.kind, ActionKind::Stop);
}

// "hold M1 M2 ... every N times K" holds the masks in turn, one every N refreshes or frames,
// the whole list K times: each hold acts as a line of its own, all named by the one line.
TEST(SimScript, RepeatsAHoldPattern) {
  const Script s = ParseScript(
      "at refresh 10 hold 0x09 0x08 every 5 times 2\n"
      "at refresh 25 hold 3 every 1 times 1\n"
      "at wave 2 frame 7 hold 1 2 4 every 3 times 2  # a sweep\n"
      "at wave 2 frame 25 stop\n");
  const std::vector<std::pair<uint64_t, uint8_t>> refreshes = {
      {10, 9}, {15, 8}, {20, 9}, {25, 8}, {25, 3}};
  ASSERT_EQ(s.atRefresh.size(), refreshes.size());
  for (size_t i = 0; i < refreshes.size(); ++i) {
    EXPECT_EQ(s.atRefresh[i].refresh, refreshes[i].first) << i;
    EXPECT_EQ(s.atRefresh[i].action.kind, ActionKind::Hold) << i;
    EXPECT_EQ(s.atRefresh[i].action.mask, refreshes[i].second) << i;
    EXPECT_EQ(s.atRefresh[i].line, i < 4 ? 1 : 2) << i;
  }
  // Three masks held twice, three frames apart from frame 7, make six holds, and the last is at 7
  // + 5 x 3 = 22.
  const std::vector<std::pair<int, uint8_t>> frames = {{7, 1},  {10, 2}, {13, 4},
                                                       {16, 1}, {19, 2}, {22, 4}};
  // The extra entry is the stop at frame 25, which comes after the whole sweep.
  ASSERT_EQ(s.atFrame.size(), frames.size() + 1);
  for (size_t i = 0; i < frames.size(); ++i) {
    EXPECT_EQ(s.atFrame[i].at, (FramePosition{1, 2, frames[i].first})) << i;
    EXPECT_EQ(s.atFrame[i].action.mask, frames[i].second) << i;
    EXPECT_EQ(s.atFrame[i].line, 3) << i;
  }
  // Later lines may fall between the holds; they are sorted in, and a hold and a line at
  // the same time act in script order.
  const Script between = ParseScript(
      "at refresh 10 hold 1 every 5 times 3\n"
      "at refresh 15 key a\n"
      "at refresh 16 dump palette\n");
  std::vector<std::pair<uint64_t, int>> order;
  for (const RefreshLine& entry : between.atRefresh) order.emplace_back(entry.refresh, entry.line);
  EXPECT_EQ(order,
            (std::vector<std::pair<uint64_t, int>>{{10, 1}, {15, 1}, {15, 2}, {16, 3}, {20, 1}}));
  // A pattern counts as standing at its first hold when the next line's time is checked. That is
  // why 15 and 16 are accepted above although the pattern runs to 20, while 9, before its start at
  // 10, is refused.
  ExpectRefused("at refresh 10 hold 1 every 5 times 3\nat refresh 9 stop\n", 2,
                "refresh 9 lies in the past: line 1 is already at refresh 10");
  // The same holds for frames: the pattern acts at 5, 10 and 15, and only a frame before 5 is in
  // the past. The message names game 1 although the script leaves it out.
  ExpectRefused(
      "at wave 1 frame 5 hold 1 every 5 times 3\nat wave 1 frame 4 stop\n", 2,
      "game 1 wave 1 frame 4 lies in the past: line 1 is already at game 1 wave 1 frame 5");
}

// A script with no directive at all is valid, so the clock needs a default and both lists may be
// empty.
TEST(SimScript, StartsAtNoonWithNothingToDo) {
  const Script s = ParseScript("# nothing\n\n");
  EXPECT_EQ(s.clock.hours, 12);
  EXPECT_EQ(s.clock.minutes + s.clock.seconds + s.clock.hundredths, 0);
  EXPECT_TRUE(s.atRefresh.empty());
  EXPECT_TRUE(s.atFrame.empty());
}

// Refresh lines and frame lines are each checked only against their own kind, so refresh 5 may
// follow wave 2 frame 1. Game 2 wave 1 comes after game 1 wave 2 because the game is compared
// first.
TEST(SimScript, EqualTimesInScriptOrderAreNotInThePast) {
  const Script s = ParseScript(
      "at refresh 5 key a\n"
      "at wave 2 frame 1 key b\n"
      "at refresh 5 key c\n"
      "at refresh 2000 key d\n"
      "at wave 2 frame 1 key e\n"
      "at game 1 wave 2 frame 1 key f\n"
      "at game 2 wave 1 frame 1 key g\n");
  // Keys a, c and d land here, and b, e, f and g in the frame list. Key f names game 1 outright
  // and so stands at the same position as b and e.
  EXPECT_EQ(s.atRefresh.size(), 3u);
  EXPECT_EQ(s.atFrame.size(), 4u);
}

// A single printable character stands for itself, with its case kept, and longer names come from a
// fixed set. The form "scan:N" takes a decimal or hex number from 1 to 255 and gives an extended
// key instead of a character.
TEST(SimScript, NamesKeys) {
  const struct {
    const char* name;
    Key key;
  } cases[] = {
      {"esc", Key::Char(27)},
      {"enter", Key::Char(13)},
      {"space", Key::Char(32)},
      {"tab", Key::Char(9)},
      {"backspace", Key::Char(8)},
      {"=", Key::Char('=')},
      {"!", Key::Char('!')},
      {"~", Key::Char('~')},
      {"A", Key::Char('A')},
      {"scan:72", Key::Extended(72)},
      {"scan:0x3b", Key::Extended(0x3b)},
      {"scan:255", Key::Extended(255)},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseKeyName(c.name), c.key) << c.name;
  // The refused names sit next to good ones: "Esc" differs from "esc" only in case, 0 and 256 lie
  // just outside the scan range, and the last is a single character but a control one.
  for (const char* bad :
       {"", "ab", "Esc", "escape", "scan:", "scan:0", "scan:256", "scan:x", "scan:-1", "\x7f"}) {
    // This function gets a name without a line, so it throws std::invalid_argument. In a script, a
    // bad name is reported as a ScriptError that carries the line, as the "scan:300" row of the
    // next test shows.
    EXPECT_THROW(ParseKeyName(bad), std::invalid_argument) << bad;
  }
}

// Many rows sit just past a limit. A rectangle at X 300 with width 21 ends at 321 of 320, and one
// at Y 190 with height 11 ends at 201 of 200. The repeat from frame 2147483600 would put its sixth
// hold 50 frames later, at 2147483650, three past the largest frame. Two masks held 2000000 times
// would make 4000000 actions, over the cap of 1048576.
TEST(SimScript, RefusesBadLinesNamingThem) {
  const struct {
    // A list of masks runs until the word "every", so "for" is refused as a mask. A single mask
    // may stand alone, but two or more need the repeat. Some bad times, such as "1:00:00.000", are
    // as long as a good one, so the length alone cannot decide.
    const char* script;
    int line;
    // Messages repeat the script's own words in a form fit for one line: control bytes are written
    // out as \x1b or \x7f, and a long word is cut after 40 characters with an ellipsis.
    const char* message;
  } cases[] = {
      {"# fine\n\nwait 5\n", 3, "unknown directive \"wait\""},
      {"At refresh 1 stop\n", 1, "unknown directive \"At\""},
      {"at refresh 1\n", 1, "missing action"},
      {"at refresh 1 jump\n", 1, "unknown action \"jump\""},
      {"at refresh 1 stop now\n", 1, "unexpected \"now\""},
      {"at noon stop\n", 1, "expected \"refresh N\", \"[game G] wave W frame F\""},
      {"at frame 3 stop\n", 1, "expected \"refresh N\""},
      {"at refresh 0 stop\n", 1, "refresh counts from 1"},
      {"at refresh -4 stop\n", 1, "bad number \"-4\""},
      {"at refresh 1e3 stop\n", 1, "bad number \"1e3\""},
      {"at refresh 99999999999999999999999 stop\n", 1, "bad number"},
      {"at wave 1 stop\n", 1, "expected \"frame\", found \"stop\""},
      {"at wave 0 frame 1 stop\n", 1, "wave counts from 1"},
      {"at wave 1 frame 0 stop\n", 1, "frame counts from 1"},
      {"at game 0 wave 1 frame 1 stop\n", 1, "game counts from 1"},
      {"at game 1 frame 1 stop\n", 1, "expected \"wave\""},
      {"at wave 1 frame +2 stop\n", 1, "bad number \"+2\""},
      {"at refresh 1 hold\n", 1, "missing mask"},
      {"at refresh 1 hold 256\n", 1, "bad mask \"256\""},
      {"at refresh 1 hold 0x100\n", 1, "bad mask \"0x100\""},
      {"at refresh 1 hold 0x\n", 1, "bad mask \"0x\""},
      {"at refresh 1 hold shift\n", 1, "bad mask \"shift\""},
      {"at refresh 1 hold 1 2\n", 1, "missing \"every\""},
      {"at refresh 1 hold 1 2 3 for 4\n", 1, "bad mask \"for\""},
      {"at refresh 1 hold 1 every\n", 1, "missing every number"},
      {"at refresh 1 hold 1 every 0 times 2\n", 1, "every counts from 1"},
      {"at refresh 1 hold 1 every 5\n", 1, "missing \"times\""},
      {"at refresh 1 hold 1 every 5 twice\n", 1, "expected \"times\", found \"twice\""},
      {"at refresh 1 hold 1 every 5 times 0\n", 1, "times counts from 1"},
      {"at refresh 1 hold 1 every 5 times 2 now\n", 1, "unexpected \"now\""},
      {"at refresh 1 hold 1 2 every 5 times 2000000\n", 1,
       "the script holds more than 1048576 timed actions"},
      {"at wave 1 frame 2147483600 hold 1 every 10 times 6\n", 1,
       "the repeat reaches past frame 2147483647"},
      {"at refresh 1 key\n", 1, "missing key name"},
      {"at refresh 1 key f1\n", 1, "unknown key \"f1\""},
      {"at refresh 1 key scan:300\n", 1, "unknown key \"scan:300\""},
      {"at refresh 1 dump\n", 1, "missing what to dump"},
      {"at refresh 1 dump sound\n", 1, "unknown dump \"sound\""},
      {"at refresh 1 dump state score lifes\n", 1, "unknown variable \"lifes\""},
      {"at refresh 1 dump state invaderX[56]\n", 1,
       "index 56 out of range for \"invaderX\" (0 to 55)"},
      {"at refresh 1 dump state bombY[21]\n", 1, "out of range for \"bombY\" (0 to 20)"},
      {"at refresh 1 dump state marchNotes[4]\n", 1, "(0 to 3)"},
      {"at refresh 1 dump state erosionDY[256]\n", 1, "(0 to 255)"},
      {"at refresh 1 dump state score[1]\n", 1, "\"score\" is not an array"},
      {"at refresh 1 dump state invaderX[a]\n", 1, "bad index \"a\""},
      {"at refresh 1 dump state invaderX[3\n", 1, "bad variable \"invaderX[3\""},
      {"at refresh 1 dump state nope[3]\n", 1, "unknown variable \"nope\""},
      {"at refresh 1 dump pixels 0 0 10\n", 1, "missing H"},
      {"at refresh 1 dump pixels 320 0 1 1\n", 1, "X \"320\" is off the surface"},
      {"at refresh 1 dump pixels 0 200 1 1\n", 1, "Y \"200\" is off the surface"},
      {"at refresh 1 dump pixels 0 0 0 1\n", 1, "the rectangle is empty"},
      {"at refresh 1 dump pixels 300 190 21 5\n", 1, "reaches past the surface"},
      {"at refresh 1 dump pixels 0 190 1 11\n", 1, "reaches past the surface"},
      {"at refresh 1 dump pixels a 0 1 1\n", 1, "bad number \"a\" for X (0 to 319)"},
      {"at refresh 1 dump pixels 0 0 1 x\n", 1, "bad number \"x\" for H (0 to 200)"},
      {"at refresh x stop\n", 1, "bad number \"x\" for refresh (1 to 2147483647)"},
      {"at refresh 1 key \x1b[31m\n", 1, "unknown key \"\\x1b[31m\""},
      {"at refresh 1 jump_and_a_word_far_too_long_to_repeat_in_full_on_one_line\n", 1,
       "unknown action \"jump_and_a_word_far_too_long_to_repeat_i…\""},
      {"at refresh 1 dump screen\n", 1, "missing file name"},
      {"at refresh 1 dump screen a\x7f.png\n", 1,
       "control byte \\x7f in the file name \"a\\x7f.png\""},
      {"at refresh 1 dump palette all\n", 1, "unexpected \"all\""},
      {"clock\n", 1, "missing time"},
      {"clock 12:00\n", 1, "bad time \"12:00\""},
      {"clock 12:00:00\n", 1, "bad time"},
      {"clock 24:00:00.00\n", 1, "bad time \"24:00:00.00\""},
      {"clock 12:60:00.00\n", 1, "bad time"},
      {"clock 12:00:60.00\n", 1, "bad time"},
      {"clock 1:00:00.000\n", 1, "bad time"},
      {"clock 12-00-00.00\n", 1, "bad time"},
      {"clock 12:00:00.00 pm\n", 1, "unexpected \"pm\""},
      {"clock 08:00:00.00\nclock 09:00:00.00\n", 2, "\"clock\" is given twice"},
      {"at refresh 9 stop\nclock 08:00:00.00\n", 2, "\"clock\" must come before the first"},
      {"at wave 1 frame 1 stop\nclock 08:00:00.00\n", 2, "must come before the first"},
  };
  for (const auto& c : cases) ExpectRefused(c.script, c.line, c.message);
}

// A start line holds only what a run can leave for a game: each value that no run leaves is
// refused with the reason, and so is a line of an earlier game.
TEST(SimScript, RefusesStartLinesNoRunLeaves) {
  // These are valid values for a game after the first, ending in a space so that a row can add the
  // rest of the line and spoil one thing. The score is even because an odd one is refused.
  const std::string good2 = "start game 2 ticks=640 random=0x1a2b3c score=250 rasterMeter=0 ";
  // Five hex bytes, the first being the one the messages name as register 0xa0. The text ends the
  // line, so the row that adds another value behind it first cuts off the newline with substr.
  const std::string fm = " fm=ae,00,00,00,00\n";
  const struct {
    // This is a std::string, unlike in the table above, because many rows are joined from good2
    // and fm when the table is built.
    std::string script;
    int line;
    const char* message;
  } cases[] = {
      {"start\n", 1, "expected \"game G\" after \"start\""},
      {"start game 0\n", 1, "bad number \"0\" for game"},
      {"start game 1 score=10\n", 1, "game 1 follows the start-up, which sets \"score\" itself"},
      {"start game 1 ticks=100\n", 1, "ticks=100 is within a refresh"},
      {"start game 1 ticks=-64\n", 1, "bad value \"-64\" for \"ticks\""},
      {"start game 2 ticks=640\n", 1, "missing random=VALUE for game 2"},
      {good2 + "ufoExploding=0" + fm.substr(0, fm.size() - 1) + " score=10\n", 1,
       "\"score\" is given twice"},
      {"start game 2 ticks=640 random=0x1000000 score=0 rasterMeter=0 ufoExploding=0" + fm, 1,
       "bad value \"0x1000000\" for \"random\" (0 to 0xffffff)"},
      {"start game 2 ticks=640 random=1 score=255 rasterMeter=0 ufoExploding=0" + fm, 1,
       "score=255 is odd"},
      {"start game 2 ticks=640 random=1 score=40000 rasterMeter=0 ufoExploding=0" + fm, 1,
       "bad value \"40000\" for \"score\" (-32768 to 32767)"},
      {good2 + "ufoExploding=2" + fm, 1, "bad value \"2\" for \"ufoExploding\" (0 or 1)"},
      {good2 + "ufoExploding=1" + fm, 1, "missing ufoExplosionTimer=VALUE: the points display"},
      {good2 + "ufoExploding=0 ufoX=100" + fm, 1, "ufoX is given, but no points display runs"},
      {good2 + "ufoExploding=1 ufoExplosionTimer=121 ufoX=100 ufoSirenPitch=440" + fm, 1,
       "bad value \"121\" for \"ufoExplosionTimer\" (1 to 120"},
      {good2 + "ufoExploding=1 ufoExplosionTimer=12 ufoX=300 ufoSirenPitch=440" + fm, 1,
       "bad value \"300\" for \"ufoX\" (32 to 272)"},
      {good2 + "ufoExploding=1 ufoExplosionTimer=12 ufoX=100 ufoSirenPitch=441" + fm, 1,
       "ufoSirenPitch=441 is not a pitch of the points display"},
      {good2 + "ufoExploding=0 fm=ae,00,00\n", 1, "bad value \"ae,00,00\" for \"fm\""},
      {good2 + "ufoExploding=0 fm=12,00,00,00,00\n", 1,
       "register 0xa0 holds 0x12, a pitch voice 1 is never keyed on with"},
      {good2 + "ufoExploding=0 fm=ae,00,00,00,00 lives=3\n", 1, "unknown value \"lives\""},
      {good2 + "ufoExploding=0 fm=ae,00,00,00,00 lives\n", 1, "expected NAME=VALUE"},
      {"start game 1\nstart game 1\n", 2, "\"start\" is given twice"},
      {"at attract 1 poll 1 key a\nstart game 1\n", 2, "\"start\" must come before the first"},
      {"start game 3 ticks=640\n", 1, "missing random=VALUE"},
      {good2 + "ufoExploding=0" + fm + "at attract 1 poll 9 key a\n", 2,
       "attract 1 poll 9 lies before the start line's game 2"},
      {good2 + "ufoExploding=0" + fm + "at game 1 end stop\n", 2,
       "game 1 end lies before the start line's game 2"},
  };
  for (const auto& c : cases) ExpectRefused(c.script.c_str(), c.line, c.message);
}

// What a start line reads is what GameStartLine writes back.
TEST(SimScript, ReadsAStartLineAndWritesItBack) {
  // The values test the edges of the format: a negative even score near the lower limit, ufoX at
  // its upper limit of 272, and a random value and pitch bytes with leading zeros that must
  // survive the way back.
  const std::string line =
      "start game 7 ticks=1234560 random=0x0a0b0c score=-32766 rasterMeter=1 ufoExploding=1 "
      "ufoExplosionTimer=40 ufoX=272 ufoSirenPitch=512 fm=41,ff,80,b7,00\n";
  const Script s = ParseScript("clock 08:00:00.00\n" + line + "at attract 7 poll 1 key a\n");
  // The start is optional, and reading through it when it is empty would be undefined, so the test
  // must stop here if it is missing.
  ASSERT_TRUE(s.start);
  EXPECT_EQ(s.start->game, 7);
  EXPECT_EQ(s.start->ticks, 1234560u);
  EXPECT_EQ(s.start->random, 0x0a0b0cu);
  EXPECT_EQ(s.start->score, -32766);
  EXPECT_TRUE(s.start->rasterMeter);
  EXPECT_TRUE(s.start->ufoExploding);
  EXPECT_EQ(s.start->ufoExplosionTimer, 40);
  EXPECT_EQ(s.start->ufoX, 272);
  EXPECT_EQ(s.start->ufoSirenPitch, 512);
  EXPECT_EQ(s.start->fNumberLow, (std::array<uint8_t, 5>{0x41, 0xff, 0x80, 0xb7, 0x00}));
  // The whole text is compared, so the order of the values, the width of the hex digits and the
  // closing newline must all match what was read.
  EXPECT_EQ(GameStartLine(*s.start), line);
  // A first game needs no more than ticks, and the line written back must not add values that the
  // start-up sets. The start is taken out into an object of its own, since the parsed script is
  // gone once this statement ends.
  const GameStart first = ParseScript("start game 1 ticks=64\n").start.value();
  EXPECT_EQ(GameStartLine(first), "start game 1 ticks=64\n");
}

// A script is a time line: a line that names a time before one already named can never be
// reached, since the run cannot go back.
TEST(SimScript, RefusesTimesInThePast) {
  const struct {
    const char* script;
    int line;
    const char* message;
  } cases[] = {
      {"at refresh 10 stop\nat refresh 9 stop\n", 2,
       "refresh 9 lies in the past: line 1 is already at refresh 10"},
      {"at refresh 10 key a\nat wave 9 frame 9 key b\n# gap\nat refresh 3 key c\n", 4,
       "line 1 is already at refresh 10"},
      {"at wave 1 frame 20 stop\nat wave 1 frame 19 stop\n", 2,
       "game 1 wave 1 frame 19 lies in the past: line 1 is already at game 1 wave 1 frame 20"},
      {"at wave 2 frame 1 stop\nat wave 1 frame 500 stop\n", 2, "lies in the past"},
      {"at game 2 wave 1 frame 1 stop\nat wave 7 frame 1 stop\n", 2,
       "game 1 wave 7 frame 1 lies in the past"},
      {"at game 3 wave 1 frame 1 stop\nat game 2 wave 9 frame 9 stop\n", 2, "lies in the past"},
  };
  for (const auto& c : cases) ExpectRefused(c.script, c.line, c.message);
}

}  // namespace
}  // namespace rowfall::replay
