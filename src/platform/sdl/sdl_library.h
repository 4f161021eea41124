// SDL itself, started once for the whole program and stopped after everything made with it.
#pragma once

#include <memory>
#include <string>

namespace rowfall {

class SdlLibrary {
 public:
  // Starts video (without which there is no game: nullptr and a reason in `error`), audio and
  // game controllers (each of which the game can do without).
  static std::unique_ptr<SdlLibrary> Start(std::string* error);
  ~SdlLibrary();
  SdlLibrary(const SdlLibrary&) = delete;
  SdlLibrary& operator=(const SdlLibrary&) = delete;

 private:
  SdlLibrary() = default;
};

}  // namespace rowfall
