// How the server reads each request off a connection: the parser's bounds, what a request that
// cannot be read is answered, and the board's Request made from a whole message (its headers'
// names in lower case, its client by the peer and X-Forwarded-For). The connections in
// http_server.cpp read through these, and so can anything that hands the server bytes.
#pragma once

// clang-format off
#include <utility>  // Boost 1.74's Asio needs std::exchange before its own headers.
// clang-format on

#include <boost/beast/core/error.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/string_body.hpp>
#include <optional>
#include <string>

#include "board/http_server.h"
#include "board/request.h"

namespace rowfall::board {

using HttpParser = boost::beast::http::request_parser<boost::beast::http::string_body>;

// A fresh parser bounded as `options` say: the request line and headers, and the body.
void LimitParser(HttpParser& parser, const ServerOptions& options);

// What a request that cannot be read is answered.
struct Refusal {
  int status;
  const char* message;
};

// The refusal for the error that ended reading a request's header or body; nothing when the
// connection is only to be closed (it ended, timed out or was reset).
std::optional<Refusal> RefusalFor(boost::beast::error_code ec);

// Once the header is in: a body longer than the bound, by its Content-Length alone.
std::optional<Refusal> RefusalForHeader(const HttpParser& parser, const ServerOptions& options);

// The board's request from a whole message that came from `peer`.
Request ToRequest(boost::beast::http::request<boost::beast::http::string_body>&& message,
                  const std::string& peer, const ServerOptions& options);

}  // namespace rowfall::board
