// Instant recapture shortcut.
#include "app/recapture.h"

#include "chess/make_move.h"

void recapture_cache::store(position root, ::move const* pv) {
  // A shorter line keeps the previous one, whose answer may still fit the position it predicted,
  // but drops its expected reply.
  if (pv == nullptr || pv[0] == 0 || pv[1] == 0 || pv[2] == 0) {
    answer_reply = 0;
    return;
  }
  apply_move(root, pv[0]);
  after_first = root;
  apply_move(root, pv[1]);
  after_reply = root;
  reply = pv[1];
  predicted_hash = root.hash;
  answer = pv[2];
  answer_reply = pv[3];
}

std::pair<::move, ::move> recapture_cache::check(position const& current) const {
  std::pair<::move, ::move> none{0, 0};
  if (current.hash != predicted_hash) return none;
  if (is_capture(after_first, reply) == 0) return none;
  if (is_capture(after_reply, answer) == 0) return none;
  if (move_to(reply) != move_to(answer)) return none;
  return {answer, answer_reply};
}
