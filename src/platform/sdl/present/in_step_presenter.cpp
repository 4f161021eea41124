#include "platform/sdl/present/in_step_presenter.h"

namespace rowfall {

InStepPresenter::InStepPresenter(std::unique_ptr<GlPresenter> gl) : gl_(std::move(gl)) {
  name_ = std::string(gl_->Name()) + ", in step with the display";
  gl_->LetGoOfContext();
  thread_ = std::thread([this] { Run(); });
}

InStepPresenter::~InStepPresenter() {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  thread_.join();
  // The OpenGL objects go with the context, which is this thread's again.
  gl_->TakeContext();
}

void InStepPresenter::Run() {
  gl_->TakeContext();
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return stop_ || fresh_ || task_ != nullptr; });
    if (task_ != nullptr) {
      (*task_)();
      task_ = nullptr;
      done_.notify_all();
      continue;
    }
    if (stop_) break;
    const IndexedPicture picture = newest_;
    fresh_ = false;
    lock.unlock();
    gl_->Draw(picture);
    // Waits for the display's refresh; the game's thread goes on meanwhile.
    gl_->Present();
    lock.lock();
  }
  gl_->LetGoOfContext();
}

void InStepPresenter::OnThread(const std::function<void()>& task) {
  std::unique_lock<std::mutex> lock(mutex_);
  done_.wait(lock, [this] { return task_ == nullptr; });
  task_ = &task;
  wake_.notify_all();
  done_.wait(lock, [this, &task] { return task_ != &task; });
}

void InStepPresenter::Draw(const IndexedPicture& picture) {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    newest_ = picture;
    fresh_ = true;
  }
  wake_.notify_all();
}

bool InStepPresenter::ReadBack(std::vector<uint32_t>* argb, PixelSize* size) {
  bool read = false;
  OnThread([&] {
    fresh_ = false;
    gl_->Draw(newest_);
    read = gl_->ReadBack(argb, size);
    // What ReadBack read is the back buffer's: show it too, so nothing shown falls behind.
    gl_->Present();
  });
  return read;
}

void InStepPresenter::HandleRenderReset(bool deviceLost) {
  OnThread([&] { gl_->HandleRenderReset(deviceLost); });
  RepaintWhole();
}

void InStepPresenter::RepaintWhole() {
  // The newest picture again, though it is the same.
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    fresh_ = true;
  }
  wake_.notify_all();
}

}  // namespace rowfall
