// Phased move generators: the order of the phases, the hash move, killers, parked captures and
// the quiescence generator's choices.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "search/move_generator.h"
#include "search_test_setup.h"

namespace {

// Runs the full-width and the quiescence move generator on small positions and compares what they
// hand out with legal_moves. In a test that reads pos, load must come first: it sets the position
// and the check map that drain and drain_qsearch pass on, and mv resolves its text against that
// same position. drain also records the phase of each move. Most tests use captures_fen, whose
// three captures are two winning ones and a losing one.
class MoveGenerator : public testing::Test {
protected:
  static void SetUpTestSuite() { init_search_tests(); }
  void SetUp() override { state = std::make_unique<search_state>(nullptr, nullptr, nullptr); }

  void load(char const* fen) {
    pos = search_position(fen);
    calc_check_map(checks, pos);
  }
  move mv(char const* text) { return coordinates_move(pos, text); }

  // Every move of a full-width generator with its phase.
  std::vector<std::pair<move, uint32_t>> drain(move hash_move, move k0 = 0, move k1 = 0) {
    move killers[2] = {k0, k1};
    std::vector<std::pair<move, uint32_t>> out;
    // The inner scope destroys the generator before the top is compared, so any move stack space
    // it took must have been given back by then.
    move_info* top = state->move_stack_top;
    {
      move_generator gen(*state, pos, checks, killers);
      gen.hash_move = hash_move;
      // The phase is read after next() returns, so it is the phase that produced this move; 0
      // marks the end.
      for (move m; (m = gen.next()) != 0;) out.push_back({m, gen.phase});
      EXPECT_EQ(gen.next(), 0);
      EXPECT_EQ(gen.phase, uint32_t(phase_closed));
    }
    EXPECT_EQ(state->move_stack_top, top);
    return out;
  }

  std::vector<move> drain_qsearch(bool is_pv, bool quiet_checks, move hash_move = 0) {
    std::vector<move> out;
    qsearch_move_generator gen(*state, pos, checks, is_pv, quiet_checks);
    gen.hash_move = hash_move;
    for (move m; (m = gen.next()) != 0;) out.push_back(m);
    return out;
  }

  static int index_of(std::vector<std::pair<move, uint32_t>> const& list, move m) {
    for (size_t i = 0; i < list.size(); ++i)
      if (list[i].first == m) return int(i);
    return -1;
  }

  std::unique_ptr<search_state> state;
  position pos;
  check_map checks;
};

// Pawn and knight attack the queen on d5; the queen on g4 can take a pawn defended by a pawn.
constexpr char const* captures_fen = "4k3/5p2/6p1/3q4/2P3Q1/4N3/8/4K3 w - - 0 1";

TEST_F(MoveGenerator, EveryLegalMoveOnceInPhaseOrder) {
  load(captures_fen);
  auto list = drain(0);
  std::vector<move> all = legal_moves(pos);
  ASSERT_EQ(list.size(), all.size());
  for (move m : all) EXPECT_NE(index_of(list, m), -1);
  // The phases only grow: the search reduces every move from the quiet moves on, so the losing
  // captures, handed out last, must count among them.
  for (size_t i = 1; i < list.size(); ++i) EXPECT_LE(list[i - 1].second, list[i].second);

  // Pawn takes queen, then knight takes queen: the same victim, with the cheaper attacker first.
  // Queen takes g6 is answered by f7xg6 and gives a queen for a pawn, so it waits behind the quiet
  // moves.
  int pxq = index_of(list, mv("c4d5")), nxq = index_of(list, mv("e3d5")), qxg = index_of(list, mv("g4g6"));
  EXPECT_EQ(pxq, 0);
  EXPECT_EQ(nxq, 1);
  EXPECT_EQ(list[qxg].second, uint32_t(phase_losing_captures)) << "losing capture comes last";
  EXPECT_EQ(list[2].second, uint32_t(phase_quiet_moves));
}

TEST_F(MoveGenerator, HashMoveFirstAndNotRepeated) {
  load(captures_fen);
  move hash = mv("e1f1");
  // e1f1 is a quiet king move, so the quiet phase could hand it out again; the count of 1 shows
  // that it is left out there.
  auto list = drain(hash);
  EXPECT_EQ(list[0], std::make_pair(hash, uint32_t(phase_hash_move)));
  EXPECT_EQ(std::count_if(list.begin(), list.end(), [&](auto const& e) { return e.first == hash; }), 1);
}

TEST_F(MoveGenerator, IllegalHashMoveIsDropped) {
  load(captures_fen);
  move bogus = create_move(a1, a8);  // no piece there: a colliding key must not make it
  auto list = drain(bogus);
  EXPECT_EQ(index_of(list, bogus), -1);
  EXPECT_EQ(list.size(), legal_moves(pos).size());
}

TEST_F(MoveGenerator, KillersAfterCapturesWhenUsable) {
  load(captures_fen);
  move k0 = mv("e1f2"), k1 = mv("e3f5");
  auto list = drain(0, k0, k1);
  EXPECT_EQ(list[index_of(list, k0)].second, uint32_t(phase_first_killer));
  EXPECT_EQ(list[index_of(list, k1)].second, uint32_t(phase_second_killer));
  EXPECT_EQ(index_of(list, k0), 2) << "after the two good captures";

  // A capture, an invalid move or a duplicate is no killer; the move still comes once.
  for (move bad : {mv("c4d5"), create_move(e1, e3)}) {
    auto again = drain(0, bad, bad);
    for (auto const& e : again) EXPECT_NE(e.second, uint32_t(phase_first_killer));
    for (auto const& e : again) EXPECT_NE(e.second, uint32_t(phase_second_killer));
  }
  auto same = drain(0, k0, k0);
  EXPECT_EQ(std::count_if(same.begin(), same.end(), [&](auto const& e) { return e.first == k0; }), 1);
}

TEST_F(MoveGenerator, ClosedGeneratorHandsOutNothing) {
  load(captures_fen);
  auto expect_closes = [](phased_move_generator_base& gen) {
    // One move is taken first, so close() meets a generator that still has moves to give.
    ASSERT_NE(gen.next(), 0);
    EXPECT_FALSE(gen.closed());
    gen.close();
    EXPECT_TRUE(gen.closed());
    EXPECT_EQ(gen.phase, uint32_t(phase_closed));
    EXPECT_EQ(gen.next(), 0);
    EXPECT_EQ(gen.next(), 0);
  };
  move_info* top = state->move_stack_top;
  {
    move killers[2] = {0, 0};
    move_generator gen(*state, pos, checks, killers);
    expect_closes(gen);
  }
  {
    qsearch_move_generator gen(*state, pos, checks, true, true);
    expect_closes(gen);
  }
  EXPECT_EQ(state->move_stack_top, top);
}

TEST_F(MoveGenerator, SortIsStableHighestFirst) {
  // Each entry is a move and its sort value. Value 9 puts move 4 first, the two 7s keep their
  // input order 2, 5, and the two 5s keep 1, 3.
  move_info list[5] = {{1, 5}, {2, 7}, {3, 5}, {4, 9}, {5, 7}};
  sort_move_list(list, list + 5);
  move const order[5] = {4, 2, 5, 1, 3};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(list[i].move, order[i]);
}

TEST_F(MoveGenerator, QuiescenceDropsLosingCapturesOutsidePv) {
  load(captures_fen);
  move losing = mv("g4g6");
  auto quiet_window = drain_qsearch(false, false);
  EXPECT_EQ(std::count(quiet_window.begin(), quiet_window.end(), losing), 0);
  auto pv_window = drain_qsearch(true, false);
  EXPECT_EQ(pv_window.back(), losing);
}

TEST_F(MoveGenerator, QuiescenceQuietChecksAtFirstPly) {
  load("4k3/8/8/8/8/8/8/R3K3 w - - 0 1");
  // White has no capture here, so without quiet checks the list is empty. a1a8 checks along the
  // eighth rank, a1a2 does not.
  auto none = drain_qsearch(false, false);
  EXPECT_TRUE(none.empty());
  auto checks_list = drain_qsearch(false, true);
  EXPECT_NE(std::find(checks_list.begin(), checks_list.end(), mv("a1a8")), checks_list.end());
  EXPECT_EQ(std::find(checks_list.begin(), checks_list.end(), mv("a1a2")), checks_list.end());
}

TEST_F(MoveGenerator, QuiescenceInCheckYieldsEveryEvasion) {
  load("4k3/8/8/8/1b6/8/8/4K1N1 w - - 0 1");
  ASSERT_NE(checks[check_slot], 0);
  // The bishop on b4 checks e1 and no knight move blocks or captures it, so the four legal moves
  // are quiet king steps. Both flags are off, yet all four must come out, with the hash move
  // first.
  auto list = drain_qsearch(false, false, mv("e1f2"));
  std::vector<move> all = legal_moves(pos);
  EXPECT_EQ(list.size(), all.size());
  EXPECT_EQ(list[0], mv("e1f2"));
  for (move m : all) EXPECT_EQ(std::count(list.begin(), list.end(), m), 1);
}

}  // namespace
