// make-icon: writes the desktop icon into an icon-theme tree,
//   <dir>/hicolor/<n>x<n>/apps/rowfall.png for each size, and
//   <dir>/hicolor/scalable/apps/rowfall.svg,
// and, given a second argument, the window icon's art as a C++ header.
// The generated files are kept in the repository, so installing never needs this tool.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "icon_art.h"
#include "png_io.h"

namespace {

// The sizes desktops ask the hicolor theme for most; each is a whole multiple of the art.
constexpr int kSizes[] = {16, 32, 48, 64, 128, 256};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3) {
    std::fprintf(stderr, "usage: make-icon OUTPUT-DIR [WINDOW-ICON-HEADER]\n");
    return 2;
  }
  namespace fs = std::filesystem;
  const fs::path theme = fs::path(argv[1]) / "hicolor";
  const rowfall::icon::RgbImage art = rowfall::icon::IconArt();

  for (const int size : kSizes) {
    const fs::path dir = theme / (std::to_string(size) + "x" + std::to_string(size)) / "apps";
    fs::create_directories(dir);
    const fs::path file = dir / "rowfall.png";
    if (!rowfall::icon::WriteRgbPng(file.string(), rowfall::icon::ScaleToSquare(art, size))) {
      std::fprintf(stderr, "make-icon: cannot write %s\n", file.c_str());
      return 1;
    }
  }

  const fs::path scalable = theme / "scalable" / "apps";
  fs::create_directories(scalable);
  std::ofstream svg(scalable / "rowfall.svg");
  svg << rowfall::icon::ToSvg(art);
  if (!svg) {
    std::fprintf(stderr, "make-icon: cannot write %s\n", (scalable / "rowfall.svg").c_str());
    return 1;
  }
  if (argc == 3) {
    std::ofstream header(argv[2]);
    header << rowfall::icon::ToWindowIconSource(art);
    if (!header) {
      std::fprintf(stderr, "make-icon: cannot write %s\n", argv[2]);
      return 1;
    }
  }
  return 0;
}
