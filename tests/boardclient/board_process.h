// A real rowfall-board on 127.0.0.1 (any free port) over SQLite in a fresh temporary folder,
// stopped when the test ends; and the rowfall program run with its state in that folder.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "test_files.h"

namespace rowfall::testing {

using test_support::KeptGame;
using test_support::ReadText;

inline std::string FreshFolder(const std::string& name) {
  return test_support::FreshFolder("board_client", name);
}

class BoardProcess {
 public:
  explicit BoardProcess(const std::string& folder) {
    int out[2];
    if (pipe(out) != 0) return;
    const std::string database = "sqlite:" + folder + "/board.sqlite";
    pid_ = fork();
    if (pid_ == 0) {
      dup2(out[1], 1);
      close(out[0]);
      close(out[1]);
      execl(ROWFALL_BOARD_PROGRAM, ROWFALL_BOARD_PROGRAM, "--listen", "127.0.0.1:0", "--database",
            database.c_str(), "--workers", "1", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(out[1]);
    // The first line says where it listens; reading it waits for the board to be ready.
    std::string line;
    char c = 0;
    while (read(out[0], &c, 1) == 1 && c != '\n') line += c;
    close(out[0]);
    const std::string marker = "listening on ";
    const size_t at = line.find(marker);
    if (at == std::string::npos) return;
    const size_t end = line.find('/', at + marker.size() + 7);
    url_ = line.substr(at + marker.size(), end - at - marker.size());
  }
  ~BoardProcess() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }
  BoardProcess(const BoardProcess&) = delete;
  BoardProcess& operator=(const BoardProcess&) = delete;

  // "http://127.0.0.1:PORT", or empty when the board did not start.
  const std::string& url() const { return url_; }

 private:
  pid_t pid_ = -1;
  std::string url_;
};

struct ProgramRun {
  int status = -1;
  std::string out;
  std::string err;
};

// The rowfall program with `arguments`, its settings, data and state under `folder`, with
// `input` on its standard input.
inline ProgramRun RunRowfall(const std::string& folder, const std::vector<std::string>& arguments,
                             const std::string& input = "") {
  const std::string in = folder + "/stdin", out = folder + "/stdout", err = folder + "/stderr";
  std::ofstream(in, std::ios::binary) << input;
  const pid_t pid = fork();
  if (pid == 0) {
    const int i = open(in.c_str(), O_RDONLY),
              o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600),
              e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(i, 0);
    dup2(o, 1);
    dup2(e, 2);
    setenv("XDG_CONFIG_HOME", (folder + "/config").c_str(), 1);
    setenv("XDG_DATA_HOME", (folder + "/data").c_str(), 1);
    setenv("XDG_STATE_HOME", (folder + "/state").c_str(), 1);
    std::vector<char*> argv{const_cast<char*>(ROWFALL_PROGRAM)};
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(ROWFALL_PROGRAM, argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadText(out), ReadText(err)};
}

}  // namespace rowfall::testing
