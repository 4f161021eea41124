#include "replay/recorder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "replay/checkpoint.h"

namespace rowfall::replay {
namespace {

constexpr std::string_view kHeader = "# rowfall ";
constexpr std::string_view kHeaderTail = " recording";

// The provisional end is padded to this width, so that the next write, which is at least one
// such line long, always covers the last one whole.
constexpr size_t kEndWidth = 72;

// Unwritten lines are written at least this often, in frame passes (about a second).
constexpr int kFlushPasses = 70;

std::string Padded(std::string line) {
  if (line.size() + 1 < kEndWidth) line.resize(kEndWidth - 1, ' ');
  return line + "\n";
}

}  // namespace

std::unique_ptr<RecordingFile> RecordingFile::Create(const std::string& path, std::string* error) {
  struct stat info {};
  const bool exists = ::stat(path.c_str(), &info) == 0;
  if (exists && !S_ISREG(info.st_mode)) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) {
      *error = std::strerror(errno);
      return nullptr;
    }
    return std::unique_ptr<RecordingFile>(new RecordingFile(fd, false));
  }
  // The file named, through any symbolic links; the new one is made in its directory, so
  // that the rename stays on one file system.
  std::string target = path;
  if (exists) {
    if (char* real = ::realpath(path.c_str(), nullptr)) {
      target = real;
      std::free(real);
    }
  }
  // The new file keeps the old one's permissions; a new one gets the usual.
  const mode_t umask = ::umask(0);
  ::umask(umask);
  const mode_t mode = exists ? info.st_mode & 07777 : 0666 & ~umask;
  std::unique_ptr<RecordingFile> file(new RecordingFile(-1, true));
  if (!file->newFile_.Create(target, mode, error)) return nullptr;
  file->fd_ = file->newFile_.Fd();
  return file;
}

RecordingFile::~RecordingFile() {
  // A new file closes, and goes if it never took its place, with newFile_.
  if (!seekable_) ::close(fd_);
}

bool RecordingFile::Commit(std::string* error) {
  return newFile_.Commit(error);
}

bool RecordingFile::Write(std::string_view text, std::string_view provisionalEnd,
                          std::string* error) {
  std::string block(text);
  if (seekable_) block.append(provisionalEnd);
  size_t done = 0;
  while (done < block.size()) {
    const ssize_t n = seekable_ ? ::pwrite(fd_, block.data() + done, block.size() - done,
                                           static_cast<off_t>(committed_ + done))
                                : ::write(fd_, block.data() + done, block.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      *error = n < 0 ? std::strerror(errno) : "nothing could be written";
      if (seekable_ && done > 0) {
        // What was written ends inside a line, perhaps followed by what is left of the old
        // provisional end: the file is cut back to the last whole line written.
        const size_t lastLine = block.rfind('\n', done - 1);
        const size_t keep = lastLine == std::string::npos ? 0 : lastLine + 1;
        if (::ftruncate(fd_, static_cast<off_t>(committed_ + keep)) == 0) {
          size_ = committed_ + keep;
          committed_ += std::min(keep, text.size());
        }
      }
      return false;
    }
    done += static_cast<size_t>(n);
  }
  const uint64_t end = committed_ + block.size();
  if (seekable_ && end < size_ && ::ftruncate(fd_, static_cast<off_t>(end)) != 0) {
    *error = std::strerror(errno);
    return false;
  }
  committed_ += text.size();
  size_ = seekable_ ? end : committed_;
  return true;
}

Recorder::Recorder(RecordingSink& sink, std::string_view version) : sink_(sink) {
  pending_.append(kHeader).append(version).append(kHeaderTail);
  pending_ += ": replay it with rowfall --replay FILE, or rowfall-sim FILE\n";
}

bool Recorder::Begin(std::string* error) {
  if (!sink_.Write(pending_, "", error)) {
    failed_ = true;
    return false;
  }
  pending_.clear();
  return true;
}

void Recorder::Wrap(Keyboard& keyboard, Clock& clock, Display& display) {
  keyboard_ = &keyboard;
  clock_ = &clock;
  display_ = &display;
}

void Recorder::Watch(const Game& game) {
  game_ = &game;
  Follow(game.Progress());
}

void Recorder::Add(const std::string& line) {
  if (!failed_) pending_ += line;
}

uint8_t Recorder::ReadShiftState() {
  const uint8_t held = keyboard_->ReadShiftState();
  if (held != held_) {
    char mask[8];
    std::snprintf(mask, sizeof mask, "0x%02x", held);
    Add("at " + DescribePosition(Here()) + " hold " + mask + "\n");
    held_ = held;
  }
  return held;
}

Key Recorder::PollKey() {
  const Key key = keyboard_->PollKey();
  if (key.IsNone()) return key;
  const std::string name = KeyName(key);
  if (name.empty()) {
    Add("# here the game took a key that no name stands for: the replay may differ\n");
  } else {
    Add("at " + DescribePosition(Here()) + " key " + name + "\n");
  }
  return key;
}

ClockReading Recorder::ReadClock() {
  const ClockReading reading = clock_->ReadClock();
  // The first reading seeds the random numbers; the rest time the pauses, whose lengths the
  // replay takes from its own clock.
  if (!clockRead_) {
    clockRead_ = true;
    Add(ClockLine(reading));
    Flush("at attract 1 stop");
  }
  return reading;
}

void Recorder::AddCheckpoint(const FramePosition& at) {
  const GameState& s = game_->state;
  const auto surface = std::span<const uint8_t, kScreenPixels>(display_->Pixels(), kScreenPixels);
  Add("at " + DescribePosition(at) + " expect score=" + std::to_string(s.score) +
      " lives=" + std::to_string(s.lives) + " level=" + std::to_string(s.level) + " invadersLeft=" +
      std::to_string(s.invadersLeft) + " hash=" + HashText(SurfaceHash(surface)) + "\n");
}

void Recorder::Flush(const std::string& end) {
  if (failed_) return;
  std::string error;
  const std::string provisionalEnd = end.empty() ? std::string() : Padded(end);
  if (sink_.Write(pending_, provisionalEnd, &error)) {
    pending_.clear();
    passesSinceFlush_ = 0;
    return;
  }
  failed_ = true;
  pending_.clear();
  if (onWriteFailure) onWriteFailure(error);
}

void Recorder::Finish() {
  // The last provisional end gives way to a line that says the program exited here.
  Flush("# the program exited");
}

void Recorder::AfterFramePass() {
  const FramePosition here = Here();
  const FramePosition pass{here.game, here.wave, here.frame};
  PlaceTracker::AfterFramePass();
  const GameState& s = game_->state;
  // The frame loop ends after this pass: the wave is over.
  const bool waveEnds = s.waveCleared || s.gameOver || s.quitRequested;
  if (waveEnds) AddCheckpoint(pass);
  if (waveEnds || !pending_.empty() || ++passesSinceFlush_ >= kFlushPasses) {
    Flush("at " + DescribePosition(pass) + " stop");
  }
}

void Recorder::OnGameStarted() {
  // The key that started the game is written at once, so that whoever hears the game start
  // after the recorder (the kept games) has the run up to it.
  Flush("at " + DescribePosition(FramePosition{Here().game, 1, 0, 1}) + " stop");
}

void Recorder::OnGameEnded() {
  const FramePosition end = FramePosition::GameEnd(game_->Progress().game);
  AddCheckpoint(end);
  Flush("at " + DescribePosition(end) + " stop");
}

std::string RecordedVersion(std::string_view script) {
  const std::string_view first = script.substr(0, script.find('\n'));
  if (!first.starts_with(kHeader)) return {};
  const std::string_view rest = first.substr(kHeader.size());
  const size_t tail = rest.find(kHeaderTail);
  if (tail == std::string_view::npos || tail == 0) return {};
  return std::string(rest.substr(0, tail));
}

int DropCutLine(std::string* script) {
  if (script->empty() || script->back() == '\n' || RecordedVersion(*script).empty()) return 0;
  const size_t lastLine = script->rfind('\n');
  if (lastLine == std::string::npos) return 0;  // the first line itself: nothing is left
  script->resize(lastLine + 1);
  return static_cast<int>(std::count(script->begin(), script->end(), '\n')) + 1;
}

}  // namespace rowfall::replay
