// A recording watched in the page: the viewer's screen (replay/viewer.h) on the browser. Each
// picture the viewer shows goes to the canvas and stands for as many of the display's
// refreshes as the speed asks, paced at 70.086 a second of performance.now() as the page paces
// a game (a picture that comes late is not drawn, and the pace starts again after a jump);
// while the viewer hears the chip, its writes are rendered at their ticks and handed to Web
// Audio. Between two stretches of sound the sound's own clock stands still, so that the chip
// goes on where it stopped and nothing of the silence is rendered.
//
// The page steers the viewer between the waits (the page's script runs while the program
// gives the browser the thread), through the functions below: its keys (kViewerKeys), the
// controls by name for the buttons, and a jump for the timeline.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "chip/log_render.h"
#include "headless/headless_machine.h"
#include "platform/web/browser.h"
#include "platform/web/page_picture.h"
#include "platform/web/refresh_pacer.h"
#include "replay/viewer.h"

namespace rowfall {

class WebViewerScreen final : public replay::ViewerScreen {
 public:
  WebViewerScreen(Browser& browser, const replay::ReplayViewer& viewer);

  void Show(const HeadlessMachine& machine, int periods) override;
  void WaitPaused(const HeadlessMachine& machine) override;
  void SetHeard(bool heard, uint64_t tick) override;
  void Hear(uint64_t tick, uint8_t reg, uint8_t value) override;

  // The machine whose picture was last shown, or null before the first.
  const HeadlessMachine* Shown() const { return shown_; }
  // The pictures the viewer has shown (not those of its pause), the display's refreshes
  // waited for (those of the pause too), and the chip's samples handed to the browser.
  uint64_t Pictures() const { return pictures_; }
  uint64_t Periods() const { return periods_; }
  // The run's refresh and the display's refreshes waited for as the last picture began.
  uint64_t PictureRefresh() const { return pictureRefresh_; }
  uint64_t PicturePeriods() const { return picturePeriods_; }
  // The refresh whose picture the canvas shows.
  uint64_t DrawnRefresh() const { return drawnRefresh_; }
  uint64_t Samples() const { return samples_; }
  bool Heard() const { return heard_; }
  // Paused, and not yet stepped or moved since: the picture dimmed with the pause's keys.
  bool PausePanel() const { return panel_; }
  const PagePicture& Picture() const { return picture_; }
  const RefreshPacer& Pacer() const { return pacer_; }

  // What the page shows of the replay around the picture, as JSON: where it stands and how
  // long it runs (refreshes, and the times as the mark writes them), the mark's lines, the
  // speed, the pause and its panel, whether it is heard, and the counts above.
  std::string StateJson() const;

 private:
  // Waits for the next of the display's refreshes; true when it is on time for its picture.
  bool NextPeriod();
  void Draw(const HeadlessMachine& machine);
  void Take(const HeadlessMachine& machine);

  Browser& browser_;
  const replay::ReplayViewer& viewer_;
  RefreshPacer pacer_;
  PagePicture picture_;
  FmLogRenderer renderer_;
  std::vector<int16_t> raised_;  // the chip's samples at the output level

  const HeadlessMachine* shown_ = nullptr;
  uint64_t pictures_ = 0;
  uint64_t periods_ = 0;
  uint64_t pictureRefresh_ = 0;
  uint64_t picturePeriods_ = 0;
  uint64_t drawnRefresh_ = 0;
  uint64_t samples_ = 0;
  uint64_t jumps_ = 0;  // the viewer's jumps seen
  bool paused_ = false;
  uint64_t pausedAt_ = 0;
  bool panel_ = false;

  // The sound's clock: where it stands (the latest tick rendered, written or gone silent at),
  // and what a tick of the run's clock adds to it (modulo 2^64) since the sound last came back.
  bool heard_ = false;
  uint64_t soundTicks_ = 0;
  uint64_t shift_ = 0;
};

// A control by the name the page's buttons give it ("pause", "step", "slower", "faster",
// "start", "wave", "game"), and that name.
std::optional<replay::ViewerControl> ViewerControlNamed(std::string_view name);
std::string_view ViewerControlName(replay::ViewerControl control);

// A key typed while a recording is watched (the event's `key`): true when it is one of the
// viewer's keys, which then acts; held down (`repeat`), only the step goes on by itself.
bool TakeViewerKey(replay::ReplayViewer& viewer, std::string_view key, bool repeat);

// The viewer's keys for the page's list and its buttons, from kViewerKeys: a JSON array of
// {"control", "keys", "label", "what"}.
std::string ViewerKeysJson();

}  // namespace rowfall
