#include "platform/sdl/quit_signals.h"

#include <csignal>

namespace rowfall {
namespace {

volatile std::sig_atomic_t quitSignalled = 0;

extern "C" void NoteQuitSignal(int) {
  quitSignalled = 1;
}

}  // namespace

void InstallQuitSignalHandlers() {
  struct sigaction action {};
  action.sa_handler = NoteQuitSignal;
  sigemptyset(&action.sa_mask);
  // Restarted system calls keep a sleep in the retrace wait from failing half-way.
  action.sa_flags = SA_RESTART;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

bool TakeQuitSignal() {
  if (quitSignalled == 0) return false;
  quitSignalled = 0;
  return true;
}

}  // namespace rowfall
