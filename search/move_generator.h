// Phased move generators: a node asks for one move at a time and the moves are generated in
// stages, most promising first, in regions borrowed from the thread's move stack.
#pragma once

#include <cstdint>

#include "chess/check_map.h"
#include "chess/movegen.h"
#include "chess/position.h"
#include "chess/see.h"
#include "search/search_state.h"

// The generators' stages. After next() has handed out a move, phase names the stage it came
// from; 0 is the fresh generator and phase_closed hands out nothing more.
enum : int {
  phase_start = 0,
  phase_hash_move = 1,
  phase_good_captures = 2,
  phase_first_killer = 4,
  phase_second_killer = 5,
  phase_quiet_moves = 6,
  phase_losing_captures = 7,
  phase_closed = 8,
};

// Stable insertion sort, highest key first; equal keys keep their generation order.
inline void sort_move_list(move_info* begin, move_info* end) {
  for (move_info* p = begin + 1; p < end; ++p) {
    move_info item = *p;
    move_info* q = p;
    for (; q > begin && (q - 1)->key < item.key; --q) *q = *(q - 1);
    *q = item;
  }
}

class phased_move_generator_base {
public:
  phased_move_generator_base(search_state& state, position const& pos, check_map const& checks)
      : hash_move(0),
        state(&state),
        phase(phase_start),
        list_start(state.move_stack_top),
        current(state.move_stack_top),
        pos(&pos),
        checks(&checks),
        parked_end(state.move_stack_top) {}
  // Gives the whole region back.
  virtual ~phased_move_generator_base() { state->move_stack_top = list_start; }
  phased_move_generator_base(phased_move_generator_base const&) = delete;
  phased_move_generator_base& operator=(phased_move_generator_base const&) = delete;

  // The next move, 0 when none is left; phase then tells where it came from.
  virtual move next() = 0;

  // Hands out no further move; other threads may call it on a shared generator under the pool mutex.
  void close() { phase = phase_closed; }
  bool closed() const { return phase >= phase_closed; }

  move hash_move;
  search_state* state;
  uint32_t phase;
  move_info* list_start;
  move_info* current;
  position const* pos;
  check_map const* checks;
  move_info* parked_end;

protected:
  bool in_check() const { return (*checks)[check_slot] != 0; }

  // A table move is made only when it is legal here: a key collision must not make an illegal move.
  void validate_hash_move() {
    if (hash_move && !is_valid_move(*pos, hash_move, *checks)) hash_move = 0;
  }

  // A capture is good without an exchange test when the attacker is worth no more than the
  // victim (en passant takes a pawn with a pawn).
  static bool cheap_enough(position const& p, move m) {
    return type_of_code(p.board[move_from(m)]) <= is_capture(p, m);
  }

  // The first stages of both generators: the hash move, then the captures that do not lose
  // material; losing ones are parked when keep_losing is set, else dropped. Returns 0 when the
  // captures are used up.
  move hash_move_or_good_capture(bool keep_losing) {
    if (phase == phase_start) {
      phase = phase_hash_move;
      validate_hash_move();
      if (hash_move) return hash_move;
    }
    if (phase == phase_hash_move) {
      calculate_moves_captures(*pos, state->move_stack_top, *checks);
      sort_move_list(current, state->move_stack_top);
      phase = phase_good_captures;
    }
    while (current < state->move_stack_top) {
      move m = (current++)->move;
      if (m == hash_move) continue;
      if (cheap_enough(*pos, m)) return m;
      int32_t value = see(*pos, m);
      if (value >= 0) return m;
      if (keep_losing) {
        parked_end->move = m;
        parked_end->key = value;
        ++parked_end;
      }
    }
    return 0;
  }

  // Appends the quiet moves (or only quiet checks) after the parked captures, keyed by history.
  template <bool checks_only>
  void generate_quiet_moves() {
    current = state->move_stack_top = parked_end;
    calculate_moves_noncaptures<checks_only>(*pos, state->move_stack_top, *checks);
    color s = pos->side_to_move;
    for (move_info* p = current; p < state->move_stack_top; ++p)
      p->key = state->history_key(s, type_of_code(pos->board[move_from(p->move)]), move_to(p->move));
    sort_move_list(current, state->move_stack_top);
  }

  void start_losing_captures() {
    phase = phase_losing_captures;
    current = list_start;
    state->move_stack_top = parked_end;
    sort_move_list(list_start, parked_end);
  }

  move next_losing_capture() {
    if (current < parked_end) return (current++)->move;
    close();
    return 0;
  }
};

// The full-width search's generator: hash move, good captures, two killers, quiet moves by
// history, losing captures.
class move_generator final : public phased_move_generator_base {
public:
  move_generator(search_state& state, position const& pos, check_map const& checks, move const* killers)
      : phased_move_generator_base(state, pos, checks), killers(killers) {}

  move next() override;

  move const* killers;
  // The killers actually handed out; only those are skipped among the quiet moves.
  move served_killers[2] = {0, 0};

private:
  bool killer_usable(move k) const {
    return k != 0 && k != hash_move && is_quiet(*pos, k) && is_valid_move(*pos, k, *checks);
  }
};

// Each case resumes after the stage that handed out the previous move.
inline move move_generator::next() {
  switch (phase) {
    case phase_start:
    case phase_hash_move:
    case phase_good_captures:
      if (move m = hash_move_or_good_capture(true)) return m;
      state->move_stack_top = parked_end;
      phase = phase_first_killer;
      if (killer_usable(killers[0])) return served_killers[0] = killers[0];
      [[fallthrough]];
    case phase_first_killer:
      phase = phase_second_killer;
      if (killers[1] != killers[0] && killer_usable(killers[1])) return served_killers[1] = killers[1];
      [[fallthrough]];
    case phase_second_killer:
      generate_quiet_moves<false>();
      phase = phase_quiet_moves;
      [[fallthrough]];
    case phase_quiet_moves:
      while (current < state->move_stack_top) {
        move m = (current++)->move;
        if (m == hash_move || m == served_killers[0] || m == served_killers[1]) continue;
        return m;
      }
      start_losing_captures();
      [[fallthrough]];
    case phase_losing_captures: return next_losing_capture();
    default: return 0;
  }
}

// The quiescence search's generator: hash move, good captures, then the evasions in check or
// the quiet checks at the first ply, and losing captures where they are wanted.
class qsearch_move_generator final : public phased_move_generator_base {
public:
  qsearch_move_generator(search_state& state, position const& pos, check_map const& checks, bool is_pv,
                         bool quiet_checks)
      : phased_move_generator_base(state, pos, checks), is_pv(is_pv), quiet_checks(quiet_checks) {}

  move next() override;

  uint8_t is_pv;
  uint8_t quiet_checks;
};

inline move qsearch_move_generator::next() {
  switch (phase) {
    case phase_start:
    case phase_hash_move:
    case phase_good_captures:
      if (move m = hash_move_or_good_capture(in_check() || is_pv)) return m;
      if (in_check()) {
        generate_quiet_moves<false>();
      } else if (quiet_checks) {
        generate_quiet_moves<true>();
      } else {
        start_losing_captures();
        return next_losing_capture();
      }
      phase = phase_quiet_moves;
      [[fallthrough]];
    case phase_quiet_moves:
      while (current < state->move_stack_top) {
        move m = (current++)->move;
        if (m == hash_move) continue;
        if (in_check() || is_pv || see(*pos, m) >= 0) return m;
      }
      start_losing_captures();
      [[fallthrough]];
    case phase_losing_captures: return next_losing_capture();
    default: return 0;
  }
}
