#include "board/store.h"

namespace rowfall::board {

std::unique_ptr<Store> OpenStore(const std::string& url) {
  if (url.starts_with("postgresql://") || url.starts_with("postgres://")) {
    return OpenPostgresStore(url);
  }
  if (url.starts_with("sqlite:")) return OpenSqliteStore(url.substr(7));
  if (url.find("://") != std::string::npos) {
    throw StoreRefused("unknown kind of database '" + url.substr(0, url.find("://")) +
                       "' (sqlite:PATH or postgresql://...)");
  }
  return OpenSqliteStore(url);
}

}  // namespace rowfall::board
