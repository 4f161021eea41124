// What --version prints, the same for each of the game's programs: the name and version, the
// copyright, the licence and the lack of warranty. Beside the replay library's messages, which
// every program's words follow, so that the tools need nothing of platform/.
#pragma once

#include <string>
#include <string_view>

namespace rowfall::replay {

inline std::string VersionText(std::string_view program, std::string_view version) {
  return std::string(program) + " " + std::string(version) +
         "\n"
         "Copyright (C) 2026 the Rowfall developers\n"
         "License GPL-2.0-or-later: GNU GPL version 2 or later "
         "<https://www.gnu.org/licenses/old-licenses/gpl-2.0.html>.\n"
         "This is free software: you are free to change and redistribute it.\n"
         "There is NO WARRANTY, to the extent permitted by law.\n";
}

}  // namespace rowfall::replay
