// SDL started for each test on its offscreen and dummy drivers.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "platform/sdl/sdl_library.h"

namespace rowfall {

// The drivers ctest sets; a run by hand gets the same, unless it chose others.
inline void UseOffscreenDrivers() {
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
}

class SdlTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { UseOffscreenDrivers(); }
  void SetUp() override {
    std::string error;
    sdl_ = SdlLibrary::Start(&error);
    ASSERT_NE(sdl_, nullptr) << error;
  }
  void TearDown() override { sdl_.reset(); }

  std::unique_ptr<SdlLibrary> sdl_;
};

}  // namespace rowfall
