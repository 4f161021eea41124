#include "platform/sdl/board/board_key.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "board_process.h"

namespace rowfall {
namespace {

using testing::FreshFolder;
using testing::ReadText;
using testing::RunRowfall;

const std::string kKey = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";

TEST(BoardKey, WhatIsAKey) {
  EXPECT_TRUE(IsBoardKey(kKey));
  EXPECT_FALSE(IsBoardKey(kKey.substr(1)));
  EXPECT_FALSE(IsBoardKey(kKey + "0"));
  std::string upper = kKey;
  upper[10] = 'A';
  EXPECT_FALSE(IsBoardKey(upper));
  std::string other = kKey;
  other[63] = 'g';
  EXPECT_FALSE(IsBoardKey(other));
}

TEST(BoardKey, MadeOnceForThePlayerAlone) {
  const std::string path = FreshFolder("key_made") + "/state/rowfall/board-key";
  std::string error;
  const std::optional<std::string> first = BoardKey(path, &error);
  ASSERT_TRUE(first.has_value()) << error;
  EXPECT_TRUE(IsBoardKey(*first));
  EXPECT_EQ(ReadText(path), *first + "\n");
  struct stat info {};
  ASSERT_EQ(stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_EQ(BoardKey(path, &error), first);
  // Another folder, another key: it comes from the generator, not from anything of the place.
  EXPECT_NE(BoardKey(FreshFolder("key_other") + "/board-key", &error), first);
  // Nothing but the key is left in the folder.
  EXPECT_EQ(std::distance(
                std::filesystem::directory_iterator(std::filesystem::path(path).parent_path()), {}),
            1);
}

TEST(BoardKey, ADamagedFileIsSaidAndNeverReplaced) {
  const std::string path = FreshFolder("key_damaged") + "/board-key";
  std::ofstream(path) << "not a key\n";
  std::string error;
  EXPECT_FALSE(BoardKey(path, &error).has_value());
  EXPECT_NE(error.find("is not 64 lowercase hexadecimal digits"), std::string::npos) << error;
  EXPECT_EQ(ReadText(path), "not a key\n");
}

TEST(BoardKey, ImportedKeysAreCheckedAndTheOldOneKeptAside) {
  const std::string path = FreshFolder("key_import") + "/rowfall/board-key";
  std::string note, error;
  std::string notHex = kKey;
  notHex[0] = 'x';
  const std::string bads[] = {"", kKey.substr(2), notHex, kKey + " " + kKey};
  for (const std::string& bad : bads) {
    EXPECT_FALSE(ImportBoardKey(path, bad, &note, &error)) << bad;
    EXPECT_FALSE(std::filesystem::exists(path)) << bad;
  }
  ASSERT_TRUE(ImportBoardKey(path, "  " + kKey + "\r\n", &note, &error)) << error;
  EXPECT_EQ(ReadText(path), kKey + "\n");
  EXPECT_FALSE(std::filesystem::exists(path + ".old"));

  std::string made;
  {
    const std::string other = FreshFolder("key_import_other") + "/board-key";
    made = *BoardKey(other, &error);
  }
  ASSERT_TRUE(ImportBoardKey(path, made, &note, &error)) << error;
  EXPECT_EQ(ReadText(path), made + "\n");
  EXPECT_EQ(ReadText(path + ".old"), kKey + "\n");
  EXPECT_NE(note.find(".old"), std::string::npos) << note;
  struct stat info {};
  ASSERT_EQ(stat((path + ".old").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

// Exported on one machine, imported on another: the same key, and the name goes with it.
TEST(BoardKeyProgram, ExportThenImportCarriesTheKey) {
  const std::string one = FreshFolder("key_program_one"), two = FreshFolder("key_program_two");
  const testing::ProgramRun exported = RunRowfall(one, {"--board-key-export"});
  ASSERT_EQ(exported.status, 0) << exported.err;
  ASSERT_EQ(exported.out.size(), 65u) << exported.out;
  EXPECT_TRUE(IsBoardKey(exported.out.substr(0, 64)));
  EXPECT_EQ(RunRowfall(one, {"--board-key-export"}).out, exported.out);

  const testing::ProgramRun imported = RunRowfall(two, {"--board-key-import"}, exported.out);
  EXPECT_EQ(imported.status, 0) << imported.err;
  EXPECT_EQ(RunRowfall(two, {"--board-key-export"}).out, exported.out);

  const testing::ProgramRun bad = RunRowfall(two, {"--board-key-import"}, "hello\n");
  EXPECT_EQ(bad.status, 1);
  EXPECT_EQ(bad.err,
            "rowfall: --board-key-import: a board key is 64 lowercase hexadecimal digits, as "
            "--board-key-export prints it\n");
  EXPECT_EQ(RunRowfall(two, {"--board-key-export"}).out, exported.out);
}

}  // namespace
}  // namespace rowfall
