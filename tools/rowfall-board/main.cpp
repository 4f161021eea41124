// rowfall-board: the shared board of best scores, each proved by replaying its recording.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "board/admin.h"
#include "board/api.h"
#include "board/http_server.h"
#include "board/proof_pool.h"
#include "board/store.h"
#include "replay/messages.h"

namespace {

using namespace rowfall::board;

// The defaults in this text are plain words, not read from the code that sets them. Serve sets the
// listening address and the worker count, and other defaults come from the option structs, so a
// default changed there must be changed here too.
constexpr const char* kUsage =
    "Usage: rowfall-board [OPTION]...\n"
    "  or:  rowfall-board admin [--database=URL] COMMAND [ARGUMENT]...\n"
    "The shared board of Rowfall's best scores: every game sent is proved by replaying its\n"
    "recording before it is listed.\n"
    "\n"
    "  --listen=ADDRESS:PORT   where to answer HTTP (default 127.0.0.1:8070)\n"
    "  --database=URL          sqlite:PATH (default: board.sqlite in\n"
    "                          $XDG_DATA_HOME/rowfall-board/), or postgresql://...\n"
    "                          (its password from PGPASSWORD or PGPASSFILE)\n"
    "  --site=DIR              serve the web build in DIR beside the board\n"
    "  --allow-origin=ORIGIN   the origin whose pages may call the API (default *)\n"
    "  --trusted-proxy=ADDRESS take the client from X-Forwarded-For when the request\n"
    "                          comes from ADDRESS (a reverse proxy; may be repeated)\n"
    "  --workers=N             proof worker processes (default: one a processor)\n"
    "  --queue=N               proofs waiting at most before 503 (default 64)\n"
    "  --games-per-name=N      games one name may keep (default 10000)\n"
    "  --max-connections=N     connections at once (default 1024; 64 a client)\n"
    "  --help                  print this help and exit\n"
    "  --version               print the version and exit\n"
    "\n"
    "'rowfall-board admin --help' lists the keeper's commands (names, games, rename,\n"
    "release, delete-game, delete-name) and says how to back the database up.\n"
    "\n"
    "docs/board.md says what the API answers, how to run the board behind HTTPS and how to\n"
    "back it up.\n";

// Being [[noreturn]], this lets Serve dereference an optional right after testing it. std::exit
// does not destroy the caller's locals, which is why Serve makes its calls here before it opens
// the store or starts the proof pool.
[[noreturn]] void Usage(const std::string& message) {
  std::cerr << "rowfall-board: " << message << "\nTry 'rowfall-board --help'.\n";
  std::exit(2);
}

std::optional<long long> WholeNumber(const std::string& text, long long low, long long high) {
  char* end = nullptr;
  errno = 0;
  const long long v = std::strtoll(text.c_str(), &end, 10);
  if (text.empty() || *end != '\0' || errno != 0 || v < low || v > high) return std::nullopt;
  return v;
}

// The default database's path, its folder made (0700) if it is not there.
std::string DefaultDatabase() {
  const std::filesystem::path file = DefaultDatabasePath();
  const std::filesystem::path folder = file.parent_path();
  std::error_code ec;
  // A folder that already exists is no error here, and the chmod below is applied to it as well.
  std::filesystem::create_directories(folder, ec);
  if (ec) {
    throw std::runtime_error("cannot make " + rowfall::replay::QuotedPath(folder.string()) + ": " +
                             ec.message());
  }
  ::chmod(folder.c_str(), 0700);
  return file.string();
}

// Runs in three stages: read the options, check those that need more than a number's range, then
// build the server inside the try. Bad usage exits with 2, a failure while starting or running
// returns 1.
int Serve(int argc, char** argv) {
  std::string listen = "127.0.0.1:8070";
  std::string database;
  ServerOptions server;
  BoardOptions board;
  ProofPool::Options pool;
  // hardware_concurrency may return 0 when the count is unknown, hence the floor of one worker.
  pool.workers = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    std::string value;
    // Accepts "--name value" and "--name=value", leaving the result in value. The first form moves
    // i past the value, so the loop does not read it as an option, and it takes the next argument
    // whatever that looks like. The "=" in the prefix keeps "--sitemap=x" from matching "--site".
    const auto option = [&](const char* name) {
      const std::string prefix = std::string(name) + "=";
      if (arg == name) {
        if (i + 1 >= argc) Usage(std::string("option '") + name + "' needs a value");
        value = argv[++i];
        return true;
      }
      if (arg.starts_with(prefix)) {
        value = arg.substr(prefix.size());
        return true;
      }
      return false;
    };
    // Must follow a successful option() call, since it reads the value left there. The message
    // quotes arg, which is the whole "--workers=abc" in one form and just "--workers" in the
    // other.
    const auto number = [&](long long low, long long high) {
      const std::optional<long long> v = WholeNumber(value, low, high);
      if (!v) {
        Usage("'" + arg + "' needs a whole number from " + std::to_string(low) + " to " +
              std::to_string(high));
      }
      return *v;
    };
    // Acts as soon as it is reached, so a bad option standing before it is still reported first.
    if (arg == "--help") {
      std::cout << kUsage;
      return 0;
    } else if (arg == "--version") {
      std::cout << "rowfall-board " << ROWFALL_VERSION << "\n";
      return 0;
    } else if (option("--listen")) {
      listen = value;
    } else if (option("--database")) {
      database = value;
    } else if (option("--site")) {
      board.site = value;
    } else if (option("--allow-origin")) {
      board.allowOrigin = value;
    } else if (option("--trusted-proxy")) {
      // Each use adds an address; repeating one of the other value options replaces what it set
      // before.
      server.trustedProxies.push_back(value);
    } else if (option("--workers")) {
      pool.workers = static_cast<int>(number(1, 256));
    } else if (option("--queue")) {
      pool.queueCapacity = static_cast<size_t>(number(1, 100000));
    } else if (option("--games-per-name")) {
      board.gamesPerName = number(1, 1'000'000'000);
    } else if (option("--max-connections")) {
      server.maxConnections = static_cast<size_t>(number(1, 1'000'000));
    } else {
      Usage("unknown argument " + rowfall::replay::QuotedWord(arg));
    }
  }
  // The last colon is the separator, because an IPv6 address has colons of its own: "[::1]:8070"
  // splits into "[::1]" and "8070", and the brackets are then taken off to give "::1".
  const size_t colon = listen.rfind(':');
  if (colon == std::string::npos) Usage("--listen takes ADDRESS:PORT");
  std::string address = listen.substr(0, colon);
  if (address.size() >= 2 && address.front() == '[' && address.back() == ']') {
    address = address.substr(1, address.size() - 2);
  }
  const std::optional<long long> port = WholeNumber(listen.substr(colon + 1), 0, 65535);
  if (!port) Usage("--listen takes ADDRESS:PORT, the port 0 to 65535");
  server.address = address;
  server.port = static_cast<uint16_t>(*port);
  if (!board.site.empty() && !std::filesystem::is_directory(board.site)) {
    Usage("--site names no folder: " + rowfall::replay::QuotedPath(board.site));
  }
  // Two threads for each worker plus one for each place in the queue, and at least 16: 4 workers
  // with a queue of 64 give 72, while 1 worker with a queue of 1 gives 3, raised to 16.
  server.submitThreads = std::max(16, pool.workers * 2 + static_cast<int>(pool.queueCapacity));

  // Without this, writing to a connection or pipe whose other end has closed would kill the
  // process; now the write fails with EPIPE.
  signal(SIGPIPE, SIG_IGN);
  // Past a file-size limit a write fails (EFBIG) and the game is answered 503, instead of the
  // board being killed.
  signal(SIGXFSZ, SIG_IGN);
  try {
    // Done inside the try, so a folder that cannot be made ends as one line on standard error and
    // status 1. An empty "--database=" also lands here.
    if (database.empty()) database = DefaultDatabase();
    std::unique_ptr<Store> store = OpenStore(database);
    // main enters its worker branch only when three numbers follow this flag, and they are not
    // part of this list.
    pool.workerCommand = {"/proc/self/exe", "--proof-worker"};
    char self[4096];
    // readlink writes no terminator, so the string is built from the returned length. If it fails,
    // the /proc path set above stays in use.
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n > 0) pool.workerCommand[0] = std::string(self, static_cast<size_t>(n));
    // Locals are destroyed in reverse order: the server goes first, then the board, the proof pool
    // and last the store. Keep these declarations in this order, as the later ones are built on
    // the earlier.
    ProofPool proofs(pool);
    board.log = [](const std::string& line) { std::cerr << "rowfall-board: " << line << "\n"; };
    Board api(*store, proofs, board);
    HttpServer http(api, server);
    // The address is printed as given, brackets included, but the port is the one the server
    // reports. std::endl flushes the line before Run is entered, so a program reading it through a
    // pipe is not kept waiting.
    std::cout << "rowfall-board: listening on http://" << listen.substr(0, colon) << ":"
              << http.Port() << "/ with " << pool.workers << " proof workers" << std::endl;
    http.Run(true);
  } catch (const std::exception& e) {
    std::cerr << "rowfall-board: " << rowfall::replay::Printable(e.what(), 400) << "\n";
    return 1;
  }
  return 0;
}

}  // namespace

// One binary plays three roles, chosen by the first argument. With any other number of arguments
// "--proof-worker" falls through to Serve, which refuses it as unknown.
int main(int argc, char** argv) {
  if (argc == 5 && std::string(argv[1]) == "--proof-worker") {
    // A worker the server started: its own input and output are its only files.
    close_range(3, ~0u, 0);
    ProofLimits limits;
    // The order is fixed: address space, CPU seconds, refreshes. Whoever starts a worker must pass
    // them so; a value out of range ends it with status 2 and no message.
    const std::optional<long long> as = WholeNumber(argv[2], 1 << 24, 1ll << 40);
    const std::optional<long long> cpu = WholeNumber(argv[3], 1, 86400);
    const std::optional<long long> refreshes = WholeNumber(argv[4], 0, 1ll << 40);
    if (!as || !cpu || !refreshes) return 2;
    limits.maxRefreshes = static_cast<uint64_t>(*refreshes);
    limits.addressSpace = static_cast<uint64_t>(*as);
    limits.cpuSeconds = static_cast<int>(*cpu);
    // Descriptors 0 and 1 are below the range closed above, so they are still open here.
    return RunProofWorker(0, 1, limits);
  }
  if (argc >= 2 && std::string(argv[1]) == "admin") {
    // The program name and "admin" are dropped: "rowfall-board admin names" passes just "names",
    // and "admin" alone passes an empty list.
    return RunAdmin(std::vector<std::string>(argv + 2, argv + argc), std::cout, std::cerr);
  }
  return Serve(argc, argv);
}
