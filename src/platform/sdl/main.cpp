// rowfall: the game in a desktop window.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "files/whole_file.h"
#include "game/game.h"
#include "machine/refresh.h"
#include "platform/sdl/board/board_client.h"
#include "platform/sdl/board/board_key.h"
#include "platform/sdl/board/board_sender.h"
#include "platform/sdl/config/command_line.h"
#include "platform/sdl/config/environment.h"
#include "platform/sdl/config/settings.h"
#include "platform/sdl/config/xdg_folders.h"
#include "platform/sdl/quit_signals.h"
#include "platform/sdl/replay_screen.h"
#include "platform/sdl/score_keeping.h"
#include "platform/sdl/sdl_library.h"
#include "platform/sdl/sdl_machine.h"
#include "platform/sdl/sound/sdl_audio.h"
#include "platform/sdl/timing/started_clock.h"
#include "platform/sdl/window/best_scores_table.h"
#include "replay/files.h"
#include "replay/kept_game.h"
#include "replay/messages.h"
#include "replay/player.h"
#include "replay/recorder.h"
#include "replay/script.h"
#include "replay/script_file.h"
#include "replay/viewer.h"
#include "scores/game_history.h"
#include "video/clip_library.h"

namespace {

namespace replay = rowfall::replay;

// What the run does besides playing: recording the game, or showing a recording instead.
struct Session {
  // The games sent to the shared board, when one is set; it outlives the history that hands
  // them over.
  std::unique_ptr<rowfall::BoardSender> sender;
  std::string recordPath;
  std::unique_ptr<replay::RecordingFile> recordingFile;
  std::unique_ptr<replay::Recorder> recorder;
  std::string replayPath;
  std::optional<replay::Script> replay;
  // Every game kept, through a recorder of its own, and the best scores.
  std::optional<rowfall::scores::ScoreStore> store;
  std::unique_ptr<rowfall::scores::TableTrust> trust;
  std::vector<rowfall::scores::ScoreEntry> best;
  std::unique_ptr<rowfall::scores::GameHistory> history;
  std::unique_ptr<replay::Recorder> historyRecorder;
  // --daily: the time of day the run starts from, and the clock that starts it there.
  std::optional<rowfall::ClockReading> startClock;
  std::unique_ptr<rowfall::StartedClock> startedClock;
};

// One line on standard error, whatever bytes the paths and reasons in it hold.
void Warn(const std::string& message) {
  std::fprintf(stderr, "rowfall: %s\n", replay::Printable(message).c_str());
}

// How much of the scores a run needs: the table to show it, the table made again from the
// games if it is missing, or that and every game kept from now on.
enum class ScoreUse { kShow, kRebuild, kKeep };

// The table of best scores, and with kKeep every game from now on.
void StartScores(Session& session, ScoreUse use) {
  std::string error;
  session.store = rowfall::OpenScoreStore(&error);
  if (!session.store) {
    if (use == ScoreUse::kKeep) Warn("no games or scores are kept: " + error);
    if (use == ScoreUse::kRebuild) Warn("no table of best scores: " + error);
    return;
  }
  session.trust = std::make_unique<rowfall::scores::TableTrust>(*session.store);
  session.best =
      rowfall::LoadBestScores(*session.store, *session.trust, use != ScoreUse::kShow, Warn);
  if (use != ScoreUse::kKeep) return;
  session.history = std::make_unique<rowfall::scores::GameHistory>(
      *session.store, rowfall::scores::SystemClocks(), session.trust.get());
  session.history->say = Warn;
  session.historyRecorder = std::make_unique<replay::Recorder>(*session.history, ROWFALL_VERSION);
  session.historyRecorder->Begin(&error);
}

constexpr int kBadArguments = 2;
constexpr int kCheckpointFailed = 3;
// What the system or a library says about a failure is cut to this length in a message.
constexpr size_t kLongestReason = 300;

// The recording's file is made beside FILE, and its first line written, before the window
// opens; it replaces FILE once the window is open.
int StartRecording(Session& session, const std::string& path) {
  std::string reason;
  session.recordPath = path;
  session.recordingFile = replay::RecordingFile::Create(path, &reason);
  if (session.recordingFile != nullptr) {
    session.recorder = std::make_unique<replay::Recorder>(*session.recordingFile, ROWFALL_VERSION);
    if (session.recorder->Begin(&reason)) return 0;
  }
  std::fprintf(stderr, "rowfall: cannot record in %s: %s\n", replay::QuotedPath(path).c_str(),
               reason.c_str());
  return kBadArguments;
}

// The recording is read and checked whole before the window opens, with rowfall-sim's
// messages.
// A kept game (`keptGame`) kept whole-run by an earlier version is shown from its game's start.
int LoadReplay(Session& session, const std::string& path, bool headless, bool keptGame) {
  std::optional<replay::LoadedScript> loaded = replay::LoadScriptFile(
      path, replay::ScriptSource::kRegularFile, {"rowfall", "the recording", "the replay"});
  if (!loaded) return kBadArguments;
  const std::string name = replay::Printable(path);
  std::string reason;
  if (keptGame && !replay::FromTheGamesStart(&*loaded, &reason)) {
    std::fprintf(stderr, "rowfall: %s: cannot find where its game starts: %s\n", name.c_str(),
                 reason.c_str());
    return kBadArguments;
  }
  session.replay = std::move(loaded->script);
  if (!headless && !session.replay->atRefresh.empty()) {
    std::fprintf(stderr,
                 "rowfall: %s:%d: the window plays a recording's lines where the program's "
                 "events place them; a line at a refresh number is for rowfall-sim\n",
                 name.c_str(), session.replay->atRefresh.front().line);
    return kBadArguments;
  }
  const std::string version = replay::RecordedVersion(loaded->text);
  if (!version.empty() && version != ROWFALL_VERSION) {
    std::fprintf(stderr,
                 "rowfall: %s was recorded by rowfall %s, this is %s: its checkpoints "
                 "tell whether the two still agree\n",
                 name.c_str(), replay::Printable(version).c_str(), ROWFALL_VERSION);
  }
  session.replayPath = path;
  return 0;
}

// What the replay says at its end, on standard error; the exit status.
int ReportReplay(const replay::ScriptPlayer& player, const std::string& path) {
  const std::string name = replay::Printable(path);
  using End = replay::ScriptPlayer::End;
  if (player.end() == End::kCheckpointFailed || player.end() == End::kCannotGoOn) {
    std::fprintf(stderr, "rowfall: %s:%d: %s\n", name.c_str(), player.failedLine(),
                 player.failure().c_str());
    return kCheckpointFailed;
  }
  std::fprintf(stderr, "rowfall: replay of %s: %s\n", name.c_str(),
               replay::WatchedEnd(player).c_str());
  return 0;
}

// --replay FILE in the window: the recording runs on the headless machine's time line, as
// rowfall-sim runs it, and the window shows it through the viewer, with its controls.
int Watch(rowfall::SdlMachine& machine, const Session& session) {
  replay::ReplayViewer viewer(*session.replay, replay::MapRecording(*session.replay));
  rowfall::ReplayScreen screen(machine, viewer);
  machine.WatchRecording(
      replay::Printable(std::filesystem::path(session.replayPath).filename().string()), viewer);
  viewer.Run(screen);
  return ReportReplay(viewer.Player(), session.replayPath);
}

// --replay FILE --video CLIP: the recording replayed on the headless machine, as fast as it
// goes, into the clip; no window opens.
int MakeVideo(const Session& session, const rowfall::CommandLine& line) {
  rowfall::video::ClipRequest request;
  request.path = line.videoPath;
  request.size = line.videoSize;
  request.quality = line.videoQuality;
  request.loudness = line.videoLoudness;
  request.from = line.from;
  request.to = line.to;
  // The recording's run, bounded as rowfall-sim bounds a run (about 40 hours of refreshes).
  constexpr uint64_t kMostRefreshes = 10'000'000;
  const replay::RunOutputs outputs{stdout, nullptr, nullptr, nullptr, {}};
  rowfall::video::ClipOutcome clip;
  try {
    clip = rowfall::video::MakeClipFromLibrary(*session.replay, outputs, kMostRefreshes, request);
  } catch (const replay::RunFailure& e) {
    std::fprintf(stderr, "rowfall: %s\n", replay::Printable(e.what()).c_str());
    return 1;
  }
  using Status = rowfall::video::ClipOutcome::Status;
  const std::string name = replay::Printable(session.replayPath);
  if (clip.status == Status::kRecordingFails) {
    std::fprintf(stderr, "rowfall: %s:%d: %s\n", name.c_str(), clip.failedLine,
                 clip.message.c_str());
    std::fprintf(stderr, "rowfall: no video is written to %s\n",
                 replay::QuotedPath(line.videoPath).c_str());
    return kCheckpointFailed;
  }
  if (clip.status != Status::kMade) {
    std::fprintf(stderr, "rowfall: %s\n", clip.message.c_str());
    return clip.status == Status::kBadRequest ? kBadArguments : 1;
  }
  if (!clip.notice.empty()) std::fprintf(stderr, "rowfall: %s\n", clip.notice.c_str());
  const uint64_t refreshes = clip.to - clip.from;
  std::fprintf(
      stderr, "rowfall: video of %s in %s: refreshes %llu to %llu, %.1f s\n", name.c_str(),
      replay::QuotedPath(line.videoPath).c_str(), static_cast<unsigned long long>(clip.from),
      static_cast<unsigned long long>(clip.to - 1),
      static_cast<double>(refreshes) * 1000.0 / static_cast<double>(rowfall::kRefreshMilliHz));
  return 0;
}

// The window and its machine; nullptr, said on standard error, when there is none.
std::unique_ptr<rowfall::SdlMachine> OpenMachine(const rowfall::Settings& settings,
                                                 rowfall::SdlAudio& audio) {
  // ROWFALL_PRESENTER=sdl-renderer draws as where there is neither OpenGL nor a window
  // surface, to compare the three.
  rowfall::Settings shown = settings;
  const char* presenter = rowfall::ReadEnvironment().presenter;
  if (presenter != nullptr && std::string(presenter) == "sdl-renderer") {
    shown.presenter = rowfall::PresenterChoice::kSdlRenderer;
  }
  std::string error;
  std::unique_ptr<rowfall::SdlMachine> machine = rowfall::SdlMachine::Open(&audio, shown, &error);
  if (machine == nullptr) {
    std::fprintf(stderr, "rowfall: cannot open the window: %s\n",
                 replay::Printable(error, kLongestReason).c_str());
  }
  return machine;
}

// What the game reads its keys and clock through, and who hears its events first: the
// machine itself, or the recorder or the replay over it, with the kept games' recorder over
// either.
struct Wiring {
  rowfall::Keyboard* keyboard = nullptr;
  rowfall::Clock* clock = nullptr;
  rowfall::RunObserver* observer = nullptr;
};

Wiring WireSession(Session& session, rowfall::SdlMachine& m) {
  Wiring w{&m, &m, nullptr};
  // The game of the day's run reads the window's time of day moved to start from its clock,
  // and every recording of it (--record, the kept games) begins with that clock.
  if (session.startClock) {
    session.startedClock = std::make_unique<rowfall::StartedClock>(m, *session.startClock);
    w.clock = session.startedClock.get();
  }
  if (session.recorder != nullptr) {
    session.recorder->Wrap(*w.keyboard, *w.clock, m);
    w = Wiring{session.recorder.get(), session.recorder.get(), session.recorder.get()};
    session.recorder->onWriteFailure = [&session](const std::string& reason) {
      std::fprintf(stderr,
                   "rowfall: cannot write the recording %s any more: %s; the game goes "
                   "on without it\n",
                   replay::QuotedPath(session.recordPath).c_str(), reason.c_str());
    };
  }
  if (session.historyRecorder != nullptr) {
    session.historyRecorder->Wrap(*w.keyboard, *w.clock, m);
    w.keyboard = session.historyRecorder.get();
    w.clock = session.historyRecorder.get();
    session.history->onTable = [&m](const std::vector<rowfall::scores::ScoreEntry>& table) {
      m.SetBestScoresTable(rowfall::BestScoresTableFor(table));
    };
  }
  m.SetBestScoresTable(rowfall::BestScoresTableFor(session.best));
  // The window follows the program (the attract screen's hint); the recorder hears each event
  // after it, then the history's recorder, then the history, which finishes
  // a game's file once its recorder has written the game's end.
  m.AddListener(w.observer);
  m.AddListener(session.historyRecorder.get());
  m.AddListener(session.history.get());
  return w;
}

// Runs the game to its end; the exit status.
int RunGame(Session& session, rowfall::SdlMachine& m, const Wiring& w) {
  rowfall::Machine parts{m, *w.keyboard, *w.clock, m, &m.Events()};
  auto game = std::make_unique<rowfall::Game>(parts);
  if (session.recorder != nullptr) session.recorder->Watch(*game);
  if (session.historyRecorder != nullptr) {
    session.historyRecorder->Watch(*game);
    session.history->Watch(*game);
  }
  game->RunProgram();
  if (session.recorder != nullptr) session.recorder->Finish();
  if (session.historyRecorder != nullptr) session.historyRecorder->Finish();
  return 0;
}

int Play(const rowfall::Settings& settings, Session& session) {
  std::string error;
  std::unique_ptr<rowfall::SdlLibrary> sdl = rowfall::SdlLibrary::Start(&error);
  if (sdl == nullptr) {
    std::fprintf(stderr, "rowfall: cannot start the display: %s\n",
                 replay::Printable(error, kLongestReason).c_str());
    return 1;
  }
  rowfall::InstallQuitSignalHandlers();
  // The chip's sound outlives the game: the game's exit keys the voices off and resets the
  // chip, and the audio lets that last state ring out before it closes.
  rowfall::SdlAudio audio;
  std::unique_ptr<rowfall::SdlMachine> machine = OpenMachine(settings, audio);
  if (machine == nullptr) return 1;
  // The recording takes the place of an existing file only now that the game can run.
  if (session.recordingFile != nullptr && !session.recordingFile->Commit(&error)) {
    std::fprintf(stderr, "rowfall: cannot record in %s: %s\n",
                 replay::QuotedPath(session.recordPath).c_str(), error.c_str());
    return kBadArguments;
  }
  if (session.replay) return Watch(*machine, session);
  const Wiring wiring = WireSession(session, *machine);
  return RunGame(session, *machine, wiring);
}

// Help and version go to standard output; a write that fails (a full disk, a closed pipe) is
// an error like any other.
int Print(const std::string& text) {
  if (std::fputs(text.c_str(), stdout) == EOF || std::fflush(stdout) != 0) {
    std::fprintf(stderr, "rowfall: cannot write to standard output: %s\n", std::strerror(errno));
    return 1;
  }
  return 0;
}

// The defaults, then the settings file, then the command line.
rowfall::Settings GatherSettings(const rowfall::CommandLine& line) {
  rowfall::Settings settings;
  const rowfall::Environment environment = rowfall::ReadEnvironment();
  const std::optional<std::string> path =
      rowfall::SettingsFilePath(environment.xdgConfigHome, environment.home);
  if (path) {
    for (const std::string& warning : rowfall::LoadSettingsFile(settings, *path)) {
      std::fprintf(stderr, "rowfall: %s\n", warning.c_str());
    }
  }
  return line.ApplyTo(settings);
}

// --board-scores: the shared board's table, or one line saying why there is none.
int ShowBoardScores(const rowfall::Settings& settings) {
  if (settings.board.empty()) {
    std::fputs(
        "rowfall: --board-scores: no board is set: give --board=URL, or board = URL in "
        "the settings file\n",
        stderr);
    return kBadArguments;
  }
  std::string error;
  const std::optional<std::string> text = rowfall::BoardScoresText(
      settings.board, rowfall::BoardGet(settings.board, "/api/scores?limit=100"), &error);
  if (!text) {
    std::fprintf(stderr, "rowfall: %s\n", error.c_str());
    return 1;
  }
  return Print(*text);
}

// --daily: the board's game of the day, whose clock the run starts from; or one line saying
// why there is none, and the exit status.
int FetchDailyGame(const rowfall::Settings& settings, Session& session) {
  if (settings.board.empty()) {
    std::fputs(
        "rowfall: --daily: no board is set: give --board=URL, or board = URL in the settings "
        "file\n",
        stderr);
    return kBadArguments;
  }
  std::string error;
  const std::optional<rowfall::DailyGame> daily = rowfall::BoardDailyGame(
      settings.board, rowfall::BoardGet(settings.board, "/api/daily"), &error);
  if (!daily) {
    std::fprintf(stderr, "rowfall: --daily: %s\n", error.c_str());
    return 1;
  }
  session.startClock = daily->clock;
  const std::string clock = replay::ClockLine(daily->clock);  // "clock 13:45:12.34\n"
  std::fprintf(stderr, "rowfall: the game of the day %s: the run starts from %s\n",
               daily->date.c_str(), clock.substr(6, clock.size() - 7).c_str());
  return 0;
}

// $XDG_STATE_HOME/rowfall/WHAT (~/.local/state/rowfall/WHAT), or nullopt.
std::optional<std::string> StatePath(const std::string& what) {
  const rowfall::Environment environment = rowfall::ReadEnvironment();
  const std::optional<std::string> state =
      rowfall::XdgBaseFolder(environment.xdgStateHome, environment.home, ".local/state");
  if (!state) return std::nullopt;
  return *state + "/rowfall/" + what;
}

// The board key's file, or nullopt and why.
std::optional<std::string> BoardKeyFile(std::string* error) {
  std::optional<std::string> path = StatePath("board-key");
  if (!path) {
    *error = "no place for the board key: neither XDG_STATE_HOME nor HOME is an absolute path";
  }
  return path;
}

// --board-key-export prints the key (made first when there is none); --board-key-import reads
// one from standard input and keeps it.
int KeepBoardKey(rowfall::BoardKeyAction action) {
  std::string error;
  const std::optional<std::string> path = BoardKeyFile(&error);
  if (path && action == rowfall::BoardKeyAction::kExport) {
    if (const std::optional<std::string> key = rowfall::BoardKey(*path, &error)) {
      return Print(*key + "\n");
    }
  } else if (path) {
    std::string text, reason;
    constexpr size_t kLongestInput = 4096;
    const rowfall::files::FileRead read =
        rowfall::files::ReadAll(STDIN_FILENO, kLongestInput, &text, &reason);
    std::string note;
    if (read == rowfall::files::FileRead::kTooLarge) {
      error = "--board-key-import: standard input holds more than a board key";
    } else if (read != rowfall::files::FileRead::kRead) {
      error = "--board-key-import: cannot read standard input: " + reason;
    } else if (rowfall::ImportBoardKey(*path, text, &note, &error)) {
      Warn(note);
      return 0;
    } else {
      error = "--board-key-import: " + error;
    }
  }
  Warn(error);
  return 1;
}

// With a board set, the sender of the games that prove their scores, and of those that waited
// in the outbox; the history hands each game over as it ends. Without a name nothing is sent,
// said once.
void StartBoard(Session& session, const rowfall::Settings& settings) {
  if (settings.board.empty()) return;
  const std::string board = replay::Printable(settings.board);
  if (settings.name.empty()) {
    Warn("no game is sent to the board at " + board +
         " without a name: give --name=NAME, or name = NAME in the settings file (1 to 16 "
         "printable ASCII characters)");
    return;
  }
  const std::optional<std::string> outbox = StatePath("outbox");
  if (!outbox) {
    Warn("no game is sent to the board: neither XDG_STATE_HOME nor HOME is an absolute path");
    return;
  }
  std::string error;
  const std::optional<std::string> keyFile = BoardKeyFile(&error);
  std::optional<std::string> key = keyFile ? rowfall::BoardKey(*keyFile, &error) : std::nullopt;
  rowfall::BoardSender::Send send;
  if (key) {
    send = [url = settings.board, player = rowfall::BoardPlayer{settings.name, *key}](
               std::string_view recording, const std::atomic<bool>& abandon) {
      return rowfall::BoardPostGame(url, player, recording, &abandon);
    };
  } else {
    Warn(error + "; the games wait in " + *outbox + " and none is sent to the board");
  }
  session.sender = std::make_unique<rowfall::BoardSender>(rowfall::BoardSender::Parts{
      rowfall::Outbox(*outbox), settings.board, std::move(send),
      rowfall::scores::SystemClocks().seconds,
      [](const std::string& line) { std::fprintf(stderr, "rowfall: %s\n", line.c_str()); }});
  if (session.history == nullptr) {
    if (!settings.history) Warn("no game is kept (history = no), so none is sent to the board");
    return;
  }
  session.history->onProved = [sender = session.sender.get()](
                                  const std::string& name, const std::string& recording,
                                  const rowfall::scores::ProvedGame& proved) {
    sender->Offer(name, recording, proved.score);
  };
}

}  // namespace

int main(int argc, char** argv) {
  // A recording that reaches the file-size limit fails as on a full disk, said once; play goes
  // on.
  rowfall::replay::IgnoreFileSizeSignal();
  const std::span<const char* const> arguments(argv + 1,
                                               static_cast<size_t>(argc > 0 ? argc - 1 : 0));
  const rowfall::CommandLine line = rowfall::ParseCommandLine(arguments);
  switch (line.action) {
    case rowfall::CommandAction::kShowHelp:
      return Print(rowfall::HelpText());
    case rowfall::CommandAction::kShowVersion:
      return Print(rowfall::VersionText(ROWFALL_VERSION));
    case rowfall::CommandAction::kMisuse:
      std::fputs(rowfall::MisuseText(line).c_str(), stderr);
      return kBadArguments;
    case rowfall::CommandAction::kPlay:
      break;
  }
  const rowfall::Settings settings = GatherSettings(line);
  if (line.showBoardScores) return ShowBoardScores(settings);
  if (line.boardKey != rowfall::BoardKeyAction::kNone) return KeepBoardKey(line.boardKey);
  Session session;
  if (line.playDaily) {
    if (const int status = FetchDailyGame(settings, session)) return status;
  }
  const bool replaying = !line.replayPath.empty() || line.replayBest != 0;
  const bool table = line.showScores || line.replayBest != 0;
  StartScores(session, table                            ? ScoreUse::kRebuild
                       : settings.history && !replaying ? ScoreUse::kKeep
                                                        : ScoreUse::kShow);
  if (table && !session.store) return 1;
  if (line.showScores) return Print(rowfall::ScoresText(*session.store, session.best));
  if (!line.recordPath.empty()) {
    if (const int status = StartRecording(session, line.recordPath)) return status;
  }
  std::string replayPath = line.replayPath;
  if (line.replayBest != 0) {
    std::string error;
    const std::optional<std::string> path =
        rowfall::BestRecordingPath(*session.store, session.best, line.replayBest, &error);
    if (!path) {
      std::fprintf(stderr, "rowfall: --replay-best=%d: %s\n", line.replayBest, error.c_str());
      return kBadArguments;
    }
    replayPath = *path;
  }
  if (!replayPath.empty()) {
    if (const int status =
            LoadReplay(session, replayPath, !line.videoPath.empty(), line.replayBest != 0)) {
      return status;
    }
  }
  if (!line.videoPath.empty()) return MakeVideo(session, line);
  if (replayPath.empty()) StartBoard(session, settings);
  const int status = Play(settings, session);
  // The window is closed: a send still going gets a short while, then waits for the next start.
  if (session.sender != nullptr) session.sender->Finish(rowfall::kLastSendBound);
  return status;
}
