// The xboard protocol and the console commands, driven through the real binary over pipes.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "harness/engine_process.h"
#include "support/version.h"

using namespace std::chrono_literals;

namespace {

#if QM_REDUCED_TESTS
constexpr auto move_wait = 120s;
#else
constexpr auto move_wait = 30s;
#endif

std::string const start_fen = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -";

// One engine in xboard mode, in force mode after the handshake unless asked otherwise.
class xboard_engine {
public:
  explicit xboard_engine(bool force = true) : engine_({"--memory", "8", "--threads", "2", "--nobook"}) {
    engine_.send("xboard");
    EXPECT_EQ(line(), "");
    if (force) send("force");
  }

  void send(std::string const& text) { engine_.send(text); }

  std::string line(std::chrono::milliseconds timeout = 10s) {
    auto text = engine_.read_line(timeout);
    return text ? *text : "<no line>";
  }

  // The reply of a command that answers with exactly one line.
  std::string ask(std::string const& command) {
    send(command);
    return line();
  }

  // Reads until a line starting with prefix; the lines before it go into skipped.
  std::string wait_for(std::string const& prefix, std::vector<std::string>* skipped = nullptr,
                       std::chrono::milliseconds timeout = move_wait) {
    auto text = engine_.wait_for(prefix, timeout, skipped);
    engine_.error_lines();  // keeps the diagnostics pipe from filling up
    return text ? *text : "<no " + prefix + ">";
  }

  // The next line that is not a thinking line.
  std::string reply(std::string const& command) {
    send(command);
    for (;;) {
      std::string text = line();
      if (!is_thinking_line(text)) return text;
    }
  }

  std::vector<std::string> errors(bool to_end = false) { return engine_.error_lines(to_end, 10s); }
  engine_process& process() { return engine_; }

  static bool is_thinking_line(std::string const& text) {
    return text.size() > 29 && text[2] == ' ' && text[10] == ' ' && text[17] == ' ' && text[28] == ' ' &&
           text.find_first_not_of(" -0123456789") >= 29;
  }

private:
  engine_process engine_;
};

TEST(XboardProtocol, HandshakeGivesTheFeatureLines) {
  xboard_engine engine(false);
  engine.send("protover 2");
  std::vector<std::string> const expected = {
      "feature analyze=1", "feature myname=\"" + version_string() + "\"", "feature setboard=1",
      "feature sigint=0",  "feature variants=\"normal,fischerandom\"",    "feature memory=1",
      "feature smp=1",     "feature option=\"MultiPV -spin 1 1 99\"",     "feature exclude=1",
      "feature done=1",
  };
  for (auto const& feature : expected) EXPECT_EQ(engine.line(), feature);
  // "quit" ends the program with status 0.
  engine.send("quit");
  EXPECT_EQ(engine.process().wait_exit(10s), 0);
}

TEST(XboardProtocol, EveryErrorReply) {
  xboard_engine engine;
  struct error_case {
    std::string command;
    std::string reply;
  };
  std::vector<error_case> const cases = {
      {"undo", "Error (command not legal now): undo"},
      {"remove", "Error (command not legal now): remove"},
      {"?", "Error (command not legal now): ?"},
      {"time soon", "Error (bad command): Not a valid time command"},
      {"level 40 5x 0", "Error (bad command): Not a valid level command"},
      {"level 40 5", "Error (bad command): Not a valid level command"},
      {"level 40 5:3x 0", "Error (bad command): Not a valid level command"},
      {"st soon", "Error (bad command): Not a valid st command"},
      {"sd 100000", "Error (bad command): Not a valid sd command"},
      {"sd deep", "Error (bad command): Not a valid sd command"},
      {"memory lots", "Error (bad command): Not a valid memory command"},
      {"cores many", "Error (bad command): Not a valid cores command"},
      {"usermove e2e5", "Error (bad command): Not a valid move: Illegal move (not valid)"},
      {"usermove nf3", "Error (bad command): Not a valid move: Error (unknown command)"},
      {"variant crazyhouse", "Error (bad command): Not a valid variant"},
      {"option MultiPV=many", "Error (bad command): Not a valid value"},
      {"option Hash=16", "Error (bad command): Not a known option"},
      {"exclude e2e5", "Error (bad command): Not a valid move"},
      {"include e2e5", "Error (bad command): Not a valid move"},
      {".", "Error (unknown command): ."},
      {"foo", "Error (unknown command): foo"},
      {"see e2e5", "Illegal move (not valid): see e2e5"},
      {"white", "Error (command not legal now): white"},
  };
  // "white" is refused only where black would be left in check: set that position up first.
  engine.send("setboard 4k3/4R3/8/8/8/8/8/4K3 b - - 0 1");
  EXPECT_EQ(engine.ask("white"), "Error (command not legal now): white");
  engine.send("new");
  engine.send("force");
  for (auto const& c : cases) {
    if (c.command == "white") continue;
    EXPECT_EQ(engine.ask(c.command), c.reply) << c.command;
  }
  std::string const fen_error = engine.ask("setboard not a position");
  EXPECT_EQ(fen_error.rfind("Error (bad command): Not a valid FEN position: ", 0), 0u) << fen_error;
  EXPECT_GT(fen_error.size(), std::string("Error (bad command): Not a valid FEN position: ").size());
  // None of them changed the game.
  EXPECT_EQ(engine.ask("fen"), start_fen);
}

TEST(XboardProtocol, AcceptedValuesGiveNoReply) {
  xboard_engine engine;
  for (std::string const command : {"sd 0",
                                    "sd 99",
                                    "st 0",
                                    "st -3",
                                    "memory 1",
                                    "memory 4294967295",
                                    "memory 8",
                                    "cores 1000",
                                    "cores 1",
                                    "level 40 5 0",
                                    "level 0 2:30 12",
                                    "time 12345",
                                    "otim 12345",
                                    "option MultiPV=0",
                                    "variant frc",
                                    "variant normal",
                                    "variant fisherrandom",
                                    "variant normal",
                                    "random",
                                    "computer",
                                    "accepted setboard",
                                    "rejected sigint",
                                    "result 1-0 {x}",
                                    "post",
                                    "nopost",
                                    "post",
                                    "hard",
                                    "easy"})
    engine.send(command);
  // The first reply after them is the one asked for.
  EXPECT_EQ(engine.ask("fen"), start_fen);
}

TEST(XboardProtocol, ConsoleCommands) {
  xboard_engine engine;
  EXPECT_EQ(engine.ask("fen"), start_fen);

  engine.send("board");
  std::vector<std::string> const board = {
      " +-----------------+", "8| r n b q k b n r |", "7| p p p p p p p p |", "6| . . . . . . . . |",
      "5| . . . . . . . . |", "4| . . . . . . . . |", "3| . . . . . . . . |", "2| P P P P P P P P |",
      "1| R N B Q K B N R |", " +-----------------+", "   A B C D E F G H ",
  };
  for (auto const& row : board) EXPECT_EQ(engine.line(), row);

  for (std::string const form : {"", " long", " full"}) {
    engine.send("moves" + form);
    EXPECT_EQ(engine.line(), "Possible moves:");
    std::set<std::string> moves;
    for (int i = 0; i < 20; ++i) moves.insert(engine.line());
    EXPECT_EQ(moves.size(), 20u);
    if (form.empty()) {
      EXPECT_TRUE(moves.count(" e4") && moves.count(" Nf3")) << form;
    } else if (form == " long") {
      EXPECT_TRUE(moves.count(" e2e4") && moves.count(" g1f3")) << form;
    } else {
      EXPECT_TRUE(moves.count("  e2-e4  ") && moves.count(" Ng1-f3  ")) << form;
    }
  }
  EXPECT_EQ(engine.ask("moves"), "Possible moves:");
  for (int i = 0; i < 20; ++i) engine.line();

  // The hash follows the position, not the way it was reached.
  std::string const start_hash = engine.ask("hash");
  EXPECT_FALSE(start_hash.empty());
  EXPECT_EQ(start_hash.find_first_not_of("0123456789"), std::string::npos) << start_hash;
  engine.send("usermove e2e4");
  engine.send("e5");
  std::string const after_moves = engine.ask("hash");
  EXPECT_NE(after_moves, start_hash);
  engine.send("setboard rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 2");
  EXPECT_EQ(engine.ask("hash"), after_moves);

  // A bare FEN line sets the position; static exchange values of captures there.
  engine.send("4k3/8/8/3p4/4P3/8/8/4K3 w - - 0 1");
  EXPECT_EQ(engine.ask("fen"), "4k3/8/8/3p4/4P3/8/8/4K3 w - -");
  EXPECT_EQ(engine.ask("see exd5"), "See score: 77");
  engine.send("force");
  engine.send("4k3/8/2p5/3p4/8/8/8/3QK3 w - - 0 1");
  EXPECT_EQ(engine.ask("see Qxd5"), "See score: -1151");

  engine.send("eval");
  std::string const eval_head = engine.line();
  EXPECT_TRUE(eval_head == "                    |    White    |    Black    |       Total" ||
              eval_head.rfind("Endgame: ", 0) == 0)
      << eval_head;
}

// Beside an en passant capture onto the same file, both pawn captures name their rank.
TEST(XboardProtocol, ConsoleMovesTellAnEnPassantCaptureFromItsNeighbour) {
  xboard_engine engine;
  engine.send("setboard 4k3/8/8/3pP3/4P3/8/8/4K3 w - d6 0 1");
  engine.send("moves");
  EXPECT_EQ(engine.line(), "Possible moves:");
  std::multiset<std::string> moves;
  for (std::string text = engine.line(1s); text != "<no line>"; text = engine.line(500ms)) moves.insert(text);
  EXPECT_EQ(moves.count(" exd6"), 1u);
  EXPECT_EQ(moves.count(" exd5"), 1u);
  EXPECT_EQ(moves.count(" exd"), 0u);
  engine.send("usermove exd6");
  EXPECT_EQ(engine.ask("fen"), "4k3/8/3P4/8/4P3/8/8/4K3 b - -");
}

// A position whose promotions could make a sixteenth piece of one kind is refused, so the game
// stays where it was.
TEST(XboardProtocol, SetboardRefusesRoomForASixteenthPieceOfOneKind) {
  xboard_engine engine;
  for (std::string const fen :
       {"7k/P7/8/8/8/8/NNNNNNNN/NNNNNNNK w - - 0 1", "k7/pp5P/8/8/8/8/QQQQQQQQ/QQQQQQQK w - - 0 1"}) {
    EXPECT_EQ(engine.ask("setboard " + fen),
              "Error (bad command): Not a valid FEN position: More than 15 pieces of one kind could arise by promotion")
        << fen;
    EXPECT_EQ(engine.ask("fen"), start_fen);
  }
  EXPECT_EQ(engine.ask("usermove a7a8n"), "Error (bad command): Not a valid move: Illegal move (not valid)");
  // Fifteen knights after the promotion still evaluate as the material they are: a count that
  // wrapped would give another imbalance, or a recognised bare-king draw ("Endgame: 0").
  engine.send("setboard 7k/P7/8/8/8/8/NNNNNNNN/1NNNNNNK w - - 0 1");
  engine.send("usermove a7a8n");
  EXPECT_EQ(engine.ask("fen"), "N6k/8/8/8/8/8/NNNNNNNN/1NNNNNNK b - -");
  engine.send("eval");
  std::vector<std::string> report;
  for (std::string text = engine.line(); text != "<no line>" && text.find("Total |") == std::string::npos;
       text = engine.line())
    report.push_back(text);
  EXPECT_EQ(
      std::count(report.begin(), report.end(), "           Material |  4800  5010 |     0     0 |  4800  5010  4886"),
      1);
  EXPECT_EQ(
      std::count(report.begin(), report.end(), "          Imbalance |             |             |   855   465   695"),
      1);
  EXPECT_TRUE(std::none_of(report.begin(), report.end(), [](auto const& l) { return l.rfind("Endgame: ", 0) == 0; }));
}

// The only legal move is an en passant capture that blocks a bishop's check.
TEST(XboardProtocol, EnPassantCaptureThatBlocksACheckIsAccepted) {
  xboard_engine engine;
  for (std::string const text : {"e5d6", "exd6"}) {
    engine.send("setboard 5K2/7r/5n2/3pP3/8/b7/8/7k w - d6 0 1");
    engine.send("usermove " + text);
    EXPECT_EQ(engine.ask("fen"), "5K2/7r/3P1n2/8/8/b7/8/7k b - -") << text;
  }
}

TEST(XboardProtocol, PerftCountsDepthAfterDepthUntilEnded) {
  xboard_engine engine;
  engine.send("perft");
  std::vector<std::string> counts;
  auto const deadline = std::chrono::steady_clock::now() + move_wait;
  while (counts.size() < 3 && std::chrono::steady_clock::now() < deadline) {
    counts.clear();
    for (auto const& text : engine.errors())
      if (text.rfind("Moves:     ", 0) == 0) counts.push_back(text);
    std::this_thread::sleep_for(20ms);
  }
  ASSERT_GE(counts.size(), 3u);
  EXPECT_EQ(counts[0], "Moves:     20");
  EXPECT_EQ(counts[1], "Moves:     400");
  EXPECT_EQ(counts[2], "Moves:     8902");
  // It does not return by itself; the test ends it.
  EXPECT_EQ(engine.process().wait_exit(100ms), -1);
}

TEST(XboardProtocol, EditModeBuildsAndChecksPositions) {
  xboard_engine engine;
  engine.send("edit");
  engine.send("#");
  engine.send("Ke1");
  engine.send("c");
  engine.send("ke8");
  engine.send("Pe7");
  EXPECT_EQ(engine.ask("fen"), "Error (bad command): Not a valid command in edit mode.");
  EXPECT_EQ(engine.ask("Kz9"), "Error (bad command): Not a valid command in edit mode.");
  EXPECT_EQ(engine.ask("Ye4"), "Error (bad command): Not a valid command in edit mode.");
  engine.send(".");
  EXPECT_EQ(engine.ask("fen"), "4k3/4p3/8/8/8/8/8/4K3 w - -");

  // Castling rights come from the kings and rooks on their squares.
  engine.send("edit");
  engine.send("#");
  for (std::string const piece : {"Ke1", "Ra1", "Rh1", "c", "Ke8", "Rh8"}) engine.send(piece);
  engine.send(".");
  EXPECT_EQ(engine.ask("fen"), "4k2r/8/8/8/8/8/8/R3K2R w KQk -");

  // A piece of the other colour on the square stays: two pieces on one square are refused.
  engine.send("edit");
  engine.send("#");
  engine.send("Ke1");
  engine.send("Qd4");
  engine.send("c");
  engine.send("Ke8");
  engine.send("Rd4");
  EXPECT_EQ(engine.ask("."), "Error (invalid position): Cannot leave edit mode while the position is not valid.");
  auto const errors = engine.errors(false);
  EXPECT_NE(std::find(errors.begin(), errors.end(), "White and black pieces not disjunct"), errors.end());
  // Still editing, now with the pieces of the side to move: take the white queen away.
  engine.send("xd4");
  engine.send(".");
  EXPECT_EQ(engine.ask("fen"), "4k3/8/8/8/3r4/8/8/4K3 w - -");

  // Without kings the position stays invalid; "quit" leaves even the editor.
  engine.send("edit");
  engine.send("#");
  EXPECT_EQ(engine.ask("."), "Error (invalid position): Cannot leave edit mode while the position is not valid.");
  engine.send("quit");
  EXPECT_EQ(engine.process().wait_exit(10s), 0);
}

TEST(XboardThreadTest, PlaysMovesWithThinkingLines) {
  xboard_engine engine(false);
  engine.send("new");
  engine.send("sd 3");
  engine.send("go");
  std::vector<std::string> thinking;
  std::string const first = engine.wait_for("move ", &thinking);
  ASSERT_EQ(first.rfind("move ", 0), 0u) << first;
  ASSERT_FALSE(thinking.empty());
  for (auto const& text : thinking) EXPECT_TRUE(xboard_engine::is_thinking_line(text)) << "[" << text << "]";
  // The variation is written in eight-character moves, each followed by a blank.
  EXPECT_EQ((thinking.back().size() - 29) % 9, 0u) << thinking.back();

  // The table knows the expected reply.
  EXPECT_EQ(engine.reply("hint").rfind("Hint: ", 0), 0u);

  // The engine plays white now: answer as black, it moves again.
  engine.send("usermove e7e5");
  EXPECT_EQ(engine.wait_for("move ").rfind("move ", 0), 0u);

  // Without post the thinking lines stay off the standard output.
  engine.send("nopost");
  engine.send("usermove d7d6");
  thinking.clear();
  EXPECT_EQ(engine.wait_for("move ", &thinking).rfind("move ", 0), 0u);
  EXPECT_TRUE(thinking.empty()) << thinking.front();

  // Forced, moves are recorded without answers until "go".
  engine.send("force");
  engine.send("usermove a7a6");
  EXPECT_NE(engine.reply("fen").find(" w "), std::string::npos);
}

TEST(XboardProtocol, ClocksAndFixedTimes) {
  xboard_engine engine(false);
  engine.send("new");
  engine.send("level 0 0:02 0");
  engine.send("time 200");
  engine.send("otim 200");
  engine.send("usermove e2e4");
  auto const started = std::chrono::steady_clock::now();
  EXPECT_EQ(engine.wait_for("move ").rfind("move ", 0), 0u);
  EXPECT_LT(std::chrono::steady_clock::now() - started, move_wait);

  engine.send("st 1");
  engine.send("usermove d2d4");
  EXPECT_EQ(engine.wait_for("move ").rfind("move ", 0), 0u);
}

TEST(XboardProtocol, ClockCommandsSetTheTimeOfTheNextSearch) {
  struct time_case {
    std::string command;
    std::string plan;  // the search's note of its time; 60 ms of overheads come off
  };
  // "new" keeps the moves per control and the increment of "level": the level cases come last.
  std::vector<time_case> const cases = {
      {"time 12345", "Time limit is 3026 ms with deadline of 123390 ms"},
      // A fallen flag: the floor of 10 ms.
      {"time -500", "Time limit is 10 ms with deadline of 10 ms"},
      // Held at about 34 years instead of overflowing.
      {"time 99999999999999999", "Time limit is 27487790634 ms with deadline of 1099511627710 ms"},
      {"st 5", "Time limit is unset with a deadline of 4940 ms"},
      {"st 0", "Time limit is unset with a deadline of 940 ms"},
      {"st -3", "Time limit is unset with a deadline of 940 ms"},
      {"level 40 5 0", "Time limit is 7440 ms with deadline of 299940 ms"},
      // 150 s over 40 moves plus the increment, which the clock can afford.
      {"level 0 2:30 12", "Time limit is 15690 ms with deadline of 149940 ms"},
  };
  xboard_engine engine;
  // The diagnostics gathered so far hold one time note per search started.
  auto notes = [&] {
    std::vector<std::string> found;
    for (auto const& text : engine.errors())
      if (text.rfind("Time limit is ", 0) == 0) found.push_back(text);
    return found;
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    engine.send("new");
    engine.send("force");
    engine.send(cases[i].command);
    engine.send("go");
    std::vector<std::string> found = notes();
    auto const deadline = std::chrono::steady_clock::now() + move_wait;
    while (found.size() <= i && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(10ms);
      found = notes();
    }
    ASSERT_GT(found.size(), i) << cases[i].command;
    EXPECT_EQ(found[i], cases[i].plan) << cases[i].command;
    engine.send("force");
  }
}

TEST(XboardProtocol, UndoRemoveAndSetboard) {
  xboard_engine engine;
  engine.send("usermove e2e4");
  engine.send("usermove e7e5");
  engine.send("usermove g1f3");
  engine.send("remove");
  EXPECT_EQ(engine.ask("fen"), "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq -");
  engine.send("undo");
  EXPECT_EQ(engine.ask("fen"), start_fen);
  EXPECT_EQ(engine.ask("undo"), "Error (command not legal now): undo");

  // A forced engine stays forced after "setboard": no move until "go".
  engine.send("setboard 4k3/8/8/8/8/8/4P3/4K3 w - - 0 1");
  engine.send("sd 2");
  EXPECT_EQ(engine.ask("fen"), "4k3/8/8/8/8/8/4P3/4K3 w - -");
  engine.send("go");
  std::string const answer = engine.wait_for("move ");
  EXPECT_EQ(answer.rfind("move e1", 0) == 0 || answer.rfind("move e2", 0) == 0, true) << answer;
}

TEST(XboardProtocol, WhiteAndBlackKeepThePositionConsistent) {
  xboard_engine engine;
  // After the side change the en passant square is gone and the hash is that of the new position.
  engine.send("setboard rnbqkbnr/ppp1pppp/8/3pP3/8/8/PPPP1PPP/RNBQKBNR w KQkq d6 0 2");
  engine.send("black");
  EXPECT_EQ(engine.ask("fen"), "rnbqkbnr/ppp1pppp/8/3pP3/8/8/PPPP1PPP/RNBQKBNR b KQkq -");
  std::string const switched = engine.ask("hash");
  engine.send("setboard rnbqkbnr/ppp1pppp/8/3pP3/8/8/PPPP1PPP/RNBQKBNR b KQkq - 0 2");
  EXPECT_EQ(engine.ask("hash"), switched);
  // Black in check: white may not be put on move.
  engine.send("setboard 4k3/8/8/8/8/8/8/R3K3 b - - 0 1");
  engine.send("force");
  engine.send("setboard 4k3/4R3/8/8/8/8/8/4K3 b - - 0 1");
  EXPECT_EQ(engine.ask("white"), "Error (command not legal now): white");
  EXPECT_EQ(engine.ask("fen"), "4k3/4R3/8/8/8/8/8/4K3 b - -");

  // A refused change leaves the engine's colour too: in play mode it does not start on the
  // opponent's side.
  engine.send("new");
  engine.send("sd 1");
  engine.send("setboard 4k3/8/8/8/8/8/4r3/4K3 w - - 0 1");
  EXPECT_EQ(engine.ask("black"), "Error (command not legal now): black");
  EXPECT_EQ(engine.ask("fen"), "4k3/8/8/8/8/8/4r3/4K3 w - -");
}

TEST(XboardProtocol, LongRunsWithoutCaptureOrPawnMoveAreDraws) {
  xboard_engine engine;
  engine.send("setboard 6nk/8/8/8/8/8/8/KN6 w - - 0 1");
  std::string const cycle[] = {"b1c3", "g8f6", "c3b1", "f6g8"};
  int const half_moves = 168;  // beyond the 150 hashes a search may start from
  for (int i = 0; i < half_moves; ++i) engine.send(cycle[i % 4]);
  engine.send("fen");
  std::vector<std::string> lines;
  EXPECT_EQ(engine.wait_for("6nk/", &lines), "6nk/8/8/8/8/8/8/KN6 w - -");
  // The 110th half-move and every later one announce the draw; the game goes on.
  EXPECT_EQ(lines.size(), static_cast<size_t>(half_moves - 109));
  for (auto const& text : lines) EXPECT_EQ(text, "1/2-1/2 (Draw)");
  engine.send("sd 2");
  engine.send("go");
  EXPECT_EQ(engine.wait_for("move ").rfind("move ", 0), 0u);
}

TEST(XboardProtocol, GameResults) {
  struct result_case {
    std::string fen;
    std::string result;
  };
  std::vector<result_case> const cases = {
      {"k7/1Q6/1K6/8/8/8/8/8 b - - 0 1", "1-0 (White wins)"},
      {"8/8/8/8/8/1k6/1q6/K7 w - - 0 1", "0-1 (Black wins)"},
      {"k7/8/1Q6/8/8/8/8/7K b - - 0 1", "1/2-1/2 (Draw)"},
  };
  xboard_engine engine;
  for (auto const& c : cases) {
    engine.send("setboard " + c.fen);
    EXPECT_EQ(engine.ask("go"), c.result) << c.fen;
    engine.send("force");
  }
}

TEST(XboardThreadTest, ExcludeAndInclude) {
  xboard_engine engine;
  engine.send("sd 2");
  engine.send("exclude all");
  engine.send("include e2e4");
  engine.send("go");
  EXPECT_EQ(engine.wait_for("move "), "move e2e4");

  // Every move excluded: the engine neither moves nor announces a result.
  engine.send("force");
  engine.send("usermove e7e5");
  engine.send("exclude all");
  engine.send("go");
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(engine.reply("fen"), "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq -");

  // Including a move with nothing excluded leaves every move allowed; excluding one leaves the rest.
  engine.send("force");
  engine.send("include d2d4");
  engine.send("exclude g1f3");
  engine.send("exclude b1c3");
  engine.send("go");
  std::string const played = engine.wait_for("move ");
  EXPECT_NE(played, "move g1f3");
  EXPECT_NE(played, "move b1c3");
}

TEST(XboardThreadTest, AnalyzeUntilExit) {
  xboard_engine engine;
  engine.send("analyze");
  EXPECT_TRUE(xboard_engine::is_thinking_line(engine.line(move_wait)));
  EXPECT_EQ(engine.reply("?"), "Error (command not legal now): ?");
  engine.send("usermove e2e4");
  EXPECT_TRUE(xboard_engine::is_thinking_line(engine.line(move_wait)));
  std::this_thread::sleep_for(200ms);
  engine.send("exit");
  // After "exit" the engine waits: no move, not even after the opponent's move.
  engine.send("usermove e7e5");
  std::string const fen = engine.reply("fen");
  EXPECT_EQ(fen, "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq -");
  // "?" never plays a move of the analysis.
  EXPECT_EQ(engine.ask("?"), "Error (command not legal now): ?");
}

TEST(XboardThreadTest, MoveNowPlaysTheSearchedMove) {
  xboard_engine engine;
  engine.send("go");  // no clock and no depth limit: the engine thinks until told to move
  std::string const first = engine.line(move_wait);
  ASSERT_TRUE(xboard_engine::is_thinking_line(first)) << first;
  std::this_thread::sleep_for(300ms);
  engine.send("?");
  std::string const moved = engine.wait_for("move ");
  ASSERT_EQ(moved.rfind("move ", 0), 0u) << moved;
  // The move was entered: it is black's turn.
  EXPECT_NE(engine.reply("fen").find(" b "), std::string::npos);
}

TEST(XboardThreadTest, PondersOnTheOpponentsTime) {
  xboard_engine engine(false);
  engine.send("new");
  engine.send("hard");
  engine.send("sd 2");
  engine.send("go");
  EXPECT_EQ(engine.wait_for("move ").rfind("move ", 0), 0u);
  // Pondering goes on past the depth limit, with thinking lines of its own.
  EXPECT_TRUE(xboard_engine::is_thinking_line(engine.line(move_wait)));
  // "?" never plays a move of the ponder search: it is the opponent's turn.
  EXPECT_EQ(engine.reply("?"), "Error (command not legal now): ?");
  engine.send("usermove e7e5");
  EXPECT_EQ(engine.wait_for("move ").rfind("move ", 0), 0u);
  engine.send("easy");
  engine.send("usermove d7d6");
  EXPECT_EQ(engine.wait_for("move ").rfind("move ", 0), 0u);
  // Without pondering nothing follows the move.
  std::this_thread::sleep_for(200ms);
  EXPECT_NE(engine.ask("fen").find(" b "), std::string::npos);
}

TEST(XboardThreadTest, CommandsRaceWithSearchesThatEndByThemselves) {
  // Depth-1 searches end at once, often while the next command is being handled; with pondering
  // on, a search that slipped past the stop would ponder forever and the join would hang.
  xboard_engine engine;
  engine.send("hard");
  engine.send("sd 1");
  int const rounds = QM_REDUCED_TESTS ? 10 : 40;
  for (int i = 0; i < rounds; ++i) {
    engine.send("new");
    engine.send("go");
    engine.send("hash");
    engine.send("force");
  }
  engine.send("new");
  engine.send("fen");
  std::vector<std::string> lines;
  EXPECT_EQ(engine.wait_for(start_fen, &lines), start_fen);
  int hashes = 0;
  for (auto const& text : lines)
    if (!text.empty() && text.find_first_not_of("0123456789") == std::string::npos) ++hashes;
  EXPECT_EQ(hashes, rounds);
}

TEST(XboardProtocol, ChessAndMultiPvOptions) {
  xboard_engine engine;
  engine.send("variant fischerandom");
  engine.send("setboard bqnbrkrn/pppppppp/8/8/8/8/PPPPPPPP/BQNBRKRN w GEge - 0 1");
  EXPECT_EQ(engine.ask("fen"), "bqnbrkrn/pppppppp/8/8/8/8/PPPPPPPP/BQNBRKRN w EGeg -");
  // Castling king side with the g-rook right next to the king.
  engine.send("setboard bqnbrk1r/pppppppp/8/8/8/8/PPPPPPPP/BQNBRK1R w HEhe - 0 1");
  engine.send("moves long");
  EXPECT_EQ(engine.line(), "Possible moves:");
  std::set<std::string> moves;
  for (std::string text = engine.line(1s); text != "<no line>"; text = engine.line(500ms)) moves.insert(text);
  EXPECT_TRUE(moves.count(" O-O"));
  engine.send("variant normal");

  engine.send("new");
  engine.send("force");
  engine.send("option MultiPV=3");
  engine.send("sd 3");
  engine.send("go");
  std::vector<std::string> thinking;
  ASSERT_EQ(engine.wait_for("move ", &thinking).rfind("move ", 0), 0u);
  std::set<std::string> first_moves;
  for (auto const& text : thinking)
    if (text.rfind(" 3 ", 0) == 0) first_moves.insert(text.substr(29, 8));
  EXPECT_GE(first_moves.size(), 2u);
}

TEST(XboardProtocol, EndOfInputEndsTheLoop) {
  engine_run const run = run_engine({"--memory", "8", "xboard"}, "force\nusermove e2e4\nfen\n");
  EXPECT_EQ(run.status, 0);
  ASSERT_FALSE(run.out.empty());
  EXPECT_EQ(run.out.back(), "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq -");
  EXPECT_NE(std::find(run.err.begin(), run.err.end(), "EOF"), run.err.end());
}

}  // namespace
