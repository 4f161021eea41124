// The entry of rowfall-clips.so: the one symbol it shows.
#include "video/clip_library.h"

namespace {

constexpr rowfall::video::ClipLibrary kLibrary{
    ROWFALL_CLIPS_VERSION, rowfall::video::ClipLibraryLayout(), &rowfall::video::MakeClip};

}  // namespace

extern "C" __attribute__((visibility("default"))) const rowfall::video::ClipLibrary*
rowfall_clip_library() {
  return &kLibrary;
}
