// The xboard command loop (Chess Engine Communication Protocol) and the console commands.
#pragma once

#include <string>

#include "search/context.h"

// Reads commands from the standard input until "quit" or its end; a non-empty first line is
// handled first.
void xboard_loop(context& ctx, std::string first_line);
