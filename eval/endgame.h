// Endgame recognisers: exact or reduced values for 44 material combinations with few pieces.
#pragma once

#include <cstdint>

#include "chess/position.h"

// True when the material is recognised and a rule gives a value (white's point of view), which
// is written to value; false leaves value untouched.
bool evaluate_endgame(position const& pos, int16_t& value);
