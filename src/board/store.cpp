/*
 * Chooses the SQLite or PostgreSQL store by the URL's prefix alone, before either is opened.
 */
#include "board/store.h"

namespace rowfall::board {

bool IsPostgresUrl(const std::string& url) {
  return url.starts_with("postgresql://") || url.starts_with("postgres://");
}

std::string SqlitePath(const std::string& url) {
  if (url.starts_with("sqlite:")) return url.substr(7);
  if (url.find("://") != std::string::npos) {
    throw StoreRefused("unknown kind of database '" + url.substr(0, url.find("://")) +
                       "' (sqlite:PATH or postgresql://...)");
  }
  return url;
}

// PostgreSQL is tested first because SqlitePath would throw on its URLs.
std::unique_ptr<Store> OpenStore(const std::string& url) {
  if (IsPostgresUrl(url)) return OpenPostgresStore(url);
  return OpenSqliteStore(SqlitePath(url));
}

}  // namespace rowfall::board
