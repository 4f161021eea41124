// Loading a script or a recording from its file: each fault one line in the loading program's
// words, a last line cut short dropped and said, and the parsed script with its text.
#include "replay/script_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <tuple>

namespace rowfall::replay {
namespace {

// Loads script files through LoadScriptFile and compares the complete text it writes to the
// message stream, along with the script it returns. Said does the loading for both tests, which
// put the same fault through two namings and two kinds of source, so a message that ignored its
// naming would not match. The files carry the process id in their names and are removed when a
// test ends.
constexpr ScriptNaming kSim{"rowfall-sim", "script", "the run"};
constexpr ScriptNaming kWindow{"rowfall", "the recording", "the replay"};

// Loads `path`, returning what was said.
std::string Said(const std::string& path, ScriptSource source, const ScriptNaming& naming,
                 std::optional<LoadedScript>* loaded) {
  char* data = nullptr;
  size_t size = 0;
  // The stream allocates the buffer itself and settles data and size when it is flushed or closed,
  // so the copy waits for fclose and the buffer is then ours to free.
  std::FILE* messages = open_memstream(&data, &size);
  *loaded = LoadScriptFile(path, source, naming, messages);
  std::fclose(messages);
  std::string said(data, size);
  std::free(data);
  return said;
}

TEST(ScriptFile, EachFaultIsOneLineInTheProgramsWords) {
  const std::string dir = ::testing::TempDir() + "script_file_" + std::to_string(getpid());
  const std::string missing = dir + "_missing.sim", bad = dir + "_bad.sim";
  std::ofstream(bad) << "at refresh 5 key enter\nat refresh x stop\n";
  const std::string kBadRefresh = "bad number \"x\" for refresh (1 to 2147483647)\n";
  const struct {
    std::string path;
    ScriptSource source;
    const ScriptNaming& naming;
    std::string said;
  } kCases[] = {
      {missing, ScriptSource::kAnyFile, kSim,
       "rowfall-sim: cannot read script \"" + missing + "\": No such file or directory\n"},
      {missing, ScriptSource::kRegularFile, kWindow,
       "rowfall: cannot read the recording \"" + missing + "\": No such file or directory\n"},
      {bad, ScriptSource::kAnyFile, kSim, "rowfall-sim: " + bad + ":2: " + kBadRefresh},
      {bad, ScriptSource::kRegularFile, kWindow, "rowfall: " + bad + ":2: " + kBadRefresh},
  };
  for (const auto& c : kCases) {
    std::optional<LoadedScript> loaded;
    EXPECT_EQ(Said(c.path, c.source, c.naming, &loaded), c.said);
    EXPECT_FALSE(loaded);
  }
  std::remove(bad.c_str());
}

TEST(ScriptFile, ARecordingsLastLineCutShortIsDroppedAndSaid) {
  const std::string path = ::testing::TempDir() + "script_file_cut_" + std::to_string(getpid());
  const std::string whole = "# rowfall 1.0.0 recording\nat refresh 5 key enter\n";
  std::ofstream(path) << whole << "at refresh 9 ke";
  for (const auto& [source, naming, played] :
       {std::tuple{ScriptSource::kAnyFile, kSim, "the run"},
        std::tuple{ScriptSource::kRegularFile, kWindow, "the replay"}}) {
    std::optional<LoadedScript> loaded;
    EXPECT_EQ(Said(path, source, naming, &loaded),
              std::string(naming.program) + ": " + path +
                  ":3: the recording's last line is cut short (no newline at its end); " + played +
                  " goes up to it\n");
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->text, whole);
    // One entry, from the key line: the comment adds none and the cut line is gone.
    EXPECT_EQ(loaded->script.atRefresh.size(), 1u);
    // Both sources load the same path, but only kAnyFile hands the file back.
    EXPECT_EQ(loaded->file.has_value(), source == ScriptSource::kAnyFile);
  }
  std::remove(path.c_str());
}

}  // namespace
}  // namespace rowfall::replay
