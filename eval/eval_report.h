// The evaluation breakdown report: the terms of one evaluation per colour, as a text table.
#pragma once

#include <string>

#include "chess/position.h"
#include "eval/evaluate.h"
#include "eval/pawn_table.h"

// The whole report, or "Endgame: " and the recogniser's value when one answers. Uses the
// global eval_breakdown, so one thread at a time.
std::string explain_eval(pawn_structure_hash_table& table, position const& pos);

// A row with only the total columns.
std::string format_value_row(position const& pos, std::string const& name, score const& value);

// A row of one slot of eval_breakdown; empty when both colours' pairs are zero.
std::string format_term_row(position const& pos, std::string const& name, int slot);
