// The best scores' table as its file holds it: every line is an entry or one warning, never
// more entries than the table keeps, and what it reads is written back to the same entries.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "scores/score_table.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace rowfall::scores;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const ParsedTable parsed = ParseTable(text, "scores");
  if (parsed.entries.size() > kBestKept) std::abort();
  const ParsedTable again = ParseTable(FormatTable(parsed.entries), "scores");
  if (again.entries != parsed.entries || !again.warnings.empty()) std::abort();
  return 0;
}
