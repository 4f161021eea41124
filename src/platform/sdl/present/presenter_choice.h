// Which presenter draws the window's picture. On a real GPU the shader costs next to nothing;
// where OpenGL is Mesa's software rasteriser (virtual machines, remote desktops, machines
// without a GPU driver), any textured draw over the window costs about a core at 1280 x 960,
// while the CPU look into the window surface, drawing only the rows that changed, costs a small
// share of one. So the automatic choice asks OpenGL for its renderer's name first.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rowfall {

enum class PresenterChoice {
  kAuto,     // the cheapest for this machine (the default)
  kOpenGl,   // the shader
  kSurface,  // the CPU look into the window surface
  // SDL's renderer, for comparisons only: what is left where neither of the others can be had.
  kSdlRenderer,
};

// "auto", "gl", "surface": the names of the setting and the option (the last choice has none).
std::string_view PresenterChoiceName(PresenterChoice choice);
std::optional<PresenterChoice> PresenterChoiceFromName(std::string_view name);

// True for the renderer names (GL_RENDERER) of software rasterisers: Mesa's llvmpipe, softpipe
// and swrast ("Software Rasterizer").
bool IsSoftwareRasteriser(std::string_view glRenderer);

// The presenters to try, in order, for what was asked and what OpenGL's renderer is (nullopt
// when no OpenGL context can be had): the first that opens draws. The automatic choice is the
// first of the order for kAuto that opens.
std::vector<PresenterChoice> PresenterOrder(PresenterChoice asked,
                                            const std::optional<std::string>& glRenderer);

}  // namespace rowfall
