// The search through calc_manager::calc on one thread: mates, draws, game-over notes, limits,
// root move restrictions, MultiPV and determinism.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "chess/make_move.h"
#include "search_test_setup.h"

namespace {

// Every test gets its own tables, manager and callback. The manager is built on setup.ctx, so
// setup must stay declared above it: members are built in that order and destroyed in reverse.
class CalcTest : public testing::Test {
protected:
  static void SetUpTestSuite() { init_search_tests(); }

  // Leaves the position in root, so that mv can read expected moves against it afterwards. The
  // callback is not emptied here: a test that searches twice finds the lines of both searches in
  // it.
  calc_result search(char const* fen, int depth, std::set<move> const& searchmoves = {}) {
    root = search_position(fen);
    return search_to_depth(manager, root, depth, callback, searchmoves);
  }
  // Reads the text against the current root, so root must be set first, by search or directly.
  move mv(char const* text) { return coordinates_move(root, text); }

  captured_stderr err;
  search_setup setup;
  calc_manager manager{setup.ctx};
  recording_callback callback;
  position root;
};

TEST_F(CalcTest, MateInOneWithItsMateScore) {
  calc_result r = search("6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1", test_depth);
  EXPECT_EQ(r.best_move, mv("d1d8"));
  EXPECT_EQ(r.forecast, mate_in(1));
  EXPECT_EQ(mate_in(1), 31999);
  // The last line reported must carry the same score as the returned forecast: 32000 less one ply,
  // 31999.
  EXPECT_EQ(callback.snapshot().back().score, mate_in(1));
}

// The callers size the tables before they search, but a context without them must still search:
// the transposition table then neither finds nor keeps anything.
TEST_F(CalcTest, SearchesWithoutTables) {
  context bare;
  bare.thread_count = 2;
  calc_manager own(bare);
  recording_callback lines;
  position p = search_position("6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1");
  calc_result r = search_to_depth(own, p, test_depth, lines);
  EXPECT_EQ(r.best_move, coordinates_move(p, "d1d8"));
  EXPECT_EQ(r.forecast, 32000 - 1);
  // The search must not make a table of its own either: the bucket pointer is still null
  // afterwards.
  EXPECT_EQ(bare.tt.buckets, nullptr);
}

// The forecast of a finished game is from White's side, whoever is to move: -32000 where White is
// mated, 32000 where Black is mated, 0 for the stalemate.
TEST_F(CalcTest, GameOverAtTheRoot) {
  struct {
    char const* fen;
    int forecast;
    char const* note;
  } const cases[] = {
      {"7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", 0, "\nDRAW\n"},
      {"8/8/8/8/8/5k2/8/5K1r w - - 0 1", -32000, "BLACK WINS\n"},
      {"7k/6Q1/6K1/8/8/8/8/8 b - - 0 1", 32000, "\nWHITE WINS\n"},
  };
  for (auto const& c : cases) {
    // A new capture for each case, because the whole text is compared and must hold this case's
    // note alone.
    captured_stderr note;
    calc_result r = search(c.fen, test_depth);
    EXPECT_EQ(r.best_move, 0) << c.fen;
    EXPECT_EQ(r.ponder_move, 0);
    EXPECT_EQ(r.forecast, c.forecast) << c.fen;
    EXPECT_EQ(note.text(), c.note) << c.fen;
  }
  // The callback has served all three cases, so this shows that a finished root reports no line at
  // all.
  EXPECT_TRUE(callback.snapshot().empty());
}

// Unlike a game that is over at the root, these positions still have legal moves, so a move must
// come back along with the score of 0.
TEST_F(CalcTest, DrawRulesScoreZero) {
  char const* const fens[] = {
      "4k3/8/8/8/8/8/8/R3K3 w - - 100 80",  // fifty-move rule: every line is drawn
      "4k3/8/8/8/8/8/8/2B1K3 w - - 0 1",    // a lone bishop cannot mate
      "4k3/8/8/8/8/8/8/1N2K3 b - - 0 1",
  };
  for (char const* fen : fens) {
    calc_result r = search(fen, test_depth);
    EXPECT_NE(r.best_move, 0) << fen;
    EXPECT_EQ(r.forecast, 0) << fen;
  }
}

TEST_F(CalcTest, RepetitionScoresZero) {
  // Kings shuffling: from the root, Kg1 repeats the position of four plies before; every other
  // move leaves white a knight against a queen and a rook.
  char const* const line[] = {"7k/8/8/4N3/8/1r6/q7/6K1 b - - 0 1", "6k1/8/8/4N3/8/1r6/q7/6K1 w - - 1 2",
                              "6k1/8/8/4N3/8/1r6/q7/7K b - - 2 2", "7k/8/8/4N3/8/1r6/q7/7K w - - 3 3"};
  // The history runs in playing order from the first position and ends with the root itself, as in
  // a real game. Kg1 then leads to the hash of line[0], which is already in it.
  seen_positions history(search_position(line[0]).hash);
  for (int i = 1; i < 4; ++i) history.push(search_position(line[i]).hash);
  root = search_position(line[3]);
  calc_result r = search_to_depth(manager, root, test_depth, callback, {}, &history);
  EXPECT_EQ(r.best_move, mv("h1g1"));
  EXPECT_EQ(r.forecast, 0);
}

// The king on a1 is in check from c1; a2 and b1 are covered, so taking the unprotected rook on b2
// is the only move.
TEST_F(CalcTest, SingleLegalMoveReturnsAtOnceUnderATimeLimit) {
  root = search_position("k7/8/8/8/8/8/1r6/K1r5 w - - 0 1");
  ASSERT_EQ(legal_moves(root).size(), 1u);
  seen_positions history(root.hash);
  timestamp start;
  // Depth -1 sets no depth limit, so only the 30 s limit and the 60 s deadline could end a real
  // search. Returning within 2 s shows that neither was waited for.
  calc_result r = manager.calc(root, -1, start, duration::seconds(30), duration::seconds(60), 0, history, callback, {});
  EXPECT_LT(timestamp::now() - start, duration::seconds(2));
  EXPECT_EQ(r.best_move, mv("a1b2"));
  EXPECT_EQ(r.ponder_move, 0);
  EXPECT_EQ(r.extra_time, duration());
  auto lines = callback.snapshot();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].depth, 1);
  EXPECT_EQ(err.text().find("Node stats:"), std::string::npos) << "no statistics without a search";
}

// The caller's depth and the context's both apply and the smaller one wins; -1 means no limit.
// With 4 from the caller and 2 in the context, the deepest line reported is 2.
TEST_F(CalcTest, DepthLimitsBoundTheIterations) {
  struct {
    int caller, context, deepest;
  } const cases[] = {{1, -1, 1}, {3, -1, 3}, {-1, 2, 2}, {4, 2, 2}};
  for (auto const& c : cases) {
    recording_callback lines;
    // Set after the manager was built, so this also needs the manager to read the context's limit
    // anew at each search.
    setup.ctx.max_depth = c.context;
    root = search_position("r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3");
    search_to_depth(manager, root, c.caller, lines);
    int deepest = 0;
    for (auto const& l : lines.snapshot()) deepest = std::max(deepest, l.depth);
    EXPECT_EQ(deepest, c.deepest) << c.caller << " " << c.context;
  }
  setup.ctx.max_depth = -1;
}

TEST_F(CalcTest, RootMoveRestrictions) {
  char const* fen = "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3";
  // Set before the search because mv needs it to build the restriction that is passed in.
  root = search_position(fen);
  move only = mv("a2a3");
  calc_result r = search(fen, 3, {only});
  EXPECT_EQ(r.best_move, only);
  for (auto const& l : callback.snapshot()) EXPECT_EQ(l.pv.front(), only);

  captured_stderr note;
  // A set holding just 0 leaves no root move at all: the result is the null move, score 0 and a
  // draw note, though the position itself is not drawn. A set of real but illegal moves is treated
  // differently, as the next test shows.
  calc_result none = search(fen, 3, {0});
  EXPECT_EQ(none.best_move, 0);
  EXPECT_EQ(none.forecast, 0);
  EXPECT_EQ(note.text(), "DRAW\n");
}

TEST_F(CalcTest, RestrictionWithoutALegalMoveRestrictsNothing) {
  // Mate in one by d1d8; black's g8f8 and a king's leap g1g3 are no moves of this root.
  char const* fen = "6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1";
  root = search_position(fen);
  // Squares are given as file, then rank, both counted from 0: (6, 7) is g8 and (5, 7) is f8.
  move const black_move = create_move(make_square(6, 7), make_square(5, 7));
  move const leap = create_move(make_square(6, 0), make_square(6, 2));
  struct {
    std::set<move> searchmoves;
    char const* best;
  } const cases[] = {
      {{black_move}, "d1d8"},
      {{black_move, leap}, "d1d8"},
      {{black_move, mv("h2h3")}, "h2h3"},  // the legal part still restricts
  };
  for (auto const& c : cases) {
    calc_result r = search(fen, 3, c.searchmoves);
    EXPECT_EQ(r.best_move, mv(c.best)) << c.best;
  }
}

// White is in check along the first rank and has just Ka2 and Kb2, so three lines are asked for
// and two can exist. The set folds the repeats from successive depths into one index each.
TEST_F(CalcTest, MultiPvWithFewerLegalMovesThanLines) {
  manager.set_multipv(3);
  search("k7/8/8/8/8/8/8/K6r w - - 0 1", 3);
  std::set<uint32_t> indexes;
  for (auto const& l : callback.snapshot()) indexes.insert(l.multipv);
  EXPECT_EQ(indexes, (std::set<uint32_t>{1, 2}));
}

TEST_F(CalcTest, MultiPvLinesCarrySearchedScores) {
  manager.set_multipv(4);
  // Captures give root moves ordering keys in the millions; none may be reported as a score.
  search("r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4", 3);
  auto lines = callback.snapshot();
  ASSERT_GT(lines.size(), 4u);
  // No true score exceeds the mate score of 32000, so an ordering key that leaked into a report
  // would break this bound.
  for (auto const& l : lines) EXPECT_LE(std::abs(l.score), 32000) << l.multipv << " " << l.depth;
  std::set<uint32_t> indexes;
  for (auto const& l : lines) indexes.insert(l.multipv);
  EXPECT_EQ(indexes, (std::set<uint32_t>{1, 2, 3, 4}));
}

TEST_F(CalcTest, ReportsOnlyUpdatesWhenAsked) {
  manager.set_multipv(3);
  callback.only_updates = true;
  search("r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4", 3);
  auto lines = callback.snapshot();
  // Depth 1 from the caller, then one line per improvement, not three.
  ASSERT_GE(lines.size(), 2u);
  // Starts at 1 to pass over the depth 1 line; the later ones may belong to any of the three lines
  // asked for.
  for (size_t i = 1; i < lines.size(); ++i) EXPECT_LE(lines[i].multipv, 3u);
}

TEST_F(CalcTest, FixedDepthSearchIsDeterministic) {
  char const* fen = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1";
  uint64_t nodes[2];
  move best[2];
  for (int i = 0; i < 2; ++i) {
    // Each run needs its own tables and manager. Entries left by the first run would cut the
    // second one short and change its node count.
    search_setup fresh;
    calc_manager m(fresh.ctx);
    recording_callback lines;
    root = search_position(fen);
    best[i] = search_to_depth(m, root, test_depth, lines).best_move;
    nodes[i] = m.run_full_nodes() + m.run_q_nodes();
  }
  EXPECT_GT(nodes[0], 0u);
  EXPECT_EQ(nodes[0], nodes[1]);
  EXPECT_EQ(best[0], best[1]);
}

TEST_F(CalcTest, AbortedManagerReportsDepthOneAndEmptyStatistics) {
  // The abort is given before the search starts and must hold through it: calc does not clear it,
  // only clear_abort does. A legal move and one line are still due, with zero nodes in the
  // statistics.
  manager.abort();
  captured_stderr stats;
  calc_result r = search("r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3", 5);
  EXPECT_NE(r.best_move, 0);
  EXPECT_EQ(callback.snapshot().size(), 1u);
  std::string text = stats.text();
  EXPECT_NE(text.find("  Total:                       0\n"), std::string::npos) << text;
  EXPECT_NE(text.find("  Busiest/max depth:      0 /  0\n"), std::string::npos) << text;
  // With no nodes counted there is no rate to print, so the line is left out.
  EXPECT_EQ(text.find("Nodes per second"), std::string::npos);
  EXPECT_NE(text.find("Transposition table stats:\n- Number of entries: "), std::string::npos);
  EXPECT_NE(text.find("Pawn structure hash table stats:\n- Hits:     "), std::string::npos);
  // The same manager must be able to search again once the abort is cleared.
  manager.clear_abort();
  EXPECT_NE(search("r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3", 3).best_move, 0);
}

TEST_F(CalcTest, TimeLimitStopsAnUnboundedSearch) {
  root = search_position("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1");
  seen_positions history(root.hash);
  timestamp start;
  calc_result r =
      manager.calc(root, -1, start, duration::milliseconds(50), duration::milliseconds(100), 0, history, callback, {});
  // Far looser than the 100 ms deadline, so that a slow or busy machine does not fail the test; it
  // proves that the search ends, not how punctually.
  EXPECT_LT(timestamp::now() - start, duration::seconds(5));
  EXPECT_TRUE(is_legal_move(root, r.best_move));
  EXPECT_NE(err.text().find("Time limit is 50 ms with deadline of 100 ms\n"), std::string::npos);
}

// Stands outside the fixture, so it has to run the set-up itself.
TEST(BestLine, FixedWidthFields) {
  init_search_tests();
  context ctx;
  def_new_best_move_callback callback(ctx);
  position p;
  // The 0 ends the line of moves, as no length is passed with it.
  move pv[2] = {create_move(e2, e4), 0};
  captured_stderr err;
  callback.on_new_best_move(1, p, 9, 14, -35, 123456, duration(), pv);
  // The label takes 5 characters, the right-aligned numbers 3, 3, 8 and 11 with their leading
  // blanks, and one blank closes them: 31 in all. What follows is checked only for the move and
  // the final newline.
  EXPECT_EQ(err.text().substr(0, 31), "Best:  9 14     -35     123456 ");
  EXPECT_NE(err.text().find("e2"), std::string::npos);
  EXPECT_EQ(err.text().back(), '\n');
}

}  // namespace
