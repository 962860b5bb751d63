// Shared set-up of the evaluation tests: start-up tables, positions from FEN and colour flips.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "chess/fen.h"
#include "chess/legal_moves.h"
#include "chess/make_move.h"
#include "chess/position.h"
#include "eval/eval_params.h"

inline void init_eval_tests() {
  init_chess_tables();
  init_eval_values();
}

inline position fen_position(std::string const& fen) {
  position p;
  std::string error;
  EXPECT_TRUE(parse_fen(true, fen, p, &error)) << fen << ": " << error;
  return p;
}

// The same position with the colours exchanged: every piece moves to the square of the same
// file on the mirrored rank and changes colour, and so do the side to move, the castling rights
// and the en passant square.
inline position colour_flipped(position const& p) {
  position q = p;
  for (int c = 0; c < 2; ++c)
    for (int t = 1; t <= 6; ++t) q.bitboards[opponent(c)][t] = __builtin_bswap64(p.bitboards[c][t]);
  q.castling_rights[white] = p.castling_rights[black];
  q.castling_rights[black] = p.castling_rights[white];
  q.en_passant_square = p.en_passant_square ? uint8_t(p.en_passant_square ^ 56) : 0;
  q.side_to_move = opponent(p.side_to_move);
  q.update_derived();
  return q;
}

// Middle games, endgames the recognisers decline, castling rights, en passant, pins, outposts,
// trapped rooks, passed pawns and king attacks: the positions of the symmetry tests.
inline char const* const varied_fens[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 0 1",
    "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3",
    "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
    "2r3k1/pp3ppp/2n1b3/3pP3/3P4/2PB1N2/P4PPP/R5K1 b - - 3 21",
    "r1bq1rk1/pp2nppp/2n1p3/3pP3/1b1P4/2NB1N2/PP3PPP/R1BQK2R w KQ - 4 9",
    "6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1",
    "3r2k1/5ppp/8/8/8/8/5PPP/6K1 b - - 0 1",
    "8/5pk1/6p1/7p/P4P2/6PK/8/8 w - - 0 40",
    "8/8/4k3/3p4/3P4/4K3/8/8 w - - 0 1",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
    "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
    "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 b - - 0 10",
    "1k6/1pp5/8/8/8/8/5PP1/6K1 w - - 0 1",
    "8/p7/1k6/8/2B5/8/3b3P/5K2 w - - 0 1",
    "4k3/8/8/2b5/8/8/P7/2B1K3 w - - 0 1",
    "4k3/pp6/8/8/8/8/8/4K1NR w K - 0 1",
    "4k3/pp6/8/8/8/8/8/2B1K3 w - - 0 1",
    "r1b1k2r/ppppqppp/2n2n2/2b1p3/2B1P3/2NP1N2/PPP2PPP/R1BQK2R w KQkq - 1 6",
    "2kr3r/ppp2ppp/2n5/2b1q3/4n3/2N1B3/PPP1BPPP/R2QK2R w KQ - 0 1",
    "6k1/6p1/6Pp/7P/3N4/8/8/6K1 w - - 0 1",
    "r5k1/1P4pp/8/8/8/8/6PP/R5K1 w - - 0 1",
    "5rk1/R4ppp/8/8/8/8/5PPP/6K1 b - - 0 1",
    "3qk3/p7/8/8/8/8/7P/Q3K3 w - - 0 1",
    "4k3/p7/3B4/8/8/3b4/7P/4K3 w - - 0 1",
    "q5k1/5ppp/8/8/8/2B5/5PPP/4R1K1 w - - 0 1",
    "r1bqk2r/pppp1Npp/2n2n2/2b1p3/2B1P3/8/PPPP1PPP/RNBQK2R b KQkq - 0 5",
    "bnrkrnbq/pppppppp/8/8/8/8/PPPPPPPP/BNRKRNBQ w CEce - 0 1",
    "1r2k2r/8/8/8/8/8/8/R3K1R1 w Gk - 0 1",
};

// The varied positions and those of the self-tests' position file, and from each of them the
// positions of a reproducible random game of up to 60 plies (every third one kept), so that
// pieces come off, pawns advance and promote.
inline std::vector<position> varied_positions() {
  std::vector<std::string> fens(std::begin(varied_fens), std::end(varied_fens));
  std::ifstream file(QM_SOURCE_DIR "/test/testpositions.txt");
  for (std::string line; std::getline(file, line);)
    if (!line.empty()) fens.push_back(line);
  std::vector<position> result;
  uint64_t seed = 0x2545F4914F6CDD1DULL;
  for (std::string const& fen : fens) {
    position p = fen_position(fen);
    result.push_back(p);
    for (int ply = 1; ply <= 60; ++ply) {
      std::vector<move> moves = legal_moves(p);
      if (moves.empty()) break;
      seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
      apply_move(p, moves[(seed >> 33) % moves.size()]);
      if (ply % 3 == 0) result.push_back(p);
    }
  }
  return result;
}
