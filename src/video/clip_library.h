// The clip maker in a shared library of its own (rowfall-clips.so), loaded only when a clip is
// asked for: FFmpeg's libraries, and every codec they bring, stay out of a run that makes
// none, in the game and in rowfall-sim alike. The library is built from the same tree as the
// program that loads it and found beside it: in the build, next to the program; installed, in
// the library folder's rowfall/ (the path from the program's folder is fixed at the build).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "replay/runner.h"
#include "replay/script.h"
#include "video/clip.h"

namespace rowfall::video {

using MakeClipFunction = ClipOutcome (*)(const replay::Script&, const replay::RunOutputs&, uint64_t,
                                         const ClipRequest&);

// What the library hands the program that loads it.
struct ClipLibrary {
  // The build's version and the sizes of what crosses between the two: a library from another
  // build is refused instead of being called.
  const char* version;
  uint64_t layout;
  MakeClipFunction makeClip;
};

// The layout both sides are built with.
constexpr uint64_t ClipLibraryLayout() {
  return uint64_t{sizeof(ClipRequest)} << 48 ^ uint64_t { sizeof(ClipOutcome) } << 32 ^
         uint64_t { sizeof(replay::Script) } << 16 ^ uint64_t { sizeof(replay::RunOutputs) };
}

// The library's entry, by the name the program looks up.
inline constexpr const char* kClipLibraryEntry = "rowfall_clip_library";
inline constexpr const char* kClipLibraryFile = "rowfall-clips.so";

// MakeClip from the library, loaded on the first call and kept for the rest of the run. A
// library that cannot be found or loaded, or is from another build, gives kWriteFailed with
// one line saying so; nothing is written.
ClipOutcome MakeClipFromLibrary(const replay::Script& script, const replay::RunOutputs& outputs,
                                uint64_t maxRefreshes, const ClipRequest& request);

// The files tried, in order, for a program in `programFolder`.
std::vector<std::string> ClipLibraryPlaces(const std::string& programFolder);

}  // namespace rowfall::video
