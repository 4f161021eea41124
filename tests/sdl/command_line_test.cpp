#include "platform/sdl/command_line.h"

#include <gtest/gtest.h>

#include <vector>

#include "case_name.h"

namespace rowfall {
namespace {

struct ArgumentCase {
  const char* name;
  std::vector<const char*> arguments;
  CommandAction expected;
};

class ArgumentCases : public testing::TestWithParam<ArgumentCase> {};

TEST_P(ArgumentCases, Action) {
  EXPECT_EQ(ParseCommandLine(GetParam().arguments), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Arguments, ArgumentCases,
    testing::Values(ArgumentCase{"NoneStartsTheGame", {}, CommandAction::kPlay},
                    ArgumentCase{"Help", {"--help"}, CommandAction::kShowHelp},
                    ArgumentCase{"Version", {"--version"}, CommandAction::kShowVersion},
                    ArgumentCase{"ShortHelpIsUnknown", {"-h"}, CommandAction::kMisuse},
                    ArgumentCase{"Unknown", {"--fullscreen"}, CommandAction::kMisuse},
                    ArgumentCase{"Empty", {""}, CommandAction::kMisuse},
                    ArgumentCase{"TwoKnownAtOnce", {"--help", "--version"}, CommandAction::kMisuse},
                    ArgumentCase{"KnownThenUnknown", {"--version", "x"}, CommandAction::kMisuse}),
    CaseName{});

TEST(CommandLineTexts, VersionAndHelp) {
  EXPECT_EQ(VersionText("1.0.0"), "rowfall 1.0.0\n");
  const std::string help = HelpText();
  EXPECT_EQ(help.rfind(UsageLine(), 0), 0u) << "help begins with the usage line";
  for (const char* control : {"Ctrl", "Alt", "right Shift", "Escape", "F11", "="}) {
    EXPECT_NE(help.find(control), std::string::npos) << control;
  }
}

}  // namespace
}  // namespace rowfall
