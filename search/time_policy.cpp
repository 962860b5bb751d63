// The time rules both front ends share.
#include "search/time_policy.h"

// Turns the clock into a limit for one move, then adjusts the bonus and the overhead from the time
// actually used. Both are passed by reference, so the caller carries them from move to move.
int64_t moves_to_plan(int32_t plies_played, uint64_t moves_to_go) {
  int64_t n = (81 - plies_played) / 2;
  if (n < 20) n = 20;
  if (moves_to_go != 0 && moves_to_go < static_cast<uint64_t>(n)) n = static_cast<int64_t>(moves_to_go);
  return n;
}

duration clock_share(duration clock, duration& bonus, int64_t moves, duration increment) {
  if (bonus > clock) bonus = duration();
  // With 60 s on the clock, a bonus of 2 s and 29 moves, the limit is 58 / 29 + 2 = 4 s.
  duration limit = (clock - bonus) / moves + bonus;
  if (increment != duration() && limit + increment < clock) limit += increment;
  return limit;
}

duration less_overhead(duration time, duration overhead) {
  duration const minimum = duration::milliseconds(10);
  time -= overhead;
  return time < minimum ? minimum : time;
}

std::string learn_from_elapsed(duration limit, duration elapsed, duration extra_time, duration& bonus,
                               duration& internal_overhead) {
  if (limit.is_infinity() || elapsed < duration()) {
    bonus = duration();
    return "";
  }
  if (elapsed < limit) {
    bonus = (limit - elapsed) / 2;
    return "";
  }
  bonus = duration();
  if (elapsed <= limit + extra_time) return "";
  // With a limit of 5000 ms, no extra time and 5030 ms elapsed, the overrun is 30 ms; it replaces
  // an overhead of 10 ms.
  duration const overrun = elapsed - limit - extra_time;
  if (overrun <= internal_overhead) return "";
  std::string const line = "Updating internal overhead from " + std::to_string(internal_overhead.milliseconds()) +
                           " ms to " + std::to_string(overrun.milliseconds()) + " ms ";
  internal_overhead = overrun;
  return line;
}
