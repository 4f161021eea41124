/*
 * Accepts connections, reads requests and writes the board's answers, with several threads running
 * one io_context. Each admitted connection becomes a Session that loops through header, body,
 * answer and back to the next header, kept alive by the shared pointer in its pending handler. A
 * POST is handed to a separate pool, and its answer is posted back to the session's strand.
 * Admission counts are shared by all sessions and guarded by one mutex: Admit adds to them, and
 * the Session's destructor takes away.
 */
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

#include "board/http_request.h"

namespace rowfall::board {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

}  // namespace

struct HttpServer::Impl {
  Board& board;
  ServerOptions options;
  // Before the io_context: the sessions it still holds when it goes count themselves out.
  std::mutex mutex;
  size_t connections = 0;
  // Holds only clients with a connection open, since an entry is erased when its count returns to
  // zero.
  std::map<std::string, size_t> perClient;
  asio::io_context io;
  tcp::acceptor acceptor;
  asio::thread_pool submitters;

  // Members are built in the order they are declared, so options is filled before io reads it. The
  // pool gets one thread even when submitThreads is zero or negative, or no POST would ever be
  // answered.
  Impl(Board& b, ServerOptions o)
      : board(b),
        options(std::move(o)),
        io(options.threads),
        acceptor(io),
        submitters(static_cast<size_t>(std::max(1, options.submitThreads))) {}

  // Counts a connection of `client`; false when there are as many as allowed.
  bool Admit(const std::string& client) {
    std::lock_guard lock(mutex);
    // Creates a zero entry for a new client, which is erased again below if the connection is
    // refused, so that refused clients do not pile up in the map.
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

// One connection. Its handlers run on a strand, so its fields need no lock. It must be created
// only after Admit succeeded for the same peer text, because its destructor calls Leave with it.
class Session : public std::enable_shared_from_this<Session> {
 public:
  Session(HttpServer::Impl& server, tcp::socket&& socket, std::string peer)
      : server_(server), stream_(std::move(socket)), peer_(std::move(peer)) {}
  ~Session() { server_.Leave(peer_); }

  void Start() {
    // Moves onto the strand before touching the stream. This cannot be done in the constructor,
    // where shared_from_this does not work yet.
    asio::dispatch(stream_.get_executor(), [self = shared_from_this()] { self->ReadHeader(); });
  }

 private:
  void ReadHeader() {
    // A parser reads a single message, so each request gets a new one. The buffer is kept, as it
    // may already hold the start of the next request.
    parser_.emplace();
    LimitParser(*parser_, server_.options);
    // This also bounds how long a kept-alive connection may sit idle between requests.
    stream_.expires_after(server_.options.headerTimeout);
    http::async_read_header(
        stream_, buffer_, *parser_,
        [self = shared_from_this()](beast::error_code ec, size_t) { self->OnHeader(ec); });
  }

  void OnHeader(beast::error_code ec) {
    if (ec) return Refuse(RefusalFor(ec));
    if (const std::optional<Refusal> refusal = RefusalForHeader(*parser_, server_.options)) {
      return Refuse(refusal);
    }
    // A request without a body (every GET) is whole with its header: answered at once, not
    // after another turn of the connections' threads and their timer.
    if (parser_->is_done()) return OnBody({});
    stream_.expires_after(server_.options.bodyTimeout);
    if (beast::iequals(parser_->get()[http::field::expect], "100-continue")) {
      // The client waits for this before it sends its body (curl does, for a second).
      auto go = std::make_shared<http::response<http::empty_body>>(http::status::continue_, 11);
      // The handler holds `go` because the message must outlive the asynchronous write.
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
    if (ec) return Refuse(RefusalFor(ec));
    http::request<http::string_body> req = parser_->release();
    // Both are kept for Write, which runs after the message has been consumed and, for a POST, in
    // a later handler.
    keepAlive_ = req.keep_alive();
    version_ = req.version();
    Request request = ToRequest(std::move(req), peer_, server_.options);
    if (request.method == "POST") {
      // No deadline runs during the proof; Write sets a new one.
      stream_.expires_never();
      // A submission waits for its proof away from the connections' threads.
      asio::post(server_.submitters, [self = shared_from_this(), r = std::move(request)] {
        // Blocks this pool thread until the answer is ready, so at most submitThreads POSTs are
        // handled at once and the others queue. The board is called from several threads at a
        // time.
        Answer answer = self->server_.board.Handle(r);
        // The stream may be used only on its strand, so the answer goes back there to be written.
        asio::post(self->stream_.get_executor(),
                   [self, a = std::move(answer)]() mutable { self->Write(std::move(a)); });
      });
      return;
    }
    Write(server_.board.Handle(request));
  }

  // Answers the refusal and closes; or only closes, without one.
  void Refuse(const std::optional<Refusal>& refusal) {
    if (!refusal) return Close();
    // After a failed read it is unknown where the next request would begin, so the connection
    // cannot be reused.
    keepAlive_ = false;
    // The message goes into the JSON unescaped: a refusal's text must hold no double quote or
    // backslash.
    Answer a{refusal->status,
             "application/json",
             {},
             "{\"error\":\"" + std::string(refusal->message) + "\"}\n"};
    a.headers.emplace_back("Access-Control-Allow-Origin", "*");
    Write(std::move(a));
  }

  void Write(Answer answer) {
    auto res = std::make_shared<http::response<http::string_body>>(
        static_cast<http::status>(answer.status), version_);
    res->set(http::field::server, "rowfall-board");
    if (!answer.type.empty()) res->set(http::field::content_type, answer.type);
    // insert, unlike set, keeps several headers of one name.
    for (const auto& [k, v] : answer.headers) res->insert(k, v);
    res->body() = std::move(answer.body);
    res->keep_alive(keepAlive_);
    // Works out Content-Length from the body, so the body must be in place first.
    res->prepare_payload();
    stream_.expires_after(server_.options.writeTimeout);
    http::async_write(stream_, *res,
                      [self = shared_from_this(), res](beast::error_code ec, size_t) {
                        // Reading resumes only once the answer is out, so requests sent back to
                        // back are answered in order.
                        if (ec || !self->keepAlive_) return self->Close();
                        self->ReadHeader();
                      });
  }

  // Only shuts the connection down, ignoring errors since the peer may be gone. No new handler is
  // started, so the last shared pointer goes, and the destructor closes the socket and gives up
  // the client's place.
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
  // Gives each new socket its own strand: different connections run in parallel, the handlers of
  // one do not.
  acceptor.async_accept(asio::make_strand(io), [this](beast::error_code ec, tcp::socket socket) {
    if (ec == asio::error::operation_aborted) return;
    if (!ec) {
      beast::error_code e;
      // Fails when the peer has already disconnected; the socket is then dropped without being
      // counted.
      const tcp::endpoint remote = socket.remote_endpoint(e);
      if (!e) {
        std::string peer = remote.address().to_string();
        // A socket listening on IPv6 can show an IPv4 client in mapped form. It is turned back
        // into the plain dotted form, so that one client has one count and can match the list of
        // proxies.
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
    // One accept is pending at a time, and the next starts after a failed or refused connection
    // too.
    Accept();
  });
}

// Listens before it returns, so a bad address or a port in use throws here and not in Run. Each
// step is skipped once one has failed, which leaves the first error in ec for the message.
HttpServer::HttpServer(Board& board, ServerOptions options)
    : impl_(std::make_unique<Impl>(board, std::move(options))) {
  Impl& s = *impl_;
  boost::system::error_code ec;
  const asio::ip::address address = asio::ip::make_address(s.options.address, ec);
  if (ec) throw std::runtime_error("'" + s.options.address + "' is not an IP address");
  const tcp::endpoint endpoint(address, s.options.port);
  s.acceptor.open(endpoint.protocol(), ec);
  // Lets a restarted server bind while old connections on the port are still winding down.
  if (!ec) s.acceptor.set_option(asio::socket_base::reuse_address(true), ec);
  if (!ec) s.acceptor.bind(endpoint, ec);
  if (!ec) s.acceptor.listen(asio::socket_base::max_listen_connections, ec);
  if (ec) {
    throw std::runtime_error("cannot listen on " + s.options.address + ":" +
                             std::to_string(s.options.port) + ": " + ec.message());
  }
}

// The pool is joined while the board reference and io are still valid, because a submission in
// progress uses both. Answers posted after the stop are not sent; they go when io is destroyed.
HttpServer::~HttpServer() {
  Stop();
  impl_->submitters.join();
}

uint16_t HttpServer::Port() const {
  // Asks the socket, not the options: with port 0 the system picks the port.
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
  // Must come before run, which returns at once when there is nothing to wait for.
  s.Accept();
  std::vector<std::thread> threads;
  // Counts from 1 because the calling thread is one of them: with threads at 4, three are started.
  for (int i = 1; i < s.options.threads; ++i) threads.emplace_back([&s] { s.io.run(); });
  s.io.run();
  for (std::thread& t : threads) t.join();
}

// Makes every run() return without waiting for open connections, so answers being written may be
// cut short. May be called from any thread.
void HttpServer::Stop() {
  impl_->io.stop();
}

}  // namespace rowfall::board
