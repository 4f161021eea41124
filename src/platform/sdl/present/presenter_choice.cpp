/*
 * Turns the setting's text into a choice, and a choice into the list of presenters to try. One
 * table serves both directions of the naming. The order depends on what was asked and, for the
 * automatic choice alone, on whether the OpenGL renderer's name is missing, a software
 * rasteriser's or another. Each order ends with SDL's renderer as the last resort.
 */
#include "platform/sdl/present/presenter_choice.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace rowfall {
namespace {

struct NamedChoice {
  PresenterChoice choice;
  std::string_view name;
};
constexpr std::array<NamedChoice, 3> kNames{NamedChoice{PresenterChoice::kAuto, "auto"},
                                            NamedChoice{PresenterChoice::kOpenGl, "gl"},
                                            NamedChoice{PresenterChoice::kSurface, "surface"}};

std::string Lower(std::string_view text) {
  std::string lower(text);
  // The parameter is unsigned char because std::tolower is undefined for negative values other
  // than EOF.
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lower;
}

}  // namespace

std::string_view PresenterChoiceName(PresenterChoice choice) {
  for (const NamedChoice& named : kNames) {
    if (named.choice == choice) return named.name;
  }
  // A choice without a table row lands here; PresenterChoiceFromName does not accept this name
  // back.
  return "sdl-renderer";
}

std::optional<PresenterChoice> PresenterChoiceFromName(std::string_view name) {
  for (const NamedChoice& named : kNames) {
    if (named.name == name) return named.choice;
  }
  return std::nullopt;
}

bool IsSoftwareRasteriser(std::string_view glRenderer) {
  const std::string name = Lower(glRenderer);
  // Matched as substrings, since drivers add details after the name; the entries must stay lower
  // case because the name is lowered first.
  for (const std::string_view software :
       {"llvmpipe", "softpipe", "swrast", "software rasterizer"}) {
    if (name.find(software) != std::string::npos) return true;
  }
  return false;
}

std::vector<PresenterChoice> PresenterOrder(PresenterChoice asked,
                                            const std::optional<std::string>& glRenderer) {
  using enum PresenterChoice;
  const bool gpu = glRenderer.has_value() && !IsSoftwareRasteriser(*glRenderer);
  switch (asked) {
    case kAuto:
      // This test comes before `gpu` is used: `gpu` is also false without a renderer name, and the
      // software order would still try OpenGL.
      if (!glRenderer.has_value()) return {kSurface, kSdlRenderer};
      return gpu ? std::vector{kOpenGl, kSurface, kSdlRenderer}
                 : std::vector{kSurface, kOpenGl, kSdlRenderer};
    case kOpenGl:
      return {kOpenGl, kSurface, kSdlRenderer};
    case kSurface:
      return {kSurface, kOpenGl, kSdlRenderer};
    case kSdlRenderer:
      break;
  }
  return {kSdlRenderer};
}

}  // namespace rowfall
