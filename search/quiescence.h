// The quiescence search below the horizon: stand pat or captures, quiet checks at its first
// ply, every evasion in check.
#pragma once

#include <cstdint>

#include "chess/check_map.h"
#include "chess/position.h"
#include "search/search_state.h"

int16_t quiescence_search(search_state& state, int ply, int qdepth, position const& pos, check_map const& checks,
                          int16_t alpha, int16_t beta, int16_t eval);
