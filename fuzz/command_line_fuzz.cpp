// The command line: the input's bytes cut at each NUL into arguments, as the system hands
// them to the program; every command line is an action, and a misuse comes with its message.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/sdl/config/command_line.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> words(1);
  for (size_t i = 0; i < size && words.size() < 64; ++i) {
    if (data[i] == 0) {
      words.emplace_back();
    } else {
      words.back().push_back(static_cast<char>(data[i]));
    }
  }
  std::vector<const char*> arguments;
  for (const std::string& word : words) arguments.push_back(word.c_str());
  const rowfall::CommandLine line = rowfall::ParseCommandLine(arguments);
  if (line.action == rowfall::CommandAction::kMisuse && rowfall::MisuseText(line).empty()) {
    std::abort();
  }
  return 0;
}
