// The real SDL machine (its window on SDL's offscreen driver, its clock and pacing) is
// played for a few seconds: a game started with a typed key, the cannon moved and fired with a
// game controller's buttons, a cannon lost, Escape. SDL delivers all of it as events: the typed
// keys are pushed into its event queue, the buttons are a virtual controller's. The recording
// of that play, replayed on the headless machine, must give every frame pass's surface, every
// register write and every checkpoint of the window's game.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "replay/runner.h"
#include "replay/script.h"
#include "run_logs.h"
#include "window_play.h"

namespace rowfall {
namespace {

using window_play::Log;

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(WindowAndHeadless, ARecordingOfRealPlayReplaysHeadlessAsTheSameGame) {
  const std::string path =
      ::testing::TempDir() + "window_recording_" + std::to_string(::getpid()) + ".sim";
  window_play::Played played;
  std::string error;
  ASSERT_TRUE(window_play::PlayInWindow(path, "test", 20 * 70, &played, &error)) << error;
  EXPECT_TRUE(played.lostACannon) << "the player never lost a cannon";
  const Log& windowFm = played.fm;
  const Log& windowHashes = played.hashes;

  const std::string recording = Slurp(path);
  std::remove(path.c_str());
  // What the play went through: a held button, fire, the lost cannon's pause, Escape.
  // The key pushed before the second poll is taken by that poll or, on a busy machine whose
  // window sees the event a little later, by a later one; the recording says which.
  const size_t start = recording.find("at attract 1 poll ");
  ASSERT_NE(start, std::string::npos) << recording;
  const std::string startLine = recording.substr(start, recording.find('\n', start) - start);
  EXPECT_TRUE(startLine.ends_with(" key enter")) << startLine;
  EXPECT_NE(recording.find(" hold 0x01\n"), std::string::npos) << recording;
  EXPECT_NE(recording.find(" key esc\n"), std::string::npos) << recording;
  EXPECT_NE(recording.find(" end expect "), std::string::npos) << recording;

  // The replay, on the headless machine.
  const replay::Script script = replay::ParseScript(recording);
  std::FILE* fm = std::tmpfile();
  std::FILE* hashes = std::tmpfile();
  std::FILE* dumps = std::tmpfile();
  auto run = std::make_unique<replay::SimRun>(
      script, replay::RunOutputs{dumps, fm, hashes, nullptr, {}}, 0);
  const replay::RunResult result = run->Run();
  run.reset();
  EXPECT_EQ(result.end, replay::RunEnd::Exited) << result.failure;
  EXPECT_TRUE(result.unreachedLines.empty());
  size_t checkpoints = 0;
  for (const replay::FrameLine& line : script.atFrame) {
    checkpoints += line.action.kind == replay::ActionKind::Expect ? 1 : 0;
  }
  EXPECT_GE(checkpoints, 2u) << "at the wave's end and the game's";
  EXPECT_EQ(static_cast<size_t>(result.checkpointsHeld), checkpoints);

  // Everything but the refresh numbers, which only the headless clock has.
  const Log headlessFm = test::ReadRunLog(fm, false);
  const Log headlessHashes = test::ReadRunLog(hashes, true);
  for (std::FILE* f : {fm, hashes, dumps}) std::fclose(f);
  EXPECT_GT(windowHashes.size(), 200u) << "a few seconds of play";
  EXPECT_EQ(headlessHashes, windowHashes) << "every frame pass's surface";
  ASSERT_EQ(headlessFm.size(), windowFm.size());
  EXPECT_EQ(headlessFm, windowFm) << "every register write";
}

}  // namespace
}  // namespace rowfall
