// Lines placed by the program's own events rather than by a refresh or a frame number: the
// attract loop and its polls, the pauses inside a pass and at a wave's end, a game's end; and
// the checkpoints ("expect") that recordings carry.
#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "replay/checkpoint.h"
#include "replay/runner.h"
#include "replay/script.h"

namespace rowfall::replay {
namespace {

using Phase = FramePosition::Phase;

// What one script run leaves behind, gathered so that two runs can be compared field by field.
struct Ran {
  RunResult result;
  // The dump text as written, with its refresh numbers, because pixel rows carry no such field to
  // strip.
  std::string dumps;
  // The register log and the frame hashes without their refresh numbers: what must agree
  // between runs whose pauses last different numbers of refreshes.
  std::vector<std::string> fm;
  // One entry per frame pass in the form "game wave frame hash", so entry 0 belongs to the first
  // pass that was run.
  std::vector<std::string> hashes;
};

// The two logs keep the refresh number in different places. A register line "refresh=5 game=1
// wave=1 ..." loses its first field, and a hash line "1 1 5 42 abcd" becomes "1 1 5 abcd". A line
// of the first kind without a space comes back whole, since npos + 1 is 0.
std::string WithoutRefresh(const std::string& line, bool hashLine) {
  if (!hashLine) return line.substr(line.find(' ') + 1);  // "refresh=R " leads
  // "game wave frame refresh hash": drop the fourth field.
  std::istringstream in(line);
  std::string game, wave, frame, refresh, hash;
  in >> game >> wave >> frame >> refresh >> hash;
  return game + " " + wave + " " + frame + " " + hash;
}

std::vector<std::string> Lines(std::FILE* file, bool hashLines) {
  // The stream was last written to, and C requires a flush or a reposition before it is read.
  std::fflush(file);
  std::rewind(file);
  std::vector<std::string> lines;
  // Room for a line of 254 characters and its newline. A longer one would arrive in pieces, each
  // then stripped as if it were a line of its own.
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, file) != nullptr) {
    std::string line(buffer);
    if (!line.empty() && line.back() == '\n') line.pop_back();
    lines.push_back(WithoutRefresh(line, hashLines));
  }
  return lines;
}

// Runs a script from parsing to its end and collects the outputs through temporary files, which
// vanish when closed. The refresh limit is handed to the runner as a bound for scripts that might
// not end by themselves; the latest refresh named in these tests is 4600, well inside the default.
Ran RunScript(const std::string& text, uint64_t maxRefreshes = 30000) {
  const Script script = ParseScript(text);
  std::FILE* dumps = std::tmpfile();
  std::FILE* fm = std::tmpfile();
  std::FILE* hashes = std::tmpfile();
  auto run =
      std::make_unique<SimRun>(script, RunOutputs{dumps, fm, hashes, nullptr, {}}, maxRefreshes);
  Ran ran;
  ran.result = run->Run();
  // The runner holds the three file pointers, so it is destroyed before they are read back and
  // closed. The result was copied out of it first.
  run.reset();
  std::fflush(dumps);
  std::rewind(dumps);
  // Read byte by byte rather than through Lines, which would cut the first number off each pixel
  // row.
  for (int c; (c = std::fgetc(dumps)) != EOF;) ran.dumps += static_cast<char>(c);
  ran.fm = Lines(fm, false);
  ran.hashes = Lines(hashes, true);
  for (std::FILE* f : {dumps, fm, hashes}) std::fclose(f);
  return ran;
}

// Checks both directions: the text is parsed to a position, and the position is described as text
// again. A place with no game named belongs to game 1, and "attract 1" alone is the same as poll
// 0, the start of that loop before its first poll.
TEST(SimPlaces, ReadsEveryPlace) {
  const struct {
    const char* at;
    FramePosition want;
  } cases[] = {
      {"wave 2 frame 7", {1, 2, 7}},
      {"game 3 wave 2 frame 7", {3, 2, 7}},
      {"wave 1 frame 0 pause 1", {1, 1, 0, 1}},
      {"game 2 wave 1 frame 475 pause 1", {2, 1, 475, 1}},
      {"wave 1 frame 475 pause 1 ended", {1, 1, 475, 1, true}},
      {"game 2 wave 3 end pause 10", FramePosition::WaveEndPause(2, 3, 10, false)},
      {"wave 3 end pause 2 ended", FramePosition::WaveEndPause(1, 3, 2, true)},
      {"game 4 end", FramePosition::GameEnd(4)},
      {"attract 1", FramePosition::Attract(1, 0)},
      {"attract 2 poll 40", FramePosition::Attract(2, 40)},
  };
  for (const auto& c : cases) {
    const Script s = ParseScript(std::string("at ") + c.at + " key a\n");
    ASSERT_EQ(s.atFrame.size(), 1u) << c.at;
    EXPECT_EQ(s.atFrame[0].at, c.want) << c.at;
    const std::string at = c.at;
    // Places that name no game are written back with "game 1 " in front, so "wave 2 frame 7"
    // returns as "game 1 wave 2 frame 7". The others come back word for word.
    const bool whole = at.starts_with("game") || at.starts_with("attract");
    EXPECT_EQ(DescribePosition(s.atFrame[0].at), whole ? at : "game 1 " + at)
        << "written back as a script names it";
  }
}

// The first group is refused for its wording, the second for its order. The order is that of the
// program: within a wave the passes come before the end pauses, a pause before its "ended", then
// the next wave, the game's end, and the attract loop of the next number. So attract 2 lies after
// all of game 1 and before game 2.
TEST(SimPlaces, RefusesPlacesThatDoNotExist) {
  const struct {
    const char* script;
    int line;
    const char* message;
  } cases[] = {
      {"at wave 1 frame 0 key a\n", 1, "\"frame 0 pause 1\" is the wave's opening pause"},
      {"at wave 1 frame 3 pause 0 key a\n", 1, "pause counts from 1"},
      {"at wave 1 end key a\n", 1, "expected \"pause\""},
      {"at attract 0 key a\n", 1, "attract counts from 1"},
      {"at attract 1 poll key a\n", 1, "bad number \"key\" for poll"},
      {"at game 1 wave 1 frame 3 pause 1 over key a\n", 1, "unknown action \"over\""},
      {"at end stop\n", 1, "after \"at\""},
      // Places in the past, in the order the program reaches them.
      {"at game 1 end stop\nat game 1 wave 9 frame 1 stop\n", 2, "lies in the past"},
      {"at attract 2 poll 1 key a\nat game 1 wave 1 frame 1 stop\n", 2, "lies in the past"},
      {"at game 2 wave 1 frame 1 stop\nat attract 2 poll 9 key a\n", 2, "lies in the past"},
      {"at wave 1 end pause 2 key a\nat wave 1 end pause 1 ended key a\n", 2,
       "game 1 wave 1 end pause 1 ended lies in the past"},
      {"at wave 1 end pause 1 key a\nat wave 1 frame 900 stop\n", 2, "lies in the past"},
      {"at wave 2 frame 1 stop\nat wave 1 end pause 1 key a\n", 2, "lies in the past"},
  };
  for (const auto& c : cases) {
    try {
      ParseScript(c.script);
      // Reached when the parser accepts the script, which is itself the failure.
      ADD_FAILURE() << "accepted: " << c.script;
    } catch (const ScriptError& e) {
      // Lines count from 1, and for a place in the past the error names the later line of the
      // pair, the one that goes back.
      EXPECT_EQ(e.line, c.line) << c.script;
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos)
          << c.script << "gave: " << e.what();
    }
  }
}

// Nothing is run here; parsing alone has to succeed. The script walks from one pass through the
// wave's end, the game's end and the second attract loop into game 2, and after the pause it
// returns to lines for pass 475 itself, which must not count as going back.
TEST(SimPlaces, APassAndThePausesInsideItShareTheirTime) {
  // In script order a pass's dump may come before or after a pause inside that pass: the
  // pause comes as the pass runs, the dump once it has ended.
  EXPECT_NO_THROW(
      ParseScript("at wave 1 frame 475 dump state lives\n"
                  "at wave 1 frame 475 pause 1 key a\n"
                  "at wave 1 frame 475 pause 1 ended key b\n"
                  "at wave 1 frame 475 expect lives=2\n"
                  "at wave 1 frame 475 stop\n"
                  "at wave 1 end pause 1 key c\n"
                  "at game 1 end stop\n"
                  "at attract 2 key d\n"
                  "at attract 2 poll 1 key e\n"
                  "at game 2 wave 1 frame 0 pause 1 key f\n"));
}

// Since each name must read back to the very key it came from, this also shows that no two keys
// share a name: one of them would come back as the other. Code 0 is left out of the loop because
// it gives an empty name as a plain character.
TEST(SimPlaces, EveryKeyHasANameThatReadsBack) {
  for (int code = 1; code <= 255; ++code) {
    for (const Key key :
         {Key::Char(static_cast<uint8_t>(code)), Key::Extended(static_cast<uint8_t>(code))}) {
      const std::string name = KeyName(key);
      ASSERT_FALSE(name.empty()) << code;
      EXPECT_EQ(name.find('#'), std::string::npos) << "a # would start a comment: " << code;
      EXPECT_EQ(ParseKeyName(name), key) << name;
    }
  }
  EXPECT_EQ(KeyName(Key::Char(27)), "esc");
  EXPECT_EQ(KeyName(Key::Char('=')), "=");
  // A number sign would be cut off as a comment when the script is read, so it is written by its
  // decimal code, 35.
  EXPECT_EQ(KeyName(Key::Char('#')), "char:35");
  EXPECT_EQ(KeyName(Key::Char(0)), "") << "a lone 0 is no key";
}

// Two scripts, one placing its keys by refreshes on the headless machine's clock and one by
// the program's events, give the same run: every frame pass's surface and every register
// write, apart from the refresh numbers of the writes made after a pause.
TEST(SimPlaces, EventPlacesAgreeWithTheRefreshesTheyStandFor) {
  // Within a case the two scripts differ just in how keys are placed. Three of the pairs have no
  // stop line, so there the Escape has to be taken for the run to end as expected.
  const struct {
    const char* what;
    std::string byRefresh;
    std::string byEvent;
  } cases[] = {
      {"the attract loop's fifth poll", "at refresh 15 key space\nat wave 1 frame 60 stop\n",
       "at attract 1 poll 5 key space\nat wave 1 frame 60 stop\n"},
      {"Escape in the opening pause", "at refresh 1 key space\nat refresh 20 key esc\n",
       "at attract 1 poll 1 key space\nat wave 1 frame 0 pause 1 key esc\n"},
      {"Escape in a lost cannon's pause",
       "clock 12:00:00.00\nat refresh 1 key space\nat wave 1 frame 1 hold 0x08\n"
       "at wave 1 frame 40 hold 0\nat refresh 550 key esc\n",
       "clock 12:00:00.00\nat attract 1 poll 1 key space\nat wave 1 frame 1 hold 0x08\n"
       "at wave 1 frame 40 hold 0\nat wave 1 frame 475 pause 1 key esc\n"},
      {"Escape in the typed GAME OVER",
       "clock 21:00:00.00\nat refresh 1 key space\nat wave 1 frame 1 hold 0x08\n"
       "at wave 1 frame 40 hold 0\nat refresh 4600 key esc\n",
       "clock 21:00:00.00\nat attract 1 poll 1 key space\nat wave 1 frame 1 hold 0x08\n"
       "at wave 1 frame 40 hold 0\nat wave 1 end pause 10 key esc\n"},
  };
  for (const auto& c : cases) {
    const Ran a = RunScript(c.byRefresh);
    const Ran b = RunScript(c.byEvent);
    EXPECT_EQ(a.result.end, b.result.end) << c.what;
    EXPECT_EQ(a.result.framePasses, b.result.framePasses) << c.what;
    // The hash lists hold one entry per pass, so a key that acted one pass early or late shows up
    // as a different length or a different entry.
    EXPECT_EQ(a.hashes, b.hashes) << c.what;
    EXPECT_EQ(a.fm, b.fm) << c.what;
    // Makes sure the event places really came up; otherwise two runs could agree without the event
    // being tested.
    EXPECT_TRUE(b.result.unreachedLines.empty()) << c.what;
  }
}

TEST(SimPlaces, EachPlaceActsWhereTheProgramIs) {
  // The lost cannon of pass 475 (the escape_from_pause replay) stands still for a second.
  const std::string play =
      "clock 12:00:00.00\nat attract 1 poll 1 key space\nat wave 1 frame 1 hold 0x08\n"
      "at wave 1 frame 40 hold 0\n";
  // The = key switches rasterMeter, which makes it a probe for who read the key. Sent at the pause
  // it is used up there and the variable stays 0; sent once the pause has ended it is still queued
  // when the pass reads its keys, and the variable becomes 1.
  const struct {
    const char* what;
    std::string lines;
    std::string dumps;
  } cases[] = {
      {"a key at the pass's pause is taken by the pause",
       "at wave 1 frame 475 pause 1 key =\nat wave 1 frame 475 dump state rasterMeter\n",
       "game=1 wave=1 frame=475 rasterMeter=0\n"},
      {"a key as the pause has ended is the pass's own",
       "at wave 1 frame 475 pause 1 ended key =\nat wave 1 frame 475 dump state rasterMeter\n",
       "game=1 wave=1 frame=475 rasterMeter=1\n"},
      {"the pass's dumps act once the pause inside it is over",
       "at wave 1 frame 475 dump state lives cannonExploding\n"
       "at wave 1 frame 475 pause 1 dump state lives cannonExploding\n",
       "game=1 wave=1 frame=475 lives=2\ngame=1 wave=1 frame=475 cannonExploding=0\n"
       "game=1 wave=1 frame=475 lives=2\ngame=1 wave=1 frame=475 cannonExploding=0\n"},
  };
  for (const auto& c : cases) {
    // The stop at pass 500 leaves room for the pass in question to finish and its dumps to be
    // written.
    Ran ran = RunScript(play + c.lines + "at wave 1 frame 500 stop\n");
    std::string dumps;
    std::istringstream in(ran.dumps);
    // These cases dump state lines and no pixels, so the leading refresh field can be taken off
    // each line and the expected text does not depend on how long the pause lasted.
    for (std::string line; std::getline(in, line);) dumps += WithoutRefresh(line, false) + "\n";
    EXPECT_EQ(dumps, c.dumps) << c.what;
  }
  // A key as the attract loop begins is emptied out with the queue.
  const Ran flushed = RunScript(
      "at attract 1 key space\nat attract 1 poll 2 dump state gameOver\n"
      "at attract 1 poll 2 stop\n");
  EXPECT_EQ(flushed.result.end, RunEnd::Stopped);
  // No pass was run, so the space never started a game although it was sent before the first poll.
  EXPECT_EQ(flushed.result.framePasses, 0u);
  // The second poll comes at refresh 6, three refreshes for each cycle.
  EXPECT_EQ(flushed.result.last.refresh, 6u) << "two flicker cycles";
}

// The dumps arrive as an 8 by 8 block of pixels, three state lines and an 80 by 8 block, both
// blocks with their corner at (88,36). The checks below cut the text apart at the state lines. The
// last script line is also a test: attract 2 has to follow the game's end for the Escape to leave
// the program.
TEST(SimPlaces, AGameEndsAfterItsTypedGameOver) {
  const Ran ran = RunScript(
      "clock 21:00:00.00\nat attract 1 poll 1 key space\nat wave 1 frame 1 hold 0x08\n"
      "at wave 1 frame 40 hold 0\n"
      "at wave 1 end pause 1 dump pixels 88 36 8 8\n"
      "at game 1 end dump state gameOver lives score\n"
      "at game 1 end dump pixels 88 36 80 8\n"
      "at attract 2 poll 3 key esc\n");
  EXPECT_EQ(ran.result.end, RunEnd::Exited);
  EXPECT_TRUE(ran.result.unreachedLines.empty());
  EXPECT_NE(ran.dumps.find("gameOver=1"), std::string::npos);
  EXPECT_NE(ran.dumps.find("lives=0"), std::string::npos);
  // "G" is typed before the first pause, the rest of the text before the game's end.
  const size_t g = ran.dumps.find('\n', ran.dumps.find("score="));
  // Everything before the first "refresh=" is the first pixel block. A character other than 0,
  // space or newline means that some pixel is not background 0.
  const std::string pixels = ran.dumps.substr(0, ran.dumps.find("refresh="));
  EXPECT_NE(pixels.find_first_not_of("0 \n"), std::string::npos) << "G at pause 1";
  // From the newline that ends the score line onwards there is nothing but the second pixel block.
  EXPECT_NE(ran.dumps.substr(g).find_first_not_of("0 \n"), std::string::npos) << "GAME OVER";
}

TEST(SimPlaces, PlacesThatNeverComeAreReported) {
  const Ran ran = RunScript(
      "at attract 1 poll 1 key space\n"
      "at wave 1 frame 3 pause 1 key a\n"  // no pause inside pass 3
      "at wave 1 frame 3 dump state score\n"
      "at wave 1 frame 9 stop\n");
  EXPECT_EQ(ran.result.end, RunEnd::Stopped);
  EXPECT_EQ(ran.result.unreachedLines, (std::vector<int>{2}));
}

TEST(SimCheckpoints, HeldCheckpointsLetTheRunGoOn) {
  const Ran ran = RunScript(
      "at attract 1 poll 1 key space\n"
      "at wave 1 frame 0 pause 1 expect cannonX=50 bombLimit=13\n"
      "at wave 1 frame 1 expect score=0 lives=3 level=1 invadersLeft=55 invaderAlive[7]=1\n"
      "at wave 1 frame 2 stop\n");
  EXPECT_EQ(ran.result.end, RunEnd::Stopped);
  // Counts "expect" lines, not values: the two lines here check seven values between them.
  EXPECT_EQ(ran.result.checkpointsHeld, 2);
}

TEST(SimCheckpoints, TheFirstFailedCheckpointStopsTheRunNamingEveryWrongValue) {
  // The hash of the surface at the end of pass 5, from a run that checks nothing.
  std::string hash;
  {
    const Ran ran = RunScript("at attract 1 poll 1 key space\nat wave 1 frame 5 stop\n");
    // One hash for each of passes 1 to 5, the pass that stops the run included, so index 4 below
    // is pass 5. Its hash is the text after the last space.
    ASSERT_EQ(ran.hashes.size(), 5u);
    hash = ran.hashes[4].substr(ran.hashes[4].rfind(' ') + 1);
  }
  // The same play with the hash just measured has to pass, which shows that the failure further
  // down comes from the wrong values and not from the form of the check.
  const Ran held =
      RunScript("at attract 1 poll 1 key space\nat wave 1 frame 5 expect hash=" + hash +
                "\nat wave 1 frame 6 stop\n");
  EXPECT_EQ(held.result.end, RunEnd::Stopped);
  EXPECT_EQ(held.result.checkpointsHeld, 1);

  // Picks a well-formed hash that is sure to be wrong, even if the real one should happen to equal
  // the first choice.
  const std::string other = hash == "0123456789abcdef" ? "fedcba9876543210" : "0123456789abcdef";
  // Of the five values on the checkpoint line, score and level are right and lives, hash and
  // invaderX[1] are wrong. The dump after it belongs to the same pass, so it shows whether the run
  // stops at the failed line itself or only at the end of the pass.
  const Ran failed = RunScript(
      "at attract 1 poll 1 key space\n"
      "at wave 1 frame 5 expect score=0 lives=2 level=1 hash=" +
      other +
      " invaderX[1]=-4\n"
      "at wave 1 frame 5 dump state score\n"
      "at wave 1 frame 6 expect lives=1\n");
  EXPECT_EQ(failed.result.end, RunEnd::CheckpointFailed);
  EXPECT_EQ(failed.result.failedLine, 2);
  EXPECT_EQ(failed.result.framePasses, 5u);
  EXPECT_EQ(failed.dumps, "") << "nothing after the failed checkpoint acts";
  const std::string& message = failed.result.failure;
  EXPECT_TRUE(message.starts_with("checkpoint at game 1 wave 1 frame 5 failed: ")) << message;
  EXPECT_NE(message.find("lives is 3, expected 2"), std::string::npos) << message;
  EXPECT_NE(message.find("hash is " + hash + ", expected " + other), std::string::npos) << message;
  // The actual position is left open; what matters is that a third wrong value is still reported
  // after two others.
  EXPECT_NE(message.find("invaderX[1] is "), std::string::npos) << message;
  EXPECT_EQ(message.find("score is"), std::string::npos) << "values that hold are not named";
  EXPECT_EQ(message.find('\n'), std::string::npos) << "one line";
}

// The two ends of the int range must both be read. The lower one is the delicate case, as its
// digits without the sign, 2147483648, do not fit in an int. A minus sign before 0 is accepted and
// gives 0.
TEST(SimCheckpoints, TakeEveryValueAVariableCanHold) {
  const Script script = ParseScript(
      "at wave 1 frame 1 expect score=-2147483648 lives=2147483647 level=-0 invaderX[1]=0\n");
  ASSERT_EQ(script.atFrame.size(), 1u);
  std::vector<int> values;
  for (const Expectation& e : script.atFrame[0].action.expect) values.push_back(e.value);
  EXPECT_EQ(values, (std::vector<int>{std::numeric_limits<int>::min(),
                                      std::numeric_limits<int>::max(), 0, 0}));
}

// The numbers refused here lie one beyond each end of the range accepted above. A bare array name,
// which "dump state" spreads over its slots, is refused because an expectation compares a single
// value. The two bad hashes are one that is too short and one of full length whose last character
// is no hex digit.
TEST(SimCheckpoints, RefusesBadExpectations) {
  const struct {
    const char* line;
    const char* message;
  } cases[] = {
      {"at wave 1 frame 1 expect\n", "missing NAME=VALUE"},
      {"at wave 1 frame 1 expect score\n", "expected NAME=VALUE, found \"score\""},
      {"at wave 1 frame 1 expect score=\n", "expected NAME=VALUE"},
      {"at wave 1 frame 1 expect =5\n", "expected NAME=VALUE"},
      {"at wave 1 frame 1 expect lifes=2\n", "unknown variable \"lifes\""},
      {"at wave 1 frame 1 expect score=12a\n", "bad value \"12a\" for \"score\""},
      {"at wave 1 frame 1 expect score=2147483648\n",
       "bad value \"2147483648\" for \"score\" (a whole number from -2147483648 to 2147483647)"},
      {"at wave 1 frame 1 expect score=-2147483649\n", "bad value \"-2147483649\""},
      {"at wave 1 frame 1 expect score=--1\n", "bad value \"--1\""},
      {"at wave 1 frame 1 expect score=-\n", "bad value \"-\""},
      {"at wave 1 frame 1 expect invaderX=3\n", "one slot of \"invaderX\""},
      {"at wave 1 frame 1 expect hash=12345\n", "bad hash \"12345\""},
      {"at wave 1 frame 1 expect hash=0123456789abcdeg\n", "bad hash"},
  };
  for (const auto& c : cases) {
    try {
      ParseScript(c.line);
      ADD_FAILURE() << "accepted: " << c.line;
    } catch (const ScriptError& e) {
      // The message is searched for a part of its text, so the cases need not repeat its full
      // wording.
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos)
          << c.line << "gave: " << e.what();
    }
  }
}

}  // namespace
}  // namespace rowfall::replay
