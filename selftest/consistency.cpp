// Consistency checks of the rules core and the evaluation, with the cases the self-test runs.
#include "selftest/consistency.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <vector>

#include "chess/check_map.h"
#include "chess/fen.h"
#include "chess/legal_moves.h"
#include "chess/make_move.h"
#include "chess/move_parser.h"
#include "chess/movegen.h"
#include "chess/notation.h"
#include "chess/see.h"
#include "eval/endgame.h"
#include "eval/eval_report.h"
#include "eval/evaluate.h"
#include "eval/mate_scores.h"

namespace {

// Room for the quiet moves of any legal position (at most 218 legal moves in all).
constexpr int quiet_buffer_size = 256;

// Keeps the context's Chess960 flag for the run of one case and clears it afterwards.
struct chess960_scope {
  // A reference, so the context has to outlive the scope.
  context& ctx;
  chess960_scope(context& c, bool on) : ctx(c) { ctx.chess960 = on; }
  ~chess960_scope() { ctx.chess960 = false; }
};

// Goes through the stream operator of score, so that a pair can be joined into a message with +.
std::string pair_text(score const& s) {
  std::ostringstream out;
  out << s;
  return out.str();
}

bool same_pair(score const& a, score const& b) { return !(a != b); }

}  // namespace

// The flush comes before std::abort, which runs no destructors and need not write out buffered
// streams. Objects of the callers, such as a chess960_scope, are therefore not cleaned up after a
// failure.
void self_test_fail(std::string const& message) {
  std::cerr << message << std::flush;
  std::abort();
}

// Leaves the line open for the word report_pass adds, and flushes so that the section's name is
// visible even if a check aborts.
void report_checking(std::string const& name) { std::cout << "Checking " << name << "... " << std::flush; }

void report_pass() { std::cout << "pass" << std::endl; }

// Ends the program on a bad FEN, so callers use the result without a test of their own.
position parse_fen_or_abort(context const& ctx, std::string const& fen) {
  position p;
  std::string error;
  if (!parse_fen(ctx, fen, p, &error)) self_test_fail("Could not parse fen: " + error + "\nFen: " + fen + "\n");
  return p;
}

// The text is resolved against p, so a short form such as exd from the tables becomes a full move.
// m is returned only once the parser has accepted the text.
move parse_move_or_abort(position const& p, std::string const& text) {
  move m = 0;
  std::string error;
  if (!parse_move(p, text, m, error)) self_test_fail(error + ": " + text + "\n");
  return m;
}

// Mirrors a position top to bottom and swaps the colours, working on the text alone. For example
// "8/1k6/3r4/8/3Pp3/8/6K1/3R4 b - d3 0 1" becomes "3r4/6k1/8/3pP3/8/3R4/1K6/8 w - d6 0 1": the
// rows are reversed, the side changes, d3 turns into d6 and the piece letters change case. The
// symmetry and endgame checks compare a position with this mirror.
std::string flip_fen(std::string const& fen) {
  std::size_t const blank = fen.find(' ');
  std::string const board = fen.substr(0, blank);
  std::string rest = blank == std::string::npos ? std::string() : fen.substr(blank + 1);

  std::vector<std::string> rows;
  std::size_t start = 0;
  for (;;) {
    std::size_t const slash = board.find('/', start);
    // On the last row slash is npos, and substr cuts the huge count down to the end of the board,
    // so the row is still stored before the loop ends.
    rows.push_back(board.substr(start, slash - start));
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  std::string result;
  // Only the order of the rows is reversed. The text inside a row stays as it is, so files keep
  // their place and the board is mirrored, not rotated.
  for (auto row = rows.rbegin(); row != rows.rend(); ++row) {
    if (!result.empty()) result += '/';
    result += *row;
  }
  result += ' ';
  result += !rest.empty() && rest[0] == 'b' ? 'w' : 'b';

  // Swap the rank digit of the en passant field itself (the third word after the board), so that
  // texts with move counters are mirrored exactly as well.
  std::size_t field_start = 0;
  // Two hops lead from the side to move over the castling field to the en passant field; in "b -
  // d3 0 1" the offset goes 0, 2, 4. Runs of several blanks are skipped, and a text that ends
  // early leaves npos, which the test below catches.
  for (int word = 0; word < 2 && field_start != std::string::npos; ++word) {
    field_start = rest.find(' ', field_start);
    if (field_start != std::string::npos) field_start = rest.find_first_not_of(' ', field_start);
  }
  // A field of "-" has no rank digit, and the size test keeps the read of the following character
  // inside the string.
  if (field_start != std::string::npos && field_start + 1 < rest.size() && rest[field_start] != '-') {
    char& digit = rest[field_start + 1];
    if (digit == '6')
      digit = '3';
    else if (digit == '3')
      digit = '6';
  }
  // Drops the old side letter, whose replacement is already in the result, and keeps the blank
  // after it.
  if (!rest.empty()) result += rest.substr(1);

  // Runs last, over the joined text, so that castling letters change owner along with the pieces:
  // KQkq becomes kqKQ.
  for (char& c : result) {
    switch (c) {
      case 'B':
      case 'K':
      case 'N':
      case 'P':
      case 'Q':
      case 'R': c = static_cast<char>(c - 'A' + 'a'); break;
      case 'b':
      case 'k':
      case 'n':
      case 'p':
      case 'q':
      case 'r': c = static_cast<char>(c - 'a' + 'A'); break;
      default: break;
    }
  }
  return result;
}

// Holds only the sign of the exchange value against the case, so the piece values can be retuned
// without touching the table as long as wins, losses and even trades stay what they are.
void check_see(context& ctx, std::string const& fen, std::string const& move_text, int expected_sign) {
  position const p = parse_fen_or_abort(ctx, fen);
  move const m = parse_move_or_abort(p, move_text);
  int const v = see(p, m);
  // One clause for each possible sign of v. A value of 100 with an expected sign of 0 fails in the
  // first clause, and a value of 0 with an expected 1 in the third.
  bool const wrong = (v > 0 && expected_sign <= 0) || (v < 0 && expected_sign >= 0) || (v == 0 && expected_sign != 0);
  if (wrong)
    self_test_fail("See of " + fen + " " + move_text + " is " + std::to_string(v) + ", expected type " +
                   std::to_string(expected_sign) + "\n");
}

// Reads the move and writes it back. The input may be spelled in another way than the expected
// text, so this also tests that the writer picks one fixed form.
void check_san(context& ctx, std::string const& fen, std::string const& move_text, std::string const& expected) {
  position const p = parse_fen_or_abort(ctx, fen);
  move const m = parse_move_or_abort(p, move_text);
  std::string const san = move_to_san(p, m);
  if (san != expected)
    self_test_fail("Could not obtain SAN of move.\nActual: " + san + "\nExpected: " + expected + "\nFen: " + fen +
                   "\n");
}

namespace {

// A nonzero sign asks for a score in the mate range, not merely for an advantage to the right
// side, and 0 asks for exactly 0.
bool endgame_sign_holds(int16_t value, int sign) {
  if (sign == 0) return value == 0;
  if (sign > 0) return value >= mate_band;
  return value < -mate_band;
}

}  // namespace

// Tests the position and its mirror. The value is looked at only if the endgame was recognised, so
// the sign of a case that expects no recognition has no effect.
void check_endgame_recognition(context& ctx, std::string const& fen, bool expected_recognised, int expected_sign) {
  position const p = parse_fen_or_abort(ctx, fen);
  int16_t value = 0;
  bool const recognised = evaluate_endgame(p, value);
  if (recognised != expected_recognised) std::abort();
  if (recognised && !endgame_sign_holds(value, expected_sign)) std::abort();

  position const q = parse_fen_or_abort(ctx, flip_fen(fen));
  int16_t flipped_value = 0;
  bool const flipped_recognised = evaluate_endgame(q, flipped_value);
  if (flipped_recognised != recognised) std::abort();
  // The sign is negated because the value is seen from White's side: a win for Black, -1, has to
  // become a win for White, 1, once the colours are swapped.
  if (flipped_recognised && !endgame_sign_holds(flipped_value, -expected_sign)) std::abort();
}

namespace {

// Compares a position with its mirror in three layers, from material through the base evaluation
// to the full one, so that the first message points at the lowest layer that differs. line must be
// the FEN p was read from, as the mirror is built from the text.
void check_position_symmetry(context& ctx, std::string const& line, position const& p) {
  std::string const flipped = flip_fen(line);
  position const q = parse_fen_or_abort(ctx, flipped);
  std::string const names = "Fen: " + line + "\n";

  // The colours are crossed: White's material here has to equal Black's in the mirror, and the
  // other way round.
  if (!same_pair(p.material[white], q.material[black]) || !same_pair(p.material[black], q.material[white]))
    self_test_fail("Material not symmetric: " + pair_text(p.material[white]) + " " + pair_text(p.material[black]) +
                   " " + pair_text(q.material[white]) + " " + pair_text(q.material[black]) + "\n" + names +
                   "Flipped: " + flipped + "\n");

  // The base evaluation is signed from one fixed colour, so mirroring negates it and the two must
  // cancel. If mg is 35 in p, it has to be -35 in q.
  score const base_sum = p.base_eval + q.base_eval;
  if (base_sum.mg != 0 || base_sum.eg != 0)
    self_test_fail("Base evaluation not symmetric: " + pair_text(p.base_eval) + " " + pair_text(q.base_eval) + "\n" +
                   names + "Flipped: " + flipped + "\n");

  // Here the values must be equal, not opposite: the full evaluation is relative to the side to
  // move, and that side is swapped together with the colours.
  int const e1 = evaluate_full(ctx.pawn_table, p);
  int const e2 = evaluate_full(ctx.pawn_table, q);
  if (e1 != e2)
    self_test_fail("Evaluation not symmetric: " + std::to_string(e1) + " " + std::to_string(e2) + " \n" + names +
                   explain_eval(ctx.pawn_table, p) + "\nFlipped: " + flipped + "\n" + explain_eval(ctx.pawn_table, q) +
                   "\n");
}

// Keeps just the moves of the half-open range, so that they can be searched and erased by value.
// An empty range gives an empty list.
std::vector<move> generated_moves(move_info const* begin, move_info const* end) {
  std::vector<move> moves;
  for (move_info const* entry = begin; entry != end; ++entry) moves.push_back(entry->move);
  return moves;
}

// Tests the generator of quiet checking moves against the plain quiet generator: each quiet move
// is made on a copy of the position, and if it gives check it has to be in the checking list as
// well.
void check_quiet_checks(std::string const& line, position const& p) {
  check_map map;
  calc_check_map(map, p);
  // Positions in which the side to move already stands in check are left out.
  if (map[check_slot] != 0) return;

  move_info quiet[quiet_buffer_size];
  // The generator writes at top and moves it forward, so afterwards quiet to top is the list. top
  // has to be set to the second buffer before the next call.
  move_info* top = quiet;
  calculate_moves_noncaptures<false>(p, top, map);
  std::vector<move> const all_quiet = generated_moves(quiet, top);

  move_info checks[quiet_buffer_size];
  top = checks;
  calculate_moves_noncaptures<true>(p, top, map);
  std::vector<move> checking = generated_moves(checks, top);

  for (move const m : all_quiet) {
    position after = p;
    apply_move(after, m);
    check_map after_map;
    // After the move the opponent is to move, so a nonzero check slot now means that the move gave
    // check.
    calc_check_map(after_map, after);
    auto const found = std::find(checking.begin(), checking.end(), m);
    if (after_map[check_slot] != 0 && found == checking.end())
      self_test_fail("Checking move not generated by calculate_moves_noncaptures<true>\nFen: " + line +
                     "\nMove: " + move_to_long_algebraic(p, m) + "\n");
    // Strikes the move off, whether or not it gives check, so that the test after the loop sees
    // what no quiet move accounted for.
    if (found != checking.end()) checking.erase(found);
  }
  // Anything left was listed twice or is not among the quiet moves at all; a capture in the
  // checking list would end up here.
  if (!checking.empty()) std::abort();
}

}  // namespace

// Takes one FEN per line and skips none, so a blank or remark line would go to the parser as well.
void check_test_positions(context& ctx, std::istream& lines) {
  std::string line;
  while (std::getline(lines, line)) {
    position const p = parse_fen_or_abort(ctx, line);
    check_position_symmetry(ctx, line, p);
    check_quiet_checks(line, p);
  }
}

void check_test_positions(context& ctx) {
  // The path is joined without a separator, so self_dir has to end with one.
  std::ifstream file(ctx.self_dir + "test/testpositions.txt");
  if (file) check_test_positions(ctx, file);
}

// Compares the complete list of legal moves as a single string, so a missing move, an extra one
// and a changed spelling all fail.
void check_move_list(context& ctx, std::string const& fen, std::string const& reference) {
  position const p = parse_fen_or_abort(ctx, fen);
  std::vector<std::string> texts;
  for (move const m : legal_moves(p)) texts.push_back(move_to_long_algebraic(p, m));
  // Sorting has to come before the blanks are removed. Padding blanks sort ahead of letters, which
  // puts the pawn move c3-c4 before Bb4-a5 in the references although B precedes c in ASCII.
  // Stripping first would change that order.
  std::sort(texts.begin(), texts.end());
  std::string result;
  for (std::string text : texts) {
    text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
    if (!result.empty()) result += ' ';
    result += text;
  }
  if (result != reference)
    self_test_fail("Move mismatch!\nFen: " + fen + "\nReference: " + reference + "\nActual:    " + result + "\n");
}

// Takes the move as a number instead of text, so that moves which do not fit the position can be
// put to is_valid_move. The check map has to be computed from the same position first.
void check_move_validity(context& ctx, std::string const& fen, move m, bool expected) {
  position const p = parse_fen_or_abort(ctx, fen);
  check_map map;
  calc_check_map(map, p);
  bool const valid = is_valid_move(p, m, map);
  if (valid != expected)
    self_test_fail("Validity mismatch!\nFen: " + fen + "\nMove: " + move_to_long_algebraic(p, m) +
                   "\nReference: " + (expected ? "1" : "0") + "\nActual: " + (valid ? "1" : "0") + "\n");
}

// apply_move adjusts the hash step by step, while update_derived computes it afresh from the
// resulting position. Both ways must agree, or equal positions reached by different moves would
// get different keys.
void check_zobrist_update(context& ctx, std::string const& fen, std::string const& move_text) {
  position p = parse_fen_or_abort(ctx, fen);
  move const m = parse_move_or_abort(p, move_text);
  apply_move(p, m);
  // Saved now because update_derived overwrites p.hash.
  uint64_t const incremental = p.hash;
  p.update_derived();
  uint64_t const full = p.hash;
  if (incremental != full)
    self_test_fail("Hash mismatch: \nFen: " + fen + "\nMove: " + move_text + "\nFull: " + std::to_string(full) +
                   "\nIncremental: " + std::to_string(incremental) + "\n");
}

// ---------------------------------------------------------------------------------------------
// The cases of the sections.

namespace {

// The second and third rows differ in one piece on d6. After the en passant capture on d3 the
// d-file is open: a rook on d6 guards d3, so White cannot profitably retake and the sign is 1. A
// bishop there does not, the pawns are traded and the sign is 0.
see_case const see_table[] = {
    {"r3r3/p4ppp/4k3/R3n3/1N1KP3/8/6BP/8 w - -", "Rxe5", 1},
    {"8/1k6/3r4/8/3Pp3/8/6K1/3R4 b - d3 0 1", "exd", 1},
    {"8/1k6/3b4/8/3Pp3/8/6K1/3R4 b - d3 0 1", "exd", 0},
    {"1k1r4/1pp4p/p7/4p3/8/P5P1/1PP4P/2K1R3 w - -", "Rxe5", 1},
    {"1k1r3q/1ppn3p/p4b2/4p3/8/P2N2P1/1PP1R1BP/2K1Q3 w - -", "Nxe5", -1},
};

// The knight rows fix how a move is told apart. With knights on e5 and g1 the file is enough, even
// when the input names the rank: N1f3 comes back as Ngf3. With e5 and e1 the file is shared, so
// the rank is used. With a third knight on g1, the one on e1 shares its file and its rank and
// needs both, Ne1f3. In the Chess960 rows f1g1 is a king move, while f1h1, the king onto its own
// rook, is castling.
san_case const san_table[] = {
    {"2K5/8/8/4N3/8/8/8/2k3N1 w - - 0 1", "Ngf3", "Ngf3", false},
    {"2K5/8/8/4N3/8/8/8/2k3N1 w - - 0 1", "N1f3", "Ngf3", false},
    {"2K5/8/8/4N3/8/8/8/2k1N3 w - - 0 1", "Ne1f3", "N1f3", false},
    {"2K5/8/8/4N3/8/8/8/2k1N3 w - - 0 1", "N1f3", "N1f3", false},
    {"2K5/8/8/4N3/8/8/8/2k1N1N1 w - - 0 1", "Ne1f3", "Ne1f3", false},
    {"2K5/8/8/4N3/8/8/8/2k1N1N1 w - - 0 1", "Ne5f3", "N5f3", false},
    {"rknbbnrq/pppppppp/8/8/8/8/PPPPPPPP/R1NBBK1R w H - 0 1", "f1g1", "Kg1", true},
    {"rknbbnrq/pppppppp/8/8/8/8/PPPPPPPP/R1NBBK1R w H - 0 1", "Kg1", "Kg1", true},
    {"rknbbnrq/pppppppp/8/8/8/8/PPPPPPPP/R1NBBK1R w H - 0 1", "O-O", "O-O", true},
    {"rknbbnrq/pppppppp/8/8/8/8/PPPPPPPP/R1NBBK1R w H - 0 1", "f1h1", "O-O", true},
};

// The boards come in pairs that differ only in the side to move. With Black to move the h-pawn
// outruns the white king and the result is a win for Black; with White to move the king is in
// time, and the position must not be recognised.
endgame_case const endgame_table[] = {
    {"k7/8/7p/8/8/8/8/1K6 w - - 1 1", false, 0}, {"k7/8/7p/8/8/8/8/1K6 b - - 1 1", true, -1},
    {"k7/7K/7p/8/8/8/8/8 b - - 1 1", true, -1},  {"k7/7K/7p/8/8/8/8/8 w - - 1 1", false, 0},
    {"k7/8/2K5/7p/8/8/8/8 b - - 1 1", true, -1}, {"k7/8/2K5/7p/8/8/8/8 w - - 1 1", false, 0},
};

// Several rows hold en passant captures that would expose the king. With the king on h5 and a
// queen on a5, e5xd6 empties both d5 and e5 and opens the rank, so it is missing; an extra pawn on
// f5 blocks the line and the capture returns. The next two rows mirror this from a5. In the last
// row, taking on d6 would open the diagonal from f7 to b3.
move_list_case const move_list_table[] = {
    {"4R3/p1pp1p1p/b1n1rn2/1p2p1pP/1B1QPBr1/qPPb2PN/Pk1PNP2/R3K3 w Q g6",
     "c3-c4 f2-f3 h5-h6 h5xg6 Bb4-a5 Bb4-c5 Bb4-d6 Bb4-e7 Bb4-f8 Bb4xa3 Bf4-e3 Bf4xe5 Bf4xg5 Ke1-d1 Ke1-f1 "
     "Ne2-c1 Ne2-g1 Nh3-g1 Nh3xg5 Qd4-b6 Qd4-c4 Qd4-c5 Qd4-d5 Qd4-d6 Qd4-e3 Qd4xa7 Qd4xd3 Qd4xd7 Qd4xe5 Ra1-b1 "
     "Ra1-c1 Ra1-d1 Re8-a8 Re8-b8 Re8-c8 Re8-d8 Re8-e7 Re8-f8 Re8-g8 Re8-h8 Re8xe6"},
    {"r3k2r/8/2p5/1Q6/1q6/2P5/8/R3K2R w KqQk -",
     "O-O O-O-O c3xb4 Ke1-d1 Ke1-d2 Ke1-e2 Ke1-f1 Ke1-f2 Qb5-a4 Qb5-a5 Qb5-a6 Qb5-b6 Qb5-b7 Qb5-b8 Qb5-c4 "
     "Qb5-c5 Qb5-d3 Qb5-d5 Qb5-e2 Qb5-e5 Qb5-f1 Qb5-f5 Qb5-g5 Qb5-h5 Qb5xb4 Qb5xc6 Ra1-a2 Ra1-a3 Ra1-a4 Ra1-a5 "
     "Ra1-a6 Ra1-a7 Ra1-b1 Ra1-c1 Ra1-d1 Ra1xa8 Rh1-f1 Rh1-g1 Rh1-h2 Rh1-h3 Rh1-h4 Rh1-h5 Rh1-h6 Rh1-h7 Rh1xh8"},
    {"3k4/8/8/q2pP2K/8/8/8/8 w - d6", "e5-e6 Kh5-g4 Kh5-g5 Kh5-g6 Kh5-h4 Kh5-h6"},
    {"3k4/8/8/q2pPP1K/8/8/8/8 w - d6", "e5-e6 e5xd6 f5-f6 Kh5-g4 Kh5-g5 Kh5-g6 Kh5-h4 Kh5-h6"},
    {"3k4/8/8/K2pP2q/8/8/8/8 w - d6", "e5-e6 Ka5-a4 Ka5-a6 Ka5-b4 Ka5-b5 Ka5-b6"},
    {"3k4/8/8/K2pPP1q/8/8/8/8 w - d6", "e5-e6 e5xd6 f5-f6 Ka5-a4 Ka5-a6 Ka5-b4 Ka5-b5 Ka5-b6"},
    {"r1bqkb1r/ppp1ppPp/2n5/8/8/5N2/PpPP1PPP/R1BQKB1R w KQkq -",
     "a2-a3 a2-a4 c2-c3 c2-c4 d2-d3 d2-d4 g2-g3 g2-g4 g7-g8=B g7-g8=N g7-g8=Q g7-g8=R g7xf8=B g7xf8=N g7xf8=Q "
     "g7xf8=R g7xh8=B g7xh8=N g7xh8=Q g7xh8=R h2-h3 h2-h4 Bc1xb2 Bf1-a6 Bf1-b5 Bf1-c4 Bf1-d3 Bf1-e2 Ke1-e2 Nf3-d4 "
     "Nf3-e5 Nf3-g1 Nf3-g5 Nf3-h4 Qd1-e2 Ra1-b1 Rh1-g1"},
    {"8/5Rp1/6r1/4p2p/RPp1k2b/4B3/7P/5K2 b - b3 0 1",
     "c4-c3 Bh4-d8 Bh4-e1 Bh4-e7 Bh4-f2 Bh4-f6 Bh4-g3 Bh4-g5 Ke4-d3 Ke4-d5 Ke4xe3 Rg6-a6 Rg6-b6 Rg6-c6 Rg6-d6 "
     "Rg6-e6 Rg6-f6 Rg6-g1 Rg6-g2 Rg6-g3 Rg6-g4 Rg6-g5 Rg6-h6"},
    {"8/5bk1/8/2Pp4/8/1K6/8/8 w - d6 0 1", "c5-c6 Kb3-a2 Kb3-a3 Kb3-a4 Kb3-b2 Kb3-b4 Kb3-c2 Kb3-c3"},
};

// Shared by the first seven rows of validity_table, which all expect false.
char const* const legality_fen_1 = "rnbqk2r/pppp1ppp/5n2/2b1p3/4P3/2Q5/PPPP1PPP/RNB1KBNR w KQkq - 0 1";

// The three boards with a lone white king and rook put the same move to the test and differ only
// in the black king's square: on e2 and b2 it is invalid, on b3 valid.
validity_case const validity_table[] = {
    {legality_fen_1, 0x0a92, false, false},
    {legality_fen_1, 0x068a, false, false},
    {legality_fen_1, 0x048a, false, false},
    {legality_fen_1, 0x0489, false, false},
    {legality_fen_1, 0x0248, false, false},
    {legality_fen_1, 0x0848, false, false},
    {legality_fen_1, 0x0488, false, false},
    {"8/5bk1/8/2Pp4/8/1K6/8/8 w - d6 0 1", 0x2ae2, false, false},
    {"r1bqk2r/pppp1ppp/2n2n2/2b1p3/2B1P3/2NP1N2/PPP2PPP/R1BQK2R b KQkq - 0 1", 0x1fbc, true, false},
    {"r1bqk2r/pppp1ppp/2n1pn2/2B1P3/5P2/2N2N2/PPPP2PP/R2QKB1R b KQkq - 0 1", 0x1fbc, false, false},
    {"bqnb1rkr/p2p1ppp/1p3n2/2p1p3/8/1NPN4/PPBPPPPP/BQ3RKR w HFhf c6 0 5", 0x1086, true, true},
    {"8/8/8/8/8/8/4k3/R5K1 w A - 0 1", 0x1086, false, true},
    {"8/8/8/8/8/8/1k6/R5K1 w A - 0 1", 0x1086, false, true},
    {"8/8/8/8/8/1k6/8/R5K1 w A - 0 1", 0x1086, true, true},
    {"bb1rk1rq/pppppppp/3nn3/8/4P3/3N2N1/PPPP1PPP/BB1RK1RQ b DGdg -", 0x1fbc, true, true},
    {"bb1rr1kq/pppppppp/4n3/4PN2/8/nP1N4/P1PP1PPP/BB1RK1RQ w DG -", 0x1184, true, true},
    {"1k2r1bq/rppp1ppp/3nn3/4p3/4P2P/3N1P2/PPPP3P/RK1BRN1Q b AEe -", 0x1eb9, false, true},
    {"rk1br1bq/ppppp2p/3nn1p1/5p2/8/3NPBN1/PPPP1PPP/RK2R1BQ w AEae -", 0x1081, true, true},
};

// An en passant capture, a double pawn step and castling to either side, where the hash has more
// to follow than one piece changing its square.
zobrist_case const zobrist_table[] = {
    {"rnbqk2r/1p3pp1/3bpn2/p2pN2p/P1Pp4/4P3/1P1BBPPP/RN1Q1RK1 b kq c3", "dxc3"},
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "e4"},
    {"rn1qkbnr/pppb2pp/5p2/1B1pp3/4P3/2N2N2/PPPP1PPP/R1BQK2R w KQkq e6 0 5", "O-O"},
    {"r3kbnr/pp1n2pp/1qp2p2/3pp2b/4P3/PPN2N1P/2PPBPP1/R1BQR1K1 b kq - 2 10", "O-O-O"},
};

}  // namespace

// A view of the static table, as in the accessors below: nothing is copied and the span stays
// valid for the whole run.
std::span<see_case const> see_cases() { return see_table; }
std::span<san_case const> san_cases() { return san_table; }
std::span<endgame_case const> endgame_cases() { return endgame_table; }
std::span<move_list_case const> move_list_cases() { return move_list_table; }
std::span<validity_case const> validity_cases() { return validity_table; }
std::span<zobrist_case const> zobrist_cases() { return zobrist_table; }

// The first failing case ends the program, so later ones are not reached. These cases carry no
// Chess960 flag and run with the one the context has.
void run_see_cases(context& ctx, std::span<see_case const> cases) {
  for (see_case const& c : cases) check_see(ctx, c.fen, c.move_text, c.sign);
}

void run_san_cases(context& ctx, std::span<san_case const> cases) {
  for (san_case const& c : cases) {
    // Lives for one pass of the loop, so the flag is set while the FEN and the move are read and
    // is cleared before the next case. It needs its name: an unnamed temporary would be destroyed
    // before the check ran.
    chess960_scope const mode(ctx, c.chess960);
    check_san(ctx, c.fen, c.move_text, c.san);
  }
}

void run_endgame_cases(context& ctx, std::span<endgame_case const> cases) {
  for (endgame_case const& c : cases) check_endgame_recognition(ctx, c.fen, c.recognised, c.sign);
}

void run_move_list_cases(context& ctx, std::span<move_list_case const> cases) {
  for (move_list_case const& c : cases) check_move_list(ctx, c.fen, c.reference);
}

void run_validity_cases(context& ctx, std::span<validity_case const> cases) {
  for (validity_case const& c : cases) {
    // Set before the call because the position is parsed inside it.
    chess960_scope const mode(ctx, c.chess960);
    check_move_validity(ctx, c.fen, c.m, c.valid);
  }
}

void run_zobrist_cases(context& ctx, std::span<zobrist_case const> cases) {
  for (zobrist_case const& c : cases) check_zobrist_update(ctx, c.fen, c.move_text);
}

// The word pass is printed only if no case has aborted.
void move_legality_test(context& ctx) {
  report_checking("move legality test");
  run_validity_cases(ctx, validity_cases());
  report_pass();
}
