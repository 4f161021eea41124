#include "platform/sdl/command_line.h"

namespace rowfall {

CommandAction ParseCommandLine(std::span<const char* const> arguments) {
  if (arguments.empty()) return CommandAction::kPlay;
  if (arguments.size() == 1) {
    const std::string_view only = arguments[0];
    if (only == "--help") return CommandAction::kShowHelp;
    if (only == "--version") return CommandAction::kShowVersion;
  }
  return CommandAction::kMisuse;
}

std::string VersionText(std::string_view version) {
  return "rowfall " + std::string(version) + "\n";
}

std::string_view UsageLine() {
  return "usage: rowfall [--help | --version]\n";
}

std::string HelpText() {
  return std::string(UsageLine()) +
         "\n"
         "Rowfall: a fixed-screen arcade shooter. Five rows of invaders march across the\n"
         "screen and drop bombs; slide the cannon along the ground, take cover behind the\n"
         "shields and shoot them all before they land.\n"
         "\n"
         "Keys:\n"
         "  Ctrl or Left arrow     move left\n"
         "  Alt or Right arrow     move right\n"
         "  right Shift or Space   fire\n"
         "  any key                start a game from the GAME OVER screen\n"
         "  =                      raster meter on or off\n"
         "  F11                    full screen on or off\n"
         "  Escape                 quit\n"
         "\n"
         "Game controller: d-pad or left stick to move, A to fire, Start to begin a game,\n"
         "Back to quit.\n"
         "\n"
         "  --help      show this text\n"
         "  --version   show the version\n";
}

}  // namespace rowfall
