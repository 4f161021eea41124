// What the board's tests share: kept games' recordings made from the committed ones, a fresh
// folder, and a board over SQLite in it with a clock the test moves.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "board/api.h"
#include "board/proof_pool.h"
#include "board/store.h"
#include "test_files.h"

namespace rowfall::board::testing {

using test_support::KeptGame;
using test_support::ReadText;

inline std::string FreshFolder(const std::string& name) {
  return test_support::FreshFolder("board", name);
}

inline const std::string kKeyA(64, 'a');
inline const std::string kKeyB(64, 'b');

struct TestBoard {
  // Over SQLite in a fresh folder, or over `given`.
  explicit TestBoard(const std::string& name, BoardOptions options = {},
                     ProofPool::Options pool = {}, std::unique_ptr<Store> given = nullptr) {
    folder = FreshFolder(name);
    store = given ? std::move(given) : OpenSqliteStore(folder + "/board.sqlite");
    proofs = std::make_unique<ProofPool>(pool);
    options.clock = [this] { return now; };
    options.nowUs = [this] { return static_cast<int64_t>(now * 1e6) + 1'798'761'600'000'000; };
    board = std::make_unique<Board>(*store, *proofs, options);
  }

  Answer Post(const std::string& body, const std::string& name, const std::string& key,
              const std::string& client = "192.0.2.1",
              std::vector<std::pair<std::string, std::string>> more = {}) {
    Request r;
    r.method = "POST";
    r.target = "/api/games";
    r.headers = {{"content-type", "text/plain; charset=utf-8"},
                 {"x-rowfall-name", name},
                 {"x-rowfall-key", key}};
    for (auto& h : more) r.headers.push_back(std::move(h));
    r.body = body;
    r.client = client;
    return board->Handle(r);
  }

  Answer Get(const std::string& target) {
    Request r;
    r.method = "GET";
    r.target = target;
    r.client = "192.0.2.9";
    return board->Handle(r);
  }

  double now = 1000;
  std::string folder;
  std::unique_ptr<Store> store;
  std::unique_ptr<ProofPool> proofs;
  std::unique_ptr<Board> board;
};

}  // namespace rowfall::board::testing
