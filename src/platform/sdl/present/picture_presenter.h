// What draws the picture into the window: an OpenGL shader, the CPU look into the window's
// surface, or SDL's own renderer where neither can be had (presenter_choice.h says which).
// All draw the same thing: the picture laid out as look/geometry.h says, black bars around.
#pragma once

#include <cstdint>
#include <vector>

#include "look/indexed_picture.h"
#include "platform/sdl/present/picture_geometry.h"

namespace rowfall {

class PicturePresenter {
 public:
  virtual ~PicturePresenter() = default;
  // Draws the picture into the window's back buffer, not yet shown.
  virtual void Draw(const IndexedPicture& picture) = 0;
  // Shows what Draw drew.
  virtual void Present() = 0;
  // The window's back buffer as 0xAARRGGBB pixels, rows from the top, after a Draw and
  // before its Present; false if it cannot be read.
  virtual bool ReadBack(std::vector<uint32_t>* argb, PixelSize* size) = 0;
  // The drawing's contents (and on a lost device its textures) are gone.
  virtual void HandleRenderReset(bool deviceLost) = 0;
  // The next Draw draws all of the window, not only what changed since the last picture: the
  // window was uncovered, resized or moved to another screen.
  virtual void RepaintWhole() {}
  // A name for messages: "OpenGL 4.5 ...", "the window surface (x11)" or "SDL's opengl
  // renderer".
  virtual const char* Name() const = 0;
};

}  // namespace rowfall
