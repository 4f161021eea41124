// What OpenGL's renderer is called on this display, asked of a short-lived child process.
//
// Creating an OpenGL context loads the driver into the process that asks: on Mesa's software
// rasteriser that is the GL library, the driver and LLVM (some 70 MB) and a rasteriser thread
// a core, none of which leaves again when the context goes. The automatic choice needs only
// the renderer's name, and where that name says "software" the window is drawn without OpenGL,
// so the game's own process never loads it: the program runs itself again as a child that
// opens a hidden OpenGL window on the same video driver, writes GL_RENDERER to a pipe and
// ends. A driver that crashes or hangs in the child costs the game nothing but OpenGL.
#pragma once

#include <optional>
#include <string>

namespace rowfall {

// GL_RENDERER as the child found it; nullopt, with the reason in `why`, where the child found
// no OpenGL or could not be run, died or gave no answer within a few seconds. Called after
// SDL's video has started: the child takes the same video driver.
std::optional<std::string> ProbeOpenGlRenderer(std::string* why);

}  // namespace rowfall
