// Instant recapture shortcut: remembers the latest principal variation and answers at once when
// the opponent captures exactly as predicted and the line recaptures on the same square.
#pragma once

#include <cstdint>
#include <utility>

#include "chess/position.h"

struct recapture_cache {
  uint64_t predicted_hash = 0;  // position after the line's first two moves
  position after_first;         // where the opponent's predicted reply is played
  ::move reply = 0;
  position after_reply;
  ::move answer = 0;
  ::move answer_reply = 0;  // none when the line has only three moves

  // root is the report's root position (a copy, changed here); pv is zero-terminated or null.
  void store(position root, ::move const* pv);
  // The answer and its expected reply; the answer is 0 when the shortcut does not apply.
  std::pair<::move, ::move> check(position const& current) const;
};
