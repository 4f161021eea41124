/*
 * Paces, draws and sounds a recording in the browser, and gives the page its controls and state as
 * JSON. Show notes the picture through Take and holds it for its periods in NextPeriod, which
 * yields to the browser; the first wait also lets its sound out. Register writes come through
 * Hear, moved onto the sound's clock by shift_, which SetHeard works out each time the sound
 * returns.
 */
#include "platform/web/viewer_screen.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <utility>

#include "platform/web/web_frontend.h"

namespace rowfall {
namespace {

using replay::ViewerControl;

constexpr std::array<std::pair<ViewerControl, std::string_view>, 7> kControlNames{{
    {ViewerControl::kTogglePause, "pause"},
    {ViewerControl::kStep, "step"},
    {ViewerControl::kSlower, "slower"},
    {ViewerControl::kFaster, "faster"},
    {ViewerControl::kToStart, "start"},
    {ViewerControl::kNextWave, "wave"},
    {ViewerControl::kNextGame, "game"},
}};

// A JSON string of a text in the font's bytes: ASCII as it is, the middle dot (0xB7) and any
// other byte above 0x7F as the Latin-1 character it stands for, control bytes escaped.
std::string Quoted(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte < 0x20 || byte >= 0x7F) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
      out += escaped;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

std::string Flag(bool on) {
  return on ? "true" : "false";
}

}  // namespace

std::optional<ViewerControl> ViewerControlNamed(std::string_view name) {
  for (const auto& [control, controlName] : kControlNames) {
    if (controlName == name) return control;
  }
  return std::nullopt;
}

std::string_view ViewerControlName(ViewerControl control) {
  for (const auto& [c, name] : kControlNames) {
    if (c == control) return name;
  }
  return {};
}

// A swallowed repeat still returns true, as the key is the viewer's even when it does nothing.
bool TakeViewerKey(replay::ReplayViewer& viewer, std::string_view key, bool repeat) {
  const replay::ViewerKey* taken = replay::FindViewerKey(key);
  if (taken == nullptr) return false;
  // Held down, only a step goes on by itself, as in the window.
  if (!repeat || taken->control == ViewerControl::kStep) viewer.Control(taken->control);
  return true;
}

std::string ViewerKeysJson() {
  std::string json = "[";
  for (const replay::ViewerKey& key : replay::kViewerKeys) {
    if (json.size() > 1) json += ",";
    json += "{\"control\":";
    json += Quoted(ViewerControlName(key.control));
    json += ",\"keys\":[";
    bool first = true;
    for (const std::string_view name : key.keys) {
      // The comma hangs on `first`, not on the place in the list, so a skipped empty name leaves
      // no stray comma.
      if (name.empty()) continue;
      if (!first) json += ",";
      json += Quoted(name);
      first = false;
    }
    json += "],\"label\":" + Quoted(key.label) + ",\"what\":" + Quoted(key.what) + "}";
  }
  return json + "]";
}

WebViewerScreen::WebViewerScreen(Browser& browser, const replay::ReplayViewer& viewer)
    : browser_(browser), viewer_(viewer), renderer_([this](const int16_t* samples, size_t count) {
        samples_ += count;
        PlayAtOutputLevel(browser_, samples, count, raised_);
      }) {}

bool WebViewerScreen::NextPeriod() {
  const double now = browser_.NowMs();
  ++periods_;
  // periods_ serves as the pacer's refresh number, so it goes up by one per call, jump or not.
  if (viewer_.Jumps() != jumps_) {
    // The picture a jump lands on is shown at once, however long the jump took, and the pace
    // goes on from it.
    jumps_ = viewer_.Jumps();
    pacer_.Restart(periods_, now);
    browser_.Sleep(0);
    return true;
  }
  browser_.Sleep(pacer_.WaitFor(periods_, now));
  return pacer_.PictureDue();
}

void WebViewerScreen::Take(const HeadlessMachine& machine) {
  shown_ = &machine;
  const bool paused = viewer_.Paused();
  // The refresh is noted only as a pause begins. Paused at 700, the panel shows while the viewer
  // stands at 700; a step to 701 takes it away.
  if (paused && !paused_) pausedAt_ = viewer_.Refresh();
  paused_ = paused;
  panel_ = paused && viewer_.Refresh() == pausedAt_;
}

void WebViewerScreen::Show(const HeadlessMachine& machine, int periods) {
  Take(machine);
  ++pictures_;
  pictureRefresh_ = machine.Refresh();
  picturePeriods_ = periods_;
  bool drawn = false;
  for (int i = 0; i < periods; ++i) {
    const bool due = NextPeriod();
    // Only the first period renders sound: the later ones hold the same picture, and the machine's
    // tick has not moved.
    if (i == 0 && heard_) {
      // The chip's samples up to this refresh, once its time has come.
      const uint64_t at = machine.Ticks() + shift_;
      renderer_.Finish(at);
      soundTicks_ = std::max(soundTicks_, at);
    }
    // A picture is drawn at most once, at its first period on time: with three periods and the
    // first late, it appears at the second. If all are late it is never drawn, though pictures_
    // has counted it.
    if (due && !drawn) {
      Draw(machine);
      drawn = true;
    }
  }
}

void WebViewerScreen::WaitPaused(const HeadlessMachine& machine) {
  Take(machine);
  // Drawing at every period of the pause costs little, as PagePicture hands over only a changed
  // picture.
  if (NextPeriod()) Draw(machine);
}

void WebViewerScreen::Draw(const HeadlessMachine& machine) {
  picture_.Show(browser_, machine);
  drawnRefresh_ = machine.Refresh();
}

// Keeps the sound's clock from running back or skipping ahead. If it stops at 1000 and the run
// returns at tick 400, shift_ is 600 and a write at 450 lands at 1050. If the run returns at 5000,
// the subtraction wraps, and adding 5000 wraps back to 1000.
void WebViewerScreen::SetHeard(bool heard, uint64_t tick) {
  // A repeated call must not work out shift_ again in the middle of a stretch of sound.
  if (heard == heard_) return;
  heard_ = heard;
  if (!heard) {
    // The sound stops where the run stands, and its clock stands still there.
    soundTicks_ = std::max(soundTicks_, tick + shift_);
    return;
  }
  // It goes on from there: the run's `tick` is the sound's now.
  shift_ = soundTicks_ - tick;
}

void WebViewerScreen::Hear(uint64_t tick, uint8_t reg, uint8_t value) {
  const uint64_t at = tick + shift_;
  renderer_.Write(at, reg, value);
  soundTicks_ = std::max(soundTicks_, at);
}

std::string WebViewerScreen::StateJson() const {
  const RunProgress p = viewer_.Progress();
  std::string mark;
  for (const std::string& line : viewer_.MarkLines()) {
    // Testing `mark` for emptiness is enough for the commas, since even an empty line adds its two
    // quotes.
    if (!mark.empty()) mark += ",";
    mark += Quoted(line);
  }
  const auto number = [](uint64_t n) { return std::to_string(n); };
  return "{\"refresh\":" + number(viewer_.Refresh()) +
         ",\"refreshes\":" + number(viewer_.Map().refreshes) +
         ",\"time\":" + Quoted(replay::ViewerTimeText(viewer_.Refresh())) +
         ",\"length\":" + Quoted(replay::ViewerTimeText(viewer_.Map().refreshes)) +
         ",\"game\":" + std::to_string(p.game) + ",\"wave\":" + std::to_string(p.wave) +
         ",\"mark\":[" + mark + "],\"speed\":" + Quoted(viewer_.Speed().name) +
         ",\"paused\":" + Flag(viewer_.Paused()) + ",\"panel\":" + Flag(panel_) +
         ",\"heard\":" + Flag(heard_) + ",\"pictures\":" + number(pictures_) +
         ",\"pictureRefresh\":" + number(pictureRefresh_) +
         ",\"picturePeriods\":" + number(picturePeriods_) +
         ",\"drawnRefresh\":" + number(drawnRefresh_) + ",\"periods\":" + number(periods_) +
         ",\"samples\":" + number(samples_) +
         ",\"presentations\":" + number(picture_.Presentations()) +
         ",\"jumps\":" + number(viewer_.Jumps()) + ",\"restarts\":" + number(viewer_.Restarts()) +
         "}";
}

}  // namespace rowfall
