// rowfall-board admin: the board keeper's commands over its database, the same one the servers
// use, while they run: list the names and the games, rename, release and delete a name, and
// delete a game. Each is one transaction; none asks anything.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace rowfall::board {

// board.sqlite in $XDG_DATA_HOME/rowfall-board/ (~/.local/share/rowfall-board/): where the board
// keeps its games when no --database is given. Throws std::runtime_error when neither
// XDG_DATA_HOME nor HOME is set.
std::string DefaultDatabasePath();

// What `rowfall-board admin --help` prints.
extern const char* const kAdminUsage;

// Runs `rowfall-board admin ARGS...` (the words after "admin"), printing to `out` and its one
// line of error to `err`. The exit status: 0 done, 1 when it cannot be done (no such name or
// game, a rename onto another name, a database that cannot answer), 2 for a wrong argument.
int RunAdmin(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace rowfall::board
