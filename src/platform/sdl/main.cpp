// rowfall: the game in a desktop window.
#include <cstdio>
#include <memory>
#include <span>
#include <string>

#include "game/game.h"
#include "platform/sdl/command_line.h"
#include "platform/sdl/quit_signals.h"
#include "platform/sdl/sdl_audio.h"
#include "platform/sdl/sdl_library.h"
#include "platform/sdl/sdl_machine.h"

namespace {

int Play() {
  std::string error;
  std::unique_ptr<rowfall::SdlLibrary> sdl = rowfall::SdlLibrary::Start(&error);
  if (sdl == nullptr) {
    std::fprintf(stderr, "rowfall: cannot start the display: %s\n", error.c_str());
    return 1;
  }
  rowfall::InstallQuitSignalHandlers();
  {
    // The chip's sound outlives the game: the game's exit keys the voices off and resets the
    // chip, and the audio lets that last state ring out before it closes.
    rowfall::SdlAudio audio;
    std::unique_ptr<rowfall::SdlMachine> machine = rowfall::SdlMachine::Open(&audio, &error);
    if (machine == nullptr) {
      std::fprintf(stderr, "rowfall: cannot open the window: %s\n", error.c_str());
      return 1;
    }
    rowfall::Machine parts = machine->AsMachine();
    auto game = std::make_unique<rowfall::Game>(parts);
    game->RunProgram();
    game.reset();
    machine.reset();
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::span<const char* const> arguments(argv + 1,
                                               static_cast<size_t>(argc > 0 ? argc - 1 : 0));
  switch (rowfall::ParseCommandLine(arguments)) {
    case rowfall::CommandAction::kShowHelp:
      std::fputs(rowfall::HelpText().c_str(), stdout);
      return 0;
    case rowfall::CommandAction::kShowVersion:
      std::fputs(rowfall::VersionText(ROWFALL_VERSION).c_str(), stdout);
      return 0;
    case rowfall::CommandAction::kMisuse:
      std::fputs(std::string(rowfall::UsageLine()).c_str(), stderr);
      return 2;
    case rowfall::CommandAction::kPlay:
      break;
  }
  return Play();
}
