// The web page's program: the game on the web machine, or a rowfall-sim script shown in the
// page. The page's JavaScript (page/rowfall-page.js) calls the exported functions below and
// implements the browser's side of the machine (canvas, audio, keys, focus).
#include <emscripten.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "game/game.h"
#include "platform/web/browser.h"
#include "platform/web/viewer_screen.h"
#include "platform/web/web_keys.h"
#include "platform/web/web_machine.h"
#include "replay/checkpoint.h"
#include "replay/dumps.h"
#include "replay/files.h"
#include "replay/kept_game.h"
#include "replay/runner.h"
#include "replay/script.h"
#include "replay/viewer.h"
#include "scores/board_name.h"

namespace {

// The page's side, in rowfall-page.js.
EM_JS(double, JsNowMs, (), { return performance.now(); });
EM_JS(void, JsPresent, (const uint8_t* rgba), { Module.rowfallPage.present(rgba); });
EM_JS(void, JsPlay, (const int16_t* samples, int count),
      { Module.rowfallPage.play(samples, count); });
EM_JS(int, JsPaused, (), { return Module.rowfallPage.paused ? 1 : 0; });

// Set by the page to end the run in progress (to show a recording instead): the run ends at
// its next wait, as if the power went.
bool stopAsked = false;

class PageBrowser final : public rowfall::Browser {
 public:
  double NowMs() override { return JsNowMs(); }
  void Sleep(double ms) override {
    emscripten_sleep(ms > 0 ? static_cast<unsigned>(ms) : 0);
    if (stopAsked) throw rowfall::PowerCut{};
  }
  void Present(const uint8_t* rgba) override { JsPresent(rgba); }
  void Play(const int16_t* samples, size_t count) override {
    JsPlay(samples, static_cast<int>(count));
  }
  bool Paused() override { return JsPaused() != 0; }
};

PageBrowser browser;

// The game played, kept after its exit until the next one starts so that the page can still
// ask about it; `playing` while it runs.
std::unique_ptr<rowfall::WebMachine> playedMachine;
std::unique_ptr<rowfall::Machine> playedParts;
std::unique_ptr<rowfall::Game> playedGame;
rowfall::WebMachine* liveMachine = nullptr;
const rowfall::Game* liveGame = nullptr;
// The script's run, while one runs: it counts the games as the script does.
const rowfall::replay::SimRun* liveRun = nullptr;
const rowfall::HeadlessMachine* shownMachine = nullptr;
rowfall::WebFrontend* shownFrontend = nullptr;
// The recording watched, while one is: its viewer and the page's screen for it. The viewer
// makes a new machine and game when its run begins again, so they are asked for each time.
rowfall::replay::ReplayViewer* liveViewer = nullptr;
const rowfall::WebViewerScreen* liveScreen = nullptr;
std::string answer;  // the text last handed to the page

const char* Answer(std::string text) {
  answer = std::move(text);
  return answer.c_str();
}

const rowfall::HeadlessMachine* Shown() {
  return liveScreen != nullptr ? liveScreen->Shown() : shownMachine;
}

const rowfall::Game* Live() {
  return liveViewer != nullptr ? liveViewer->CurrentGame() : liveGame;
}

rowfall::replay::Moment Now() {
  rowfall::replay::Moment m;
  if (Shown() != nullptr) m.refresh = Shown()->Refresh();
  if (Live() != nullptr) {
    const rowfall::RunProgress p = liveViewer != nullptr ? liveViewer->Progress()
                                   : liveRun != nullptr  ? liveRun->Progress()
                                                         : liveGame->Progress();
    m.game = p.game;
    m.wave = p.wave;
    m.frame = p.frame;
  }
  return m;
}

// A script line's time of day, checked as rowfall-sim checks it.
bool ParseClock(const char* text, rowfall::ClockReading* clock, std::string* error) {
  try {
    *clock = rowfall::replay::ParseScript(std::string("clock ") + text + "\n").clock;
    return true;
  } catch (const rowfall::replay::ScriptError& e) {
    *error = e.what();
    return false;
  }
}

bool WritesFiles(const rowfall::replay::Script& script) {
  for (const auto& l : script.atRefresh) {
    if (l.action.kind == rowfall::replay::ActionKind::DumpScreen) return true;
  }
  for (const auto& l : script.atFrame) {
    if (l.action.kind == rowfall::replay::ActionKind::DumpScreen) return true;
  }
  return false;
}

std::string scriptText;  // the script to run, as the page handed it over
bool scriptTooLarge = false;

std::string TooLarge() {
  return "it is larger than " + std::to_string(rowfall::replay::kLargestScript >> 20) + " MiB";
}

// Why a script cannot run in the page, or empty when it can; the script read into `script`.
std::string Refusal(const std::string& text, rowfall::replay::Script* script) {
  try {
    *script = rowfall::replay::ParseScript(text);
  } catch (const rowfall::replay::ScriptError& e) {
    return "line " + std::to_string(e.line) + ": " + e.what();
  }
  if (WritesFiles(*script)) {
    return "\"dump screen\" writes a file, which a page cannot: use \"dump pixels\"";
  }
  return "";
}

std::string scriptDumps, scriptHashes, scriptFmLog, scriptSummary;
std::string scriptFailure;  // the failed checkpoint, as rowfall-sim reports it
int scriptCheckpointsHeld = 0;

std::string ReadMemoryFile(char* data, size_t size) {
  std::string text(data == nullptr ? "" : std::string(data, size));
  std::free(data);
  return text;
}

// The run's dumps, frame hashes and register log, written to memory as rowfall-sim writes
// them to its files.
class MemoryOutputs {
 public:
  MemoryOutputs() {
    dumpsFile_ = open_memstream(&dumps_, &dumpsSize_);
    hashesFile_ = open_memstream(&hashes_, &hashesSize_);
    fmLogFile_ = open_memstream(&fmLog_, &fmLogSize_);
  }
  ~MemoryOutputs() {
    Close();
    for (char* buffer : {dumps_, hashes_, fmLog_}) std::free(buffer);
  }
  MemoryOutputs(const MemoryOutputs&) = delete;
  MemoryOutputs& operator=(const MemoryOutputs&) = delete;

  // False when the page had no memory for one of them.
  bool Open() const {
    return dumpsFile_ != nullptr && hashesFile_ != nullptr && fmLogFile_ != nullptr;
  }

  rowfall::replay::RunOutputs Outputs() const {
    rowfall::replay::RunOutputs outputs;
    outputs.dumps = dumpsFile_;
    outputs.frameHashes = hashesFile_;
    outputs.fmLog = fmLogFile_;
    return outputs;
  }

  // Once the run is over: what each holds, for the page to ask for.
  void Keep() {
    Close();
    scriptDumps = ReadMemoryFile(std::exchange(dumps_, nullptr), dumpsSize_);
    scriptHashes = ReadMemoryFile(std::exchange(hashes_, nullptr), hashesSize_);
    scriptFmLog = ReadMemoryFile(std::exchange(fmLog_, nullptr), fmLogSize_);
  }

 private:
  void Close() {
    for (std::FILE** file : {&dumpsFile_, &hashesFile_, &fmLogFile_}) {
      if (*file != nullptr) std::fclose(*file);
      *file = nullptr;
    }
  }

  char* dumps_ = nullptr;
  char* hashes_ = nullptr;
  char* fmLog_ = nullptr;
  size_t dumpsSize_ = 0, hashesSize_ = 0, fmLogSize_ = 0;
  std::FILE* dumpsFile_ = nullptr;
  std::FILE* hashesFile_ = nullptr;
  std::FILE* fmLogFile_ = nullptr;
};

// How a run ended, where, and the lines it never reached, as rowfall-sim sums a run up.
std::string Summary(const rowfall::replay::RunResult& result) {
  rowfall::replay::SummaryForm form;
  form.namesStopLine = false;
  form.countsAlways = true;
  std::string summary = rowfall::replay::RunSummary(result, form);
  for (int line : result.unreachedLines) {
    summary += "\nline " + std::to_string(line) + ": never reached";
  }
  return summary;
}

// Runs the script, shown and heard through `frontend`; notes the checkpoints held and the one
// that failed, and returns the run's summary.
std::string PlayScript(const rowfall::replay::Script& script,
                       const rowfall::replay::RunOutputs& outputs, rowfall::WebFrontend& frontend) {
  scriptFailure.clear();
  scriptCheckpointsHeld = 0;
  auto run = std::make_unique<rowfall::replay::SimRun>(script, outputs, 10'000'000);
  run->onRefresh = [&frontend](const rowfall::HeadlessMachine& m, uint64_t refresh) {
    shownMachine = &m;
    frontend.AtRefresh(m, refresh);
  };
  run->onFmWrite = [&frontend](const rowfall::HeadlessMachine::FmRecord& r) {
    frontend.FmWrite(r.tick, r.reg, r.value);
  };
  liveGame = &run->game();
  liveRun = run.get();
  std::string summary;
  try {
    const rowfall::replay::RunResult result = run->Run();
    if (result.end == rowfall::replay::RunEnd::CheckpointFailed) {
      scriptFailure = "line " + std::to_string(result.failedLine) + ": " + result.failure;
    }
    scriptCheckpointsHeld = result.checkpointsHeld;
    summary = Summary(result);
  } catch (const std::exception& e) {
    summary = std::string("failed: ") + e.what();
  } catch (const rowfall::PowerCut&) {
    summary = "stopped by the page";
  }
  liveRun = nullptr;
  liveGame = nullptr;
  shownMachine = nullptr;
  return summary;
}

// Runs the script shown and heard at `pace`, keeping its outputs and how it ended for the
// page; returns an empty text, or why it could not run.
std::string ShowScript(const rowfall::replay::Script& script, rowfall::WebFrontend::Pace pace) {
  MemoryOutputs outputs;
  if (!outputs.Open()) return "the page has no memory left for the run's outputs";
  rowfall::WebFrontend frontend(browser, pace);
  shownFrontend = &frontend;
  scriptSummary = PlayScript(script, outputs.Outputs(), frontend);
  shownFrontend = nullptr;
  outputs.Keep();
  return "";
}

}  // namespace

extern "C" {

// Plays the program from the time of day `clockText` (HH:MM:SS.cc) until its exit (Escape).
// Returns an empty text, "stopped" when the page stopped it (rowfall_stop), or why it could
// not start.
EMSCRIPTEN_KEEPALIVE const char* rowfall_play(const char* clockText, int measure) {
  rowfall::ClockReading start;
  std::string error;
  if (!ParseClock(clockText, &start, &error)) return Answer("bad time of day: " + error);
  liveGame = nullptr;
  shownMachine = nullptr;
  shownFrontend = nullptr;
  playedGame.reset();
  playedMachine = std::make_unique<rowfall::WebMachine>(browser, start, ROWFALL_VERSION);
  playedMachine->Frontend().MeasureTimings(measure != 0);
  playedParts = std::make_unique<rowfall::Machine>(playedMachine->AsMachine());
  playedGame = std::make_unique<rowfall::Game>(*playedParts);
  playedMachine->Record(*playedGame);
  liveMachine = playedMachine.get();
  liveGame = playedGame.get();
  shownMachine = &playedMachine->Core();
  shownFrontend = &playedMachine->Frontend();
  stopAsked = false;
  bool stopped = false;
  try {
    playedGame->RunProgram();
  } catch (const rowfall::PowerCut&) {
    stopped = true;  // the recording stays as it stood, ended for now where the game was
  }
  liveMachine = nullptr;
  if (!stopped) playedMachine->Exited();
  return Answer(stopped ? "stopped" : "");
}

// Where the page puts the bytes of the script to run, `size` of them, on the heap (a script
// takes up to rowfall-sim's 16 MiB, far more than the stack holds); nullptr when the script is
// larger than that, which rowfall_run_script then refuses.
EMSCRIPTEN_KEEPALIVE char* rowfall_script_buffer(size_t size) {
  scriptTooLarge = size > rowfall::replay::kLargestScript;
  scriptText.clear();
  scriptText.shrink_to_fit();
  if (scriptTooLarge) return nullptr;
  scriptText.resize(size);
  return scriptText.data();
}

// Runs the script in rowfall_script_buffer, shown as it goes, at the normal pace or
// (fast != 0) as fast as it goes. Its bytes are parsed as rowfall-sim parses a file's, NUL
// bytes and all. Returns an empty text, or why the script was refused.
EMSCRIPTEN_KEEPALIVE const char* rowfall_run_script(int fast) {
  if (scriptTooLarge) return Answer(TooLarge());
  rowfall::replay::Script script;
  const std::string refused = Refusal(scriptText, &script);
  scriptText.clear();
  scriptText.shrink_to_fit();
  if (!refused.empty()) return Answer(refused);
  stopAsked = false;
  return Answer(ShowScript(script, fast != 0 ? rowfall::WebFrontend::Pace::kFast
                                             : rowfall::WebFrontend::Pace::kRealTime));
}

// Why the script in rowfall_script_buffer cannot run in the page, or an empty text when it
// can; nothing runs, and the script stays there for rowfall_run_script.
EMSCRIPTEN_KEEPALIVE const char* rowfall_check_script() {
  if (scriptTooLarge) return Answer(TooLarge());
  rowfall::replay::Script script;
  return Answer(Refusal(scriptText, &script));
}

// Shows the recording in rowfall_script_buffer, as the window shows one: through the viewer
// of recordings, at the normal pace with its sound, steered by rowfall_viewer_key,
// rowfall_viewer_control and rowfall_viewer_jump while it plays. A script with lines at
// refresh numbers (rowfall-sim's, which the viewer does not act on) is run as
// rowfall_run_script runs it, without the viewer's controls. Its end is asked for as a
// script's is (rowfall_script_output, rowfall_script_checkpoints_held). Returns an empty text,
// or why the recording was refused.
EMSCRIPTEN_KEEPALIVE const char* rowfall_watch() {
  if (scriptTooLarge) return Answer(TooLarge());
  rowfall::replay::Script script;
  const std::string refused = Refusal(scriptText, &script);
  scriptText.clear();
  scriptText.shrink_to_fit();
  if (!refused.empty()) return Answer(refused);
  stopAsked = false;
  scriptDumps.clear();
  scriptHashes.clear();
  scriptFmLog.clear();
  if (!script.atRefresh.empty()) {
    return Answer(ShowScript(script, rowfall::WebFrontend::Pace::kRealTime));
  }
  scriptFailure.clear();
  rowfall::replay::ReplayViewer viewer(script, rowfall::replay::MapRecording(script));
  rowfall::WebViewerScreen screen(browser, viewer);
  liveViewer = &viewer;
  liveScreen = &screen;
  viewer.Run(screen);
  liveViewer = nullptr;
  liveScreen = nullptr;
  const rowfall::replay::ScriptPlayer& player = viewer.Player();
  using End = rowfall::replay::ScriptPlayer::End;
  if (player.end() == End::kCheckpointFailed || player.end() == End::kCannotGoOn) {
    scriptFailure = "line " + std::to_string(player.failedLine()) + ": " + player.failure();
  }
  scriptCheckpointsHeld = player.checkpointsHeld();
  scriptSummary = stopAsked ? "stopped by the page" : rowfall::replay::WatchedEnd(player);
  return Answer("");
}

// The viewer's keys, as JSON for the page's key list and its buttons (kViewerKeys).
EMSCRIPTEN_KEEPALIVE const char* rowfall_viewer_keys() {
  return Answer(rowfall::ViewerKeysJson());
}

// A key typed while a recording is watched (the event's `key`; `repeat` when held down):
// 1 when it is one of the viewer's keys, which acts at the next refresh.
EMSCRIPTEN_KEEPALIVE int rowfall_viewer_key(const char* key, int repeat) {
  if (liveViewer == nullptr) return 0;
  return rowfall::TakeViewerKey(*liveViewer, key, repeat != 0) ? 1 : 0;
}

// A control by its name in rowfall_viewer_keys ("pause", "step", ...); 0 when there is no
// such control or nothing is watched.
EMSCRIPTEN_KEEPALIVE int rowfall_viewer_control(const char* name) {
  const std::optional<rowfall::replay::ViewerControl> control = rowfall::ViewerControlNamed(name);
  if (liveViewer == nullptr || !control) return 0;
  liveViewer->Control(*control);
  return 1;
}

// On to (or back to) refresh `refresh` of the recording watched (the timeline).
EMSCRIPTEN_KEEPALIVE void rowfall_viewer_jump(double refresh) {
  if (liveViewer == nullptr || !(refresh >= 1)) return;
  // The viewer takes the place to the recording's last refresh.
  liveViewer->JumpTo(static_cast<uint64_t>(std::min(refresh, 1e15)));
}

// Where the recording watched stands, as JSON (WebViewerScreen::StateJson), or "null" when
// none is.
EMSCRIPTEN_KEEPALIVE const char* rowfall_viewer_state() {
  return Answer(liveScreen != nullptr ? liveScreen->StateJson() : "null");
}

// The recording in rowfall_script_buffer as the page's best scores keep it: a game of the
// page's run, cut at its end (the whole run up to it, as the table kept it before), made into
// the game's own recording, its start line first, so that it is watched from its start and its
// size does not depend on the games before it. Anything else, and a run that never reaches its
// game, is returned as it was handed over.
EMSCRIPTEN_KEEPALIVE const char* rowfall_own_game() {
  rowfall::replay::LoadedScript loaded;
  loaded.text = scriptText;
  try {
    loaded.script = rowfall::replay::ParseScript(loaded.text);
  } catch (const rowfall::replay::ScriptError&) {
    return Answer(scriptText);
  }
  std::string reason;
  if (!rowfall::replay::FromTheGamesStart(&loaded, &reason)) return Answer(scriptText);
  return Answer(loaded.text);
}

// Ends the run in progress at its next wait; its call returns "stopped" (a game) or reports
// the script as stopped.
EMSCRIPTEN_KEEPALIVE void rowfall_stop() {
  stopAsked = true;
}

// The last script run's dumps (0), frame hashes (1), FM register log (2), how it ended (3) and
// the checkpoint that failed (4, empty when none did), as rowfall-sim writes them.
EMSCRIPTEN_KEEPALIVE const char* rowfall_script_output(int which) {
  switch (which) {
    case 0:
      return scriptDumps.c_str();
    case 1:
      return scriptHashes.c_str();
    case 2:
      return scriptFmLog.c_str();
    case 3:
      return scriptSummary.c_str();
    default:
      return scriptFailure.c_str();
  }
}

EMSCRIPTEN_KEEPALIVE int rowfall_script_checkpoints_held() {
  return scriptCheckpointsHeld;
}

// The keys the page keeps for itself, as JSON from a key to what the page does with it; the
// page reads them once, at start.
EMSCRIPTEN_KEEPALIVE const char* rowfall_kept_keys() {
  return Answer(rowfall::PageKeptKeysJson());
}

EMSCRIPTEN_KEEPALIVE int rowfall_key_down(const char* code, const char* key, int locks) {
  if (liveMachine == nullptr) return 0;
  return liveMachine->KeyDown(code, key, static_cast<uint8_t>(locks)) ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE void rowfall_key_up(const char* code, int locks) {
  if (liveMachine != nullptr) liveMachine->KeyUp(code, static_cast<uint8_t>(locks));
}

// A game controller's state: the d-pad's left and right, the south button, the left stick's
// lean (-32768 to 32767).
EMSCRIPTEN_KEEPALIVE void rowfall_pad(int left, int right, int south, int stickX) {
  if (liveMachine == nullptr) return;
  liveMachine->SetPad(
      rowfall::DefaultPad{left != 0, right != 0, south != 0, static_cast<int16_t>(stickX)});
}

// A controller's button went down: 0 Start, 1 Back.
EMSCRIPTEN_KEEPALIVE void rowfall_pad_button(int button) {
  if (liveMachine == nullptr) return;
  liveMachine->PressPadButton(button == 0   ? rowfall::PadButton::kStart
                              : button == 1 ? rowfall::PadButton::kBack
                                            : rowfall::PadButton::kOther);
}

// The controls the page lists, from the table of the PC's keys.
EMSCRIPTEN_KEEPALIVE const char* rowfall_controls() {
  return Answer(rowfall::PageControlsJson());
}

EMSCRIPTEN_KEEPALIVE void rowfall_release_keys() {
  if (liveMachine != nullptr) liveMachine->ReleaseKeys();
}

// A few values for a look at the run, as JSON.
EMSCRIPTEN_KEEPALIVE const char* rowfall_status() {
  const rowfall::replay::Moment m = Now();
  std::string json = "{\"refresh\":" + std::to_string(m.refresh) +
                     ",\"game\":" + std::to_string(m.game) + ",\"wave\":" + std::to_string(m.wave) +
                     ",\"frame\":" + std::to_string(m.frame);
  if (Live() != nullptr) {
    const rowfall::GameState& s = Live()->state;
    json += ",\"score\":" + std::to_string(s.score) + ",\"lives\":" + std::to_string(s.lives) +
            ",\"cannonX\":" + std::to_string(s.cannonX) +
            ",\"shotActive\":" + std::to_string(s.shotActive ? 1 : 0) +
            ",\"shotsFired\":" + std::to_string(s.shotsFired) +
            ",\"invadersLeft\":" + std::to_string(s.invadersLeft) +
            ",\"invaderX1\":" + std::to_string(s.invaderX[1]) +
            ",\"invaderY1\":" + std::to_string(s.invaderY[1]);
  }
  if (Shown() != nullptr) {
    json += ",\"surfaceHash\":\"" +
            rowfall::replay::HashText(rowfall::replay::SurfaceHash(Shown()->Surface())) + "\"";
  }
  if (shownFrontend != nullptr) {
    const rowfall::WebTimings& t = shownFrontend->Timings();
    json += ",\"presentations\":" + std::to_string(shownFrontend->Presentations()) +
            ",\"paceRestarts\":" + std::to_string(shownFrontend->Pacer().Restarts()) +
            ",\"timings\":{\"gameMs\":" + std::to_string(t.gameMs) +
            ",\"chipMs\":" + std::to_string(t.chipMs) +
            ",\"audioMs\":" + std::to_string(t.audioMs) +
            ",\"drawMs\":" + std::to_string(t.drawMs) + ",\"idleMs\":" + std::to_string(t.idleMs) +
            ",\"refreshes\":" + std::to_string(t.refreshes) + "}";
  }
  return Answer(json + "}");
}

// The whole state and the whole surface, as rowfall-sim's "dump state" and
// "dump pixels 0 0 320 200" print them at this refresh.
EMSCRIPTEN_KEEPALIVE const char* rowfall_dump() {
  std::string text;
  if (Live() != nullptr && Shown() != nullptr) {
    rowfall::replay::AppendStateDump(text, Now(), Live()->state, Live()->config, {});
    rowfall::replay::AppendPixelsDump(text, Shown()->Surface(), 0, 0, rowfall::kScreenWidth,
                                      rowfall::kScreenHeight);
  }
  return Answer(text);
}

// Why `name` cannot be a name on a shared board, as the board says it, or an empty text when it
// can.
EMSCRIPTEN_KEEPALIVE const char* rowfall_board_name_problem(const char* name) {
  return Answer(rowfall::scores::BoardNameProblem(name).value_or(""));
}

// What was played so far, as a script of event-placed lines: whole (`whole` != 0) as a file of
// it stands, with the line that ends it for now, or only the lines played (to go on from).
EMSCRIPTEN_KEEPALIVE const char* rowfall_recording(int whole) {
  if (playedMachine == nullptr) return "";
  const rowfall::replay::RecordingText& recording = playedMachine->Recording();
  return Answer(whole != 0 ? recording.Whole() : recording.Lines());
}

}  // extern "C"
