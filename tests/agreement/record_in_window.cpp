// Makes a recording in the window, for the tests that replay it in every player:
//   rowfall_record_in_window FILE [FRAME-PASSES]
// plays a short game in the SDL machine on SDL's offscreen and dummy drivers (window_play.h),
// Escape after FRAME-PASSES frame passes (150, about two seconds, if not given), and records
// it in FILE as rowfall --record would.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "window_play.h"

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: rowfall_record_in_window FILE [FRAME-PASSES]\n");
    return 2;
  }
  const int passes = argc == 3 ? std::atoi(argv[2]) : 150;
  if (passes <= 0) {
    std::fprintf(stderr, "rowfall_record_in_window: FRAME-PASSES must be a positive number\n");
    return 2;
  }
  rowfall::window_play::Played played;
  std::string error;
  if (!rowfall::window_play::PlayInWindow(argv[1], ROWFALL_VERSION, passes, &played, &error)) {
    std::fprintf(stderr, "rowfall_record_in_window: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
