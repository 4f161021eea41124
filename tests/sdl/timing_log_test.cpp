/*
 * Checks the text a TimingLog leaves on disk: retraces and presented frames come out one line
 * each, in the order of the calls, below a header naming the presenter, with flags as 1 or 0.
 */
#include "platform/sdl/timing/timing_log.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace rowfall {
namespace {

TEST(TimingLog, WritesEveryEventInOrderWithWhatDrewThem) {
  const std::string path = testing::TempDir() + "timing_log_test.log";
  TimingLog log(path);
  log.SetPresenter("OpenGL test");
  log.Retrace(1000, 1010, true, false);
  log.Presented(1500);
  log.Retrace(2000, 9000, false, true);
  std::string error;
  ASSERT_TRUE(log.Write(&error)) << error;
  // The log is still in scope here, so Write must have finished the file before it returned.
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(),
            "# presenter: OpenGL test\n"
            "retrace 1000 1010 1 0\n"
            "present 1500\n"
            "retrace 2000 9000 0 1\n");
  std::remove(path.c_str());
}

TEST(TimingLog, AFileThatCannotBeWrittenIsNamedInTheError) {
  TimingLog log("/nonexistent-directory/timing.log");
  std::string error;
  EXPECT_FALSE(log.Write(&error));
  // Searching back from position 0 can match only at the very start.
  EXPECT_EQ(error.rfind("/nonexistent-directory/timing.log: ", 0), 0u) << error;
}

}  // namespace
}  // namespace rowfall
