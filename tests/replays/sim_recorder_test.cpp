// The recorder: a headless run played with random input and recorded on the way must replay,
// from the recording alone, as the same game: every frame pass's surface, every register write
// and every checkpoint, even when the recording machine's pauses last other numbers of
// refreshes. And what a recording leaves when its game is killed, or its file fills up.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "headless/headless_machine.h"
#include "machine/keyboard_bits.h"
#include "machine/run_observers.h"
#include "replay/checkpoint.h"
#include "replay/recorder.h"
#include "replay/runner.h"
#include "replay/script.h"
#include "run_logs.h"

namespace rowfall::replay {
namespace {

// "game wave frame" and what was made there: a register write or a pass's surface hash.
using Log = std::vector<std::string>;

std::string Where(const RunProgress& p) {
  return std::to_string(p.game) + " " + std::to_string(p.wave) + " " + std::to_string(p.frame);
}

std::string Write(const RunProgress& p, uint8_t reg, uint8_t value) {
  char text[32];
  std::snprintf(text, sizeof text, " reg=0x%02x val=0x%02x", reg, value);
  return Where(p) + text;
}

// A clock whose time runs `speed` times as fast as the headless machine's from the first
// reading on: the pauses of a run on it last fewer refreshes and fewer polls.
class FastClock final : public Clock {
 public:
  FastClock(Clock& inner, int speed) : inner_(inner), speed_(speed) {}
  ClockReading ReadClock() override {
    const ClockReading r = inner_.ReadClock();
    const int64_t now = ((r.hours * 60LL + r.minutes) * 60 + r.seconds) * 100 + r.hundredths;
    if (first_ < 0) first_ = now;
    const int64_t t = (first_ + (now - first_) * speed_) % (24LL * 360000);
    return ClockReading{static_cast<int>(t / 360000), static_cast<int>(t / 6000 % 60),
                        static_cast<int>(t / 100 % 60), static_cast<int>(t % 100)};
  }

 private:
  Clock& inner_;
  int speed_;
  int64_t first_ = -1;
};

// Collects the frame hashes of the recording run; types "=" as each pause ends, which the
// pass a pause stood in takes as its own key.
class PassHashes final : public RunObserver {
 public:
  PassHashes(const Game*& game, HeadlessMachine& hm) : game_(game), hm_(hm) {}
  void AfterFramePass() override {
    log.push_back(Where(game_->Progress()) + " " + HashText(SurfaceHash(hm_.Surface())));
  }
  void AfterPause() override { hm_.TypeChar('='); }
  Log log;

 private:
  const Game*& game_;
  HeadlessMachine& hm_;
};

struct Recorded {
  std::string script;  // the file as the run left it
  Log fm, hashes;
  bool exited = false;  // or cut off at the bound
  std::vector<std::string> failures;
};

// Plays on the headless machine with random held keys and typed keys (Space to start games,
// "=", letters, "#", a cursor key, and Escape at `escapeAt`), recording into `path`.
Recorded PlayAndRecord(const std::string& path, uint32_t seed, uint64_t escapeAt, uint64_t bound,
                       int clockSpeed, RecordingSink* sink = nullptr) {
  HeadlessMachine hm(ClockReading{23, 59, 50, 0});  // across midnight, too
  FastClock clock(hm, clockSpeed);
  std::string error;
  std::unique_ptr<RecordingFile> file;
  if (sink == nullptr) {
    file = RecordingFile::Create(path, &error);
    EXPECT_NE(file, nullptr) << error;
    EXPECT_TRUE(file->Commit(&error)) << error;
    sink = file.get();
  }
  Recorder recorder(*sink, "test");
  Recorded out;
  recorder.onWriteFailure = [&](const std::string& reason) { out.failures.push_back(reason); };
  EXPECT_TRUE(recorder.Begin(&error)) << error;
  recorder.Wrap(hm, clock, hm);
  RunObservers events{&recorder};
  Machine machine{hm, recorder, recorder, hm, &events};
  auto game = std::make_unique<Game>(machine);
  const Game* watched = game.get();
  PassHashes hashes(watched, hm);
  recorder.Watch(*game);
  events.Add(&hashes);

  std::mt19937 random(seed);
  const Key keys[] = {Key::Char(' '), Key::Char('='),    Key::Char('a'),
                      Key::Char('#'), Key::Extended(72), Key::Char(13)};
  hm.maxRefreshes = bound;
  hm.onRefreshBegin = [&](uint64_t refresh) {
    if (refresh == escapeAt) hm.TypeChar(kEscapeCode);
    if (random() % 7 == 0) {
      const uint8_t moves[] = {
          0, kAlt, kCtrl, kShiftRight, kAlt | kShiftRight, kCtrl | kShiftRight, kNumLock};
      hm.Hold(moves[random() % 7]);
    }
    if (random() % 40 == 0) hm.Type(keys[random() % 6]);
  };
  hm.onFmWrite = [&](const HeadlessMachine::FmRecord& r) {
    out.fm.push_back(Write(game->Progress(), r.reg, r.value));
  };
  try {
    game->RunProgram();
    out.exited = true;
    recorder.Finish();
  } catch (const PowerCut&) {
    // Killed: no Finish, the file stays as the last write left it.
  }
  out.hashes = hashes.log;
  file.reset();
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  out.script = text.str();
  return out;
}

struct Replayed {
  RunResult result;
  Log fm, hashes;
};

// Replays a recording through rowfall-sim's runner.
Replayed Replay(const std::string& scriptText) {
  const Script script = ParseScript(scriptText);
  std::FILE* fm = std::tmpfile();
  std::FILE* hashes = std::tmpfile();
  std::FILE* dumps = std::tmpfile();
  auto run = std::make_unique<SimRun>(script, RunOutputs{dumps, fm, hashes, nullptr, {}}, 0);
  Replayed out;
  out.result = run->Run();
  run.reset();
  out.fm = test::ReadRunLog(fm, false);
  out.hashes = test::ReadRunLog(hashes, true);
  for (std::FILE* f : {fm, hashes, dumps}) std::fclose(f);
  return out;
}

std::string TempPath(const std::string& name) {
  return ::testing::TempDir() + "sim_recorder_" + std::to_string(::getpid()) + "_" + name;
}

size_t Count(const std::string& text, const std::string& word) {
  size_t n = 0;
  for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) ++n;
  return n;
}

TEST(SimRecorder, ARecordingReplaysAsTheSameGame) {
  // The recording's clock runs three times as fast as the replay's, so each pause lasts a
  // third of the refreshes and polls it lasts in the replay; the game must not notice.
  for (const int speed : {1, 3}) {
    const std::string path = TempPath("whole.sim");
    const Recorded rec = PlayAndRecord(path, 7 + static_cast<uint32_t>(speed), 16000, 0, speed);
    ASSERT_TRUE(rec.exited);
    EXPECT_TRUE(rec.failures.empty());
    const std::string& s = rec.script;
    EXPECT_TRUE(s.starts_with("# rowfall test recording")) << s.substr(0, 80);
    EXPECT_EQ(RecordedVersion(s), "test");
    EXPECT_NE(s.find("\nclock 23:59:50.00\n"), std::string::npos);
    // The places the random player's keys landed in: every kind comes up in this run.
    for (const char* place :
         {" attract 1 poll ", " frame 0 pause 1 key ", " pause 1 key ", " end pause ",
          " end expect ", " key char:35\n", " key scan:72\n", " hold 0x"}) {
      EXPECT_NE(s.find(place), std::string::npos) << "speed " << speed << ": " << place;
    }
    EXPECT_TRUE(s.ends_with("# the program exited" + std::string(51, ' ') + "\n"));
    EXPECT_EQ(Count(s, " stop"), 0u) << "a finished recording ends where the program did";

    const Replayed again = Replay(s);
    EXPECT_EQ(again.result.end, RunEnd::Exited) << again.result.failure;
    EXPECT_TRUE(again.result.unreachedLines.empty());
    EXPECT_EQ(again.result.checkpointsHeld, static_cast<int>(Count(s, " expect ")));
    EXPECT_GT(again.result.checkpointsHeld, 3);
    ASSERT_EQ(again.hashes.size(), rec.hashes.size()) << "speed " << speed;
    EXPECT_EQ(again.hashes, rec.hashes);
    EXPECT_EQ(again.fm, rec.fm);
    std::remove(path.c_str());
  }
}

TEST(SimRecorder, AKilledGameLeavesARecordingOfWhatWasPlayed) {
  const std::string path = TempPath("killed.sim");
  const Recorded rec = PlayAndRecord(path, 11, 0, 9000, 1);
  ASSERT_FALSE(rec.exited);
  // The file ends at a provisional stop, written at the last pass with something new and at
  // least every 70 passes.
  const size_t stop = rec.script.rfind(" stop");
  ASSERT_NE(stop, std::string::npos);
  EXPECT_EQ(Count(rec.script, " stop"), 1u) << "each write replaced the last one's stop";
  const Replayed again = Replay(rec.script);
  EXPECT_EQ(again.result.end, RunEnd::Stopped);
  EXPECT_TRUE(again.result.unreachedLines.empty());
  ASSERT_LE(again.hashes.size(), rec.hashes.size());
  EXPECT_GE(again.hashes.size() + 70, rec.hashes.size());
  EXPECT_EQ(again.hashes, Log(rec.hashes.begin(), rec.hashes.begin() + static_cast<std::ptrdiff_t>(
                                                                           again.hashes.size())));
  std::remove(path.c_str());
}

// Fails every write from the nth on, as a full disk would.
class FillingSink final : public RecordingSink {
 public:
  explicit FillingSink(int writes) : left_(writes) {}
  bool Write(std::string_view text, std::string_view, std::string* error) override {
    if (left_-- <= 0) {
      *error = "No space left on device";
      return false;
    }
    written += text;
    return true;
  }
  std::string written;

 private:
  int left_;
};

TEST(SimRecorder, AWriteThatFailsEndsTheRecordingOnceAndTheGameGoesOn) {
  const std::string path = TempPath("full.sim");
  const Recorded whole = PlayAndRecord(path, 5, 9000, 0, 1);
  FillingSink sink(20);
  const Recorded full = PlayAndRecord(path, 5, 9000, 0, 1, &sink);
  EXPECT_EQ(full.failures, (std::vector<std::string>{"No space left on device"}));
  EXPECT_TRUE(full.exited);
  EXPECT_EQ(full.hashes, whole.hashes) << "the game went on, the same";
  EXPECT_EQ(full.fm, whole.fm);
  EXPECT_TRUE(whole.script.starts_with(sink.written)) << "what was written stands";
  std::remove(path.c_str());
}

TEST(SimRecorder, TheFileIsMadeAtOnceAndAFullOneIsFoundAtTheFirstLine) {
  std::string error;
  EXPECT_EQ(RecordingFile::Create("/nonexistent-dir/game.sim", &error), nullptr);
  EXPECT_EQ(error, "No such file or directory");
  std::unique_ptr<RecordingFile> full = RecordingFile::Create("/dev/full", &error);
  ASSERT_NE(full, nullptr) << error;
  Recorder recorder(*full, "test");
  EXPECT_FALSE(recorder.Begin(&error));
  EXPECT_EQ(error, "No space left on device");
}

TEST(SimRecorder, TheProvisionalEndIsReplacedInPlace) {
  const std::string path = TempPath("ends.sim");
  std::string error;
  auto file = RecordingFile::Create(path, &error);
  ASSERT_NE(file, nullptr) << error;
  ASSERT_TRUE(file->Commit(&error)) << error;
  const auto contents = [&] {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  };
  ASSERT_TRUE(file->Write("a\n", "at game 1 wave 1 frame 100 pause 1 ended stop\n", &error));
  ASSERT_TRUE(file->Write("b\n", "at game 1 end stop\n", &error));
  EXPECT_EQ(contents(), "a\nb\nat game 1 end stop\n") << "a shorter end cuts the file";
  ASSERT_TRUE(file->Write("", "", &error));
  EXPECT_EQ(contents(), "a\nb\n");
  std::remove(path.c_str());
}

// A recording cut short or edited replays as far as it is good and says why it stopped: a bad
// line is refused naming it, a changed value stops the replay at the first checkpoint it
// breaks, a cut one runs to its end and on to the bound. Nothing crashes or runs on without
// end.
TEST(SimRecorder, CutAndEditedRecordingsEndWithAReason) {
  std::ifstream in(std::string(ROWFALL_SOURCE_DIR) + "/docs/recordings/whole_game.sim");
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  ASSERT_GT(lines.size(), 100u);
  const auto join = [](const std::vector<std::string>& part) {
    std::string text;
    for (const std::string& line : part) text += line + "\n";
    return text;
  };
  std::mt19937 random(3);
  for (int trial = 0; trial < 12; ++trial) {
    std::vector<std::string> edited = lines;
    const size_t at = 2 + random() % (lines.size() - 2);
    std::string what;
    switch (trial % 3) {
      case 0:  // cut at a line's end
        edited.resize(at);
        what = "cut after line " + std::to_string(at);
        break;
      case 1:  // cut in the middle of a line
        edited.resize(at + 1);
        edited.back().resize(edited.back().size() / 2);
        what = "cut inside line " + std::to_string(at + 1);
        break;
      case 2:  // a number changed
        for (char& c : edited[at]) {
          if (c >= '1' && c <= '8') {
            ++c;
            break;
          }
        }
        what = "line " + std::to_string(at + 1) + " edited";
        break;
    }
    Script script;
    try {
      script = ParseScript(join(edited));
    } catch (const ScriptError& e) {
      EXPECT_GE(e.line, 1) << what;
      continue;
    }
    std::FILE* dumps = std::tmpfile();
    auto run =
        std::make_unique<SimRun>(script, RunOutputs{dumps, nullptr, nullptr, nullptr, {}}, 200000);
    const RunResult result = run->Run();
    run.reset();
    std::fclose(dumps);
    // A recording cut at a line's end has no stop: the attract loop waits for a key until
    // the refresh bound, which rowfall-sim names; the window's replay ends there at once.
    if (result.end == RunEnd::CheckpointFailed) {
      EXPECT_FALSE(result.failure.empty()) << what;
    }
    EXPECT_LE(result.last.refresh, 200000u) << what;
  }
}

TEST(SimRecorder, TheVersionIsReadFromTheFirstLine) {
  EXPECT_EQ(RecordedVersion("# rowfall 1.0.0 recording: replay it\nclock 12:00:00.00\n"), "1.0.0");
  EXPECT_EQ(RecordedVersion("# rowfall 2.1 recording"), "2.1");
  EXPECT_EQ(RecordedVersion("clock 12:00:00.00\n# rowfall 1.0.0 recording\n"), "");
  EXPECT_EQ(RecordedVersion("# rowfall  recording\n"), "");
  EXPECT_EQ(RecordedVersion(""), "");
}

std::string Contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The files in `directory` whose names begin with `prefix`.
std::vector<std::string> FilesStartingWith(const std::string& directory,
                                           const std::string& prefix) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    const std::string name = entry.path().filename().string();
    if (name.find(prefix) != std::string::npos) names.push_back(name);
  }
  return names;
}

// A recording is made beside its file and takes the file's place only once it is committed
// (the window is open): a run that never starts leaves an old recording as it was, whatever
// the name leads to, and leaves nothing else behind.
TEST(SimRecorder, AnOldFileStaysAsItWasUntilTheRecordingTakesItsPlace) {
  const struct {
    const char* name;
    bool exists;
    bool throughALink;
  } cases[] = {{"NoFileYet", false, false},
               {"AnOldRecording", true, false},
               {"ALinkToAnOldRecording", true, true}};
  const std::string directory = ::testing::TempDir();
  for (const auto& c : cases) {
    const std::string prefix = "sim_recorder_" + std::to_string(::getpid()) + "_" + c.name;
    const std::string target = directory + prefix + "_old.sim";
    const std::string named = c.throughALink ? directory + prefix + "_link.sim" : target;
    std::remove(target.c_str());
    std::remove(named.c_str());
    if (c.exists) {
      std::ofstream(target) << "precious\n";
      ::chmod(target.c_str(), 0600);
    }
    if (c.throughALink) {
      ASSERT_EQ(::symlink(target.c_str(), named.c_str()), 0);
    }
    const size_t before = FilesStartingWith(directory, prefix).size();
    for (const bool commit : {false, true}) {
      std::string error;
      auto file = RecordingFile::Create(named, &error);
      ASSERT_NE(file, nullptr) << c.name << ": " << error;
      Recorder recorder(*file, "test");
      ASSERT_TRUE(recorder.Begin(&error)) << error;
      EXPECT_EQ(Contents(target), c.exists ? "precious\n" : "") << c.name;
      if (commit) {
        ASSERT_TRUE(file->Commit(&error)) << c.name << ": " << error;
        recorder.Finish();
      }
      file.reset();
      EXPECT_EQ(FilesStartingWith(directory, prefix).size(), before + (!c.exists && commit))
          << c.name << (commit ? ", committed" : "") << ": nothing is left beside it";
      if (!commit) {
        EXPECT_EQ(Contents(target), c.exists ? "precious\n" : "") << c.name;
        continue;
      }
      EXPECT_TRUE(Contents(target).starts_with("# rowfall test recording")) << c.name;
      struct stat info {};
      ASSERT_EQ(::lstat(named.c_str(), &info), 0);
      EXPECT_EQ(S_ISLNK(info.st_mode), c.throughALink) << c.name << ": the link stays a link";
      ASSERT_EQ(::stat(target.c_str(), &info), 0);
      if (c.exists) {
        EXPECT_EQ(info.st_mode & 0777, 0600u) << c.name << ": its permissions kept";
      }
    }
    std::remove(named.c_str());
    std::remove(target.c_str());
  }
}

// The disk fills up (here: the process may write files only this large, and the signal that
// would end it is ignored, so a write stops short): the file is cut back to the last whole
// line, never left ending inside one, and what stands replays as far as it goes.
TEST(SimRecorder, AWriteCutShortByAFullDiskLeavesOnlyWholeLines) {
  const std::string wholePath = TempPath("whole_for_cuts.sim");
  const Recorded whole = PlayAndRecord(wholePath, 5, 9000, 0, 1);
  ASSERT_GT(whole.script.size(), 3000u);
  struct rlimit old {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
  const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  // Inside the first line's provisional end, inside the clock line's, and further on.
  for (const rlim_t limit : {160, 700, 2999}) {
    const std::string path = TempPath("cut.sim");
    struct rlimit small = old;
    small.rlim_cur = limit;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const Recorded cut = PlayAndRecord(path, 5, 9000, 0, 1);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &old), 0);
    EXPECT_EQ(cut.failures, (std::vector<std::string>{"File too large"})) << limit;
    EXPECT_TRUE(cut.exited) << limit;
    EXPECT_EQ(cut.hashes, whole.hashes) << limit << ": the game went on, the same";
    ASSERT_FALSE(cut.script.empty()) << limit;
    EXPECT_LE(cut.script.size(), limit);
    EXPECT_TRUE(cut.script.ends_with("\n"))
        << limit << ": " << cut.script.substr(cut.script.rfind('\n') + 1);
    EXPECT_TRUE(whole.script.starts_with(cut.script)) << limit << ": only lines for good stand";
    // No stop stands at its end: the replay runs on to a bound.
    std::FILE* dumps = std::tmpfile();
    const Script script = ParseScript(cut.script);
    auto run =
        std::make_unique<SimRun>(script, RunOutputs{dumps, nullptr, nullptr, nullptr, {}}, 20000);
    const RunResult result = run->Run();
    run.reset();
    std::fclose(dumps);
    EXPECT_NE(result.end, RunEnd::CheckpointFailed) << limit << ": " << result.failure;
    std::remove(path.c_str());
  }
  std::signal(SIGXFSZ, oldHandler);
  std::remove(wholePath.c_str());
}

// A recording whose last line lost its end was cut as it was written or copied: the line is
// dropped and named, and the rest replays. A script written by hand may end without a newline.
TEST(SimRecorder, ACutLastLineOfARecordingIsDroppedAndNamed) {
  const std::string header = "# rowfall 1.0 recording: replay it\n";
  const struct {
    std::string script;
    std::string left;
    int cutLine;
  } cases[] = {
      {header + "clock 12:00:00.00\nat attract 1 poll 3 key scan:7", header + "clock 12:00:00.00\n",
       3},
      {header + "clock 12:00:00.00\nat game 1 wave 1 frame 15", header + "clock 12:00:00.00\n", 3},
      {header + "clock 12:00:00.00\nat game 1 wave 1 frame 15 hold 0x0",
       header + "clock 12:00:00.00\n", 3},
      {header + "clock 12:00:00.00\n", header + "clock 12:00:00.00\n", 0},
      {header + "clo", header, 2},
      {"# rowfall 1.0 recording: repl", "# rowfall 1.0 recording: repl", 0},
      {"clock 12:00:00.00\nat refresh 2 stop", "clock 12:00:00.00\nat refresh 2 stop", 0},
      {"", "", 0},
  };
  for (const auto& c : cases) {
    std::string script = c.script;
    EXPECT_EQ(DropCutLine(&script), c.cutLine) << c.script;
    EXPECT_EQ(script, c.left) << c.script;
  }
}

}  // namespace
}  // namespace rowfall::replay
