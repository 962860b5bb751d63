// The xboard board editor: placing and removing pieces, and leaving it with a checked position.
#pragma once

#include <string>

#include "xboard/xboard_state.h"

// Handles one line while the editor is active; returns false when the line was "quit".
bool handle_edit_command(xboard_state& game, std::string const& line);

// Leaves the editor: rebuilds the position from its pieces, sets the castling rights from the
// rooks and kings and checks it. On failure the editor stays active and error holds the reason.
bool leave_edit_mode(xboard_state& game, std::string& error);
