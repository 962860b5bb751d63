// Progress reports of the search: the callback that front ends implement, the plain "Best: "
// writer used by self-play and the silent one used by the self-tests.
#pragma once

#include <cstdint>
#include <sstream>

#include "chess/position.h"
#include "support/duration.h"

class context;

class new_best_move_callback_base {
public:
  // multipv is 1 for the best line; score is from the root side's view; pv ends with the move 0.
  virtual void on_new_best_move(uint32_t multipv, position const& root, int32_t depth, int32_t seldepth, int32_t score,
                                uint64_t nodes, duration const& elapsed, move const* pv) = 0;
  // True asks for the changed line alone instead of all lines after every change.
  virtual bool print_only_updates() { return false; }

protected:
  // Implementations are destroyed through their own type.
  ~new_best_move_callback_base() = default;
};

// Writes "Best: " lines (depth, selective depth, score, nodes, the line in long algebraic form)
// to the standard error stream.
class def_new_best_move_callback : public new_best_move_callback_base {
public:
  explicit def_new_best_move_callback(context& ctx) : ctx_(&ctx) {}
  void on_new_best_move(uint32_t multipv, position const& root, int32_t depth, int32_t seldepth, int32_t score,
                        uint64_t nodes, duration const& elapsed, move const* pv) override;

private:
  context* ctx_;
  std::ostringstream text_;
};

// Ignores every report.
class null_new_best_move_callback : public new_best_move_callback_base {
public:
  void on_new_best_move(uint32_t, position const&, int32_t, int32_t, int32_t, uint64_t, duration const&,
                        move const*) override {}
};

// The program's one silent callback.
extern null_new_best_move_callback null_callback;
