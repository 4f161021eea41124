// Scripts and recordings, as rowfall-sim, the window's --replay and the scores' proof read
// them: a cut last line dropped, the text parsed (a bad one is a ScriptError naming a line of
// the text, never anything else), and the game's identity taken, which is the same for the
// normalised text as for the text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "replay/recorder.h"
#include "replay/script.h"
#include "scores/game_id.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  const std::string identity = rowfall::scores::GameId(text);
  if (identity.size() != 64 ||
      rowfall::scores::GameId(rowfall::scores::NormaliseRecording(text)) != identity) {
    std::abort();
  }
  rowfall::replay::DropCutLine(&text);
  try {
    const rowfall::replay::Script script = rowfall::replay::ParseScript(text);
    (void)script;
  } catch (const rowfall::replay::ScriptError& e) {
    if (e.line < 1) std::abort();
  }
  return 0;
}
