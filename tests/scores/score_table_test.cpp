// The table's text, read back as written; damaged lines warned about one by one with the rest
// kept; the ten best kept in order; and which recordings pruning removes.
#include "scores/score_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "case_name.h"

namespace rowfall::scores {
namespace {

ScoreEntry Entry(int score, const std::string& when, const std::string& recording) {
  return ScoreEntry{score, 2, 1, when, 200, recording};
}

std::string FileNamed(int day, int second) {
  char name[64];
  std::snprintf(name, sizeof name, "2026-12-%02d-14-05-%02d.sim", day, second);
  return name;
}

TEST(ScoreTable, ReadsBackWhatItWrites) {
  const std::vector<ScoreEntry> table = {
      ScoreEntry{2530, 3, 2, "2026-12-21 14:05:09", 252, "2026-12-21-14-05-09.sim"},
      ScoreEntry{730, 1, 0, "2026-12-20 09:00:00", 3599 * 60 + 59, "2026-12-20-09-00-00-2.sim"},
      ScoreEntry{5, 1, 0, "2026-01-01 00:00:00", 0, "2026-01-01-00-00-00.sim"},
  };
  const std::string text = FormatTable(table);
  const ParsedTable parsed = ParseTable(text, "scores");
  EXPECT_EQ(parsed.warnings, std::vector<std::string>{});
  EXPECT_EQ(parsed.entries, table);
  // One line an entry, after the comment that names the columns, readable as it stands.
  EXPECT_NE(text.find("\n     2530      3      2  2026-12-21 14:05:09    4:12  "
                      "2026-12-21-14-05-09.sim\n"),
            std::string::npos)
      << text;
}

struct DamagedCase {
  const char* name;
  const char* line;
  const char* fault;
};

class DamagedLines : public testing::TestWithParam<DamagedCase> {};

// The damaged line among good ones: one warning with the file and line, the others kept.
TEST_P(DamagedLines, WarnedAboutAndTheRestKept) {
  const std::string good1 = "2530 3 2 2026-12-21 14:05:09 4:12 2026-12-21-14-05-09.sim\n";
  const std::string good2 = "  40\t1\t0 2026-12-22 10:00:00 0:05 2026-12-22-10-00-00.sim\r\n";
  const std::string text = "# comment\n" + good1 + GetParam().line + "\n\n" + good2;
  const ParsedTable parsed = ParseTable(text, "/home/a/.local/share/rowfall/scores");
  ASSERT_EQ(parsed.warnings.size(), 1u);
  EXPECT_EQ(parsed.warnings[0], std::string("/home/a/.local/share/rowfall/scores:3: ") +
                                    GetParam().fault + "; line ignored");
  ASSERT_EQ(parsed.entries.size(), 2u);
  EXPECT_EQ(parsed.entries[0].score, 2530);
  EXPECT_EQ(parsed.entries[1].score, 40);
  EXPECT_EQ(parsed.entries[1].recording, "2026-12-22-10-00-00.sim");
}

constexpr const char* kColumns =
    "not an entry of seven columns (score, level, waves, date, time, played, recording)";
constexpr const char* kNotARecording = "not the name of one of the game's recordings";
constexpr const char* kNotADate = "not a date and time such as 2026-12-21 14:05:09";

INSTANTIATE_TEST_SUITE_P(
    Lines, DamagedLines,
    testing::Values(
        DamagedCase{"CutShort", "2530 3 2 2026-12-21 14:05:09 4:12", kColumns},
        DamagedCase{"ExtraColumn", "2530 3 2 2026-12-21 14:05:09 4:12 a.sim b", kColumns},
        DamagedCase{"ScoreNotANumber", "25x0 3 2 2026-12-21 14:05:09 4:12 2026-12-23-14-05-09.sim",
                    "the score is not a whole number"},
        DamagedCase{"NegativeScore", "-5 3 2 2026-12-21 14:05:09 4:12 2026-12-23-14-05-09.sim",
                    "the score is not a whole number"},
        DamagedCase{"HugeScore", "99999999999 3 2 2026-12-21 14:05:09 4:12 2026-12-23-14-05-09.sim",
                    "the score is not a whole number"},
        DamagedCase{"LevelZero", "10 0 2 2026-12-21 14:05:09 4:12 2026-12-23-14-05-09.sim",
                    "the level is not a whole number from 1"},
        DamagedCase{"Waves", "10 1 x 2026-12-21 14:05:09 4:12 2026-12-23-14-05-09.sim",
                    "the waves cleared are not a whole number"},
        DamagedCase{"Month13", "10 1 0 2026-13-21 14:05:09 4:12 2026-12-23-14-05-09.sim",
                    kNotADate},
        DamagedCase{"Hour24", "10 1 0 2026-12-21 24:05:09 4:12 2026-12-23-14-05-09.sim", kNotADate},
        DamagedCase{"PlayedSeconds", "10 1 0 2026-12-21 14:05:09 4:7 2026-12-23-14-05-09.sim",
                    "the time played is not minutes:seconds"},
        // The table names files the game removes and replays: only names of its own.
        DamagedCase{"PathOutside", "10 1 0 2026-12-21 14:05:09 4:12 ../../.bashrc", kNotARecording},
        DamagedCase{"PathInside", "10 1 0 2026-12-21 14:05:09 4:12 a/2026-12-23-14-05-09.sim",
                    kNotARecording},
        DamagedCase{"OtherName", "10 1 0 2026-12-21 14:05:09 4:12 mine.sim", kNotARecording},
        DamagedCase{"NumberZero", "10 1 0 2026-12-21 14:05:09 4:12 2026-12-23-14-05-09-0.sim",
                    kNotARecording},
        DamagedCase{"SameRecordingTwice", "10 1 0 2026-12-21 14:05:09 4:12 2026-12-21-14-05-09.sim",
                    "names a recording that an earlier line names"}),
    CaseName{});

TEST(ScoreTable, KeepsTheTenBestTheFirstToReachAScoreAhead) {
  std::vector<ScoreEntry> table;
  for (int i = 0; i < 12; ++i) {
    table = Merge(table, {Entry(100 * (i % 6), "2026-12-21 14:05:" + std::to_string(10 + i),
                                FileNamed(21, 10 + i))});
  }
  ASSERT_EQ(table.size(), kBestKept);
  // 500, 500, 400, 400, ...: of equal scores the earlier game first; the two zeros are out.
  for (size_t i = 0; i < table.size(); ++i) {
    EXPECT_EQ(table[i].score, 500 - 100 * static_cast<int>(i / 2)) << i;
  }
  EXPECT_EQ(table[0].recording, FileNamed(21, 15));
  EXPECT_EQ(table[1].recording, FileNamed(21, 21));
  // A score below the tenth does not enter; one above pushes the tenth out.
  EXPECT_EQ(Merge(table, {Entry(50, "2026-12-22 00:00:00", FileNamed(22, 0))}), table);
  const std::vector<ScoreEntry> pushed =
      Merge(table, {Entry(450, "2026-12-22 00:00:00", FileNamed(22, 0))});
  EXPECT_EQ(pushed[2].recording, FileNamed(22, 0));
  ASSERT_EQ(pushed.size(), kBestKept);
  EXPECT_EQ(pushed[9].score, 100);
  EXPECT_EQ(pushed[9].recording, FileNamed(21, 11)) << "the later of the two hundreds goes";
  // The same recording entered again stands once.
  EXPECT_EQ(Merge(table, {table[3]}), table);
}

// A game that scored nothing is no best score, even while fewer than ten games were played:
// it never enters, and a line of an older file that holds one is not listed.
TEST(ScoreTable, AGameThatScoredNothingIsNeverAmongTheBest) {
  const std::vector<ScoreEntry> one = {Entry(150, "2026-12-21 14:05:10", FileNamed(21, 10))};
  EXPECT_EQ(Merge(one, {Entry(0, "2026-12-21 14:06:00", FileNamed(21, 11))}), one);
  EXPECT_EQ(Merge({}, {Entry(0, "2026-12-21 14:06:00", FileNamed(21, 11))}),
            std::vector<ScoreEntry>{});
  const ParsedTable parsed =
      ParseTable(FormatTable({one[0], Entry(0, "2026-12-21 14:06:00", FileNamed(21, 11))}), "s");
  EXPECT_EQ(parsed.entries, one);
  EXPECT_EQ(parsed.warnings, std::vector<std::string>{});
  // Its recording is kept as any game's is, among the last twenty.
  EXPECT_EQ(RecordingsToRemove({FileNamed(21, 10), FileNamed(21, 11)}, parsed.entries),
            std::vector<std::string>{});
}

TEST(ScoreTable, PruningKeepsTheLastTwentyAndEveryRecordingTheTableNames) {
  std::vector<std::string> names;
  for (int i = 0; i < 30; ++i) names.push_back(FileNamed(1 + i / 10, i % 10));
  // Two games begun in the same second: the numbered one is the later.
  names.push_back("2026-12-04-14-05-09-2.sim");
  names.push_back("2026-12-04-14-05-09.sim");
  names.push_back("notes.txt");
  names.push_back("2026-12-01-14-05-00.sim.bak");
  const std::vector<ScoreEntry> table = {Entry(900, "", FileNamed(1, 3)),
                                         Entry(800, "", FileNamed(3, 9))};
  const std::vector<std::string> removed = RecordingsToRemove(names, table);
  // 32 game files, twenty kept as the last ones: the first twelve made go, but for the one
  // the table names (the other is among the last twenty anyway).
  std::vector<std::string> expected;
  for (int i = 0; i < 12; ++i) {
    if (i != 3) expected.push_back(FileNamed(1 + i / 10, i % 10));
  }
  EXPECT_EQ(removed, expected);
  // Of two games begun in one second, the unnumbered one was made first and goes first.
  std::vector<std::string> sameSecond = {"2026-12-04-14-05-09-2.sim", "2026-12-04-14-05-09.sim"};
  for (int i = 0; i < 19; ++i) sameSecond.push_back(FileNamed(5, i));
  EXPECT_EQ(RecordingsToRemove(sameSecond, {}),
            std::vector<std::string>{"2026-12-04-14-05-09.sim"});
}

TEST(ScoreTable, GameFileNames) {
  EXPECT_EQ(GameFileName("2026-12-21-14-05-09", 1), "2026-12-21-14-05-09.sim");
  EXPECT_EQ(GameFileName("2026-12-21-14-05-09", 2), "2026-12-21-14-05-09-2.sim");
  EXPECT_EQ(WhenFromFileName("2026-12-21-14-05-09-2.sim"), "2026-12-21 14:05:09");
  for (const char* good : {"2026-12-21-14-05-09.sim", "2026-12-21-14-05-09-12.sim"}) {
    EXPECT_TRUE(IsGameFileName(good)) << good;
  }
  for (const char* bad :
       {"2026-12-21-14-05-09", "2026-12-21-14-05-9.sim", ".sim", "2026-12-21-14-05-09-.sim",
        "2026-12-21-14-05-09x2.sim", "2026-12-21-14-05-09-2-3.sim", "/2026-12-21-14-05-09.sim"}) {
    EXPECT_FALSE(IsGameFileName(bad)) << bad;
  }
}

}  // namespace
}  // namespace rowfall::scores
