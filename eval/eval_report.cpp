// Formatting of the evaluation breakdown.
#include "eval/eval_report.h"

#include "chess/piece_values.h"
#include "eval/eval_params.h"

namespace {

// Lays out one evaluation as a text table. explain_eval runs evaluate_recorded, which fills the
// global eval_breakdown, and then builds rows from it; small helpers pad numbers into fixed
// columns so that the bars line up. Material and PST are worked out here from the position, since
// they are not recorded as slots.
std::string const rule(67, '=');

// Right-aligned in width characters; wider texts are kept whole.
std::string pad(std::string const& text, size_t width) {
  // The size test also keeps the unsigned subtraction from wrapping when the text is longer than
  // the column.
  return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

std::string number(int value) { return pad(std::to_string(value), 5); }

std::string pair_columns(score const& s) { return number(s.mg) + " " + number(s.eg); }

// Every row is scaled on its own, with rounding and the strong side taken from that row's sign, so
// the Scaled column need not add up to the total.
std::string total_columns(position const& pos, score const& d) {
  return pair_columns(d) + " " + number(scaled_score(pos, d)) + "\n";
}

std::string colour_row(position const& pos, std::string const& name, score const& w, score const& b) {
  return pad(name, 19) + " | " + pair_columns(w) + " | " + pair_columns(b) + " | " + total_columns(pos, w - b);
}

}  // namespace

std::string format_value_row(position const& pos, std::string const& name, score const& value) {
  return pad(name, 19) + " |             |             | " + total_columns(pos, value);
}

std::string format_term_row(position const& pos, std::string const& name, int slot) {
  score const& w = eval_breakdown[slot][white];
  score const& b = eval_breakdown[slot][black];
  if (!(w != score{}) && !(b != score{})) return "";
  return colour_row(pos, name, w, b);
}

std::string explain_eval(pawn_structure_hash_table& table, position const& pos) {
  int16_t endgame_value = 0;
  score total;
  // On false eval_breakdown was not rewritten, so the rows would show an earlier evaluation; the
  // report ends here.
  if (!evaluate_recorded(table, pos, endgame_value, total)) return "Endgame: " + std::to_string(endgame_value) + "\n";

  auto pawns = [&](int c) { return times(piece_values[pawn], popcount(pos.bitboards[c][pawn])); };
  score const w = pawns(white) + pos.material[white], b = pawns(black) + pos.material[black];
  score const material = w - b;

  std::string text;
  text += "                    |    White    |    Black    |       Total\n";
  text += "         Term       |   MG   EG   |   MG   EG   |   MG   EG  Scaled\n";
  text += rule + "\n";
  text += colour_row(pos, "Material", w, b);
  // Imbalance is booked entirely under white as white minus black, so it goes in the total column
  // without per-colour figures.
  if (eval_breakdown[slot_imbalance][white] != score{})
    text += format_value_row(pos, "Imbalance", eval_breakdown[slot_imbalance][white]);
  // What remains of base_eval after the material difference is taken out.
  text += format_value_row(pos, "PST", pos.base_eval - material);
  static struct {
    char const* name;
    eval_slot slot;
  } const rows[] = {
      {"Pawn structure", slot_pawn_structure},      {"Pawn shield", slot_pawn_shield},
      {"Passed pawns", slot_passed_pawns},          {"King attack", slot_king_attack},
      {"King tropism", slot_king_tropism},          {"Mobility", slot_mobility},
      {"Center control", slot_centre_control},      {"Absolute pins", slot_absolute_pins},
      {"Defended by pawn", slot_defended_by_pawn},  {"Attacked pieces", slot_attacked_pieces},
      {"Hanging pieces", slot_hanging_pieces},      {"Connected rooks", slot_connected_rooks},
      {"Rooks on open file", slot_rooks_open_file}, {"Rooks on 7th rank", slot_rooks_seventh},
      {"Trapped rook", slot_trapped_rook},          {"Outposts", slot_outposts},
      {"Double bishop", slot_double_bishop},        {"Side to move", slot_side_to_move},
  };
  for (auto const& row : rows) text += format_term_row(pos, row.name, row.slot);
  text += rule + "\n";
  text += format_value_row(pos, "Total", total);
  return text;
}
