// Start-up of the real program: command-line errors and their exit status, the command read from
// the input, options reaching the engine, and the log file.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "harness/engine_process.h"
#include "support/system.h"
#include "support/version.h"
#include "uci/engine_helpers.h"

using namespace std::chrono_literals;

// Each test runs the engine with its own arguments and compares exit status, standard output and
// standard error with what is expected. Most cases use run_engine, which takes the whole input up
// front and returns the collected streams. The search check instead drives an engine_process step
// by step, because it has to wait for uciok and later for bestmove. The tests share no state.
TEST(Startup, CommandLineErrorsEndWithStatusOne) {
  struct {
    std::vector<std::string> args;
    char const* message;
  } cases[] = {
      {{"--moves", "-1"}, "Invalid argument to --moves"},
      {{"--threads", "0"}, "Invalid argument to --threads"},
      {{"--threads", "many"}, "Invalid argument to --threads"},
      {{"--depth", "61"}, "Invalid argument to --depth"},
      {{"--depth", "0"}, "Invalid argument to --depth"},
      {{"--memory", "0"}, "Invalid argument to --memory"},
      {{"--logfile"}, "Missing argument to --logfile"},
      {{"--depth"}, "Missing argument to --depth"},
      {{"-"}, "Unknown argument -"},
      {{"--help"}, "Unknown argument --help"},
      {{"uci", "--ponder"}, "Command needs to be passed last on command-line."},
  };
  for (auto const& c : cases) {
    // The input is a complete uci session, so an engine that got past its arguments would answer
    // and fail the empty-output check below.
    engine_run run = run_engine(c.args, "uci\nquit\n");
    EXPECT_EQ(run.status, 1) << c.message;
    EXPECT_EQ(run.err, std::vector<std::string>{c.message});  // before logging starts: no banner
    EXPECT_TRUE(run.out.empty()) << c.message;
  }
}

TEST(Startup, NoCommand) {
  engine_run run = run_engine({}, "\n\n");
  EXPECT_EQ(run.status, 1);
  // The version line is expected here, unlike in the argument errors above, because the arguments
  // were accepted and only the command is lacking.
  EXPECT_EQ(run.err, (std::vector<std::string>{version_string(), "", "Could not read command"}));
  // An empty argument counts as no command.
  EXPECT_EQ(run_engine({""}, "").status, 1);
}

TEST(Startup, OptionsReachTheEngine) {
  engine_run run =
      run_engine({"--threads", "1000", "--memory", "1", "--moves", "0", "--ponder", "--nobook", "uci"}, "uci\nquit\n");
  EXPECT_EQ(run.status, 0);
  // The Hash default repeats --memory 1 unchanged, even below the advertised min of 4, while
  // --threads 1000 must come back as the processor count.
  EXPECT_TRUE(contains(run.out, "option name Hash type spin default 1 min 4 max 1048576"));
  std::string threads = std::to_string(get_cpu_count());
  EXPECT_TRUE(contains(run.out, "option name Threads type spin default " + threads + " min 1 max " + threads));

  // With a context depth of 1 an unlimited "go" ends after the first iteration.
  engine_process engine({"--depth", "1", "--threads", "1", "--memory", "8", "uci"});
  engine.send("uci");
  ASSERT_TRUE(engine.wait_for("uciok"));
  engine.send("position startpos");
  engine.send("go");
  std::vector<std::string> infos;
  ASSERT_TRUE(engine.wait_for("bestmove", 30s, &infos));
  // The trailing space in the prefix matters: without it "info depth 10" would pass too.
  for (auto const& info : infos) EXPECT_EQ(info.rfind("info depth 1 ", 0), 0u) << info;
}

TEST(Startup, LogFileReceivesEveryLine) {
  std::string dir = make_temp_dir();
  std::string log = dir + "engine.log";
  // Content written beforehand shows that the log is appended to, not truncated.
  write_file(log, "old content\n");
  // No command is among the arguments, so it comes from the input, where the leading blank line
  // must be skipped.
  engine_run run = run_engine({"--logfile", log, "--memory", "8"}, "\nuci\nisready\nbogus\nquit\n");
  EXPECT_EQ(run.status, 0);
  std::ifstream in(log);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  EXPECT_EQ(lines.empty() ? "" : lines[0], "old content");
  // The list mixes lines sent to the engine with its replies, so both directions must be logged.
  for (char const* expected : {"uci", "id author Ardwyn", "uciok", "isready", "readyok", "bogus",
                               "unknown command when connected: bogus", "quit"})
    EXPECT_TRUE(contains(lines, expected)) << expected;
  EXPECT_TRUE(contains(lines, version_string()));
  // Every line of both streams is in the file.
  for (auto const& line : run.out) EXPECT_TRUE(contains(lines, line)) << line;
  for (auto const& line : run.err) EXPECT_TRUE(contains(lines, line)) << line;
  std::filesystem::remove_all(dir);
}
