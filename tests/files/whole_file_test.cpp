// Files read and written whole: a read stops at its bound, never waits on a pipe or a device
// put in a file's place, and a replacement that cannot take the old file's place leaves the
// old file whole and nothing beside it.
#include "files/whole_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace rowfall::files {
namespace {

class WholeFile : public testing::Test {
 protected:
  void SetUp() override {
    char name[] = "/tmp/rowfall-whole-file-XXXXXX";
    ASSERT_NE(::mkdtemp(name), nullptr);
    dir_ = name;
  }
  void TearDown() override {
    ::chmod(dir_.c_str(), 0700);
    std::filesystem::remove_all(dir_);
  }
  std::string Write(const std::string& name, const std::string& text) const {
    const std::string path = dir_ + "/" + name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  static std::string Contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  std::vector<std::string> Files() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir_)) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }
  std::string dir_;
};

TEST_F(WholeFile, AReadStopsAtItsBound) {
  const std::string path = Write("settings", std::string(2048, 'x'));
  std::string text = "untouched", reason;
  EXPECT_EQ(ReadRegularFile(path, 2048, &text, &reason), FileRead::kRead);
  EXPECT_EQ(text, std::string(2048, 'x'));
  text = "untouched";
  EXPECT_EQ(ReadRegularFile(path, 2047, &text, &reason), FileRead::kTooLarge);
  EXPECT_EQ(reason, "it is larger than 1 KiB");
  EXPECT_EQ(text, "untouched");
  // What is not there is no fault to report.
  EXPECT_EQ(ReadRegularFile(dir_ + "/none", 2048, &text, &reason), FileRead::kMissing);
  EXPECT_EQ(text, "untouched");
}

TEST_F(WholeFile, ASpecialFileInAFilesPlaceIsNeverWaitedOnNorRead) {
  const std::string fifo = dir_ + "/fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  struct Case {
    std::string path;
    std::string reason;
  };
  // A pipe with nobody writing it would hold an open for reading for ever; /dev/zero would be
  // read for ever.
  ::alarm(20);
  for (const Case& c : {Case{fifo, "it is a pipe, not a regular file"},
                        Case{"/dev/zero", "it is a device, not a regular file"},
                        Case{dir_, "it is a directory, not a regular file"}}) {
    std::string text = "untouched", reason;
    EXPECT_EQ(ReadRegularFile(c.path, 1 << 20, &text, &reason), FileRead::kNotRegular) << c.path;
    EXPECT_EQ(reason, c.reason);
    EXPECT_EQ(text, "untouched");
  }
  ::alarm(0);
}

TEST_F(WholeFile, AReplacementStandsWholeWithNothingBesideIt) {
  const std::string path = Write("table", "old\n");
  std::string reason;
  ASSERT_TRUE(ReplaceFile(path, "new\n", 0640, &reason)) << reason;
  EXPECT_EQ(Contents(path), "new\n");
  struct stat info {};
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u);
  EXPECT_EQ(Files(), std::vector<std::string>{"table"});
  // A new file never committed goes without a trace.
  {
    NewFile file;
    ASSERT_TRUE(file.Create(path, 0644, &reason)) << reason;
    ASSERT_TRUE(file.WriteAll("half", &reason)) << reason;
    EXPECT_TRUE(file.NewPath().starts_with(dir_ + "/" + NewFilePrefix(path))) << file.NewPath();
  }
  EXPECT_EQ(Contents(path), "new\n");
  EXPECT_EQ(Files(), std::vector<std::string>{"table"});
}

// In a shared folder with the sticky bit (as /tmp), a user may make files but not rename them
// over another user's: the rename fails after the new file was written and synced.
TEST_F(WholeFile, ARenameThatFailsLeavesTheOldFileWholeAndNoNewFile) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs a second user to own the old file";
  const std::string path = Write("scores", "the old table\n");
  ASSERT_EQ(::chmod(dir_.c_str(), 01777), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) _exit(2);
    std::string reason;
    const bool replaced = ReplaceFile(path, "the new table\n", 0644, &reason);
    _exit(!replaced && reason == "Operation not permitted" ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the replacement did not fail as a refused rename";
  EXPECT_EQ(Contents(path), "the old table\n");
  EXPECT_EQ(Files(), std::vector<std::string>{"scores"});
}

// A folder in the file's place: the rename fails, and the folder and what is in it stay.
TEST_F(WholeFile, ARenameOntoAFolderLeavesItAndNoNewFile) {
  const std::string path = dir_ + "/window";
  std::filesystem::create_directories(path + "/inside");
  std::string reason;
  EXPECT_FALSE(ReplaceFile(path, "size = 800x480\n", 0600, &reason));
  EXPECT_EQ(reason, "Is a directory");
  EXPECT_TRUE(std::filesystem::is_directory(path + "/inside"));
  EXPECT_EQ(Files(), std::vector<std::string>{"window"});
}

}  // namespace
}  // namespace rowfall::files
