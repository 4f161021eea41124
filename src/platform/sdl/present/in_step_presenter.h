// Pictures shown in step with the display, so that none tears, without the game waiting for
// it: the game hands each finished picture over and goes on at its own 70.086 frames a second,
// while a thread of this presenter draws the newest picture handed over and swaps it in at the
// display's next refresh (OpenGL with a swap interval of 1), then waits for the next one. On a
// 60 Hz display some of the game's pictures are never shown; none is shown in part.
#pragma once

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/sdl/present/gl_presenter.h"

namespace rowfall {

class InStepPresenter final : public PicturePresenter {
 public:
  // Takes over `gl`, whose swaps must already wait for the display
  // (GlPresenter::SwapInStepWithTheDisplay), and its context.
  explicit InStepPresenter(std::unique_ptr<GlPresenter> gl);
  ~InStepPresenter() override;
  InStepPresenter(const InStepPresenter&) = delete;
  InStepPresenter& operator=(const InStepPresenter&) = delete;

  // Hands the picture over: it replaces one not yet drawn. Returns at once.
  void Draw(const IndexedPicture& picture) override;
  // Nothing to do: the thread shows each picture as the display allows.
  void Present() override {}
  // The window's picture as the newest picture handed over draws it, read on the thread.
  bool ReadBack(std::vector<uint32_t>* argb, PixelSize* size) override;
  void HandleRenderReset(bool deviceLost) override;
  void RepaintWhole() override;
  const char* Name() const override { return name_.c_str(); }

 private:
  void Run();
  // Runs `task` on the thread, with the context, and waits for it.
  void OnThread(const std::function<void()>& task);

  std::unique_ptr<GlPresenter> gl_;
  std::string name_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable done_;
  IndexedPicture newest_{};
  bool fresh_ = false;
  bool stop_ = false;
  const std::function<void()>* task_ = nullptr;
  std::thread thread_;
};

}  // namespace rowfall
