// The program's events told to several observers as one: the machine hands the program one
// RunObserver, and the listeners behind it (the window's hint, a recorder, a replay, a test's
// log) each hear every event once, in the order they were added, so that a listener added
// after another sees the state the other has left.
#pragma once

#include <initializer_list>
#include <vector>

#include "machine/machine.h"

namespace rowfall {

class RunObservers final : public RunObserver {
 public:
  RunObservers() = default;
  RunObservers(std::initializer_list<RunObserver*> observers) {
    for (RunObserver* observer : observers) Add(observer);
  }
  RunObservers(const RunObservers&) = delete;
  RunObservers& operator=(const RunObservers&) = delete;

  // Told of every event after those added before it; a null observer is left out.
  void Add(RunObserver* observer) {
    if (observer != nullptr) observers_.push_back(observer);
  }

  void OnGameStarted() override { Tell<&RunObserver::OnGameStarted>(); }
  void OnWaveStarted() override { Tell<&RunObserver::OnWaveStarted>(); }
  void BeforeFramePass() override { Tell<&RunObserver::BeforeFramePass>(); }
  void AfterFramePass() override { Tell<&RunObserver::AfterFramePass>(); }
  void OnAttractLoop() override { Tell<&RunObserver::OnAttractLoop>(); }
  void BeforeAttractPoll() override { Tell<&RunObserver::BeforeAttractPoll>(); }
  void OnPause() override { Tell<&RunObserver::OnPause>(); }
  void AfterPause() override { Tell<&RunObserver::AfterPause>(); }
  void OnGameEnded() override { Tell<&RunObserver::OnGameEnded>(); }

 private:
  template <void (RunObserver::*kEvent)()>
  void Tell() {
    for (RunObserver* observer : observers_) (observer->*kEvent)();
  }

  std::vector<RunObserver*> observers_;
};

}  // namespace rowfall
