// The UCI command loop against a recording engine: parsing of every command, the answer to "uci"
// and the error lines.
#include <gtest/gtest.h>

#include <iostream>
#include <sstream>

#include "uci/minimalistic_uci_protocol.h"

using namespace quillmore::uci;

namespace {

// Checks the protocol from both sides: text lines go in through the loop, and what comes out is
// read from a fake engine and from the two captured standard streams. The fake logs game commands
// as strings and keeps the last value each setter or search received, while its getters supply the
// figures expected in the option list. The fixture ties the fake to the protocol and redirects the
// streams for the length of one test. Most tests connect first, because commands such as "isready"
// are refused until "uci" has been handled.
class recording_engine : public engine_interface {
public:
  // Holds arguments as text, so one comparison checks both the order of calls and what they
  // carried. The option setters are not logged here; they only change their fields.
  std::vector<std::string> calls;
  time_info times;
  calculate_mode mode = calculate_mode::normal;
  int32_t depth = 0;
  bool ponder = false;
  std::string searchmoves;
  uint64_t hash = 0;
  uint32_t threads = 0;
  uint32_t multipv = 0;
  bool book = true;
  bool chess960 = false;

  void new_game() override { calls.push_back("new_game"); }
  void set_position(std::string const& fen) override { calls.push_back("set_position(" + fen + ")"); }
  void make_moves(std::string const& moves) override { calls.push_back("make_moves(" + moves + ")"); }
  void calculate(timestamp const&, calculate_mode m, time_info const& t, int32_t d, bool p,
                 std::string const& s) override {
    calls.push_back("calculate");
    mode = m;
    times = t;
    depth = d;
    ponder = p;
    searchmoves = s;
  }
  void stop() override { calls.push_back("stop"); }
  void quit() override { calls.push_back("quit"); }
  // A fixed list instead of real move checking: a test decides by its choice of words where a
  // searchmoves list ends.
  bool is_move(std::string const& text) override { return text == "e2e4" || text == "d2d4" || text == "g1f3"; }
  std::string name() override { return "Engine X"; }
  std::string author() override { return "Somebody"; }
  uint64_t get_hash_size() override { return 128; }
  uint64_t get_min_hash_size() override { return 4; }
  void set_hash_size(uint64_t mb) override { hash = mb; }
  uint32_t get_threads() override { return 3; }
  uint32_t get_max_threads() override { return 6; }
  void set_threads(uint32_t n) override { threads = n; }
  bool get_own_book() override { return book; }
  void set_own_book(bool on) override { book = on; }
  void set_multipv(uint32_t n) override { multipv = n; }
  void set_chess960(bool on) override { chess960 = on; }
};

class UciProtocol : public ::testing::Test {
protected:
  // The stream buffers are swapped for the whole process, so anything printed between here and
  // TearDown lands in out or err.
  void SetUp() override {
    saved_out = std::cout.rdbuf(out.rdbuf());
    saved_err = std::cerr.rdbuf(err.rdbuf());
    protocol.set_callbacks(&engine);
  }
  // The old buffers must be back before out and err are destroyed, or the global streams would
  // point at dead objects.
  void TearDown() override {
    std::cout.rdbuf(saved_out);
    std::cerr.rdbuf(saved_err);
  }
  // Feeds the lines to the loop; returns what reached the standard error stream.
  std::string run(std::string const& input) {
    std::istringstream in(input);
    protocol.loop(in);
    std::string text = err.str();
    // Emptied on every run, so the result covers this input only. The standard output capture
    // keeps growing until a test clears it.
    err.str("");
    return text;
  }
  // Also throws away the id and option lines, so that a test sees only the output of its own
  // commands.
  void connect() {
    run("uci\n");
    out.str("");
  }

  recording_engine engine;
  minimalistic_uci_protocol protocol;
  std::ostringstream out, err;
  std::streambuf* saved_out = nullptr;
  std::streambuf* saved_err = nullptr;
};

}  // namespace

TEST_F(UciProtocol, AnswerToUciAndConnectionStates) {
  EXPECT_EQ(run("isready\n"), "unknown command when not connected: isready\n");
  EXPECT_EQ(out.str(), "");
  run("uci\n");
  // The defaults and limits 128, 4, 3, 6 and the book's "true" come from the fake's getters; the
  // other numbers are the protocol's own.
  EXPECT_EQ(out.str(),
            "id name Engine X\n"
            "id author Somebody\n"
            "option name Hash type spin default 128 min 4 max 1048576\n"
            "option name Threads type spin default 3 min 1 max 6\n"
            "option name OwnBook type check default true\n"
            "option name Ponder type check default true\n"
            "option name MultiPV type spin default 1 min 1 max 99\n"
            "option name UCI_Chess960 type check default false\n"
            "uciok\n");
  EXPECT_TRUE(protocol.is_connected());
  out.str("");
  // A second "uci" is refused like any unknown word, but the loop carries on and still answers
  // "isready".
  EXPECT_EQ(run("uci\nisready\nfoo bar\n"),
            "unknown command when connected: uci\nunknown command when connected: foo bar\n");
  EXPECT_EQ(out.str(), "readyok\n");
  run("quit\nisready\n");
  EXPECT_FALSE(protocol.is_connected());
  EXPECT_EQ(engine.calls.back(), "quit");
  EXPECT_EQ(out.str(), "readyok\n");  // the loop ended at "quit"
}

TEST_F(UciProtocol, PositionCommands) {
  connect();
  // Each row gives a line, the calls it must cause in order, and the error text. A bare "fen"
  // passes on an empty string, just as startpos does. FEN text is handed over unchecked, including
  // the space before "moves". A missing position kind is reported, yet the moves after it are
  // still made.
  struct {
    char const* line;
    std::vector<std::string> calls;
    char const* error;
  } cases[] = {
      {"position startpos", {"set_position()"}, ""},
      {"position startpos moves ", {"set_position()", "make_moves()"}, ""},
      {"position startpos moves e2e4 e7e5", {"set_position()", "make_moves(e2e4 e7e5)"}, ""},
      {"position fen 8/8/8/8/8/8/8/K1k5 w - - 0 1", {"set_position(8/8/8/8/8/8/8/K1k5 w - - 0 1)"}, ""},
      {"position fen 8/8/8/8/8/8/8/K1k5 w - - moves a1a2",
       {"set_position(8/8/8/8/8/8/8/K1k5 w - - )", "make_moves(a1a2)"},
       ""},
      {"position fen", {"set_position()"}, ""},
      {"position fen ", {"set_position()"}, ""},
      {"position fen moves e2e4", {"set_position()", "make_moves(e2e4)"}, ""},
      {"position", {}, "unknown parameter with position command: \n"},
      {"position moves e2e4", {"make_moves(e2e4)"}, "unknown parameter with position command: moves e2e4\n"},
  };
  for (auto const& c : cases) {
    engine.calls.clear();
    EXPECT_EQ(run(std::string(c.line) + "\n"), c.error) << c.line;
    EXPECT_EQ(engine.calls, c.calls) << c.line;
  }
}

// Every "go" starts from fresh values: depth -1 and infinite clocks mean "not given", so nothing
// may carry over from the command before.
TEST_F(UciProtocol, GoParameters) {
  connect();
  run("go wtime 60000 btime 50000 winc 1000 binc 2000 movestogo 30\n");
  EXPECT_EQ(engine.mode, calculate_mode::normal);
  EXPECT_EQ(engine.times.wtime, duration::milliseconds(60000));
  EXPECT_EQ(engine.times.btime, duration::milliseconds(50000));
  EXPECT_EQ(engine.times.winc, duration::milliseconds(1000));
  EXPECT_EQ(engine.times.binc, duration::milliseconds(2000));
  EXPECT_EQ(engine.times.movestogo, 30u);
  EXPECT_EQ(engine.times.movetime, duration());
  EXPECT_EQ(engine.depth, -1);

  run("go movetime 500 depth 8\n");
  EXPECT_EQ(engine.times.movetime, duration::milliseconds(500));
  EXPECT_TRUE(engine.times.wtime.is_infinity() && engine.times.btime.is_infinity());
  EXPECT_EQ(engine.depth, 8);

  run("go\n");
  EXPECT_EQ(engine.depth, -1);
  EXPECT_FALSE(engine.ponder);
  EXPECT_TRUE(engine.times.wtime.is_infinity());

  run("go infinite ponder wtime -300\n");
  EXPECT_EQ(engine.mode, calculate_mode::infinite);
  EXPECT_TRUE(engine.ponder);
  EXPECT_EQ(engine.times.wtime, duration::milliseconds(-300));

  // Each accepted move is stored with a space after it. The first word that is_move refuses, here
  // "wtime", ends the list and is then read as a parameter.
  run("go searchmoves e2e4 d2d4 wtime 1000\n");
  EXPECT_EQ(engine.searchmoves, "e2e4 d2d4 ");
  EXPECT_EQ(engine.times.wtime, duration::milliseconds(1000));

  // The fake refuses e7e5, so the list ends empty even though g1f3 would pass, and btime is still
  // found further on.
  run("go searchmoves e7e5 g1f3 btime 700\n");
  EXPECT_EQ(engine.searchmoves, "");
  EXPECT_EQ(engine.times.btime, duration::milliseconds(700));

  // Absurd clocks are held at a bound the time arithmetic can take.
  run("go wtime 99999999999999999 btime -99999999999999999\n");
  EXPECT_EQ(engine.times.wtime, duration::milliseconds(int64_t(1) << 40));
  EXPECT_EQ(engine.times.btime, duration::milliseconds(-(int64_t(1) << 40)));

  // An unreadable number counts as 0 and ends the parameters.
  run("go wtime abc btime 700\n");
  EXPECT_EQ(engine.times.wtime, duration());
  EXPECT_TRUE(engine.times.btime.is_infinity());
  // A missing number reads as 0, which differs from the -1 of a "go" without depth.
  run("go depth\n");
  EXPECT_EQ(engine.depth, 0);

  engine.calls.clear();
  // The hit reaches the engine as another calculate call, told apart by its mode and carrying no
  // depth of its own.
  run("ponderhit\nstop\nucinewgame\n");
  EXPECT_EQ(engine.calls, (std::vector<std::string>{"calculate", "stop", "new_game"}));
  EXPECT_EQ(engine.mode, calculate_mode::ponderhit);
  EXPECT_EQ(engine.depth, -1);
}

TEST_F(UciProtocol, SetOption) {
  connect();
  // An expected 0 means the setter was not called, since the smallest values let through are 4, 1
  // and 1. Hash numbers follow C prefixes: 0x100 is 256 and 010 is octal 8. Reading stops at the
  // first non-digit, so 64MB gives 64. Hash -5 ends at the upper bound, whereas Threads -3 ends at
  // the lower one.
  struct {
    char const* params;
    uint64_t hash;
    uint32_t threads;
    uint32_t multipv;
    char const* error;
  } cases[] = {
      {"name Hash value 2", 4, 0, 0, ""},
      {"name Hash value 0x100", 256, 0, 0, ""},
      {"name Hash value 010", 8, 0, 0, ""},
      {"name Hash value 99999999", 1048576, 0, 0, ""},
      {"name Hash value -5", 1048576, 0, 0, ""},
      {"name Hash value 64MB", 64, 0, 0, ""},
      {"name Hash value lots", 0, 0, 0, "malformed setoption: name Hash value lots\n"},
      {"name Threads value 0", 0, 1, 0, ""},
      {"name Threads value -3", 0, 1, 0, ""},
      {"name Threads value 5", 0, 5, 0, ""},
      {"name Threads value 99", 0, 6, 0, ""},
      {"name MultiPV value 100", 0, 0, 99, ""},
      {"name MultiPV value 0", 0, 0, 1, ""},
      {"name MultiPV value 3", 0, 0, 3, ""},
      {"name Ponder value maybe", 0, 0, 0, "malformed setoption: name Ponder value maybe\n"},
      {"name Ponder value true", 0, 0, 0, ""},
      {"name Clear Hash", 0, 0, 0, "malformed setoption: name Clear Hash\nUnknown option: name Clear Hash\n"},
      {"name Hash", 0, 0, 0, "malformed setoption: name Hash\nmalformed setoption: name Hash\n"},
      {"", 0, 0, 0, "malformed setoption: \nUnknown option: \n"},
      {"name Style value Risky", 0, 0, 0, "Unknown option: name Style value Risky\n"},
  };
  for (auto const& c : cases) {
    // Without the reset, a value set by an earlier row would show up in rows that expect no call.
    engine.hash = 0;
    engine.threads = 0;
    engine.multipv = 0;
    EXPECT_EQ(run(std::string("setoption ") + c.params + "\n"), c.error) << c.params;
    EXPECT_EQ(engine.hash, c.hash) << c.params;
    EXPECT_EQ(engine.threads, c.threads) << c.params;
    EXPECT_EQ(engine.multipv, c.multipv) << c.params;
  }
  // Both values are the opposite of the fake's initial ones, so each check fails if its setter is
  // not reached. "Yes" with a capital counts as true.
  run("setoption name OwnBook value false\nsetoption name UCI_Chess960 value Yes\n");
  EXPECT_FALSE(engine.book);
  EXPECT_TRUE(engine.chess960);
}

// Runs without connecting: the writer works before "uci" has arrived. An empty ponder move drops
// the word "ponder" too. In the info line a space follows each value, so the pv, which ends in its
// own space, leaves two before the line end.
TEST_F(UciProtocol, WriterLines) {
  protocol.bestmove("e2e4", "");
  protocol.bestmove("e2e4", "e7e5");
  protocol.info({{"depth", "3"}, {"score cp", "-12"}, {"pv", "e2e4 e7e5 "}});
  EXPECT_EQ(out.str(), "bestmove e2e4\nbestmove e2e4 ponder e7e5\ninfo depth 3 score cp -12 pv e2e4 e7e5  \n");
}

// Unlike the time before "uci", after "quit" both writer calls must leave the output empty.
// Connecting first clears the option list, so the final comparison sees only what they add.
TEST_F(UciProtocol, NothingIsWrittenAfterQuit) {
  connect();
  run("quit\n");
  protocol.bestmove("e2e4", "e7e5");
  protocol.info({{"depth", "3"}});
  EXPECT_EQ(out.str(), "");
}
