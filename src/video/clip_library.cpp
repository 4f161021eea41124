/*
 * Finds the shared library that makes clips, loads it and passes requests on to it. The first
 * request looks through the candidate places, opens the first file that is there and accepts it
 * only if its version and layout match this build's. The resulting function pointer, or the reason
 * there is none, is then kept for later requests.
 */
#include "video/clip_library.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include "replay/messages.h"

namespace rowfall::video {
namespace {

// The folder of the running program, or "" if the system does not say.
std::string ProgramFolder() {
  std::vector<char> path(4096);
  const ssize_t n = readlink("/proc/self/exe", path.data(), path.size());
  // readlink adds no terminating zero and cuts a long target without an error, so a result that
  // fills the buffer counts as unknown.
  if (n <= 0 || static_cast<size_t>(n) >= path.size()) return "";
  const std::string program(path.data(), static_cast<size_t>(n));
  return program.substr(0, program.rfind('/'));
}

// The library's maker; nullptr, with why, when there is none to call.
MakeClipFunction LoadMaker(std::string* why) {
  const std::string folder = ProgramFolder();
  if (folder.empty()) {
    *why = "the program's own folder is unknown";
    return nullptr;
  }
  std::string tried;
  for (const std::string& place : ClipLibraryPlaces(folder)) {
    // Only a missing file moves the search on; one that is there but fails to load or match ends
    // it with its own reason.
    if (access(place.c_str(), F_OK) != 0) {
      tried += (tried.empty() ? "" : " nor ") + place;
      continue;
    }
    // Kept loaded to the end: its threads and FFmpeg's state are not for unloading.
    void* library = dlopen(place.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
      *why = dlerror();
      return nullptr;
    }
    using Entry = const ClipLibrary* (*)();
    const auto entry = reinterpret_cast<Entry>(dlsym(library, kClipLibraryEntry));
    const ClipLibrary* clips = entry != nullptr ? entry() : nullptr;
    if (clips == nullptr || std::strcmp(clips->version, ROWFALL_CLIPS_VERSION) != 0 ||
        clips->layout != ClipLibraryLayout()) {
      *why = place + " is not this build's";
      return nullptr;
    }
    return clips->makeClip;
  }
  *why = "neither " + tried + " is there";
  return nullptr;
}

}  // namespace

std::vector<std::string> ClipLibraryPlaces(const std::string& programFolder) {
  return {programFolder + "/" + ROWFALL_CLIPS_FROM_PROGRAM + "/" + kClipLibraryFile,
          programFolder + "/" + kClipLibraryFile};
}

ClipOutcome MakeClipFromLibrary(const replay::Script& script, const replay::RunOutputs& outputs,
                                uint64_t maxRefreshes, const ClipRequest& request) {
  // `why` has to be initialised before `make`, whose initialiser writes to it. A failure is kept
  // too: later calls give the same reason without trying again.
  static std::string why;
  static const MakeClipFunction make = LoadMaker(&why);
  if (make == nullptr) {
    ClipOutcome outcome;
    outcome.status = ClipOutcome::Status::kWriteFailed;
    outcome.message = "cannot write " + replay::QuotedPath(request.path) +
                      ": the clip maker cannot be loaded: " + replay::Printable(why);
    return outcome;
  }
  return make(script, outputs, maxRefreshes, request);
}

}  // namespace rowfall::video
