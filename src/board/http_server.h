// The board over HTTP/1.1 (Boost.Beast on Asio): many connections on a few threads, each
// bounded in what it may send and how long it may take, so slow or stalled clients hold a
// socket and a timer but never a thread. Submissions wait for their proof on threads of their
// own; every other request is answered on the spot.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "board/api.h"

namespace rowfall::board {

struct ServerOptions {
  std::string address = "127.0.0.1";
  uint16_t port = 0;       // 0: any free port (Port() says which)
  int threads = 2;         // threads reading and writing the connections
  int submitThreads = 16;  // threads waiting for submissions' proofs and commits
  size_t maxConnections = 1024;
  size_t maxConnectionsPerClient = 64;
  std::chrono::milliseconds headerTimeout{10'000};  // the request line and headers, whole
  std::chrono::milliseconds bodyTimeout{30'000};    // the body, whole
  std::chrono::milliseconds writeTimeout{30'000};   // the answer, whole
  size_t headerLimit = 16 * 1024;                   // the request line and headers, bytes
  size_t bodyLimit = kLongestRecording;             // the body as sent, bytes
  // Addresses whose X-Forwarded-For names the client (a reverse proxy on the same machine).
  std::vector<std::string> trustedProxies;
};

// The client a request comes from: the peer, or when the peer is a trusted proxy the last
// address of X-Forwarded-For that is not one (the one the nearest trusted proxy saw).
std::string ClientAddress(const std::string& peer, const std::string* forwardedFor,
                          const std::vector<std::string>& trustedProxies);

class HttpServer {
 public:
  // Binds the address; throws std::runtime_error with one line if it cannot.
  HttpServer(Board& board, ServerOptions options);
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  uint16_t Port() const;

  // Serves until Stop(), or SIGINT or SIGTERM when `signals`.
  void Run(bool signals);
  void Stop();

  struct Impl;  // the connections' side, in http_server.cpp

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace rowfall::board
