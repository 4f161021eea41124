// Files for tests: a fresh folder of the test's own, a file's whole text, and a kept game's
// recording made from a committed one.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace rowfall::test_support {

// An empty folder under the test's temporary folder, named by the kind of test, the process
// and `name`, so that tests running at once never share one.
inline std::string FreshFolder(const std::string& kind, const std::string& name) {
  const std::string folder =
      ::testing::TempDir() + kind + "_" + std::to_string(::getpid()) + "_" + name;
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  return folder;
}

inline std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

#ifdef ROWFALL_SOURCE_DIR
// A kept game's recording: the committed recording up to its first game's end, and a stop.
inline std::string KeptGame(const std::string& file) {
  const std::string text = ReadText(std::string(ROWFALL_SOURCE_DIR) + "/docs/recordings/" + file);
  const size_t end = text.find("at game 1 end expect");
  return text.substr(0, text.find('\n', end) + 1) + "at game 1 end stop\n";
}
#endif

}  // namespace rowfall::test_support
