// rowfall-sim as a command: its exit statuses, its messages and what it prints where.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace {

struct Outcome {
  int status = -1;
  std::string out;
  std::string err;
};

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Each test has files of its own, since ctest runs the tests side by side.
std::string TempPath(const std::string& name) {
  return ::testing::TempDir() + "sim_cli_" +
         ::testing::UnitTest::GetInstance()->current_test_info()->name() + "_" + name;
}

// Runs rowfall-sim on a script with the given text; `args` follow the script's path.
Outcome Sim(const std::string& scriptText, const std::string& args = "") {
  const std::string script = TempPath("script.sim");
  std::ofstream(script, std::ios::binary) << scriptText;
  const std::string out = TempPath("stdout"), err = TempPath("stderr");
  const std::string command = std::string("'") + ROWFALL_SIM_PATH + "' '" + script + "' " + args +
                              " >'" + out + "' 2>'" + err + "'";
  const int raw = std::system(command.c_str());
  Outcome o;
  o.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  o.out = Slurp(out);
  o.err = Slurp(err);
  return o;
}

TEST(SimCommand, BadScriptsStopBeforeRunningWithStatus2AndTheLine) {
  const struct {
    const char* script;
    const char* message;
  } cases[] = {
      {"# a comment\n\nat refresh 1 dump state score\nfoo\n", ":4: unknown directive \"foo\"\n"},
      {"at refresh 1 hold 0x1ff\n", ":1: bad mask \"0x1ff\""},
      {"at refresh 1 dump state invadersleft\n", ":1: unknown variable \"invadersleft\"\n"},
      {"at wave 2 frame 1 stop\nat wave 1 frame 9 stop\n",
       ":2: game 1 wave 1 frame 9 lies in the past"},
  };
  for (const auto& c : cases) {
    const Outcome o = Sim(c.script);
    EXPECT_EQ(o.status, 2) << c.script;
    EXPECT_EQ(o.out, "") << "nothing ran: " << c.script;
    EXPECT_TRUE(o.err.starts_with("rowfall-sim: " + TempPath("script.sim") + c.message)) << o.err;
  }
}

TEST(SimCommand, BadCommandLinesEndWithStatus2) {
  const struct {
    const char* args;
    const char* message;
  } cases[] = {
      {"--frobnicate", "unknown option \"--frobnicate\""},
      {"--max-refreshes", "option --max-refreshes needs a value"},
      {"--max-refreshes ten", "bad number \"ten\" for --max-refreshes"},
      {"--max-refreshes=-5", "bad number \"-5\""},
      {"--fm-log /nonexistent-dir/fm.txt", "cannot create \"/nonexistent-dir/fm.txt\""},
      {"second.sim", "more than one script"},
  };
  for (const auto& c : cases) {
    const Outcome o = Sim("at refresh 1 dump state score\nat refresh 100 stop\n", c.args);
    EXPECT_EQ(o.status, 2) << c.args;
    EXPECT_EQ(o.out, "") << c.args;
    EXPECT_NE(o.err.find(c.message), std::string::npos) << c.args << ": " << o.err;
  }
  const int raw = std::system(
      (std::string("'") + ROWFALL_SIM_PATH + "' /nonexistent-dir/x.sim 2>/dev/null").c_str());
  EXPECT_EQ(WEXITSTATUS(raw), 2) << "a script that cannot be read";
}

TEST(SimCommand, EveryEndOfARunIsStatus0) {
  const struct {
    const char* script;
    const char* args;
    const char* summary;
  } cases[] = {
      {"at refresh 1 key space\nat wave 1 frame 2 stop\n", "", "stopped by line 2"},
      {"at refresh 5 dump state score\n", "--max-refreshes 10", "reached the refresh bound"},
      {"at refresh 1 key esc\n", "", "the program exited"},
  };
  for (const auto& c : cases) {
    const Outcome o = Sim(c.script, c.args);
    EXPECT_EQ(o.status, 0) << c.script;
    EXPECT_NE(o.err.find(c.summary), std::string::npos) << o.err;
  }
}

TEST(SimCommand, QuietLeavesOnlyTheDumps) {
  const char* script =
      "at refresh 5 dump state score\n"
      "at refresh 5 dump pixels 0 0 2 1\n"
      "at refresh 99 dump state score\n";
  const Outcome loud = Sim(script, "--max-refreshes 10");
  EXPECT_NE(loud.err.find(":3: never reached"), std::string::npos) << loud.err;
  const Outcome quiet = Sim(script, "--max-refreshes 10 --quiet");
  EXPECT_EQ(quiet.status, 0);
  EXPECT_EQ(quiet.err, "");
  EXPECT_EQ(quiet.out, "refresh=5 game=0 wave=0 frame=0 score=0\n0 0\n");
  EXPECT_EQ(quiet.out, loud.out);
}

TEST(SimCommand, WritesTheRegisterLogFrameHashesAndSound) {
  const std::string fm = TempPath("fm.txt"), hashes = TempPath("hashes.txt");
  const std::string wav = TempPath("sound.wav"), png = TempPath("screen.png");
  const Outcome o = Sim("at refresh 1 key space\nat wave 1 frame 70 dump screen " + png +
                            "\nat wave 1 frame 70 stop\n",
                        "--quiet --fm-log " + fm + " --frame-hashes=" + hashes + " --wav " + wav);
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_TRUE(Slurp(fm).starts_with("refresh=0 game=0 wave=0 frame=0 reg=0x01 val=0x00\n"));
  std::istringstream lines(Slurp(hashes));
  int passes = 0;
  for (std::string line; std::getline(lines, line);) ++passes;
  EXPECT_EQ(passes, 70);
  EXPECT_TRUE(Slurp(png).starts_with("\x89PNG"));
  const std::string sound = Slurp(wav);
  ASSERT_GT(sound.size(), 44u);
  EXPECT_TRUE(sound.starts_with("RIFF"));
  // 44 header bytes, then 16-bit samples at 49716 Hz for the refreshes of the run (about
  // 3 + 42 + 70 of them, 1.6 seconds).
  const double seconds = static_cast<double>(sound.size() - 44) / 2 / 49716;
  EXPECT_NEAR(seconds, 115 / 70.086, 0.05);
}

}  // namespace
