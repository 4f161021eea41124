// Recording what is played, as a script: a decorator over a machine's keyboard and clock that
// any machine (the window, the headless machine in the tests) wraps around its own, told the
// program's events like any observer. The script it writes replays the same game on every
// machine: the clock reading that seeded the random numbers, every change of the shift state
// the game read, and every key the game took, each at the place of the program where it was
// read or taken; at every wave's end and game's end a checkpoint.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "files/whole_file.h"
#include "game/game.h"
#include "machine/machine.h"
#include "replay/timeline.h"

namespace rowfall::replay {

// Where a recording goes as it is made.
class RecordingSink {
 public:
  virtual ~RecordingSink() = default;
  // Adds `text` for good, then `provisionalEnd`, the line that ends the recording for now and
  // that the next call replaces, so that what stands written is a whole recording after every
  // call. False, and the reason, when it cannot write.
  virtual bool Write(std::string_view text, std::string_view provisionalEnd,
                     std::string* error) = 0;
};

// A file. Each write is one system call of the new lines and the new provisional end in place
// of the old one; a file that cannot be written at a place (a pipe, a terminal) gets the lines
// alone, appended. A write that the disk cuts short (it is full, or the file reached the
// size the process may write) is cut back to its last whole line, so the file never ends
// inside a line.
class RecordingFile final : public RecordingSink {
 public:
  // The recording is written to a new file beside `path`, which takes the place of `path`
  // only at Commit: a run that never starts (no display) leaves an existing file as it was. A
  // symbolic link is followed to the file it names. Where `path` names something other than a
  // regular file (a pipe, a terminal, /dev/null) the recording goes to it at once. nullptr,
  // and the reason, when the file cannot be created.
  static std::unique_ptr<RecordingFile> Create(const std::string& path, std::string* error);
  // Removes the new file if it never took its place.
  ~RecordingFile() override;
  RecordingFile(const RecordingFile&) = delete;
  RecordingFile& operator=(const RecordingFile&) = delete;

  // The new file takes the place of the old (synced and renamed over it); false, and the
  // reason, if it cannot, and then the old file stands as it was. Writes before and after go
  // on in the same file.
  bool Commit(std::string* error);

  bool Write(std::string_view text, std::string_view provisionalEnd, std::string* error) override;

 private:
  RecordingFile(int fd, bool seekable) : fd_(fd), seekable_(seekable) {}

  int fd_;
  bool seekable_;
  // A regular file's new file beside it, which takes its place at Commit.
  files::NewFile newFile_;
  uint64_t committed_ = 0;  // bytes written for good
  uint64_t size_ = 0;       // bytes in the file, with the provisional end
};

// Memory, for a machine that keeps its recording until it is asked for it (the web page).
class RecordingText final : public RecordingSink {
 public:
  bool Write(std::string_view text, std::string_view provisionalEnd, std::string*) override {
    lines_.append(text);
    end_.assign(provisionalEnd);
    return true;
  }
  // What was played so far, without the line that ends the recording for now.
  const std::string& Lines() const { return lines_; }
  // The recording as a file of it would stand now: the lines and, after them, the end.
  std::string Whole() const { return lines_ + end_; }

 private:
  std::string lines_;
  std::string end_;
};

class Recorder final : public Keyboard, public Clock, public PlaceTracker {
 public:
  // `version` is named in the recording's first line.
  Recorder(RecordingSink& sink, std::string_view version);

  // Writes the first line, so that a file that takes nothing is found before anything runs;
  // false, and the reason, if it cannot.
  bool Begin(std::string* error);
  // The machine's keyboard and clock, which the recorder stands in front of, and the display
  // whose surface the checkpoints hash.
  void Wrap(Keyboard& keyboard, Clock& clock, Display& display);
  // The game whose state the checkpoints read; set before the program runs. Other listeners
  // hear the program's events beside the recorder through RunObservers.
  void Watch(const Game& game);

  // Keyboard and Clock: what the machine's own report, noted on the way.
  uint8_t ReadShiftState() override;
  Key PollKey() override;
  ClockReading ReadClock() override;

  // The places the recording names are the tracker's; these two also write.
  void AfterFramePass() override;
  void OnGameStarted() override;
  void OnGameEnded() override;

  // Writes the rest: the program has exited, and the recording ends where the program did.
  void Finish();

  // Told once, with the reason, when a write fails; the recording stops there and the game
  // goes on.
  std::function<void(const std::string& reason)> onWriteFailure;

 private:
  void Add(const std::string& line);
  void AddCheckpoint(const FramePosition& at);
  // Writes what has gathered, ending the recording for now at `end` (a stop there).
  void Flush(const std::string& end);

  RecordingSink& sink_;
  Keyboard* keyboard_ = nullptr;
  Clock* clock_ = nullptr;
  const Game* game_ = nullptr;
  Display* display_ = nullptr;

  std::string pending_;
  bool clockRead_ = false;
  uint8_t held_ = 0;
  int passesSinceFlush_ = 0;
  bool failed_ = false;
};

// The version a recording names in its first line, or empty if it names none.
std::string RecordedVersion(std::string_view script);

// A recording (its first line names a version) whose last line has no newline at its end was
// cut short as it was written or copied (a full disk, a killed copy): what is left of that
// line may mean something else, or nothing, so it is dropped and its line number returned for
// the player to say so; 0 when nothing was cut. A script written by hand is left as it is.
int DropCutLine(std::string* script);

// What every program that reads a recording says of a last line cut short, after its number.
inline constexpr const char* kCutLineWords =
    "the recording's last line is cut short (no newline at its end)";

}  // namespace rowfall::replay
