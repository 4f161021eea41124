/*
 * Carries out one keeper's command on a board's database and reports it as tab-separated rows or
 * one sentence. RunAdmin separates the options from the command's words; Run checks the words,
 * opens the store and does the work. Failures travel up as exceptions: Misused ends in status 2
 * with a pointer to the help, any other std::exception in status 1. Words are checked before the
 * database is opened, so a mistyped command touches no data. Servers may change the same database
 * meanwhile, so a name or game that was found can still be gone at the next step.
 */
#include "board/admin.h"

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <limits>
#include <optional>
#include <stdexcept>

#include "board/api.h"
#include "board/names.h"
#include "board/store.h"
#include "replay/messages.h"

namespace rowfall::board {

const char* const kAdminUsage =
    "Usage: rowfall-board admin [--database=URL] COMMAND [ARGUMENT]...\n"
    "The board keeper's work on a board's database, while its servers run or not.\n"
    "\n"
    "  names                 every name: its games, its best score and whether a key\n"
    "                        holds it\n"
    "  games [NAME]          the games of NAME, or every game, the best first\n"
    "  rename NAME NEW-NAME  list NAME as NEW-NAME from now on, with its games and key;\n"
    "                        refused when NEW-NAME is another name in another case\n"
    "  release NAME          drop NAME's key: the next game under it that scores claims\n"
    "                        it for its own key (its games stay)\n"
    "  delete-game ID        delete the game and its place in the tables\n"
    "  delete-name NAME      delete NAME and every game of it\n"
    "\n"
    "  --database=URL        the board's database, as rowfall-board takes it: sqlite:PATH\n"
    "                        (default: board.sqlite in $XDG_DATA_HOME/rowfall-board/), or\n"
    "                        postgresql://... (its password from PGPASSWORD or PGPASSFILE)\n"
    "  --help                print this help and exit\n"
    "  --                    ends the options (before a name that begins with -)\n"
    "\n"
    "A name is found whatever its case. A server shows a change in its table within a\n"
    "second. An unknown name or game is one line on standard error and the status 1.\n"
    "\n"
    "Backing the board up, while it runs:\n"
    "  sqlite3 ~/.local/share/rowfall-board/board.sqlite \".backup board-backup.sqlite\"\n"
    "  sqlite3 ~/.local/share/rowfall-board/board.sqlite \"VACUUM INTO 'board-backup.sqlite'\"\n"
    "  pg_dump -Fc rowfall_board > board.dump      (restored by pg_restore -d rowfall_board)\n"
    "Never copy the SQLite file alone while a server runs: its write-ahead log holds the\n"
    "last games.\n";

std::string DefaultDatabasePath() {
  const char* data = std::getenv("XDG_DATA_HOME");
  std::filesystem::path base;
  // A relative XDG_DATA_HOME counts as unset, as the XDG specification asks. An empty one fails
  // the same test, since its first character is the closing NUL.
  if (data != nullptr && data[0] == '/') {
    base = data;
  } else {
    const char* home = std::getenv("HOME");
    // A relative HOME would make the database depend on the directory the command is started in.
    if (home == nullptr || home[0] != '/') {
      throw std::runtime_error("neither XDG_DATA_HOME nor HOME is set: give --database");
    }
    base = std::filesystem::path(home) / ".local/share";
  }
  return (base / "rowfall-board" / "board.sqlite").string();
}

namespace {

// A wrong argument: said with the way to the help, status 2.
struct Misused : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// What cannot be done: one line, status 1.
struct Failed : std::runtime_error {
  using std::runtime_error::runtime_error;
};

std::string Shown(std::string_view name) {
  return replay::QuotedWord(name);
}

std::string Best(const std::optional<int>& best) {
  return best ? std::to_string(*best) : "-";
}

// The folded name of an existing name, or Failed.
std::string Existing(Store& store, const std::string& name) {
  // The store's name methods take the folded form, so callers keep this result and pass it on. An
  // unknown name ends the command here, before anything is changed.
  const std::string folded = FoldName(name);
  if (!store.FindName(folded)) throw Failed("no name " + Shown(name) + " on this board");
  return folded;
}

// The heading is printed even when there are no games, so an empty result is one line, not
// nothing.
void PrintGames(std::ostream& out, const std::vector<GameRow>& games) {
  out << "id\tname\tscore\tlevel\twaves\tdate\n";
  for (const GameRow& g : games) {
    out << g.id << "\t" << replay::Printable(g.name) << "\t" << g.score << "\t" << g.level << "\t"
        << g.waves << "\t" << IsoTime(g.receivedUs) << "\n";
  }
}

// Needs at least one word, the command itself; RunAdmin refuses an empty list before it calls
// this.
int Run(const std::string& database, const std::vector<std::string>& words, std::ostream& out) {
  const std::string& command = words[0];
  // The count leaves out the command: rename takes 2 arguments, so words must hold 3.
  const auto want = [&](size_t arguments, const char* what) {
    if (words.size() != arguments + 1) throw Misused("'" + command + "' takes " + what);
  };
  struct Known {
    const char* command;
    size_t arguments;
    const char* what;
  };
  static const Known kCommands[] = {
      {"names", 0, "no argument"}, {"rename", 2, "NAME NEW-NAME"}, {"release", 1, "NAME"},
      {"delete-game", 1, "ID"},    {"delete-name", 1, "NAME"},
  };
  // 'games' is not in the table because its NAME is optional, while want() demands an exact count.
  if (command == "games") {
    if (words.size() > 2) throw Misused("'games' takes at most a NAME");
  } else {
    bool known = false;
    for (const Known& k : kCommands) {
      if (command == k.command) {
        want(k.arguments, k.what);
        known = true;
      }
    }
    if (!known) throw Misused("unknown command " + replay::QuotedWord(command));
  }
  // Checked after the count, so words[2] exists. The old name is not held to these rules; it has
  // just to be found.
  if (command == "rename") {
    if (const std::optional<std::string> problem = NameProblem(words[2])) {
      throw Misused(Shown(words[2]) + " cannot be a name: " + *problem);
    }
  }

  if (!IsPostgresUrl(database)) {
    // The keeper's commands never make a board: a path that names none is a mistake.
    const std::string path = SqlitePath(database);
    // With the error_code form, a path that cannot be examined counts as no database instead of
    // throwing a filesystem error.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
      throw Failed("no board's database at " + replay::QuotedPath(path));
    }
  }
  const std::unique_ptr<Store> store = OpenStore(database);

  if (command == "names") {
    out << "name\tgames\tbest\tkey\n";
    for (const NameSummary& n : store->ListNames()) {
      out << replay::Printable(n.name) << "\t" << n.games << "\t" << Best(n.best) << "\t"
          << (n.released ? "released" : "held") << "\n";
    }
  } else if (command == "games") {
    // Without a NAME the limit is the largest int64_t, so the whole list comes in one call. An
    // unknown NAME fails in Existing rather than printing an empty table.
    PrintGames(out, words.size() == 1 ? store->AllGames(std::numeric_limits<int64_t>::max(), 0)
                                      : store->GamesOf(Existing(*store, words[1])));
  } else if (command == "rename") {
    const std::string folded = Existing(*store, words[1]);
    // Read before the rename, because the message shows the old name as it was stored: typing
    // "ann" for a stored "Ann" reports "Ann".
    const std::optional<NameRow> before = store->FindName(folded);
    switch (store->RenameName(folded, words[2])) {
      case Renamed::Renamed:
        out << "renamed " << Shown(before->name) << " to " << Shown(words[2]) << "\n";
        break;
      // Still possible after Existing found the name, if a server or another keeper removed it in
      // between.
      case Renamed::NoSuchName:
        throw Failed("no name " + Shown(words[1]) + " on this board");
      case Renamed::Clash:
        // The clashing name is looked up again to show its stored spelling. Should it have gone by
        // now, the empty NameRow keeps the lookup from being dereferenced.
        throw Failed(Shown(words[2]) + " is another name on this board: " +
                     Shown(store->FindName(FoldName(words[2])).value_or(NameRow{}).name));
    }
  } else if (command == "release") {
    const std::string folded = Existing(*store, words[1]);
    if (!store->ReleaseName(folded)) throw Failed("no name " + Shown(words[1]) + " on this board");
    out << "released " << Shown(words[1]) << ": the next game under it that scores claims it\n";
  } else if (command == "delete-game") {
    // Ids have the same form as keys, so a malformed id skips the lookup and is reported like an
    // unknown one. The row is read first because the closing message needs its name and score
    // after the deletion.
    const std::optional<GameRow> game = IsKey(words[1]) ? store->FindGame(words[1]) : std::nullopt;
    if (!game || !store->DeleteGame(words[1])) {
      throw Failed("no game " + replay::QuotedWord(words[1]) + " on this board");
    }
    out << "deleted game " << game->id << " of " << Shown(game->name) << " (" << game->score
        << ")\n";
  } else if (command == "delete-name") {
    const std::string folded = Existing(*store, words[1]);
    const std::optional<int64_t> games = store->DeleteName(folded);
    if (!games) throw Failed("no name " + Shown(words[1]) + " on this board");
    out << "deleted " << Shown(words[1]) << " and its " << *games
        << (*games == 1 ? " game\n" : " games\n");
  }
  return 0;
}

}  // namespace

int RunAdmin(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  std::string database;
  std::vector<std::string> words;
  try {
    // Cleared by the first "--". With "release -- -bob" the words are "release" and "-bob"; a
    // second "--" would be a word too.
    bool options = true;
    for (size_t i = 0; i < args.size(); ++i) {
      const std::string& arg = args[i];
      if (options && arg == "--") {
        options = false;
      } else if (options && arg == "--help") {
        // Acts as soon as it is met: a wrong option before it has already thrown, and whatever
        // follows is not read.
        out << kAdminUsage;
        return 0;
      } else if (options && arg == "--database") {
        // The next argument is the value even if it begins with "-"; ++i then keeps it from being
        // read again as a word.
        if (i + 1 >= args.size()) throw Misused("option '--database' needs a value");
        database = args[++i];
      } else if (options && arg.starts_with("--database=")) {
        // "--database=" is 11 characters long. An empty value leads to the default path below, and
        // of several --database options the last one wins.
        database = arg.substr(11);
      } else if (options && arg.starts_with("-") && arg.size() > 1) {
        // A lone "-" has size 1 and is kept as a word.
        throw Misused("unknown option " + replay::QuotedWord(arg));
      } else {
        words.push_back(arg);
      }
    }
    if (words.empty())
      throw Misused("which command? names, games, rename, release, delete-game or delete-name");
    // Worked out only when needed, so a missing HOME does not matter to a command that names its
    // database.
    if (database.empty()) database = DefaultDatabasePath();
    // Misused must be caught before std::exception, its base through runtime_error; the other
    // order would turn status 2 into 1.
    return Run(database, words, out);
  } catch (const Misused& e) {
    err << "rowfall-board admin: " << e.what() << "\nTry 'rowfall-board admin --help'.\n";
    return 2;
  } catch (const std::exception& e) {
    err << "rowfall-board admin: " << replay::Printable(e.what(), 400) << "\n";
    return 1;
  }
}

}  // namespace rowfall::board
