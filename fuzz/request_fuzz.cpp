// The board's server reading requests off a connection: the bytes go through the HTTP parser
// with the server's bounds, one request after another as on a kept-alive connection, each
// made into the board's request (the client from X-Forwarded-For through a trusted proxy), its
// route, the submission it carries (the name's and the key's checks, the body decoded within
// 1 MiB) and the page of the table its query asks for. What every answer must hold is checked.
#include <boost/asio/buffer.hpp>
#include <boost/asio/ip/address.hpp>
#include <boost/beast/http/error.hpp>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <variant>

#include "board/http_request.h"
#include "board/request.h"

namespace {

namespace beast = boost::beast;
namespace http = beast::http;
using namespace rowfall::board;

void Require(bool holds) {
  if (!holds) std::abort();
}

const ServerOptions& Options() {
  static const ServerOptions options = [] {
    ServerOptions o;
    o.trustedProxies = {"127.0.0.1", "::1"};
    return o;
  }();
  return options;
}

void CheckRefusal(const Refusal& r) {
  Require(r.status == 400 || r.status == 413 || r.status == 431);
}

void CheckRequest(const Request& request) {
  // The client is the peer, or an address X-Forwarded-For named, written as an address.
  boost::system::error_code ec;
  const auto address = boost::asio::ip::make_address(request.client, ec);
  Require(!ec && address.to_string() == request.client);
  for (const auto& [name, value] : request.headers) {
    for (const char c : name) Require(!(c >= 'A' && c <= 'Z'));
  }

  const Route route = RouteOf(request);
  Require(request.target.starts_with(route.path));
  Require(route.id.empty() || route.to == Route::To::Recording || route.to == Route::To::Summary);

  std::variant<Submission, Answer> sent = ReadSubmission(request);
  if (const Submission* s = std::get_if<Submission>(&sent)) {
    Require(!NameProblem(s->name));
    Require(s->folded == FoldName(s->name));
    Require(IsKey(*request.Header("x-rowfall-key")));
    Require(!s->recording.empty() && s->recording.size() <= kLongestRecording);
    Require(s->recording.find('\0') == std::string::npos);
  } else {
    const int status = std::get<Answer>(sent).status;
    Require(status == 400 || status == 413 || status == 415);
  }

  // Decoding a query's value never makes it longer than the query.
  if (const std::optional<std::string> date = QueryValue(route.query, "date")) {
    Require(date->size() <= route.query.size());
  }
  for (const bool all : {true, false}) {
    if (const std::optional<PageQuery> page = ReadPageQuery(route.query, 10, all)) {
      Require(page->limit >= 1 && page->limit <= kLongestPage);
      Require(page->offset >= 0);
      Require(all || !page->all);
    }
  }
}

// Reads one request from the front of `bytes`, as a connection reads it; false when the
// connection would be done with (refused, closed or out of bytes).
bool ReadOne(boost::asio::const_buffer& bytes) {
  HttpParser parser;
  LimitParser(parser, Options());
  beast::error_code ec;
  bool headerChecked = false;
  while (!parser.is_done()) {
    const size_t used = parser.put(bytes, ec);
    bytes += used;
    if (ec == http::error::need_more) {
      ec = {};
      if (bytes.size() == 0 || used == 0) break;
      continue;
    }
    if (ec) break;
    if (parser.is_header_done() && !headerChecked) {
      headerChecked = true;
      if (const std::optional<Refusal> refusal = RefusalForHeader(parser, Options())) {
        CheckRefusal(*refusal);
        return false;
      }
      parser.eager(true);
    } else if (used == 0) {
      break;
    }
  }
  // A connection that ends: before any byte, it is only closed; within a request, the
  // request ends there.
  if (!ec && !parser.is_done()) {
    if (!parser.got_some()) return false;
    parser.put_eof(ec);
  }
  if (ec) {
    if (const std::optional<Refusal> refusal = RefusalFor(ec)) CheckRefusal(*refusal);
    return false;
  }
  if (!parser.is_done()) return false;
  const bool keepAlive = parser.get().keep_alive();
  CheckRequest(ToRequest(parser.release(), "127.0.0.1", Options()));
  return keepAlive && bytes.size() > 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  boost::asio::const_buffer bytes(data, size);
  for (int i = 0; i < 8 && ReadOne(bytes); ++i) {
  }
  return 0;
}
