#include "platform/sdl/sdl_library.h"

#include <SDL.h>
#include <langinfo.h>

#include <clocale>
#include <cstdlib>
#include <string_view>

#include "platform/sdl/alsa_messages.h"
#include "platform/sdl/config/environment.h"
#include "platform/sdl/wayland_messages.h"

namespace rowfall {
namespace {

// With no display to talk to, SDL falls back to drivers that draw into memory. They are for
// tests, which ask for them by name; a player who gets one would see no window at all.
bool OnlyAnInvisibleDisplay() {
  const char* current = SDL_GetCurrentVideoDriver();
  if (current == nullptr) return true;
  const std::string_view driver = current;
  if (driver != "offscreen" && driver != "dummy") return false;
  const char* requested = ReadEnvironment().sdlVideoDriver;
  return requested == nullptr || std::string_view(requested).find(driver) == std::string_view::npos;
}

// The window's title ("Rowfall \u2014 paused") and typed text are UTF-8. X11 converts both
// by the character set of the program's locale, which is ASCII until it is set: the title
// bar would show mojibake and the EWMH title not change at all. The desktop's character set is
// taken, or C.UTF-8 where the desktop's is not UTF-8 (a plain C or POSIX locale).
void UseUtf8Characters() {
  const char* taken = std::setlocale(LC_CTYPE, "");
  if (taken != nullptr && std::string_view(nl_langinfo(CODESET)) == "UTF-8") return;
  // Where there is no C.UTF-8 either, the locale stays as it was.
  std::setlocale(LC_CTYPE, "C.UTF-8");
}

}  // namespace

std::unique_ptr<SdlLibrary> SdlLibrary::Start(std::string* error) {
  UseUtf8Characters();
  // The game turns SIGINT and SIGTERM into Escape itself, so its exit runs as usual.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // Pictures are paced at 70.086 Hz by the machine's own clock; waiting for a 60 Hz monitor
  // would slow the whole game down.
  SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
  HoldBackWaylandMessages();
  const bool started = SDL_Init(0) == 0 && SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
  LetWaylandMessagesThrough();
  if (!started) {
    *error = SDL_GetError();
    SDL_Quit();
    return nullptr;
  }
  if (OnlyAnInvisibleDisplay()) {
    *error = "no display found (neither DISPLAY nor WAYLAND_DISPLAY leads to one)";
    SDL_Quit();
    return nullptr;
  }
  std::unique_ptr<SdlLibrary> library(new SdlLibrary);
  SilenceAlsaMessages();
  // Whether they started is theirs to find out (SDL_WasInit): the sound says so in one line
  // and plays on without, and controllers are simply absent.
  SDL_InitSubSystem(SDL_INIT_AUDIO);
  SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER);
  return library;
}

SdlLibrary::~SdlLibrary() {
  SDL_Quit();
}

}  // namespace rowfall
