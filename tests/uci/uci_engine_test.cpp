// The UCI engine driven over pipes as a GUI drives it: positions, every kind of "go", pondering,
// infinite search, MultiPV, searchmoves, Chess960 and the answers without a search.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <sstream>
#include <thread>

#include "harness/engine_process.h"
#include "support/system.h"
#include "support/version.h"
#include "uci/engine_helpers.h"

using namespace std::chrono_literals;

namespace {

#if QM_REDUCED_TESTS
constexpr int search_depth = 2;
constexpr auto slow = 60s;
#else
constexpr int search_depth = 4;
constexpr auto slow = 20s;
#endif

bool any_starts_with(std::vector<std::string> const& lines, std::string const& prefix) {
  return std::any_of(lines.begin(), lines.end(), [&](auto const& l) { return l.rfind(prefix, 0) == 0; });
}

// An engine in UCI mode with a small table and two threads, connected.
class uci_engine {
public:
  explicit uci_engine(std::vector<std::string> args = {"--memory", "8", "--threads", "2"},
                      std::string const& working_dir = "", std::string const& program = "")
      : process(with_uci(args), working_dir, program) {
    process.send("uci");
    banner_and_reply = process.wait_for("uciok", slow);
  }

  // Sends the lines, then waits for "bestmove"; returns its words (empty on time-out).
  std::vector<std::string> best(std::vector<std::string> const& lines, std::chrono::milliseconds timeout = slow) {
    for (auto const& l : lines) process.send(l);
    infos.clear();
    auto line = process.wait_for("bestmove", timeout, &infos);
    return line ? words(*line) : std::vector<std::string>{};
  }

  // "isready" answered: proves that every earlier line was handled.
  bool ready() {
    process.send("isready");
    std::vector<std::string> skipped;
    bool ok = bool(process.wait_for("readyok", slow, &skipped));
    for (auto const& l : skipped) infos.push_back(l);
    return ok;
  }

  std::vector<std::string> errors() {
    ready();
    return process.error_lines();
  }

  // The next standard error line starting with prefix after the ones already seen; "" on time-out.
  std::string next_error(std::string const& prefix, std::chrono::milliseconds timeout = slow) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    do {
      auto lines = process.error_lines();
      for (; seen_errors < lines.size(); ++seen_errors)
        if (lines[seen_errors].rfind(prefix, 0) == 0) return lines[seen_errors++];
      std::this_thread::sleep_for(5ms);
    } while (std::chrono::steady_clock::now() < deadline);
    return "";
  }

  engine_process process;
  std::optional<std::string> banner_and_reply;
  std::vector<std::string> infos;
  size_t seen_errors = 0;

private:
  static std::vector<std::string> with_uci(std::vector<std::string> args) {
    args.push_back("uci");
    return args;
  }
};

class UciEngine : public ::testing::Test {
protected:
  static void SetUpTestSuite() { init_engine_tables(); }
};

std::string expected_uci_reply(uint64_t hash, int threads) {
  std::ostringstream out;
  out << "id name " << version_string() << "\n"
      << "id author Ardwyn\n"
      << "option name Hash type spin default " << hash << " min 4 max 1048576\n"
      << "option name Threads type spin default " << threads << " min 1 max " << get_cpu_count() << "\n"
      << "option name OwnBook type check default false\n"
      << "option name Ponder type check default true\n"
      << "option name MultiPV type spin default 1 min 1 max 99\n"
      << "option name UCI_Chess960 type check default false\n"
      << "uciok\n";
  return out.str();
}

std::string joined(std::vector<std::string> const& lines) {
  std::string text;
  for (auto const& l : lines) text += l + "\n";
  return text;
}

}  // namespace

TEST_F(UciEngine, ReplyToUciFromCommandLineAndInput) {
  // "uci" on the command line: the engine waits for the GUI's "uci" and understands nothing before.
  engine_run direct = run_engine({"uci"}, "isready\nuci\nquit\n");
  EXPECT_EQ(direct.status, 0);
  // The defaults: a third of the physical memory and every processor.
  EXPECT_EQ(joined(direct.out), expected_uci_reply(uint64_t(int32_t(get_system_memory()) / 3), get_cpu_count()));
  EXPECT_EQ(direct.err,
            (std::vector<std::string>{version_string(), "", "unknown command when not connected: isready"}));

  // Read from the input after empty lines; the engine answers at once, then handles later lines.
  engine_run typed = run_engine({"--memory", "64", "--threads", "1"}, "\n\nuci\nisready\nquit\n");
  EXPECT_EQ(typed.status, 0);
  EXPECT_EQ(joined(typed.out), expected_uci_reply(64, 1) + "readyok\n");
}

TEST_F(UciEngine, ErrorLines) {
  engine_run run = run_engine({"--memory", "8", "uci"},
                              "isready\nuci\nuci\nfoo\nsetoption name Clear Hash\nsetoption name Hash value x\n"
                              "setoption name Nope value 1\nposition fen\nposition fen 8/8/8 w - -\n"
                              "position nothing\nposition startpos moves e2e4 e7e6 e2e5 d2d4\n"
                              "position fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0\n"
                              "setoption\ngo depth x\nstop\nquit\n");
  EXPECT_EQ(run.status, 0);
  std::vector<std::string> expected = {
      "unknown command when not connected: isready",
      "unknown command when connected: uci",
      "unknown command when connected: foo",
      "malformed setoption: name Clear Hash",
      "Unknown option: name Clear Hash",
      "malformed setoption: name Hash value x",
      "Unknown option: name Nope value 1",
      "failed to set position",
      "unknown parameter with position command: nothing",
      "Illegal move (not valid): e2e5",
      "malformed setoption: ",
      "Unknown option: ",
  };
  for (auto const& line : expected) EXPECT_TRUE(contains(run.err, line)) << line;
  // "position fen" alone sets the start position without complaint; only the broken FEN fails.
  EXPECT_EQ(std::count(run.err.begin(), run.err.end(), "failed to set position"), 1);
  ASSERT_FALSE(run.out.empty());
  // "go depth x" searched at depth 0 = none, until the "stop".
  EXPECT_EQ(run.out.back().rfind("bestmove ", 0), 0u);
}

TEST_F(UciEngine, QuitDuringASearchAnswersNothing) {
  engine_run run = run_engine({"--memory", "8", "--nobook", "uci"}, "uci\nposition startpos\ngo depth 40\nquit\n");
  EXPECT_EQ(run.status, 0);
  for (auto const& line : run.out) EXPECT_NE(line.rfind("bestmove", 0), 0u) << line;
}

TEST_F(UciEngine, PositionsAndDepthSearches) {
  uci_engine engine;
  ASSERT_TRUE(engine.banner_and_reply);
  std::string depth = "go depth " + std::to_string(search_depth);

  auto answer = engine.best({"position startpos moves e2e4 e7e5 g1f3", depth});
  ASSERT_EQ(answer.size() >= 2, true);
  EXPECT_TRUE(is_legal_answer(position_after("", {"e2e4", "e7e5", "g1f3"}), answer[1])) << answer[1];
  EXPECT_TRUE(any_starts_with(engine.infos, "info depth "));
  if (answer.size() == 4) {
    EXPECT_EQ(answer[2], "ponder");
    position after = position_after("", {"e2e4", "e7e5", "g1f3", answer[1]});
    EXPECT_TRUE(is_legal_answer(after, answer[3])) << answer[3];
  }

  std::string fen = "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4";
  answer = engine.best({"position fen " + fen + " moves e1g1 f8c5", depth});
  ASSERT_GE(answer.size(), 2u);
  EXPECT_TRUE(is_legal_answer(position_after(fen, {"e1g1", "f8c5"}), answer[1])) << answer[1];

  // After a failed FEN the moves are made on the start position, and the engine plays there.
  answer = engine.best({"position fen nonsense moves e2e4", depth});
  ASSERT_GE(answer.size(), 2u);
  EXPECT_TRUE(is_legal_answer(position_after("", {"e2e4"}), answer[1])) << answer[1];
  EXPECT_TRUE(contains(engine.errors(), "failed to set position"));
}

TEST_F(UciEngine, TimedSearchesAnswerInTime) {
  uci_engine engine;
  auto start = std::chrono::steady_clock::now();
  auto answer = engine.best({"position startpos", "go movetime 300"});
  auto took = std::chrono::steady_clock::now() - start;
  ASSERT_GE(answer.size(), 2u);
  EXPECT_TRUE(is_legal_answer(position(), answer[1]));
  EXPECT_LT(took, 300ms + (QM_REDUCED_TESTS ? 3000ms : 700ms));

  // About 2000 / 10 + 100 - 50 ms for black's move.
  start = std::chrono::steady_clock::now();
  answer = engine.best({"position startpos moves d2d4", "go wtime 2000 btime 2000 winc 100 binc 100 movestogo 10"});
  took = std::chrono::steady_clock::now() - start;
  ASSERT_GE(answer.size(), 2u);
  EXPECT_TRUE(is_legal_answer(position_after("", {"d2d4"}), answer[1]));
  EXPECT_LT(took, 250ms + (QM_REDUCED_TESTS ? 3000ms : 700ms));

  // A tiny or negative clock still gives a legal move at once.
  answer = engine.best({"position startpos moves d2d4 d7d5", "go wtime -5 btime 10"});
  ASSERT_GE(answer.size(), 2u);
  EXPECT_TRUE(is_legal_answer(position_after("", {"d2d4", "d7d5"}), answer[1]));
}

TEST_F(UciEngine, TimeForTheMove) {
  // The search states the limits it was given; each case starts a new game (no bonus, 50 ms
  // overhead) and stops the search as soon as the limits are known.
  struct {
    char const* position;
    char const* go;
    char const* limits;
  } cases[] = {
      {"position startpos", "go wtime 60000 btime 60000", "Time limit is 1450 ms with deadline of 59950 ms"},
      {"position startpos moves e2e4", "go wtime 1000 btime 30000", "Time limit is 700 ms with deadline of 29950 ms"},
      {"position startpos", "go wtime 10000 btime 10000 movestogo 5", "Time limit is 1950 ms with deadline of 9950 ms"},
      {"position startpos", "go wtime 10000 winc 500", "Time limit is 700 ms with deadline of 9950 ms"},
      {"position startpos", "go wtime 1000 winc 1000", "Time limit is 10 ms with deadline of 950 ms"},
      {"position startpos", "go wtime -100 btime 5000", "Time limit is 10 ms with deadline of 0 ms"},
      {"position startpos", "go movetime 1000", "Time limit is 950 ms with deadline of 950 ms"},
      {"position startpos", "go movetime 1000 wtime 60000", "Time limit is 950 ms with deadline of 950 ms"},
      {"position startpos", "go wtime 99999999999999999",
       "Time limit is 27487790644 ms with deadline of 1099511627726 ms"},
  };
  uci_engine engine;
  for (auto const& c : cases) {
    engine.process.send("ucinewgame");
    engine.process.send(c.position);
    engine.process.send(c.go);
    EXPECT_EQ(engine.next_error("Time limit is"), c.limits) << c.go;
    ASSERT_GE(engine.best({"stop"}).size(), 2u) << c.go;
  }
  // An early answer leaves half the time it saved as a bonus for the next move.
  engine.process.send("ucinewgame");
  engine.process.send("position startpos");
  engine.process.send("go wtime 60000 btime 60000");
  engine.next_error("Time limit is");
  engine.best({"stop"});
  engine.process.send("go wtime 60000 btime 60000");
  std::string limits = engine.next_error("Time limit is");
  engine.best({"stop"});
  auto w = words(limits);
  ASSERT_GE(w.size(), 4u);
  EXPECT_GT(std::stoi(w[3]), 1450 + 300) << limits;
}

TEST_F(UciEngine, MoveTimeIsTheDeadlineWhateverCameBefore) {
  // A fixed time per move must not be stretched by the extra time for a changed best move, however
  // the clock stood at an earlier search; a later clock-based search has its own deadline again.
  char const* middle_game = "position fen r1bq1rk1/pp2bppp/2n1pn2/2pp4/3P4/2PBPN2/PP1N1PPP/R1BQ1RK1 w - - 0 8";
  struct {
    char const* before;
    std::vector<std::string> earlier;
    std::vector<std::string> go;
  } const cases[] = {
      {"fresh", {}, {"go movetime 2000"}},
      {"clockless", {"position startpos", "go depth 1"}, {"go movetime 2000"}},
      {"long clock", {"position startpos", "go wtime 3600000 btime 3600000", "stop"}, {"go movetime 2000"}},
      {"ponder hit", {"position startpos", "go depth 1"}, {"go ponder movetime 2000", "ponderhit"}},
  };
  for (auto const& c : cases) {
    uci_engine engine;
    for (auto const& l : c.earlier) engine.process.send(l);
    if (!c.earlier.empty()) {
      ASSERT_TRUE(engine.process.wait_for("bestmove", slow)) << c.before;
    }
    ASSERT_TRUE(engine.ready());
    engine.seen_errors = engine.process.error_lines().size();
    engine.process.send(middle_game);
    for (auto const& l : c.go) engine.process.send(l);
    EXPECT_EQ(engine.next_error("Time limit is"), "Time limit is 1950 ms with deadline of 1950 ms") << c.before;
    ASSERT_GE(engine.best({"stop"}).size(), 2u) << c.before;

    engine.process.send("go wtime 60000 btime 60000");
    auto limits = words(engine.next_error("Time limit is"));
    ASSERT_EQ(limits.size(), 10u) << c.before;
    EXPECT_EQ(limits[8], "59950") << c.before;
    engine.best({"stop"});
  }
}

TEST_F(UciEngine, OverrunRaisesTheOverhead) {
  // The engine is paused early in a 950 ms search, so the move takes far longer than its limit:
  // the overrun becomes the overhead held back from later moves, and no bonus is left.
  uci_engine engine;
  engine.process.send("position startpos");
  engine.process.send("go movetime 1000");
  ASSERT_TRUE(engine.process.wait_for("info", slow));
  kill(engine.process.pid(), SIGSTOP);
  std::this_thread::sleep_for(1200ms);
  kill(engine.process.pid(), SIGCONT);
  ASSERT_TRUE(engine.process.wait_for("bestmove", slow));
  auto update = words(engine.next_error("Updating internal overhead from "));
  ASSERT_EQ(update.size(), 9u);
  EXPECT_EQ(update[4], "50");
  int overhead = std::stoi(update[7]);
  EXPECT_GE(overhead, 200);

  // The learned overhead comes off the clock share (3000 ms at move 1) and off the deadline.
  engine.process.send("go wtime 120000 btime 120000");
  auto limits = words(engine.next_error("Time limit is"));
  engine.best({"stop"});
  ASSERT_EQ(limits.size(), 10u);
  EXPECT_NEAR(std::stoi(limits[3]), 3000 - overhead, 1);
  EXPECT_NEAR(std::stoi(limits[8]), 120000 - overhead, 1);

  // A new game goes back to 50 ms.
  engine.process.send("ucinewgame");
  engine.process.send("go movetime 1000");
  EXPECT_EQ(engine.next_error("Time limit is"), "Time limit is 950 ms with deadline of 950 ms");
  engine.best({"stop"});
}

TEST_F(UciEngine, InfiniteSearchWaitsForStop) {
  uci_engine engine;
  engine.process.send("position startpos moves e2e4");
  engine.process.send("go infinite");
  // "isready" is answered during the search, and no "bestmove" comes by itself.
  auto answer = engine.best({"isready"}, 400ms);
  EXPECT_TRUE(answer.empty());
  EXPECT_TRUE(contains(engine.infos, "readyok"));
  answer = engine.best({"stop"});
  ASSERT_GE(answer.size(), 2u);
  EXPECT_TRUE(is_legal_answer(position_after("", {"e2e4"}), answer[1]));
  // A second "stop" writes nothing.
  engine.process.send("stop");
  ASSERT_TRUE(engine.ready());
  EXPECT_FALSE(any_starts_with(engine.infos, "bestmove"));
  EXPECT_TRUE(any_starts_with(engine.errors(), "Elapsed: "));

  // The end of the input stops a running search and ends the program.
  engine_run run = run_engine({"--memory", "8", "--threads", "2", "uci"}, "uci\nposition startpos\ngo infinite\n");
  EXPECT_EQ(run.status, 0);
}

TEST_F(UciEngine, Pondering) {
  uci_engine engine;
  engine.process.send("position startpos moves e2e4 c7c5");
  engine.process.send("go ponder movetime 200");
  auto answer = engine.best({"isready"}, 500ms);
  EXPECT_TRUE(answer.empty());  // pondering ignores the move time
  auto start = std::chrono::steady_clock::now();
  answer = engine.best({"ponderhit"});
  auto took = std::chrono::steady_clock::now() - start;
  ASSERT_GE(answer.size(), 2u);
  EXPECT_TRUE(is_legal_answer(position_after("", {"e2e4", "c7c5"}), answer[1]));
  EXPECT_LT(took, 200ms + (QM_REDUCED_TESTS ? 3000ms : 700ms));
  auto errors = engine.errors();
  EXPECT_EQ(std::count(errors.begin(), errors.end(), "Pondering..."), 1);

  engine.process.send("position startpos moves d2d4");
  engine.process.send("go ponder wtime 1000 btime 1000");
  answer = engine.best({"isready"}, 300ms);
  EXPECT_TRUE(answer.empty());
  answer = engine.best({"stop"});
  ASSERT_GE(answer.size(), 2u);
  EXPECT_TRUE(is_legal_answer(position_after("", {"d2d4"}), answer[1]));
}

TEST_F(UciEngine, KeptResultUsesThePositionItWasSearchedIn) {
  // Chess960: the king on f1 castles with the rook on g1, written f1g1 in this position; in the
  // start position the same castling move would read f1h1.
  uci_engine engine;
  std::string fen = "1k6/pppppppp/8/8/8/8/PPPPPPPP/5KR1 w G - 0 1";
  engine.process.send("setoption name UCI_Chess960 value true");
  engine.process.send("position fen " + fen);
  engine.process.send("go infinite searchmoves f1g1");
  ASSERT_TRUE(engine.ready());
  // A new position stops the search; the kept result still belongs to the old one.
  engine.process.send("position startpos moves g1f3 g8f6");
  auto answer = engine.best({"stop"});
  ASSERT_GE(answer.size(), 2u);
  EXPECT_EQ(answer[1], "f1g1");
  if (answer.size() == 4) {
    EXPECT_TRUE(is_legal_answer(position_after(fen, {"f1g1"}, true), answer[3], true)) << answer[3];
  }
}

TEST_F(UciEngine, NoLegalMoveAnswersNullMove) {
  uci_engine engine;
  char const* mate = "position fen rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3";
  char const* stalemate = "position fen 7k/5Q2/6K1/8/8/8/8/8 b - - 0 1";
  EXPECT_EQ(engine.best({mate, "go depth 3"}), (std::vector<std::string>{"bestmove", "0000"}));
  EXPECT_EQ(engine.best({stalemate, "go wtime 1000 btime 1000"}), (std::vector<std::string>{"bestmove", "0000"}));
  engine.process.send("go infinite");
  ASSERT_TRUE(engine.ready());
  EXPECT_FALSE(any_starts_with(engine.infos, "bestmove"));
  EXPECT_EQ(engine.best({"stop"}), (std::vector<std::string>{"bestmove", "0000"}));
  engine.process.send(mate);
  engine.process.send("go ponder");
  ASSERT_TRUE(engine.ready());
  EXPECT_EQ(engine.best({"stop"}), (std::vector<std::string>{"bestmove", "0000"}));
  EXPECT_FALSE(any_starts_with(engine.errors(), "Elapsed:"));
}

// Mate scores are reported as the moves to the mate, negative for the side being mated.
TEST_F(UciEngine, MateScoresAreReportedInMoves) {
  struct {
    char const* fen;
    char const* best;
    char const* score;
  } const cases[] = {
      {"6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1", "d1d8", " score mate 1 "},
      {"k7/8/1K6/8/8/8/8/7R b - - 0 1", "a8b8", " score mate -1 "},
      {"r5k1/5ppp/8/8/8/8/3R1PPP/3R2K1 w - - 0 1", "d2d8", " score mate 2 "},
  };
  uci_engine engine;
  for (auto const& c : cases) {
    auto answer = engine.best({std::string("position fen ") + c.fen, "go depth 4"});
    ASSERT_GE(answer.size(), 2u) << c.fen;
    EXPECT_EQ(answer[1], c.best) << c.fen;
    ASSERT_FALSE(engine.infos.empty()) << c.fen;
    EXPECT_NE(engine.infos.back().find(c.score), std::string::npos) << engine.infos.back();
  }
}

TEST_F(UciEngine, OnlyMoveIsAnEnPassantCaptureThatBlocksCheck) {
  uci_engine engine;
  auto answer = engine.best({"position fen 5K2/7r/5n2/3pP3/8/b7/8/7k w - d6 0 1", "go depth 5"});
  ASSERT_GE(answer.size(), 2u);
  EXPECT_EQ(answer[1], "e5d6");
  answer = engine.best({"position fen 5K2/7r/5n2/3pP3/8/b7/8/7k w - d6 0 1 moves e5d6 f6e8", "go depth 5"});
  ASSERT_GE(answer.size(), 2u);
  EXPECT_TRUE(is_legal_answer(position_after("5K2/7r/5n2/3pP3/8/b7/8/7k w - d6 0 1", {"e5d6", "f6e8"}), answer[1]))
      << answer[1];
}

TEST_F(UciEngine, RootMovesBelongToThePositionTheyWereGivenFor) {
  // "ponderhit" searches again with the limits of the last "go"; after a change of the game the
  // root moves of that "go" no longer apply, and the answer is a move of the new position.
  std::string const after_e4 = "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1";
  struct {
    std::vector<std::string> go;
    bool answers;  // the earlier search answers by itself
    std::vector<std::string> change;
    std::string fen;
    std::vector<std::string> moves;
    char const* not_answer;
  } const cases[] = {
      {{"position startpos", "go depth 1 searchmoves e2e4"},
       true,
       {"isready", "position startpos moves e2e4"},
       "",
       {"e2e4"},
       "e2e4"},
      {{"position startpos", "go ponder depth 1 searchmoves e2e4"},
       false,
       {"position fen " + after_e4},
       after_e4,
       {},
       "e2e4"},
      {{"position startpos moves e2e4", "go depth 1 searchmoves e7e5"}, true, {"ucinewgame"}, "", {}, "e7e5"},
      {{"position startpos moves e2e4", "go depth 1 searchmoves e7e5"},
       true,
       {"position moves e7e5"},
       "",
       {"e2e4", "e7e5"},
       "e7e5"},
      // Still a legal move in the new position, but no longer the only one to consider.
      {{"position startpos", "go depth 3 searchmoves g1h3"},
       true,
       {"position startpos moves e2e4 d7d5"},
       "",
       {"e2e4", "d7d5"},
       "g1h3"},
  };
  for (auto const& c : cases) {
    uci_engine engine;
    for (auto const& l : c.go) engine.process.send(l);
    if (c.answers) {
      ASSERT_TRUE(engine.process.wait_for("bestmove", slow)) << c.go.back();
    }
    for (auto const& l : c.change) engine.process.send(l);
    auto answer = engine.best({"ponderhit"});
    ASSERT_GE(answer.size(), 2u) << c.go.back();
    EXPECT_TRUE(is_legal_answer(position_after(c.fen, c.moves), answer[1])) << c.go.back() << ": " << answer[1];
    EXPECT_NE(answer[1], c.not_answer) << c.go.back();
  }

  // Without a change the restriction holds for the search after "ponderhit".
  uci_engine engine;
  engine.process.send("position startpos");
  engine.process.send("go ponder depth 1 searchmoves a2a3");
  ASSERT_TRUE(engine.ready());
  auto held = engine.best({"ponderhit"});
  ASSERT_GE(held.size(), 2u);
  EXPECT_EQ(held[1], "a2a3");
}

TEST_F(UciEngine, SearchMovesAndMultiPv) {
  uci_engine engine;
  std::string depth = "go depth " + std::to_string(search_depth);
  auto answer = engine.best({"position startpos", depth + " searchmoves a2a3 h2h3"});
  ASSERT_GE(answer.size(), 2u);
  EXPECT_TRUE(answer[1] == "a2a3" || answer[1] == "h2h3") << answer[1];

  answer = engine.best({"setoption name MultiPV value 3", "position startpos", depth});
  ASSERT_GE(answer.size(), 2u);
  std::set<std::string> lines;
  for (auto const& info : engine.infos) {
    auto w = words(info);
    auto at = std::find(w.begin(), w.end(), "multipv");
    if (at != w.end() && at + 1 != w.end()) lines.insert(*(at + 1));
  }
  EXPECT_EQ(lines, (std::set<std::string>{"1", "2", "3"}));
}

TEST_F(UciEngine, Chess960CastlingKingTakesRook) {
  uci_engine engine;
  // King on f1, castling rook on h1; the king-side castling is written f1h1.
  std::string fen = "1k4rr/pppppppp/8/8/8/8/PPPPPPPP/5K1R w H - 0 1";
  auto answer =
      engine.best({"setoption name UCI_Chess960 value true", "position fen " + fen, "go depth 1 searchmoves f1h1"});
  ASSERT_GE(answer.size(), 2u);
  EXPECT_EQ(answer[1], "f1h1");
  // The castling is made in the position command, and the engine plays on from there.
  answer = engine.best({"position fen " + fen + " moves f1h1", "go depth 1"});
  ASSERT_GE(answer.size(), 2u);
  EXPECT_TRUE(is_legal_answer(position_after(fen, {"f1h1"}, true), answer[1], true)) << answer[1];
  EXPECT_FALSE(any_starts_with(engine.errors(), "Illegal move"));
}

TEST_F(UciEngine, HashAndThreadsBetweenSearches) {
  uci_engine engine;
  std::string depth = "go depth " + std::to_string(search_depth);
  std::vector<std::vector<std::string>> steps = {
      {"setoption name Hash value 16", "position startpos moves e2e4", depth},
      {"setoption name Threads value 1", "position startpos moves e2e4 e7e5", depth},
      {"setoption name Threads value 3", "setoption name Hash value 4", "position startpos moves e2e4 e7e5 d2d4",
       depth},
  };
  std::vector<std::vector<std::string>> moves = {{"e2e4"}, {"e2e4", "e7e5"}, {"e2e4", "e7e5", "d2d4"}};
  for (size_t i = 0; i < steps.size(); ++i) {
    auto answer = engine.best(steps[i]);
    ASSERT_GE(answer.size(), 2u) << i;
    EXPECT_TRUE(is_legal_answer(position_after("", moves[i]), answer[1])) << answer[1];
  }
}

TEST_F(UciEngine, RecaptureShortcutFollowsTheBestLine) {
  // Back-rank mate in two: Rd8+ Rxd8 Rxd8#. With three lines reported, the shortcut must remember
  // the first one, not the last.
  uci_engine engine;
  std::string fen = "r5k1/5ppp/8/8/8/8/3R1PPP/3R2K1 w - - 0 1";
  auto answer = engine.best({"setoption name MultiPV value 3", "position fen " + fen, "go depth 4"});
  ASSERT_GE(answer.size(), 2u);
  ASSERT_EQ(answer[1], "d2d8");
  EXPECT_TRUE(std::any_of(engine.infos.begin(), engine.infos.end(),
                          [](auto const& l) { return l.find(" multipv 1 score mate 2 ") != std::string::npos; }));
  answer = engine.best({"position fen " + fen + " moves d2d8 a8d8", "go wtime 60000 btime 60000"}, 5s);
  EXPECT_EQ(answer, (std::vector<std::string>{"bestmove", "d1d8"}));
  EXPECT_FALSE(any_starts_with(engine.infos, "info"));  // answered without a search
}

TEST_F(UciEngine, BookNextToTheProgram) {
  // A copy of the program in its own directory with a book holding one move for the start position.
  std::string dir = make_temp_dir();
  std::string elsewhere = make_temp_dir();
  struct removal {
    std::string a, b;
    ~removal() {
      std::filesystem::remove_all(a);
      std::filesystem::remove_all(b);
    }
  } cleanup{dir, elsewhere};
  std::filesystem::copy_file(engine_process::binary_path(), dir + "quillmore");
  std::filesystem::permissions(dir + "quillmore", std::filesystem::perms::owner_all);
  position start;
  std::vector<::move> sorted = sorted_legal_moves(start);
  write_file(dir + "quillmore.book", book_bytes({{get_zobrist_hash(start), {{20, 50}}}}, 2));
  std::string book_move = move_to_coordinates(false, start, sorted[19]);
  {
    uci_engine engine({"--memory", "8", "--threads", "1"}, elsewhere, dir + "quillmore");
    ASSERT_TRUE(engine.banner_and_reply);
    EXPECT_EQ(engine.best({"position startpos", "go wtime 60000 btime 60000"}, 5s),
              (std::vector<std::string>{"bestmove", book_move}));
    EXPECT_TRUE(engine.infos.empty());
    // Not after a FEN start, nor with the book switched off.
    engine.best({"position fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "go movetime 200"});
    EXPECT_FALSE(engine.infos.empty());
    engine.best({"setoption name OwnBook value false", "position startpos", "go movetime 200"});
    EXPECT_FALSE(engine.infos.empty());
  }
  {
    // With --nobook the file is open (the option shows true) but never consulted.
    engine_process process({"--nobook", "--threads", "1", "--memory", "8", "uci"}, elsewhere, dir + "quillmore");
    process.send("uci");
    std::vector<std::string> reply;
    ASSERT_TRUE(process.wait_for("uciok", slow, &reply));
    EXPECT_TRUE(contains(reply, "option name OwnBook type check default true"));
    process.send("position startpos");
    process.send("go movetime 200");
    std::vector<std::string> infos;
    ASSERT_TRUE(process.wait_for("bestmove", slow, &infos));
    EXPECT_FALSE(infos.empty());
  }
}
