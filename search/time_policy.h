// The time rules both front ends share: the share of the clock a move may take, and what the
// engine learns from the time a move took.
#pragma once

#include <cstdint>
#include <string>

#include "support/duration.h"

// The moves the clock is shared among after plies_played half-moves: (81 - plies_played) / 2,
// at least 20, and at most moves_to_go when that is not 0.
int64_t moves_to_plan(int32_t plies_played, uint64_t moves_to_go);

// The share of the clock for one move: (clock - bonus) / moves + bonus, and the increment on top
// while the limit with it stays below the clock. A bonus above the clock is dropped first.
duration clock_share(duration clock, duration& bonus, int64_t moves, duration increment);

// A time less the overhead held back from it, but never below 10 ms; an infinite time stays so.
duration less_overhead(duration time, duration overhead);

// Learns from a search that took elapsed of limit and granted itself extra_time beyond it: half
// the time saved becomes the next move's bonus, and an overrun above the internal overhead
// becomes the new overhead. Returns the log line of a raised overhead, else the empty text.
std::string learn_from_elapsed(duration limit, duration elapsed, duration extra_time, duration& bonus,
                               duration& internal_overhead);
