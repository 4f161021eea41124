/*
 * Keeps track of where the program stands and plays script lines as it gets there. Each event
 * first updates the PlaceTracker counters, from which Here() builds a position, and Arrive then
 * performs the lines written for that position. The timeline walks the ordered lines one span at a
 * time, a span being the lines that compare as equivalent in time, and never goes back to an
 * earlier one. Follow has to be called before any event, because positions are read through the
 * progress it stores.
 */
#include "replay/timeline.h"

#include <algorithm>

namespace rowfall::replay {

void PlaceTracker::OnWaveStarted() {
  span_ = Span::Opening;
  pauses_ = 0;
  inPause_ = false;
}

void PlaceTracker::BeforeFramePass() {
  span_ = Span::Pass;
  pauses_ = 0;
  inPause_ = false;
}

void PlaceTracker::AfterFramePass() {
  // A pause from here on comes after the wave's last pass: the frame loop has returned.
  span_ = Span::AfterPasses;
  pauses_ = 0;
  inPause_ = false;
}

void PlaceTracker::OnAttractLoop() {
  ++attractLoops_;
  polls_ = 0;
}

void PlaceTracker::BeforeAttractPoll() {
  ++polls_;
}

void PlaceTracker::OnPause() {
  ++pauses_;
  inPause_ = true;
}

void PlaceTracker::AfterPause() {
  inPause_ = false;
}

RunProgress PlaceTracker::Progress() const {
  // Game 0 means no game is running and stays 0, because Here() tests for it. With firstGame 3,
  // gamesBefore_ is 2, so the program's game 1 is reported as game 3.
  RunProgress p = *progress_;
  if (p.game != 0) p.game += gamesBefore_;
  p.gamesStarted += gamesBefore_;
  return p;
}

FramePosition PlaceTracker::Here() const {
  const RunProgress p = Progress();
  if (p.game == 0) return FramePosition::Attract(attractLoops_ + gamesBefore_, polls_);
  if (span_ == Span::AfterPasses) {
    return FramePosition::WaveEndPause(p.game, p.wave, pauses_, !inPause_);
  }
  FramePosition here{p.game, p.wave, p.frame};
  if (pauses_ != 0) {
    here.pause = pauses_;
    here.pauseEnded = !inPause_;
  }
  return here;
}

bool ScriptTimeline::Finished() const {
  // Lines passed by lie before spanBegin_, so they do not hold this back.
  return spanEnd_ >= lines_.size() && std::all_of(acted_.begin(), acted_.end(), std::identity());
}

const FrameLine* ScriptTimeline::NextToAct() const {
  for (size_t i = spanBegin_; i < spanEnd_; ++i) {
    if (!acted_[i - spanBegin_]) return &lines_[i];
  }
  return spanEnd_ < lines_.size() ? &lines_[spanEnd_] : nullptr;
}

const FrameLine* ScriptTimeline::LineThatCannotCome(std::string* why) const {
  const FrameLine* next = NextToAct();
  if (next == nullptr) return nullptr;
  const FramePosition here = Here();
  if (next->at.phase == FramePosition::Phase::Attract && next->at.game == here.game) return nullptr;
  *why = DescribePosition(next->at) + " can never come: the attract loop before game " +
         std::to_string(here.game) + " waits for a key, and no line types one";
  return next;
}

void ScriptTimeline::EnterSpan(const FramePosition& here) {
  for (size_t i = spanBegin_; i < spanEnd_; ++i) {
    if (!acted_[i - spanBegin_]) skipped_.push_back(lines_[i].line);
  }
  size_t next = spanEnd_;
  while (next < lines_.size() && lines_[next].at < here) skipped_.push_back(lines_[next++].line);
  // The new span takes in each line that is not later than `here`. For frame 30 that means the
  // lines for the pass and those for its pauses, because the ordering treats them as equivalent.
  spanBegin_ = spanEnd_ = next;
  while (spanEnd_ < lines_.size() && !(here < lines_[spanEnd_].at)) ++spanEnd_;
  acted_.assign(spanEnd_ - spanBegin_, false);
  span_ = here;
  inSpan_ = true;
}

void ScriptTimeline::Arrive(const FramePosition& here, Stage stage) {
  if (!inSpan_ || span_ < here || here < span_) EnterSpan(here);
  for (size_t i = spanBegin_; i < spanEnd_; ++i) {
    const FrameLine& entry = lines_[i];
    // Sharing the span is not enough: a line for frame 30 pause 1 waits here until that very pause
    // begins.
    if (acted_[i - spanBegin_] || !(entry.at == here)) continue;
    if (stage == Stage::BeforePass && !entry.action.ActsBeforePass()) continue;
    if (stage == Stage::AfterPass && entry.action.ActsBeforePass()) continue;
    // Marked before Perform, so that a query such as NextToAct made from inside it already counts
    // this line as done.
    acted_[i - spanBegin_] = true;
    Perform(entry);
  }
}

void ScriptTimeline::BeforeFramePass() {
  PlaceTracker::BeforeFramePass();
  Arrive(Here(), Stage::BeforePass);
}

void ScriptTimeline::AfterFramePass() {
  // Taken before the base call, after which Here() would name a wave-end pause instead of the
  // pass.
  const FramePosition pass = Here();
  PlaceTracker::AfterFramePass();
  Arrive(FramePosition{pass.game, pass.wave, pass.frame}, Stage::AfterPass);
}

void ScriptTimeline::OnAttractLoop() {
  PlaceTracker::OnAttractLoop();
  Arrive(Here(), Stage::At);
}

void ScriptTimeline::BeforeAttractPoll() {
  PlaceTracker::BeforeAttractPoll();
  Arrive(Here(), Stage::At);
}

void ScriptTimeline::OnPause() {
  PlaceTracker::OnPause();
  Arrive(Here(), Stage::At);
}

void ScriptTimeline::AfterPause() {
  PlaceTracker::AfterPause();
  Arrive(Here(), Stage::At);
}

void ScriptTimeline::OnGameEnded() {
  PlaceTracker::OnGameEnded();
  Arrive(FramePosition::GameEnd(Here().game), Stage::At);
}

std::vector<int> ScriptTimeline::UnreachedLines() const {
  std::vector<int> unreached = skipped_;
  for (size_t i = spanBegin_; i < spanEnd_; ++i) {
    if (!acted_[i - spanBegin_]) unreached.push_back(lines_[i].line);
  }
  for (size_t i = spanEnd_; i < lines_.size(); ++i) unreached.push_back(lines_[i].line);
  std::sort(unreached.begin(), unreached.end());
  return unreached;
}

}  // namespace rowfall::replay
