#include "board/http_server.h"

// clang-format off
#include <utility>  // Boost 1.74's Asio needs std::exchange before its own headers.
// clang-format on

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>

namespace rowfall::board {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

std::string Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return std::string(s);
}

bool Trusted(const std::string& address, const std::vector<std::string>& proxies) {
  for (const std::string& p : proxies) {
    if (p == address) return true;
  }
  return false;
}

}  // namespace

std::string ClientAddress(const std::string& peer, const std::string* forwardedFor,
                          const std::vector<std::string>& trustedProxies) {
  if (forwardedFor == nullptr || !Trusted(peer, trustedProxies)) return peer;
  std::string client = peer;
  std::string_view rest = *forwardedFor;
  while (!rest.empty()) {
    const size_t comma = rest.rfind(',');
    const std::string hop = Trim(comma == std::string_view::npos ? rest : rest.substr(comma + 1));
    rest = comma == std::string_view::npos ? std::string_view() : rest.substr(0, comma);
    boost::system::error_code ec;
    const asio::ip::address parsed = asio::ip::make_address(hop, ec);
    if (ec) return client;  // not an address: what the last trusted hop saw stands
    client = parsed.to_string();
    if (!Trusted(client, trustedProxies)) return client;
  }
  return client;
}

struct HttpServer::Impl {
  Board& board;
  ServerOptions options;
  // Before the io_context: the sessions it still holds when it goes count themselves out.
  std::mutex mutex;
  size_t connections = 0;
  std::map<std::string, size_t> perClient;
  asio::io_context io;
  tcp::acceptor acceptor;
  asio::thread_pool submitters;

  Impl(Board& b, ServerOptions o)
      : board(b),
        options(std::move(o)),
        io(options.threads),
        acceptor(io),
        submitters(static_cast<size_t>(std::max(1, options.submitThreads))) {}

  // Counts a connection of `client`; false when there are as many as allowed.
  bool Admit(const std::string& client) {
    std::lock_guard lock(mutex);
    size_t& mine = perClient[client];
    if (connections >= options.maxConnections || mine >= options.maxConnectionsPerClient) {
      if (mine == 0) perClient.erase(client);
      return false;
    }
    ++connections;
    ++mine;
    return true;
  }
  void Leave(const std::string& client) {
    std::lock_guard lock(mutex);
    --connections;
    auto it = perClient.find(client);
    if (it != perClient.end() && --it->second == 0) perClient.erase(it);
  }

  void Accept();
};

namespace {

class Session : public std::enable_shared_from_this<Session> {
 public:
  Session(HttpServer::Impl& server, tcp::socket&& socket, std::string peer)
      : server_(server), stream_(std::move(socket)), peer_(std::move(peer)) {}
  ~Session() { server_.Leave(peer_); }

  void Start() {
    asio::dispatch(stream_.get_executor(), [self = shared_from_this()] { self->ReadHeader(); });
  }

 private:
  void ReadHeader() {
    parser_.emplace();
    parser_->header_limit(static_cast<uint32_t>(server_.options.headerLimit));
    parser_->body_limit(server_.options.bodyLimit);
    stream_.expires_after(server_.options.headerTimeout);
    http::async_read_header(
        stream_, buffer_, *parser_,
        [self = shared_from_this()](beast::error_code ec, size_t) { self->OnHeader(ec); });
  }

  void OnHeader(beast::error_code ec) {
    if (ec == http::error::header_limit) return Refuse(431, "the request's headers are too long");
    if (ec == http::error::body_limit) return Refuse(413, "the recording is larger than 1 MiB");
    if (ec) {
      if (ec == http::error::end_of_stream || ec == beast::error::timeout ||
          ec == asio::error::eof || ec == asio::error::connection_reset) {
        return Close();
      }
      return Refuse(400, "the request is not HTTP/1.1");
    }
    if (const auto length = parser_->content_length();
        length && *length > server_.options.bodyLimit) {
      return Refuse(413, "the recording is larger than 1 MiB");
    }
    stream_.expires_after(server_.options.bodyTimeout);
    if (beast::iequals(parser_->get()[http::field::expect], "100-continue")) {
      // The client waits for this before it sends its body (curl does, for a second).
      auto go = std::make_shared<http::response<http::empty_body>>(http::status::continue_, 11);
      http::async_write(stream_, *go, [self = shared_from_this(), go](beast::error_code e, size_t) {
        if (e) return self->Close();
        self->ReadBody();
      });
      return;
    }
    ReadBody();
  }

  void ReadBody() {
    http::async_read(stream_, buffer_, *parser_,
                     [self = shared_from_this()](beast::error_code e, size_t) { self->OnBody(e); });
  }

  void OnBody(beast::error_code ec) {
    if (ec == http::error::body_limit) return Refuse(413, "the recording is larger than 1 MiB");
    if (ec) {
      if (ec == beast::error::timeout || ec == asio::error::eof ||
          ec == http::error::end_of_stream || ec == asio::error::connection_reset) {
        return Close();
      }
      return Refuse(400, "the request is not HTTP/1.1");
    }
    http::request<http::string_body> req = parser_->release();
    keepAlive_ = req.keep_alive();
    version_ = req.version();
    Request request;
    request.method = std::string(req.method_string());
    request.target = std::string(req.target());
    const std::string* forwarded = nullptr;
    for (const auto& field : req) {
      std::string name(field.name_string());
      for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      request.headers.emplace_back(std::move(name), std::string(field.value()));
    }
    forwarded = request.Header("x-forwarded-for");
    request.client = ClientAddress(peer_, forwarded, server_.options.trustedProxies);
    request.body = std::move(req.body());
    stream_.expires_never();
    if (request.method == "POST") {
      // A submission waits for its proof away from the connections' threads.
      asio::post(server_.submitters, [self = shared_from_this(), r = std::move(request)] {
        Answer answer = self->server_.board.Handle(r);
        asio::post(self->stream_.get_executor(),
                   [self, a = std::move(answer)]() mutable { self->Write(std::move(a)); });
      });
      return;
    }
    Write(server_.board.Handle(request));
  }

  void Refuse(int status, const std::string& message) {
    keepAlive_ = false;
    Answer a{status, "application/json", {}, "{\"error\":\"" + message + "\"}\n"};
    a.headers.emplace_back("Access-Control-Allow-Origin", "*");
    Write(std::move(a));
  }

  void Write(Answer answer) {
    auto res = std::make_shared<http::response<http::string_body>>(
        static_cast<http::status>(answer.status), version_);
    res->set(http::field::server, "rowfall-board");
    if (!answer.type.empty()) res->set(http::field::content_type, answer.type);
    for (const auto& [k, v] : answer.headers) res->insert(k, v);
    res->body() = std::move(answer.body);
    res->keep_alive(keepAlive_);
    res->prepare_payload();
    stream_.expires_after(server_.options.writeTimeout);
    http::async_write(stream_, *res,
                      [self = shared_from_this(), res](beast::error_code ec, size_t) {
                        if (ec || !self->keepAlive_) return self->Close();
                        self->ReadHeader();
                      });
  }

  void Close() {
    beast::error_code ec;
    stream_.socket().shutdown(tcp::socket::shutdown_both, ec);
  }

  HttpServer::Impl& server_;
  beast::tcp_stream stream_;
  std::string peer_;
  beast::flat_buffer buffer_;
  std::optional<http::request_parser<http::string_body>> parser_;
  bool keepAlive_ = true;
  unsigned version_ = 11;
};

}  // namespace

void HttpServer::Impl::Accept() {
  acceptor.async_accept(asio::make_strand(io), [this](beast::error_code ec, tcp::socket socket) {
    if (ec == asio::error::operation_aborted) return;
    if (!ec) {
      beast::error_code e;
      const tcp::endpoint remote = socket.remote_endpoint(e);
      if (!e) {
        std::string peer = remote.address().to_string();
        if (remote.address().is_v6() && remote.address().to_v6().is_v4_mapped()) {
          peer =
              asio::ip::make_address_v4(asio::ip::v4_mapped, remote.address().to_v6()).to_string();
        }
        if (Admit(peer)) {
          std::make_shared<Session>(*this, std::move(socket), std::move(peer))->Start();
        } else {
          socket.close(e);  // over the caps: closed at once, costing nothing more
        }
      }
    }
    Accept();
  });
}

HttpServer::HttpServer(Board& board, ServerOptions options)
    : impl_(std::make_unique<Impl>(board, std::move(options))) {
  Impl& s = *impl_;
  boost::system::error_code ec;
  const asio::ip::address address = asio::ip::make_address(s.options.address, ec);
  if (ec) throw std::runtime_error("'" + s.options.address + "' is not an IP address");
  const tcp::endpoint endpoint(address, s.options.port);
  s.acceptor.open(endpoint.protocol(), ec);
  if (!ec) s.acceptor.set_option(asio::socket_base::reuse_address(true), ec);
  if (!ec) s.acceptor.bind(endpoint, ec);
  if (!ec) s.acceptor.listen(asio::socket_base::max_listen_connections, ec);
  if (ec) {
    throw std::runtime_error("cannot listen on " + s.options.address + ":" +
                             std::to_string(s.options.port) + ": " + ec.message());
  }
}

HttpServer::~HttpServer() {
  Stop();
  impl_->submitters.join();
}

uint16_t HttpServer::Port() const {
  return impl_->acceptor.local_endpoint().port();
}

void HttpServer::Run(bool signals) {
  Impl& s = *impl_;
  asio::signal_set stopSignals(s.io);
  if (signals) {
    stopSignals.add(SIGINT);
    stopSignals.add(SIGTERM);
    stopSignals.async_wait([this](beast::error_code, int) { Stop(); });
  }
  s.Accept();
  std::vector<std::thread> threads;
  for (int i = 1; i < s.options.threads; ++i) threads.emplace_back([&s] { s.io.run(); });
  s.io.run();
  for (std::thread& t : threads) t.join();
}

void HttpServer::Stop() {
  impl_->io.stop();
}

}  // namespace rowfall::board
