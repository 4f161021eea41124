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

  bool HasAudio() const { return audio_; }
  bool HasControllers() const { return controllers_; }

 private:
  SdlLibrary() = default;
  bool audio_ = false;
  bool controllers_ = false;
};

}  // namespace rowfall
