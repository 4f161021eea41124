// The board over HTTP on loopback: stalled and slow clients never hold back another, headers
// and bodies are bounded before they are read, a client has so many connections at once, the
// client's address comes from X-Forwarded-For only through a trusted proxy; and proofs in the
// real rowfall-board's worker processes, where one that runs away costs its own request.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "board/http_server.h"
#include "board_fixture.h"

namespace rowfall::board::testing {
namespace {

using namespace std::chrono_literals;

int Connect(uint16_t port) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  EXPECT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  return fd;
}

void Send(int fd, const std::string& text) {
  EXPECT_EQ(send(fd, text.data(), text.size(), MSG_NOSIGNAL), static_cast<ssize_t>(text.size()));
}

// What the server sends until it closes, `until` has come, or `wait` passes.
std::string Receive(int fd, std::chrono::milliseconds wait, bool* closed = nullptr,
                    const std::string& until = "") {
  std::string got;
  const auto end = std::chrono::steady_clock::now() + wait;
  if (closed) *closed = false;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        end - std::chrono::steady_clock::now());
    if (left.count() <= 0) return got;
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(left.count())) <= 0) return got;
    char buffer[4096];
    const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) {
      if (closed) *closed = true;
      return got;
    }
    got.append(buffer, static_cast<size_t>(n));
    if (!until.empty() && got.find(until) != std::string::npos) return got;
  }
}

struct RunningServer {
  explicit RunningServer(const std::string& name, ServerOptions options = {})
      : board(name), server(*board.board, options) {
    thread = std::thread([this] { server.Run(false); });
  }
  ~RunningServer() {
    server.Stop();
    thread.join();
  }
  TestBoard board;
  HttpServer server;
  std::thread thread;
};

TEST(BoardServer, StalledClientsHoldNobodyBackAndAreDroppedInTime) {
  ServerOptions options;
  options.threads = 1;
  options.headerTimeout = 700ms;
  RunningServer s("stalled", options);
  const uint16_t port = s.server.Port();
  std::vector<int> stalled;
  for (int i = 0; i < 40; ++i) {
    stalled.push_back(Connect(port));
    // Half send nothing, half a request line a byte at a time and then stop.
    if (i % 2 == 1) Send(stalled.back(), "GET /api/scores HT");
  }
  const auto before = std::chrono::steady_clock::now();
  const int fd = Connect(port);
  Send(fd, "GET /health HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
  const std::string answer = Receive(fd, 2000ms);
  EXPECT_LT(std::chrono::steady_clock::now() - before, 500ms);
  EXPECT_TRUE(answer.starts_with("HTTP/1.1 200 OK")) << answer;
  close(fd);
  for (const int s_fd : stalled) {
    bool closed = false;
    Receive(s_fd, 3000ms, &closed);
    EXPECT_TRUE(closed);
    close(s_fd);
  }
}

TEST(BoardServer, HeadersAndBodiesAreBoundedBeforeTheyAreRead) {
  RunningServer s("bounds");
  const uint16_t port = s.server.Port();
  int fd = Connect(port);
  Send(fd, "GET / HTTP/1.1\r\nHost: x\r\nX-Long: " + std::string(20'000, 'a') + "\r\n\r\n");
  EXPECT_TRUE(Receive(fd, 2000ms).starts_with("HTTP/1.1 431"));
  close(fd);
  fd = Connect(port);
  Send(fd,
       "POST /api/games HTTP/1.1\r\nHost: x\r\nContent-Type: text/plain\r\n"
       "Content-Length: 2000000\r\n\r\n");
  EXPECT_TRUE(Receive(fd, 2000ms).starts_with("HTTP/1.1 413"));
  close(fd);
  fd = Connect(port);
  Send(fd, "NOT HTTP AT ALL\r\n\r\n");
  EXPECT_TRUE(Receive(fd, 2000ms).starts_with("HTTP/1.1 400"));
  close(fd);
}

TEST(BoardServer, AClientHasSoManyConnectionsAtOnce) {
  ServerOptions options;
  options.maxConnectionsPerClient = 4;
  RunningServer s("connections", options);
  std::vector<int> held;
  for (int i = 0; i < 4; ++i) held.push_back(Connect(s.server.Port()));
  std::this_thread::sleep_for(100ms);
  const int extra = Connect(s.server.Port());
  bool closed = false;
  Receive(extra, 1000ms, &closed);
  EXPECT_TRUE(closed);
  close(extra);
  close(held.back());
  held.pop_back();
  std::this_thread::sleep_for(100ms);
  const int again = Connect(s.server.Port());
  Send(again, "GET /health HTTP/1.1\r\nHost: x\r\n\r\n");
  EXPECT_TRUE(Receive(again, 1000ms, nullptr, "}\n").starts_with("HTTP/1.1 200"));
  close(again);
  for (const int fd : held) close(fd);
}

TEST(BoardServer, TheClientComesFromXForwardedForOnlyThroughATrustedProxy) {
  const std::vector<std::string> proxies{"127.0.0.1", "10.0.0.2"};
  struct Case {
    std::string peer;
    const char* forwarded;
    std::string client;
  };
  for (const Case& c : std::vector<Case>{
           {"192.0.2.5", "198.51.100.1", "192.0.2.5"},               // not a proxy: ignored
           {"127.0.0.1", nullptr, "127.0.0.1"},                      // no header
           {"127.0.0.1", "198.51.100.1", "198.51.100.1"},            // the proxy's word
           {"127.0.0.1", "6.6.6.6, 198.51.100.1", "198.51.100.1"},   // the client's own is lies
           {"127.0.0.1", "198.51.100.1, 10.0.0.2", "198.51.100.1"},  // through two proxies
           {"127.0.0.1", "garbage", "127.0.0.1"},
       }) {
    std::string forwarded = c.forwarded ? c.forwarded : "";
    EXPECT_EQ(ClientAddress(c.peer, c.forwarded ? &forwarded : nullptr, proxies), c.client)
        << c.peer << " " << forwarded;
  }
}

TEST(BoardServer, AGameIsSentOverHttpAndListed) {
  RunningServer s("http_game");
  const std::string game = KeptGame("whole_game.sim");
  const int fd = Connect(s.server.Port());
  Send(fd,
       "POST /api/games HTTP/1.1\r\nHost: x\r\nContent-Type: text/plain\r\nX-Rowfall-Name: "
       "Ace\r\nX-Rowfall-Key: " +
           kKeyA + "\r\nContent-Length: " + std::to_string(game.size()) +
           "\r\nExpect: 100-continue\r\n\r\n");
  EXPECT_TRUE(Receive(fd, 1000ms, nullptr, "\r\n\r\n").starts_with("HTTP/1.1 100 Continue"));
  Send(fd, game);
  std::string answer = Receive(fd, 3000ms, nullptr, "}\n");
  EXPECT_TRUE(answer.starts_with("HTTP/1.1 201")) << answer;
  // The same connection, kept alive, reads the table.
  Send(fd, "GET /api/scores HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
  answer = Receive(fd, 2000ms);
  EXPECT_NE(answer.find("\"score\":730"), std::string::npos) << answer;
  close(fd);
}

TEST(BoardProofWorkers, ProveInProcessesOfTheirOwnAndOneThatRunsAwayCostsItsRequest) {
  ProofPool::Options options{{ROWFALL_BOARD_PROGRAM, "--proof-worker"}, 1, 8, {}};
  options.limits.cpuSeconds = 1;
  options.limits.maxRefreshes = 0;
  ProofPool pool(options);
  // Never starts a game: with no bound on its refreshes, replayed past a second of processor
  // time.
  auto endless =
      pool.Submit("clock 01:00:00.00\nat game 1 end expect score=10\nat game 1 end stop\n");
  auto good = pool.Submit(KeptGame("whole_game.sim"));
  auto garbage = pool.Submit("hello\n");
  ASSERT_TRUE(endless && good && garbage);
  const ProofResult runaway = endless->get();
  EXPECT_EQ(runaway.kind, ProofResult::Kind::Refused);
  EXPECT_NE(runaway.reason.find("processor time"), std::string::npos) << runaway.reason;
  const ProofResult proved = good->get();
  ASSERT_EQ(proved.kind, ProofResult::Kind::Proved) << proved.reason;
  EXPECT_EQ(proved.game.score, 730);
  EXPECT_EQ(garbage->get().kind, ProofResult::Kind::NotRecording);
}

}  // namespace
}  // namespace rowfall::board::testing
