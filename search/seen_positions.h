// The repetition history: the hashes of the positions since the last capture or pawn move,
// kept by the front ends for their game and copied and extended by the search along its line.
#pragma once

#include <cstdint>
#include <cstring>

#include "chess/make_move.h"
#include "chess/position.h"

struct seen_positions {
  static constexpr int capacity = 210;
  // A search writes up to 60 entries past the root, so the root index stays at most this.
  static constexpr int max_root_position = capacity - 61;

  uint64_t hashes[capacity];
  int32_t root_position;
  int32_t null_move_position;

  explicit seen_positions(uint64_t hash = 0) : hashes{}, root_position(0), null_move_position(0) { hashes[0] = hash; }

  // After a capture or pawn move.
  void reset(uint64_t hash) {
    root_position = 0;
    hashes[0] = hash;
  }

  // After any other move. A run of reversible moves longer than the window drops its oldest
  // hashes: a repetition that far back is already a draw by the fifty-move rule.
  void push(uint64_t hash) {
    if (root_position >= max_root_position) slide(root_position - max_root_position + 1);
    hashes[++root_position] = hash;
  }

  // Drops the n oldest hashes.
  void slide(int n) {
    if (n <= 0) return;
    if (n > root_position) n = root_position;
    std::memmove(hashes, hashes + n, sizeof(uint64_t) * (capacity - n));
    root_position -= n;
    null_move_position = null_move_position > n ? null_move_position - n : 0;
  }

  void take_back(int n) { root_position = root_position - n < 0 ? 0 : root_position - n; }

  void set(uint64_t hash, int ply) { hashes[root_position + ply] = hash; }

  // Compares with the positions of the same side to move, from four plies back down to the
  // lowest index that a null move left open.
  bool is_repetition(uint64_t hash, int ply) const {
    for (int i = root_position + ply - 4; i >= null_move_position; i -= 2)
      if (hashes[i] == hash) return true;
    return false;
  }
};

// Holds a null move's child in the history and hides everything before it from the
// repetition test while the null-move search runs.
class null_move_guard {
public:
  null_move_guard(seen_positions& seen, uint64_t hash, int ply) : seen_(seen), saved_(seen.null_move_position) {
    seen.hashes[seen.root_position + ply] = hash;
    seen.null_move_position = seen.root_position + ply;
  }
  ~null_move_guard() { seen_.null_move_position = saved_; }
  null_move_guard(null_move_guard const&) = delete;
  null_move_guard& operator=(null_move_guard const&) = delete;

private:
  seen_positions& seen_;
  int32_t saved_;
};

// Makes a move of the game and records the new position; a capture or pawn move starts the
// history afresh, since no earlier position can come back.
inline void play_and_record(position& pos, seen_positions& history, move m) {
  bool const irreversible = is_capture(pos, m) != no_piece || type_of_code(pos.board[move_from(m)]) == pawn;
  apply_move(pos, m);
  if (irreversible) {
    history.reset(pos.hash);
  } else {
    history.push(pos.hash);
  }
}
