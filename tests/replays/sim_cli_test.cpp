// rowfall-sim as a command: its exit statuses, its messages and what it prints where.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// Runs the rowfall-sim binary through the shell and checks what a caller would see of it. Sim
// saves a script's text and passes its path to SimWith, which builds the command, sends both
// output streams to files and reads them back into an Outcome. The file names repeat within a
// test, so each run replaces the script and captures of the one before, while an Outcome keeps its
// own copies. The tests expect status 0 for a run that ends normally, 1 for an output that fails
// during the run, 2 for a refused script or command line and 3 for a failed checkpoint.
struct Outcome {
  int status = -1;
  std::string out;
  std::string err;
};

// Reads the file byte for byte, with no newline translation. A file that cannot be opened gives an
// empty string, which is what SimWith gets for standard output when it was sent elsewhere.
std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Each test has files of its own, since ctest runs the tests side by side, and so does each
// process, since builds in other trees may be testing at the same time.
std::string TempPath(const std::string& name) {
  // current_test_info() is null outside a running test, so this can be called from a test body or
  // its helpers but not from a static initialiser.
  return ::testing::TempDir() + "sim_cli_" + std::to_string(getpid()) + "_" +
         ::testing::UnitTest::GetInstance()->current_test_info()->name() + "_" + name;
}

// Runs rowfall-sim with the given arguments, a piece of shell; stdout and stderr are kept.
// `stdoutTo` sends the standard output elsewhere instead (a shell redirection).
Outcome SimWith(const std::string& args, const std::string& stdoutTo = "") {
  const std::string out = TempPath("stdout"), err = TempPath("stderr");
  // With `stdoutTo` set the shell does not create this file, and the output of an earlier run in
  // the same test would be read as this one's.
  std::remove(out.c_str());
  // The program's path is quoted but `args` is not, so callers quote their own paths and may add
  // redirections such as "- <&-". With no `stdoutTo` the command ends in >'...stdout'
  // 2>'...stderr'.
  const std::string command = std::string("'") + ROWFALL_SIM_PATH + "' " + args + " " +
                              (stdoutTo.empty() ? ">'" + out + "'" : stdoutTo) + " 2>'" + err + "'";
  const int raw = std::system(command.c_str());
  Outcome o;
  // system() returns a wait status, not an exit status. A shell that did not exit normally gives
  // -1, which no test expects.
  o.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  o.out = Slurp(out);
  o.err = Slurp(err);
  return o;
}

// The path is the same for every call within a test, so a second script overwrites the first.
// Binary mode keeps NUL and other control bytes as given.
std::string WriteScript(const std::string& scriptText) {
  const std::string script = TempPath("script.sim");
  std::ofstream(script, std::ios::binary) << scriptText;
  return script;
}

// Runs rowfall-sim on a script with the given text; `args` follow the script's path.
Outcome Sim(const std::string& scriptText, const std::string& args = "") {
  // The script's path comes first, in quotes, so any further file name in `args` counts as a
  // second script.
  std::string command = "'";
  command += WriteScript(scriptText);
  command += "' ";
  command += args;
  return SimWith(command);
}

// A message is a single line: one newline, at its end.
bool OneLine(const std::string& text) {
  return text.find('\n') == text.size() - 1;
}

// A valid script that prints one line at its first refresh, so an empty standard output shows that
// the run never began.
constexpr const char* kShortRun = "at refresh 1 dump state score\nat refresh 100 stop\n";

TEST(SimCommand, BadScriptsStopBeforeRunningWithStatus2AndTheLine) {
  const struct {
    std::string script;
    std::string message;
  } cases[] = {
      {"# a comment\n\nat refresh 1 dump state score\nfoo\n", ":4: unknown directive \"foo\"\n"},
      {"at refresh 1 hold 0x1ff\n", ":1: bad mask \"0x1ff\""},
      {"at refresh 1 dump state invadersleft\n", ":1: unknown variable \"invadersleft\"\n"},
      {"at wave 2 frame 1 stop\nat wave 1 frame 9 stop\n",
       ":2: game 1 wave 1 frame 9 lies in the past"},
      // A NUL would cut the name short, and the screen would go to another file.
      {std::string("at refresh 1 dump screen shot.png\0.txt\n", 38),
       ":1: control byte \\x00 in the file name \"shot.png\\x00.txt\"\n"},
      {"at refresh 1 dump screen \x1b[2Jshot.png\n",
       ":1: control byte \\x1b in the file name \"\\x1b[2Jshot.png\"\n"},
      {"at refresh 1 dump state " + std::string(5000, 'x') + "\n",
       ":1: unknown variable \"" + std::string(40, 'x') + "…\"\n"},
      {"at refresh 1 key \x07\n", ":1: unknown key \"\\x07\"\n"},
  };
  for (const auto& c : cases) {
    const Outcome o = Sim(c.script);
    EXPECT_EQ(o.status, 2) << c.script;
    EXPECT_EQ(o.out, "") << "nothing ran: " << c.script;
    // Only the start is compared, since some cases give just the first part of the message;
    // OneLine covers the rest.
    EXPECT_TRUE(o.err.starts_with("rowfall-sim: " + TempPath("script.sim") + c.message)) << o.err;
    EXPECT_TRUE(OneLine(o.err)) << o.err;
  }
}

TEST(SimCommand, ScriptsThatCannotBeReadStopWithStatus2) {
  // The arguments are shell text: "- <&-" starts the program with standard input closed, so
  // reading it fails as a bad descriptor. A directory is refused with the system's own reason.
  const struct {
    std::string args;
    std::string message;
  } cases[] = {
      // Read whole, /dev/zero would fill the memory.
      {"/dev/zero", "rowfall-sim: script \"/dev/zero\" is larger than 16 MiB\n"},
      {"'" + ::testing::TempDir() + "'",
       "rowfall-sim: cannot read script \"" + ::testing::TempDir() + "\": Is a directory\n"},
      {"- <&-", "rowfall-sim: cannot read script \"-\": Bad file descriptor\n"},
      {"/nonexistent-dir/x.sim",
       "rowfall-sim: cannot read script \"/nonexistent-dir/x.sim\": No such file or directory\n"},
  };
  for (const auto& c : cases) {
    const Outcome o = SimWith(c.args);
    EXPECT_EQ(o.status, 2) << c.args;
    EXPECT_EQ(o.out, "") << c.args;
    EXPECT_EQ(o.err, c.message) << c.args;
  }
  // The same "-" with a file behind it: the script runs and its dump is the entire output.
  const Outcome piped = SimWith("- <'" + WriteScript(kShortRun) + "'");
  EXPECT_EQ(piped.status, 0) << "standard input is read as the script: " << piped.err;
  EXPECT_EQ(piped.out, "refresh=1 game=0 wave=0 frame=0 score=0\n");
}

// No output may overwrite the script or another output, whatever names they go by: the
// files themselves are compared.
TEST(SimCommand, OutputsThatAreTheScriptOrEachOtherAreRefused) {
  const std::string script = WriteScript(kShortRun);
  const std::string link = TempPath("link.sim"), log = TempPath("log.txt");
  // link() fails if the new name exists, and a leftover log would upset the check below that none
  // remains.
  std::remove(link.c_str());
  std::remove(log.c_str());
  // A hard link is a second name for the same file with nothing in the path to show it, so
  // comparing path texts or resolving symbolic links would miss the clash.
  ASSERT_EQ(::link(script.c_str(), link.c_str()), 0);
  // Puts "./" after the temporary directory, as in /tmp/./name for /tmp/name: another spelling of
  // the same file.
  const std::string sameLog = ::testing::TempDir() + "./" + log.substr(::testing::TempDir().size());
  // Where `stdoutTo` is set, the shell opens the file before the program starts. The script is
  // therefore opened with ">>", as ">" would empty it before the program could compare anything.
  const struct {
    std::string args;
    std::string stdoutTo;
    std::string message;
  } cases[] = {
      {"--fm-log '" + script + "'", "",
       "--fm-log \"" + script + "\" is the same file as the script"},
      {"--wav '" + script + "'", "", "--wav \"" + script + "\" is the same file as the script"},
      {"--frame-hashes '" + link + "'", "",
       "--frame-hashes \"" + link + "\" is the same file as the script"},
      {"--fm-log '" + log + "' --wav '" + sameLog + "'", "",
       "--wav \"" + sameLog + "\" is the same file as --fm-log \"" + log + "\""},
      {"--frame-hashes '" + log + "'", ">'" + log + "'",
       "--frame-hashes \"" + log + "\" is the same file as standard output"},
      {"", ">>'" + link + "'", "standard output is the script"},
  };
  for (const auto& c : cases) {
    const Outcome o = SimWith("'" + script + "' " + c.args, c.stdoutTo);
    EXPECT_EQ(o.status, 2) << c.args;
    EXPECT_EQ(o.err, "rowfall-sim: " + c.message + "\n") << c.args;
    EXPECT_EQ(Slurp(script), kShortRun) << "the script is left as it was: " << c.args;
    // With a redirection the shell itself may have created the log, so its absence can only be
    // asked for without one.
    if (c.stdoutTo.empty()) {
      EXPECT_FALSE(std::ifstream(log).good()) << "a file made for the run is removed again";
    }
    std::remove(log.c_str());
  }
  const Outcome discarded = SimWith("'" + script + "' --fm-log /dev/null --wav /dev/null");
  EXPECT_EQ(discarded.status, 0) << "outputs may share a file that is not a regular file: "
                                 << discarded.err;
  // A screenshot's clash with the log ends the run with status 1, not 2, and the message names the
  // script's line. The log's path is absolute, so without --dump-anywhere the name would be
  // refused for that reason first.
  const Outcome screen =
      Sim("at refresh 2 dump screen " + log + "\n", "--dump-anywhere --fm-log " + log);
  EXPECT_EQ(screen.status, 1);
  EXPECT_EQ(screen.err, "rowfall-sim: " + TempPath("script.sim") + ":1: cannot write \"" + log +
                            "\": it is the script or another output of the run\n");
}

// A script's screenshots stay inside the working directory, whatever a shared script names:
// no absolute path, no "..", no symbolic link on the way or at the end, no pipe; the
// --dump-anywhere of tests and tools lifts the rule.
TEST(SimCommand, AScriptWritesItsScreensOnlyInsideTheWorkingDirectory) {
  const std::string base = TempPath("places");
  const std::string work = base + "/work", elsewhere = base + "/elsewhere";
  // Builds work/ with a subdirectory, a link to a file, a link to a directory and a pipe, and
  // elsewhere/ with the file the first link points to. The word "precious" in that file shows
  // whether anything was written through the link.
  ASSERT_EQ(std::system(("rm -rf '" + base + "' && mkdir -p '" + work + "/sub' '" + elsewhere +
                         "' && echo precious >'" + elsewhere + "/file' && ln -s '" + elsewhere +
                         "/file' '" + work + "/link.png' && ln -s '" + elsewhere + "' '" + work +
                         "/out' && mkfifo '" + work + "/fifo.png'")
                            .c_str()),
            0);
  // Names refused for their form, an absolute path or a "..", give status 2; names refused for
  // what stands on the disk give status 1. "./sub/../shot.png" would end up inside work/ and is
  // refused all the same. The --dump-anywhere cases come last because the first of them overwrites
  // elsewhere/file and the loop then removes it, which would fail the "precious" check of a later
  // case.
  const struct {
    const char* name;
    bool anywhere;
    int status;
    std::string message;  // on stderr after "script.sim:1: "; empty for none
    std::string written;  // the file the screenshot went to, empty for none
  } cases[] = {
      {"sub/shot.png", false, 0, "", work + "/sub/shot.png"},
      {"./sub/../shot.png", false, 2,
       "dump screen \"./sub/../shot.png\" lies outside the working directory: it goes up a "
       "directory with \"..\" (--dump-anywhere allows it)",
       ""},
      {"../elsewhere/new.png", false, 2,
       "dump screen \"../elsewhere/new.png\" lies outside the working directory: it goes up a "
       "directory with \"..\" (--dump-anywhere allows it)",
       ""},
      {"/dev/null/x.png", false, 2,
       "dump screen \"/dev/null/x.png\" lies outside the working directory: it is an absolute "
       "path (--dump-anywhere allows it)",
       ""},
      {"link.png", false, 1,
       "will not write \"link.png\": it is a symbolic link, which a script's output never "
       "follows",
       ""},
      {"out/new.png", false, 1,
       "will not write \"out/new.png\": \"out\" is a symbolic link, which a script's output "
       "never follows",
       ""},
      {"fifo.png", false, 1, "will not write \"fifo.png\": it is not a regular file", ""},
      {"link.png", true, 0, "", elsewhere + "/file"},
      {"../elsewhere/new.png", true, 0, "", elsewhere + "/new.png"},
  };
  for (const auto& c : cases) {
    const std::string script = TempPath("script.sim");
    std::ofstream(script) << "at refresh 2 dump screen " << c.name << "\nat refresh 3 stop\n";
    const std::string err = TempPath("stderr");
    // The shell changes into work/ first, since relative screenshot names are taken from the
    // working directory; SimWith would run in the test's own. --quiet keeps the summary away, so a
    // successful run leaves standard error empty.
    const int raw =
        std::system(("cd '" + work + "' && '" + ROWFALL_SIM_PATH + "' '" + script + "' --quiet" +
                     (c.anywhere ? " --dump-anywhere" : "") + " 2>'" + err + "'")
                        .c_str());
    EXPECT_EQ(WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, c.status) << c.name;
    EXPECT_EQ(Slurp(err),
              c.message.empty() ? "" : "rowfall-sim: " + script + ":1: " + c.message + "\n")
        << c.name;
    if (!c.written.empty()) {
      // A PNG file starts with the byte 0x89 and then the letters "PNG", which are bytes 1 to 3.
      EXPECT_EQ(Slurp(c.written).substr(1, 3), "PNG") << c.name;
    }
    // These hold whether the case was refused or wrote inside work/: the linked file is intact and
    // nothing new stands outside.
    if (!c.anywhere) {
      EXPECT_EQ(Slurp(elsewhere + "/file"), "precious\n") << c.name;
      EXPECT_FALSE(std::filesystem::exists(elsewhere + "/new.png")) << c.name;
      EXPECT_FALSE(std::filesystem::exists(base + "/shot.png")) << c.name;
    }
    if (!c.written.empty()) std::filesystem::remove(c.written);
  }
  std::filesystem::remove_all(base);
}

TEST(SimCommand, BadCommandLinesEndWithStatus2) {
  // Each case follows a valid script, so the fault lies in the options alone, and "second.sim" is
  // one script too many. The printf runs in the shell and puts a real escape byte into the file
  // name. The 300-letter option is cut to 40 characters, the two dashes and 38 letters.
  const struct {
    std::string args;
    std::string message;
  } cases[] = {
      {"--frobnicate", "unknown option \"--frobnicate\""},
      {"--max-refreshes", "option --max-refreshes needs a value"},
      {"--max-refreshes ten",
       "bad number \"ten\" for --max-refreshes (0 to 18446744073709551615)\n"},
      {"--max-refreshes=-5", "bad number \"-5\""},
      {"--fm-log /nonexistent-dir/fm.txt",
       "cannot create \"/nonexistent-dir/fm.txt\" for --fm-log: No such file or directory\n"},
      {"--frame-hashes /nonexistent-dir/h.txt",
       "cannot create \"/nonexistent-dir/h.txt\" for --frame-hashes: No such file or directory\n"},
      {"--wav /nonexistent-dir/s.wav", "cannot create \"/nonexistent-dir/s.wav\" for --wav"},
      {"second.sim", "more than one script"},
      {"--fm-log \"$(printf 'fm\\033[2J.txt')\"",
       "control byte \\x1b in the file name \"fm\\x1b[2J.txt\" for --fm-log\n"},
      {"--" + std::string(300, 'q'), "unknown option \"--" + std::string(38, 'q') + "…\"\n"},
  };
  for (const auto& c : cases) {
    const Outcome o = Sim(kShortRun, c.args);
    EXPECT_EQ(o.status, 2) << c.args;
    EXPECT_EQ(o.out, "") << c.args;
    // Keeps the first line with its newline, so messages ending in "\n" can match. If there were
    // no newline, npos + 1 is 0, the line is empty and the search fails.
    const std::string first = o.err.substr(0, o.err.find('\n') + 1);
    EXPECT_NE(first.find(c.message), std::string::npos) << c.args << ": " << o.err;
  }
}

// A command line that is wrong is said in one line, then where the usage is, as the game's
// own command line does; nothing else is printed.
TEST(SimCommand, AWrongCommandLineIsOneLineAndThePointerToHelp) {
  // SimWith adds no script, so the empty string stands for a command line with nothing on it. In
  // "-x --help" the bad option comes first and the help is never reached.
  for (const std::string args :
       {"--frobnicate", "--quiet=yes", "--wav", "--from 5", "", "--version=1", "-x --help"}) {
    const Outcome o = SimWith(args);
    EXPECT_EQ(o.status, 2) << args;
    EXPECT_EQ(o.out, "") << args;
    const size_t first = o.err.find('\n');
    ASSERT_NE(first, std::string::npos) << args;
    // rfind with position 0 can only match at the very start, so this tests a prefix.
    EXPECT_EQ(o.err.rfind("rowfall-sim: ", 0), 0u) << args << ": " << o.err;
    EXPECT_EQ(o.err.substr(first + 1), "Try 'rowfall-sim --help'.\n") << args << ": " << o.err;
  }
}

TEST(SimCommand, VersionAndHelpEndTheReadingWhereTheyStand) {
  // The bad option after --version is never met, and neither is the second script of the last
  // case; either would otherwise end with status 2.
  for (const std::string args : {"--version", "--version --frobnicate", "a.sim --version b.sim"}) {
    const Outcome o = SimWith(args);
    EXPECT_EQ(o.status, 0) << args;
    EXPECT_EQ(o.err, "") << args;
    // ROWFALL_VERSION is a string literal joined to its neighbours at compile time, so the binary
    // and this test must be built with the same version.
    EXPECT_EQ(o.out.rfind("rowfall-sim " ROWFALL_VERSION "\nCopyright (C) ", 0), 0u) << o.out;
    EXPECT_NE(o.out.find("GPL-2.0-or-later"), std::string::npos) << o.out;
  }
  const Outcome help = SimWith("--help --frobnicate");
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("  --version "), std::string::npos) << help.out;
}

// The usage goes to standard output and fits an 80-column terminal.
TEST(SimCommand, HelpFitsEightyColumns) {
  const Outcome o = SimWith("--help");
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.err, "");
  ASSERT_EQ(o.out.rfind("usage: rowfall-sim SCRIPT", 0), 0u) << o.out;
  std::istringstream lines(o.out);
  // The limit of 79 leaves the last column free. size() counts bytes, so a character outside ASCII
  // counts more than once.
  for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 79u) << line;
}

TEST(SimCommand, AScreenThatCannotBeWrittenIsOneLineWithLibpngsReason) {
  // /dev/full can be opened but fails each write for lack of space, so the error comes from
  // libpng's writing and not from opening the file. The path is absolute, hence --dump-anywhere.
  const Outcome o = Sim("at refresh 2 dump screen /dev/full\n", "--dump-anywhere");
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.err, "rowfall-sim: " + TempPath("script.sim") +
                       ":1: cannot write \"/dev/full\": libpng: Write Error\n");
}

// An output that reaches the file-size limit (ulimit -f) fails as on a full disk, one line and
// status 1, instead of the limit's signal ending the run.
TEST(SimCommand, AnOutputPastTheFileSizeLimitEndsAsOnAFullDisk) {
  // The run has to be long enough for its register log to outgrow the one-block limit set below.
  const std::string script = WriteScript("at refresh 3000 stop\n");
  const Outcome full = SimWith("'" + script + "' --fm-log /dev/full --quiet");
  const std::string log = TempPath("fm.log");
  const std::string err = TempPath("limited.err");
  // exec puts the program in the shell's place, so a death by signal shows in the wait status
  // instead of turning into an ordinary exit status of the shell. The limit holds for that process
  // alone; its standard error is a file too, but one line fits.
  const int raw = std::system(("ulimit -f 1; exec '" + std::string(ROWFALL_SIM_PATH) + "' '" +
                               script + "' --fm-log '" + log + "' --quiet 2>'" + err + "'")
                                  .c_str());
  ASSERT_TRUE(WIFEXITED(raw)) << "ended by a signal: " << (WIFSIGNALED(raw) ? WTERMSIG(raw) : 0);
  EXPECT_EQ(WEXITSTATUS(raw), 1);
  // The two runs log to different paths and fail for different system reasons, so equal texts mean
  // that the message names neither.
  EXPECT_EQ(Slurp(err), full.err);
  // What the limit let through ends on a whole line.
  const std::string written = Slurp(log);
  // A buffer cut off at the limit would usually stop in the middle of a line.
  EXPECT_TRUE(written.empty() || written.back() == '\n')
      << "the log ends inside a line: ..." << written.substr(written.size() - 40);
  EXPECT_EQ(full.status, 1);
  EXPECT_TRUE(OneLine(full.err)) << full.err;
  std::remove(log.c_str());
  std::remove(err.c_str());
}

// The three ends are a stop directive, the refresh bound for a script with no stop, and the game
// quitting on Escape from the attract loop. The summary goes to standard error, which leaves
// standard output to the dumps.
TEST(SimCommand, EveryEndOfARunIsStatus0) {
  const struct {
    const char* script;
    const char* args;
    const char* summary;
  } cases[] = {
      {"at refresh 1 key space\nat wave 1 frame 2 stop\n", "", "stopped by line 2"},
      {"at refresh 5 dump state score\n", "--max-refreshes 10", "reached the refresh bound"},
      {"at refresh 1 key esc\n", "", "the program exited"},
  };
  for (const auto& c : cases) {
    const Outcome o = Sim(c.script, c.args);
    EXPECT_EQ(o.status, 0) << c.script;
    EXPECT_NE(o.err.find(c.summary), std::string::npos) << o.err;
  }
}

TEST(SimCommand, AFailedCheckpointEndsTheRunWithStatus3AndOneLine) {
  const Outcome held =
      Sim("at refresh 1 key space\nat wave 1 frame 2 expect lives=3 score=0\n"
          "at wave 1 frame 3 stop\n");
  EXPECT_EQ(held.status, 0) << held.err;
  EXPECT_NE(held.err.find("1 checkpoint held"), std::string::npos) << held.err;

  // Both rounds expect the same text, so --quiet does not silence a failed checkpoint, and without
  // it no summary follows the message.
  for (const char* quiet : {"", "--quiet"}) {
    const Outcome o =
        Sim("at refresh 1 key space\nat wave 1 frame 2 dump state lives\n"
            "at wave 1 frame 2 expect lives=2 score=0\nat wave 1 frame 9 stop\n",
            quiet);
    EXPECT_EQ(o.status, 3) << o.err;
    EXPECT_EQ(o.out, "refresh=46 game=1 wave=1 frame=2 lives=3\n") << "dumps before it are kept";
    EXPECT_EQ(o.err,
              "rowfall-sim: " + TempPath("script.sim") +
                  ":3: checkpoint at game 1 wave 1 frame 2 failed: lives is 3, expected 2\n");
  }
}

TEST(SimCommand, AScriptsNameIsOneCleanLineInTheCheckpointMessage) {
  // The name holds an escape byte and a newline, both legal in a file name and inside the shell's
  // single quotes. The message has to show them as \x1b and \x0a, or it would break into two
  // lines.
  const std::string script = TempPath("a\x1b[2J\nb.sim");
  std::ofstream(script, std::ios::binary)
      << "at refresh 1 key space\nat wave 1 frame 2 expect lives=2\nat wave 1 frame 9 stop\n";
  const Outcome o = SimWith("'" + script + "'");
  EXPECT_EQ(o.status, 3) << o.err;
  EXPECT_TRUE(OneLine(o.err)) << o.err;
  EXPECT_NE(o.err.find("a\\x1b[2J\\x0ab.sim:2: checkpoint at game 1 wave 1 frame 2 failed"),
            std::string::npos)
      << o.err;
  std::remove(script.c_str());
}

// A recording whose last line has no end was cut short: what is left of that line ("at
// refresh 1" of "at refresh 12 ...") would be refused as lying in the past.
TEST(SimCommand, ARecordingWithACutLastLineRunsUpToItAndSaysSo) {
  const Outcome o =
      Sim("# rowfall 1.0 recording: replay it\nat refresh 5 dump state score\nat refresh 9 stop\n"
          "at refresh 1");
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out, "refresh=5 game=0 wave=0 frame=0 score=0\n");
  EXPECT_NE(o.err.find(":4: the recording's last line is cut short (no newline at its end); "
                       "the run goes up to it\n"),
            std::string::npos)
      << o.err;
}

TEST(SimCommand, QuietLeavesOnlyTheDumps) {
  const char* script =
      "at refresh 5 dump state score\n"
      "at refresh 5 dump pixels 0 0 2 1\n"
      "at refresh 99 dump state score\n";
  const Outcome loud = Sim(script, "--max-refreshes 10");
  EXPECT_NE(loud.err.find(":3: never reached"), std::string::npos) << loud.err;
  const Outcome quiet = Sim(script, "--max-refreshes 10 --quiet");
  EXPECT_EQ(quiet.status, 0);
  EXPECT_EQ(quiet.err, "");
  // The pixel dump prints one row of two values, both index 0 from the black left margin.
  EXPECT_EQ(quiet.out, "refresh=5 game=0 wave=0 frame=0 score=0\n0 0\n");
  EXPECT_EQ(quiet.out, loud.out);
}

TEST(SimCommand, WritesTheRegisterLogFrameHashesAndSound) {
  const std::string fm = TempPath("fm.txt"), hashes = TempPath("hashes.txt");
  const std::string wav = TempPath("sound.wav"), png = TempPath("screen.png");
  // The options are given in both forms, with a space and with "=", and the screenshot is taken on
  // the frame that ends the run.
  const Outcome o =
      Sim("at refresh 1 key space\nat wave 1 frame 70 dump screen " + png +
              "\nat wave 1 frame 70 stop\n",
          "--quiet --dump-anywhere --fm-log " + fm + " --frame-hashes=" + hashes + " --wav " + wav);
  ASSERT_EQ(o.status, 0) << o.err;
  // The log starts at refresh 0, with a register written before any game or frame exists.
  EXPECT_TRUE(Slurp(fm).starts_with("refresh=0 game=0 wave=0 frame=0 reg=0x01 val=0x00\n"));
  std::istringstream lines(Slurp(hashes));
  int passes = 0;
  for (std::string line; std::getline(lines, line);) ++passes;
  // One line for each pass of the frame loop, up to and including frame 70, where the script
  // stops.
  EXPECT_EQ(passes, 70);
  EXPECT_TRUE(Slurp(png).starts_with("\x89PNG"));
  const std::string sound = Slurp(wav);
  // More than the 44 header bytes, so the subtraction below leaves some sound to measure.
  ASSERT_GT(sound.size(), 44u);
  EXPECT_TRUE(sound.starts_with("RIFF"));
  // 44 header bytes, then 16-bit samples at 49716 Hz for the refreshes of the run (about
  // 3 + 42 + 70 of them, 1.6 seconds).
  const double seconds = static_cast<double>(sound.size() - 44) / 2 / 49716;
  // 115 refreshes at 70.086 a second last about 1.641 s, near 81,600 samples in one channel. The
  // tolerance of 0.05 s allows about 3.5 refreshes either way.
  EXPECT_NEAR(seconds, 115 / 70.086, 0.05);
}

}  // namespace
