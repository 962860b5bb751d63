// Self-play ("auto"): the engine plays one game against itself from the start position and
// prints the game record.
#pragma once

#include "search/context.h"

// Plays the game; returns when a side has no move or the move limit is reached, and ends the
// process with status 1 on the draw rule or an illegal move from the search.
void auto_play(context& ctx);
