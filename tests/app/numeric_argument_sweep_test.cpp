// Every numeric argument that reaches time or size arithmetic, in both protocols and on the command
// line, with extreme and malformed values through the real binary: each session still ends in a
// legal move or the argument's error line, and the engine ends cleanly (the sanitizer build aborts
// on any report, so a report shows as a missing move or a bad exit status).
#include <gtest/gtest.h>

#include <unistd.h>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "harness/engine_process.h"
#include "uci/engine_helpers.h"

using namespace std::chrono_literals;

namespace {

constexpr auto move_wait = 120s;

char const* const extreme_values[] = {"0", "-1", "2147483648", "4294967295", "9223372036854775807", "abc"};

struct sweep_row {
  char const* name;
  // Lines sent after the set-up; "@" stands for the value.
  std::vector<std::string> lines;
  // The UCI position has black to move, so that the black clock is the one that counts.
  bool black_to_move = false;
};

void PrintTo(sweep_row const& row, std::ostream* out) { *out << row.name; }

std::string with_value(std::string line, std::string const& value) {
  for (size_t at; (at = line.find('@')) != std::string::npos;) line.replace(at, 1, value);
  return line;
}

bool starts_with(std::string const& text, std::string const& prefix) { return text.rfind(prefix, 0) == 0; }

// Diagnostics of the sanitizers or of a failed assertion.
std::string sanitizer_report(std::vector<std::string> const& err) {
  for (auto const& line : err)
    if (line.find("runtime error") != std::string::npos || line.find("Sanitizer") != std::string::npos ||
        line.find("terminate called") != std::string::npos)
      return line;
  return "";
}

bool is_thinking_line(std::string const& text) {
  return text.size() > 29 && text[2] == ' ' && text[10] == ' ' && text[17] == ' ' && text[28] == ' ' &&
         text.find_first_not_of(" -0123456789") >= 29;
}

// Plays "go" in the start position and checks the move; the lines before it may only be thinking
// lines, the handshake's empty line and error replies.
void expect_xboard_move(engine_process& engine) {
  std::vector<std::string> before;
  auto const move_line = engine.wait_for("move ", move_wait, &before);
  ASSERT_TRUE(move_line) << "no move; stderr: " << sanitizer_report(engine.error_lines());
  EXPECT_TRUE(is_legal_answer(position_after(""), move_line->substr(5))) << *move_line;
  for (auto const& line : before)
    EXPECT_TRUE(line.empty() || is_thinking_line(line) || starts_with(line, "Error (bad command): Not a valid "))
        << line;
}

void expect_clean_end(engine_process& engine, int status = 0) {
  engine.send("quit");
  EXPECT_EQ(engine.wait_exit(60s), status);
  EXPECT_EQ(sanitizer_report(engine.error_lines(true)), "");
}

std::vector<sweep_row> const xboard_rows = {
    {"LevelMovesPerControl", {"sd 2", "level @ 5 0"}},
    {"LevelMinutes", {"sd 2", "level 1 @ 0"}},
    {"LevelMinutesAndSeconds", {"sd 2", "level 1 @:@ 0"}},
    {"LevelSeconds", {"sd 2", "level 1 5:@ 0"}},
    {"LevelIncrement", {"sd 2", "level 1 5 @"}},
    {"Time", {"sd 2", "time @"}},
    {"Otim", {"sd 2", "time 6000", "otim @"}},
    {"St", {"sd 2", "st @"}},
    {"Sd", {"st 1", "sd @"}},
    {"Memory", {"sd 2", "memory @"}},
    {"Cores", {"sd 2", "cores @"}},
    {"MultiPV", {"sd 2", "option MultiPV=@"}},
};

std::vector<sweep_row> const uci_rows = {
    {"Wtime", {"go depth 2 wtime @"}},
    {"Btime", {"go depth 2 btime @"}, true},
    {"Winc", {"go depth 2 wtime 1000 winc @"}},
    {"Binc", {"go depth 2 btime 1000 binc @"}, true},
    {"Movestogo", {"go depth 2 wtime 1000 btime 1000 movestogo @"}},
    {"Movetime", {"go depth 2 movetime @"}},
    {"Depth", {"go movetime 50 depth @"}},
    {"Hash", {"setoption name Hash value @", "go depth 2"}},
    {"Threads", {"setoption name Threads value @", "go depth 2"}},
    {"MultiPV", {"setoption name MultiPV value @", "go depth 2"}},
};

char const* const command_line_options[] = {"--moves", "--threads", "--depth", "--memory"};

template <typename Row>
std::string case_name(::testing::TestParamInfo<std::tuple<Row, int>> const& info) {
  return std::string(std::get<0>(info.param).name) + "_" + std::to_string(std::get<1>(info.param));
}

class XboardArgumentSweep : public ::testing::TestWithParam<std::tuple<sweep_row, int>> {};
class UciArgumentSweep : public ::testing::TestWithParam<std::tuple<sweep_row, int>> {};

}  // namespace

TEST_P(XboardArgumentSweep, EndsInALegalMove) {
  auto const& [row, index] = GetParam();
  std::string const value = extreme_values[index];
  engine_process engine({"--memory", "8", "--threads", "2", "--nobook"});
  engine.send("xboard");
  engine.send("new");
  for (auto const& line : row.lines) engine.send(with_value(line, value));
  engine.send("go");
  expect_xboard_move(engine);
  expect_clean_end(engine);
}

INSTANTIATE_TEST_SUITE_P(Values, XboardArgumentSweep,
                         ::testing::Combine(::testing::ValuesIn(xboard_rows), ::testing::Range(0, 6)),
                         case_name<sweep_row>);

TEST_P(UciArgumentSweep, EndsInALegalMove) {
  auto const& [row, index] = GetParam();
  std::string const value = extreme_values[index];
  engine_process engine({"--memory", "8", "--threads", "2", "--nobook", "uci"});
  engine.send("uci");
  std::vector<std::string> const moves =
      row.black_to_move ? std::vector<std::string>{"e2e4"} : std::vector<std::string>{};
  engine.send(moves.empty() ? "position startpos" : "position startpos moves e2e4");
  for (auto const& line : row.lines) engine.send(with_value(line, value));
  auto const best = engine.wait_for("bestmove ", move_wait);
  ASSERT_TRUE(best) << "no bestmove; stderr: " << sanitizer_report(engine.error_lines());
  EXPECT_TRUE(is_legal_answer(position_after("", moves), words(*best).at(1))) << *best;
  for (auto const& line : engine.error_lines())
    EXPECT_FALSE(starts_with(line, "unknown command") || starts_with(line, "Unknown option")) << line;
  expect_clean_end(engine);
}

INSTANTIATE_TEST_SUITE_P(Values, UciArgumentSweep,
                         ::testing::Combine(::testing::ValuesIn(uci_rows), ::testing::Range(0, 6)),
                         case_name<sweep_row>);

TEST(CommandLineArgumentSweep, EndsInALegalMoveOrTheErrorLine) {
  for (char const* option : command_line_options) {
    for (char const* value : extreme_values) {
      SCOPED_TRACE(std::string(option) + " " + value);
      std::vector<std::string> args = {option, value, "--nobook"};
      if (std::string(option) != "--threads") args.insert(args.end(), {"--threads", "2"});
      if (std::string(option) != "--memory") args.insert(args.end(), {"--memory", "8"});
      engine_process engine(args);
      engine.send("xboard");
      engine.send("sd 2");
      engine.send("go");
      std::vector<std::string> out;
      auto const move_line = engine.wait_for("move ", move_wait, &out);
      if (!move_line) {
        EXPECT_EQ(engine.wait_exit(60s), 1);
        EXPECT_TRUE(contains(engine.error_lines(true), std::string("Invalid argument to ") + option));
        continue;
      }
      EXPECT_TRUE(is_legal_answer(position_after(""), move_line->substr(5))) << *move_line;
      expect_clean_end(engine);
    }
  }
}

namespace {

// CPU time of a process and all its threads, from the kernel's accounting.
double cpu_seconds(int pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  std::istringstream fields(text.substr(text.rfind(')') + 2));
  std::string field;
  unsigned long long user = 0, system = 0;
  for (int i = 3; i <= 15 && fields >> field; ++i) {
    if (i == 14) user = std::stoull(field);
    if (i == 15) system = std::stoull(field);
  }
  return double(user + system) / double(sysconf(_SC_CLK_TCK));
}

struct long_clock_case {
  char const* name;
  std::vector<std::string> args;
  std::vector<std::string> lines;
  char const* stop;
  char const* answer;
};

}  // namespace

// A clock of decades leaves the thread that waits for the search asleep: with one search thread the
// engine uses at most one core. (A busy machine can only lower the ratio, never raise it.)
TEST(LongClock, WaitingForTheSearchUsesNoCore) {
  long_clock_case const cases[] = {
      {"xboard level", {"xboard"}, {"level 1 4294967295 0", "go"}, "?", "move "},
      {"xboard st", {"xboard"}, {"st 9223372036854775807", "go"}, "?", "move "},
      {"uci movetime", {"uci"}, {"uci", "position startpos", "go movetime 9223372036854775807"}, "stop", "bestmove "},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = {"--memory", "8", "--threads", "1", "--nobook"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    engine_process engine(args);
    for (auto const& line : c.lines) engine.send(line);
    std::this_thread::sleep_for(500ms);
    double const cpu_before = cpu_seconds(engine.pid());
    auto const wall_before = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(1500ms);
    double const cpu_used = cpu_seconds(engine.pid()) - cpu_before;
    double const wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall_before).count();
    EXPECT_LT(cpu_used, 1.5 * wall) << "the waiting thread burns a core";
    engine.send(c.stop);
    auto const answer = engine.wait_for(c.answer, move_wait);
    ASSERT_TRUE(answer) << sanitizer_report(engine.error_lines());
    EXPECT_TRUE(is_legal_answer(position_after(""), words(*answer).at(1))) << *answer;
    expect_clean_end(engine);
  }
}
