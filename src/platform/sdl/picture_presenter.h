// What draws the picture into the window: an OpenGL shader where the desktop gives an OpenGL
// context, SDL's own renderer otherwise. Both draw the same thing: the picture's 4:3
// rectangle (PictureRect) scaled in the two steps of picture_geometry.h, black bars around.
#pragma once

#include <cstdint>
#include <vector>

#include "look/indexed_picture.h"
#include "platform/sdl/picture_geometry.h"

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
  // A name for messages: "OpenGL 4.5 ..." or "SDL renderer opengl".
  virtual const char* Name() const = 0;
};

}  // namespace rowfall
