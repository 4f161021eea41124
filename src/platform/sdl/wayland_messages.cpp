#include "platform/sdl/wayland_messages.h"

#include <dlfcn.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>

namespace rowfall {
namespace {

// The shape of the library's wl_log_func_t and of wl_log_set_handler_client.
using WaylandLogHandler = void (*)(const char* format, va_list arguments);
using SetWaylandLogHandler = void (*)(WaylandLogHandler handler);

std::atomic<bool> held{false};

void WaylandMessage(const char* format, va_list arguments) {
  if (!held.load(std::memory_order_relaxed)) std::vfprintf(stderr, format, arguments);
}

}  // namespace

void HoldBackWaylandMessages() {
  held.store(true, std::memory_order_relaxed);
  // SDL loads the same library by name when it tries Wayland, and gets this very instance.
  void* wayland = dlopen("libwayland-client.so.0", RTLD_LAZY | RTLD_LOCAL);
  if (wayland == nullptr) return;
  const auto set =
      reinterpret_cast<SetWaylandLogHandler>(dlsym(wayland, "wl_log_set_handler_client"));
  if (set != nullptr) set(&WaylandMessage);
  // The handle stays open: the handler must outlive every use SDL makes of the library.
}

void LetWaylandMessagesThrough() {
  held.store(false, std::memory_order_relaxed);
}

}  // namespace rowfall
