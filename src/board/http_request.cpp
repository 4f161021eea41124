/*
 * Sets a parser's bounds, maps read errors to refusals, and turns a parsed message into a plain
 * Request that no longer depends on Beast. An oversized body can be caught twice, by its declared
 * length once the header is in or by the parser's own limit while reading, and both give the same
 * 413. The client's address is settled last, from the peer and the headers already copied.
 */
#include "board/http_request.h"

#include <boost/asio/ip/address.hpp>
#include <boost/beast/core/error.hpp>
#include <boost/beast/http/error.hpp>
#include <cctype>

namespace rowfall::board {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;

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

constexpr Refusal kTooLarge{413, "the recording is larger than 1 MiB"};

}  // namespace

std::string ClientAddress(const std::string& peer, const std::string* forwardedFor,
                          const std::vector<std::string>& trustedProxies) {
  // Anyone can send this header, so it counts only when the peer itself is a listed proxy.
  if (forwardedFor == nullptr || !Trusted(peer, trustedProxies)) return peer;
  std::string client = peer;
  std::string_view rest = *forwardedFor;
  while (!rest.empty()) {
    // Each proxy appends the address it saw, so the list is read from its right end. With P and Q
    // listed, peer P and "X, Y, Q" give Y: Q is passed over, and X, which the client may have
    // written itself, is not read.
    const size_t comma = rest.rfind(',');
    const std::string hop = Trim(comma == std::string_view::npos ? rest : rest.substr(comma + 1));
    rest = comma == std::string_view::npos ? std::string_view() : rest.substr(0, comma);
    boost::system::error_code ec;
    const asio::ip::address parsed = asio::ip::make_address(hop, ec);
    if (ec) return client;  // not an address: what the last trusted hop saw stands
    // Rewritten in the library's own spelling, so that the comparison with the list is by one
    // form.
    client = parsed.to_string();
    if (!Trusted(client, trustedProxies)) return client;
  }
  // Every hop was a listed proxy: the leftmost stands, or the peer when the header is empty.
  return client;
}

void LimitParser(HttpParser& parser, const ServerOptions& options) {
  parser.header_limit(static_cast<uint32_t>(options.headerLimit));
  parser.body_limit(options.bodyLimit);
}

std::optional<Refusal> RefusalFor(beast::error_code ec) {
  if (ec == http::error::header_limit) return Refusal{431, "the request's headers are too long"};
  if (ec == http::error::body_limit) return kTooLarge;
  // The other side has gone or stayed silent, so there is nobody to answer.
  if (ec == http::error::end_of_stream || ec == beast::error::timeout || ec == asio::error::eof ||
      ec == asio::error::connection_reset) {
    return std::nullopt;
  }
  return Refusal{400, "the request is not HTTP/1.1"};
}

// GCC 12, optimising under AddressSanitizer, takes the boost::none that Beast returns for a
// request without a length for a read of uninitialised storage.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
std::optional<Refusal> RefusalForHeader(const HttpParser& parser, const ServerOptions& options) {
  // A chunked body declares no length and passes here; the parser's body limit stops it later. A
  // length equal to the bound is allowed.
  if (const auto length = parser.content_length(); length && *length > options.bodyLimit) {
    return kTooLarge;
  }
  return std::nullopt;
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

Request ToRequest(http::request<http::string_body>&& message, const std::string& peer,
                  const ServerOptions& options) {
  Request request;
  request.method = std::string(message.method_string());
  request.target = std::string(message.target());
  for (const auto& field : message) {
    std::string name(field.name_string());
    // Request::Header is asked for lower-case names. The cast to unsigned char matters, as tolower
    // is undefined for negative values.
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    request.headers.emplace_back(std::move(name), std::string(field.value()));
  }
  // Must follow the loop, since it looks the header up among those just copied.
  request.client = ClientAddress(peer, request.Header("x-forwarded-for"), options.trustedProxies);
  request.body = std::move(message.body());
  return request;
}

}  // namespace rowfall::board
