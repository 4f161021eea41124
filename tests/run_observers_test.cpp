// One observer handed to the program telling several listeners: each hears every event once,
// in the order the listeners were added.
#include "machine/run_observers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "game/game.h"
#include "headless/headless_machine.h"

namespace rowfall {
namespace {

// Writes "NAME:EVENT" into a log it may share with other listeners.
class NamedLog final : public RunObserver {
 public:
  NamedLog(std::string name, std::vector<std::string>& log) : name_(std::move(name)), log_(log) {}
  void OnGameStarted() override { Note("game started"); }
  void OnWaveStarted() override { Note("wave started"); }
  void BeforeFramePass() override { Note("before pass"); }
  void AfterFramePass() override { Note("after pass"); }
  void OnAttractLoop() override { Note("attract loop"); }
  void BeforeAttractPoll() override { Note("attract poll"); }
  void OnPause() override { Note("pause"); }
  void AfterPause() override { Note("after pause"); }
  void OnGameEnded() override { Note("game ended"); }

 private:
  void Note(const char* event) { log_.push_back(name_ + ":" + event); }
  std::string name_;
  std::vector<std::string>& log_;
};

TEST(RunObservers, EachEventReachesEveryListenerOnceInTheOrderAdded) {
  struct Event {
    void (RunObserver::*call)();
    const char* name;
  };
  const Event events[] = {
      {&RunObserver::OnGameStarted, "game started"},
      {&RunObserver::OnWaveStarted, "wave started"},
      {&RunObserver::BeforeFramePass, "before pass"},
      {&RunObserver::AfterFramePass, "after pass"},
      {&RunObserver::OnAttractLoop, "attract loop"},
      {&RunObserver::BeforeAttractPoll, "attract poll"},
      {&RunObserver::OnPause, "pause"},
      {&RunObserver::AfterPause, "after pause"},
      {&RunObserver::OnGameEnded, "game ended"},
  };
  for (const Event& event : events) {
    std::vector<std::string> log;
    NamedLog first("first", log), second("second", log), third("third", log);
    RunObservers observers{&first, nullptr, &second};
    observers.Add(&third);
    RunObserver& program = observers;
    (program.*event.call)();
    const std::string e = event.name;
    EXPECT_EQ(log, (std::vector<std::string>{"first:" + e, "second:" + e, "third:" + e}));
  }
}

// The events of a short run of the program (start-up, the attract loop, a game begun with a
// key and cut off in its first wave) as one listener hears them alone.
void RunAWhile(RunObserver& observer) {
  HeadlessMachine hm({12, 0, 0, 0});
  Machine machine = hm.AsMachine(&observer);
  Game game(machine);
  hm.maxRefreshes = 1500;
  hm.onRefreshBegin = [&](uint64_t refresh) {
    if (refresh == 400) hm.TypeChar(' ');
  };
  try {
    game.RunProgram();
  } catch (const PowerCut&) {
  }
}

TEST(RunObservers, ListenersBehindOneObserverHearWhatOneListenerHearsAlone) {
  std::vector<std::string> alone;
  NamedLog only("x", alone);
  RunAWhile(only);
  ASSERT_NE(std::find(alone.begin(), alone.end(), "x:game started"), alone.end());
  ASSERT_NE(std::find(alone.begin(), alone.end(), "x:before pass"), alone.end());

  std::vector<std::string> firstLog, secondLog;
  NamedLog first("x", firstLog), second("x", secondLog);
  RunObservers both{&first, &second};
  RunAWhile(both);
  EXPECT_EQ(firstLog, alone);
  EXPECT_EQ(secondLog, alone);
}

}  // namespace
}  // namespace rowfall
