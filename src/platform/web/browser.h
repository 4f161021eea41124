// What the web machine needs of the browser. The page's JavaScript implements it in the web
// build (web_main.cpp); tests stand in for it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace rowfall {

class Browser {
 public:
  virtual ~Browser() = default;
  // A steady clock in milliseconds (performance.now()).
  virtual double NowMs() = 0;
  // Gives the browser the thread for `ms` milliseconds (0: just let it run its events).
  virtual void Sleep(double ms) = 0;
  // Shows a picture: 320 x 200 pixels of 4 bytes, red, green, blue and 255.
  virtual void Present(const uint8_t* rgba) = 0;
  // Queues mono samples at the chip's 49 716 Hz.
  virtual void Play(const int16_t* samples, size_t count) = 0;
  // True while the page has lost its focus: the machine stands still until a key resumes it.
  virtual bool Paused() = 0;
};

}  // namespace rowfall
