#include "platform/sdl/present/opengl_probe.h"

#include <SDL.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "platform/sdl/present/gl_presenter.h"

extern char** environ;

namespace rowfall {
namespace {

// Set in the child's environment: the program it runs is the probe, not itself.
constexpr std::string_view kProbeVariable = "ROWFALL_OPENGL_PROBE";
// A child that has not answered by then is taken to have hung in the driver.
constexpr auto kAnswerTime = std::chrono::seconds(5);

// The answer on the pipe: 'R' and the renderer's name, or 'E' and why there is none.
void WriteAll(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += static_cast<size_t>(n);
  }
}

[[noreturn]] void AnswerAsTheProbe() {
  std::string answer;
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    answer = std::string("Eno video: ") + SDL_GetError();
  } else if (SDL_Window* probe =
                 SDL_CreateWindow("Rowfall", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 16,
                                  16, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN)) {
    std::string why;
    const std::optional<std::string> name = GlPresenter::RendererName(probe, &why);
    answer = name ? "R" + *name : "E" + why;
  } else {
    answer = std::string("Eno OpenGL window: ") + SDL_GetError();
  }
  WriteAll(STDOUT_FILENO, answer);
  // Nothing of the program the probe runs in is to run: neither its main nor its exit
  // handlers; the driver's threads and the display's connection end with the process.
  _exit(0);
}

// Before main: the probe's child answers and ends here, whatever program it was started as
// (the game, or a test or benchmark that opens the window).
[[maybe_unused]] const bool kAnswered = [] {
  if (std::getenv(std::string(kProbeVariable).c_str()) != nullptr) AnswerAsTheProbe();
  return false;
}();

// The parent's environment with the probe's mark and the video driver SDL runs on here.
std::vector<std::string> ChildEnvironment() {
  std::vector<std::string> entries;
  const std::string driverVariable = "SDL_VIDEODRIVER=";
  const std::string probeVariable = std::string(kProbeVariable) + "=";
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    const std::string_view text = *entry;
    if (text.starts_with(driverVariable) || text.starts_with(probeVariable)) continue;
    entries.emplace_back(text);
  }
  entries.push_back(probeVariable + "1");
  if (const char* driver = SDL_GetCurrentVideoDriver()) entries.push_back(driverVariable + driver);
  return entries;
}

// Reads the child's answer until it closes the pipe; false when the time is up first.
bool ReadAnswer(int fd, std::string* answer) {
  const auto deadline = std::chrono::steady_clock::now() + kAnswerTime;
  char buffer[512];
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd waiting{fd, POLLIN, 0};
    const int ready = poll(&waiting, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return ready == 0 ? false : true;
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return true;
    answer->append(buffer, static_cast<size_t>(n));
  }
}

}  // namespace

std::optional<std::string> ProbeOpenGlRenderer(std::string* why) {
  int pipeFds[2];
  if (pipe2(pipeFds, O_CLOEXEC) != 0) {
    *why = std::string("no OpenGL probe: ") + std::strerror(errno);
    return std::nullopt;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
  // The driver's own complaints stay out of the game's terminal: the reason comes back whole.
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  std::vector<std::string> environment = ChildEnvironment();
  std::vector<char*> envp;
  for (std::string& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);
  std::string name = "rowfall-opengl-probe";
  std::vector<char*> argv{name.data(), nullptr};
  pid_t child = 0;
  const int spawned =
      posix_spawn(&child, "/proc/self/exe", &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  close(pipeFds[1]);
  if (spawned != 0) {
    close(pipeFds[0]);
    *why = std::string("no OpenGL probe: ") + std::strerror(spawned);
    return std::nullopt;
  }
  std::string answer;
  const bool answered = ReadAnswer(pipeFds[0], &answer);
  close(pipeFds[0]);
  if (!answered) kill(child, SIGKILL);
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (!answered) {
    *why = "the OpenGL probe gave no answer within " + std::to_string(kAnswerTime.count()) + " s";
    return std::nullopt;
  }
  if (WIFSIGNALED(status)) {
    *why = std::string("the OpenGL probe died (") + strsignal(WTERMSIG(status)) + ")";
    return std::nullopt;
  }
  if (answer.size() > 1 && answer[0] == 'R') return answer.substr(1);
  *why =
      answer.size() > 1 && answer[0] == 'E' ? answer.substr(1) : "the OpenGL probe gave no answer";
  return std::nullopt;
}

}  // namespace rowfall
