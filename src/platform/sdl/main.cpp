// rowfall: the game in a desktop window.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "game/game.h"
#include "platform/sdl/command_line.h"
#include "platform/sdl/quit_signals.h"
#include "platform/sdl/sdl_audio.h"
#include "platform/sdl/sdl_library.h"
#include "platform/sdl/sdl_machine.h"
#include "platform/sdl/settings.h"

namespace {

int Play(const rowfall::Settings& settings) {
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
    // ROWFALL_PRESENTER=sdl-renderer draws as where there is no OpenGL, to compare the two.
    const char* presenter = std::getenv("ROWFALL_PRESENTER");
    const bool sdlRenderer = presenter != nullptr && std::string(presenter) == "sdl-renderer";
    std::unique_ptr<rowfall::SdlMachine> machine = rowfall::SdlMachine::Open(
        &audio, settings, &error,
        sdlRenderer ? rowfall::PresenterChoice::kSdlRenderer : rowfall::PresenterChoice::kBest);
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

// Help and version go to standard output; a write that fails (a full disk, a closed pipe) is
// an error like any other.
int Print(const std::string& text) {
  if (std::fputs(text.c_str(), stdout) == EOF || std::fflush(stdout) != 0) {
    std::fprintf(stderr, "rowfall: cannot write to standard output: %s\n", std::strerror(errno));
    return 1;
  }
  return 0;
}

// The defaults, then the settings file, then the command line.
rowfall::Settings GatherSettings(const rowfall::CommandLine& line) {
  rowfall::Settings settings;
  const std::optional<std::string> path =
      rowfall::SettingsFilePath(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME"));
  if (path) {
    for (const std::string& warning : rowfall::LoadSettingsFile(settings, *path)) {
      std::fprintf(stderr, "rowfall: %s\n", warning.c_str());
    }
  }
  return line.ApplyTo(settings);
}

}  // namespace

int main(int argc, char** argv) {
  const std::span<const char* const> arguments(argv + 1,
                                               static_cast<size_t>(argc > 0 ? argc - 1 : 0));
  const rowfall::CommandLine line = rowfall::ParseCommandLine(arguments);
  switch (line.action) {
    case rowfall::CommandAction::kShowHelp:
      return Print(rowfall::HelpText());
    case rowfall::CommandAction::kShowVersion:
      return Print(rowfall::VersionText(ROWFALL_VERSION));
    case rowfall::CommandAction::kMisuse:
      std::fputs(rowfall::MisuseText(line).c_str(), stderr);
      return 2;
    case rowfall::CommandAction::kPlay:
      break;
  }
  return Play(GatherSettings(line));
}
