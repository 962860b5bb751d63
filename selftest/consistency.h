// Building blocks of the self-test sequence: section banners, reading a FEN or a move or giving up,
// colour-mirroring a FEN, and the checks that hold one rule of the rules core or the evaluation
// against a known answer. A failed check writes its message to standard error and aborts.
#pragma once

#include <cstdint>
#include <istream>
#include <span>
#include <string>

#include "chess/position.h"
#include "search/context.h"

// Writes the whole message to standard error in one piece and ends the program at once.
[[noreturn]] void self_test_fail(std::string const& message);

void report_checking(std::string const& name);
void report_pass();

position parse_fen_or_abort(context const& ctx, std::string const& fen);
move parse_move_or_abort(position const& p, std::string const& text);
std::string flip_fen(std::string const& fen);

void check_see(context& ctx, std::string const& fen, std::string const& move_text, int expected_sign);
void check_san(context& ctx, std::string const& fen, std::string const& move_text, std::string const& expected);
void check_endgame_recognition(context& ctx, std::string const& fen, bool expected_recognised, int expected_sign);
void check_move_list(context& ctx, std::string const& fen, std::string const& reference);
void check_move_validity(context& ctx, std::string const& fen, move m, bool expected);
void check_zobrist_update(context& ctx, std::string const& fen, std::string const& move_text);

// Symmetry and quiet-check tests over "test/testpositions.txt" below the context's directory;
// a missing file tests nothing. The stream overload runs the same tests on the given lines.
void check_test_positions(context& ctx);
void check_test_positions(context& ctx, std::istream& lines);

// The "move legality test" section, with its banner.
void move_legality_test(context& ctx);

// The case tables of the sections. The Chess960 flag of a case is set on the context while it runs.
struct see_case {
  char const* fen;
  char const* move_text;
  int sign;
};
struct san_case {
  char const* fen;
  char const* move_text;
  char const* san;
  bool chess960;
};
struct endgame_case {
  char const* fen;
  bool recognised;
  int sign;
};
struct move_list_case {
  char const* fen;
  char const* reference;
};
struct validity_case {
  char const* fen;
  move m;
  bool valid;
  bool chess960;
};
struct zobrist_case {
  char const* fen;
  char const* move_text;
};

std::span<see_case const> see_cases();
std::span<san_case const> san_cases();
std::span<endgame_case const> endgame_cases();
std::span<move_list_case const> move_list_cases();
std::span<validity_case const> validity_cases();
std::span<zobrist_case const> zobrist_cases();

// Runs the cases of one table; each case sets the context's Chess960 flag to its own, which is
// cleared again at the end.
void run_see_cases(context& ctx, std::span<see_case const> cases);
void run_san_cases(context& ctx, std::span<san_case const> cases);
void run_endgame_cases(context& ctx, std::span<endgame_case const> cases);
void run_move_list_cases(context& ctx, std::span<move_list_case const> cases);
void run_validity_cases(context& ctx, std::span<validity_case const> cases);
void run_zobrist_cases(context& ctx, std::span<zobrist_case const> cases);
