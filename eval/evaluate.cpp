// The static evaluation. One template serves the plain evaluation and the recording one; the
// recording branch is compiled out of the plain evaluation.
#include "eval/evaluate.h"

#include <algorithm>

#include "chess/attacks.h"
#include "chess/piece_values.h"
#include "eval/endgame.h"
#include "eval/eval_params.h"
#include "eval/geometry.h"
#include "eval/pawn_structure.h"
#include "support/bits.h"

// Computes the static value of a position as midgame/endgame pairs, one sum per colour, then
// blends the difference by remaining material. evaluate_full and evaluate_recorded both ask the
// endgame recognisers first and go on to evaluate_terms when none answers. There a single
// eval_context passes through the term functions, and order matters: add_pawn_shield and
// add_pieces must have run for both colours before add_threats, which reads the shield values,
// attack sets and attacker counts they leave. The recording variant also writes each term to the
// global eval_breakdown, so it must not run in two threads at once.
score eval_breakdown[eval_slot_count][2];

namespace {

// Bit f set when colour's pawns occupy file f.
inline int pawn_files(bitboard pawns) {
  // Each shift folds the upper half of the ranks onto the lower, so a pawn on square 28 moves
  // through 12 to bit 4, its file.
  pawns |= pawns >> 32;
  pawns |= pawns >> 16;
  pawns |= pawns >> 8;
  return int(pawns & 0xFF);
}

// Scratch state of one evaluation. It has to start zeroed, because sums, counts and attack sets
// are accumulated in place.
template <bool recording>
struct eval_context {
  // Per colour, indexed like the position's bitboards: all attacked squares, then those of its
  // pawns, knights, bishops, rooks and queens.
  bitboard attacks[2][6];
  int16_t shield_mg[2];
  int16_t attacker_count[2];
  int16_t attack_units[2];
  bitboard passed_pawns;
  score totals[2];

  // Each colour's terms are entered from its own side, so a bonus is positive for black too;
  // evaluate_terms subtracts black's sum at the end.
  void add(int c, eval_slot slot, score s) {
    totals[c] += s;
    if constexpr (recording) eval_breakdown[slot][c] += s;
  }
};

template <bool recording>
void add_pawn_structure(eval_context<recording>& ctx, pawn_structure_hash_table& table, position const& pos) {
  pawn_structure_result pawns;
  // The result is shared by all positions with this pawn_hash, so compute_pawn_structure may
  // depend only on what that key covers.
  if (!table.probe(pos.pawn_hash, pawns)) {
    pawns = compute_pawn_structure(pos);
    table.store(pos.pawn_hash, pawns);
  }
  ctx.add(white, slot_pawn_structure, pawns.white);
  ctx.add(black, slot_pawn_structure, pawns.black);
  ctx.passed_pawns = pawns.passed_pawns;
}

// Minor pieces against rooks and pawns, after the natural trades; white minus black.
score imbalance(position const& pos) {
  eval_parameters const& v = eval_values;
  auto count = [&](int c, int type) { return popcount(pos.bitboards[c][type]); };
  int dm = count(white, knight) + count(white, bishop) - count(black, knight) - count(black, bishop);
  int dr = count(white, rook) - count(black, rook);
  int dp = count(white, pawn) - count(black, pawn);
  // Two extra minors against a missing rook score one trade: dm 2, dr -1 ends at 0, 0. Three extra
  // pawns then cancel one missing minor without a score. Rook trades come first, so minors used
  // there are no longer offset by pawns.
  score total{};
  while (dm > 1 && dr < 0) total += v.imbalance_trade, dm -= 2, dr += 1;
  while (dr > 0 && dm < -1) total -= v.imbalance_trade, dm += 2, dr -= 1;
  while (dp > 2 && dm < 0) dp -= 3, dm += 1;
  while (dm > 0 && dp < -2) dp += 3, dm -= 1;
  return total + times(v.imbalance_minor, dm);
}

template <bool recording>
void add_pawn_shield(eval_context<recording>& ctx, position const& pos, int c) {
  eval_parameters const& v = eval_values;
  int k = pos.king_pos[c];
  // A white king above the fifth rank or a black one below the fourth gets no shield term, and
  // shield_mg stays 0.
  if (c == white ? k > 39 : k < 24) return;
  // A king on the rim is treated as one file further in, so three files are covered and the shift
  // by k - 1 below neither goes negative on a1 nor spills into the next rank.
  if (file_of(k) == 0) k += 1;
  if (file_of(k) == 7) k -= 1;
  bitboard span = passed_pawn_spans[c][k];
  bitboard shield = pos.bitboards[c][pawn] & (span | (bitboard(7) << (k - 1)));
  bitboard storm = pos.bitboards[opponent(c)][pawn] & span;
  score total{};
  for (int i = 0; i < 4; ++i) {
    // i counts ranks from the colour's own second rank, so white looks at ranks 2 to 5 and black
    // at ranks 7 to 4.
    bitboard rank = rank_mask(c == white ? 1 + i : 6 - i);
    total += times(v.shield_weight[i], popcount(shield & rank));
    total -= times(v.storm_weight[i], popcount(storm & rank));
  }
  ctx.add(c, slot_pawn_shield, total);
  ctx.shield_mg[c] = total.mg;
}

// The pieces of colour c: tropism, king-zone attacks, mobility, outposts, pins, rook files,
// and the attack sets that the threat and king-safety terms use afterwards.
template <bool recording>
void add_pieces(eval_context<recording>& ctx, position const& pos, int c) {
  eval_parameters const& v = eval_values;
  color const e = opponent(c);
  int const enemy_king = pos.king_pos[e];
  bitboard const own = pos.bitboards[c][all_pieces], enemy = pos.bitboards[e][all_pieces];
  bitboard const occupied = own | enemy;
  bitboard const own_pawns = pos.bitboards[c][pawn], enemy_pawns = pos.bitboards[e][pawn];
  bitboard const own_rooks = pos.bitboards[c][rook], own_queens = pos.bitboards[c][queen];
  bitboard const safe = ~own & ~pos.bitboards[e][pawn_control];
  bitboard const zone = king_zone[e][enemy_king];
  bitboard* sets = ctx.attacks[c];
  sets[pawn] = pos.bitboards[c][pawn_control];

  score tropism{}, mobility{}, outposts{}, pins{}, connected{}, open_files{}, trapped{};

  auto attack_zone = [&](bitboard attacks, int type) {
    if (attacks & zone) {
      ++ctx.attacker_count[c];
      ctx.attack_units[c] += v.king_attack_unit[type];
    }
  };
  // A line piece whose lines, blocked only by own pieces, reach the enemy king through
  // exactly one enemy piece pins it.
  auto pin = [&](int s, bitboard lines) {
    if (!(lines & square_bit(enemy_king))) return;
    bitboard between = between_squares[s][enemy_king] & enemy;
    // between & (between - 1) clears the lowest piece, so a nonzero rest means two or more
    // blockers and no pin. None at all is a direct attack, not a pin.
    if (between && !(between & (between - 1))) pins += v.pin_weight[type_of_code(pos.board[bitscan(between)])];
  };
  auto outpost = [&](int s, score defended, score undefended) {
    if (outpost_squares[s] && !(enemy_pawns & attack_span[c][s]))
      outposts += (pos.bitboards[c][pawn_control] & square_bit(s)) ? defended : undefended;
  };

  for (bitboard b = own_pawns; b;) {
    int s = pop_lsb(b);
    tropism += times(v.tropism_weight[pawn], proximity[s][enemy_king]);
    // Unlike the pieces below, a pawn does not count when the zone squares it hits are all held by
    // its own side.
    if (pawn_attacks[c][s] & zone & ~own) {
      ++ctx.attacker_count[c];
      ctx.attack_units[c] += v.king_attack_unit[pawn];
    }
  }
  for (bitboard b = pos.bitboards[c][knight]; b;) {
    int s = pop_lsb(b);
    tropism += times(v.tropism_weight[knight], proximity[s][enemy_king]);
    bitboard attacks = knight_attacks[s];
    sets[knight] |= attacks;
    attack_zone(attacks, knight);
    mobility += v.knight_mobility[popcount(attacks & safe)];
    outpost(s, v.knight_outpost_defended, v.knight_outpost);
  }
  for (bitboard b = pos.bitboards[c][bishop]; b;) {
    int s = pop_lsb(b);
    tropism += times(v.tropism_weight[bishop], proximity[s][enemy_king]);
    // Own queens are left out of the blockers, so the bishop's attacks run on through them; rooks
    // below also see through each other.
    bitboard attacks = bishop_attacks(s, occupied & ~own_queens);
    sets[bishop] |= attacks;
    attack_zone(attacks, bishop);
    mobility += v.bishop_mobility[popcount(attacks & safe)];
    pin(s, bishop_attacks(s, own));
    outpost(s, v.bishop_outpost_defended, v.bishop_outpost);
  }
  int const own_king = pos.king_pos[c];
  for (bitboard b = own_rooks; b;) {
    int s = pop_lsb(b);
    tropism += times(v.tropism_weight[rook], proximity[s][enemy_king]);
    bitboard attacks = rook_attacks(s, occupied & ~(own_rooks | own_queens));
    attack_zone(attacks, rook);
    sets[rook] |= attacks;
    // Two rooks that see each other both pass this test, so one pair earns the bonus twice, {2, 8}
    // in all.
    if (attacks & own_rooks) connected += v.connected_rooks;
    int reach = popcount(attacks & safe);
    mobility += v.rook_mobility[reach];
    if (reach <= 3 && rank_of(own_king) == home_rank(c) && rank_of(s) == home_rank(c)) {
      // A rook shut in beside its uncastled king by the king's own pawns.
      int king_file = file_of(own_king), rook_file = file_of(s);
      int files = pawn_files(own_pawns);
      // Every file beyond the king must hold an own pawn: a king on file 6 needs only bit 7, one
      // on file 4 needs bits 5 to 7.
      int right = 0xFF & (0xFF << (king_file + 1)), left = (1 << king_file) - 1;
      bool shut = (rook_file > king_file && king_file >= 4 && (files & right) == right) ||
                  (rook_file < king_file && king_file <= 3 && (files & left) == left);
      if (shut) trapped += v.trapped_rook[pos.castling_rights[c] == 0 ? 1 : 0];
    }
    pin(s, rook_attacks(s, own));
    bitboard file = file_mask(file_of(s));
    if (!(own_pawns & file)) open_files += (enemy_pawns & file) ? v.rook_half_open_file : v.rook_open_file;
  }
  int const seventh = c == white ? 6 : 1, eighth = c == white ? 7 : 0;
  // Given once per colour, however many rooks or queens stand there.
  if (((own_rooks | own_queens) & rank_mask(seventh)) && rank_of(enemy_king) == eighth)
    ctx.add(c, slot_rooks_seventh, v.rook_on_seventh);
  for (bitboard b = own_queens; b;) {
    int s = pop_lsb(b);
    tropism += times(v.tropism_weight[queen], proximity[s][enemy_king]);
    bitboard attacks = bishop_attacks(s, occupied) | rook_attacks(s, occupied);
    attack_zone(attacks, queen);
    sets[queen] |= attacks;
    mobility += v.queen_mobility[popcount(attacks & safe)];
    pin(s, bishop_attacks(s, own) | rook_attacks(s, own));
  }
  // The king's attacks go into this union but have no set of their own; king_attack_index relies
  // on that to find squares that the king alone guards.
  sets[all_pieces] = sets[pawn] | sets[knight] | sets[bishop] | sets[rook] | sets[queen] | king_attacks[own_king];

  ctx.add(c, slot_king_tropism, tropism);
  ctx.add(c, slot_mobility, mobility);
  ctx.add(c, slot_outposts, outposts);
  ctx.add(c, slot_absolute_pins, pins);
  ctx.add(c, slot_connected_rooks, connected);
  ctx.add(c, slot_rooks_open_file, open_files);
  ctx.add(c, slot_trapped_rook, trapped);
}

// How hard colour c attacks the enemy king: 0 ... 199, the index of king_attack_table.
template <bool recording>
int king_attack_index(eval_context<recording> const& ctx, position const& pos, int c) {
  eval_parameters const& v = eval_values;
  color const e = opponent(c);
  int const king = pos.king_pos[e];
  bitboard const own = pos.bitboards[c][all_pieces];
  bitboard const occupied = own | pos.bitboards[e][all_pieces];
  bitboard const* sets = ctx.attacks[c];
  bitboard const* defence = ctx.attacks[e];
  bitboard const safe = ~own & ~defence[all_pieces];
  // Squares next to the king that no other piece of its side attacks; each adds 5 to the index
  // even if nothing attacks it.
  bitboard const weak =
      king_attacks[king] & ~(defence[pawn] | defence[knight] | defence[bishop] | defence[rook] | defence[queen]);
  bitboard const diagonals = bishop_attacks(king, occupied), lines = rook_attacks(king, occupied);
  int64_t knight_checks = popcount(sets[knight] & knight_attacks[king] & safe);
  int64_t bishop_checks = popcount(sets[bishop] & diagonals & safe);
  int64_t rook_checks = popcount(sets[rook] & lines & safe);
  int64_t queen_checks = popcount(sets[queen] & (diagonals | lines) & safe);
  // A contact square needs a second attacker, otherwise the king could simply take the queen.
  bitboard queen_contact = weak & sets[queen] & (sets[pawn] | sets[knight] | sets[bishop] | sets[rook]) & ~own;
  // Rook attacks from the king on an empty board drop the diagonal neighbours, where a rook gives
  // no check.
  bitboard rook_contact =
      weak & sets[rook] & (sets[pawn] | sets[knight] | sets[bishop] | sets[queen]) & rook_attacks(king, 0) & ~own;
  bool const to_move = pos.side_to_move == c;
  // The defender's shield lowers the index by 10/22 of its value: 44 takes off 20. Storming pawns
  // can make it negative, which raises the index instead.
  int64_t index = king_exposure[e][rank_of(king)] + ctx.attack_units[c] + v.safe_check_weight[knight] * knight_checks +
                  v.safe_check_weight[bishop] * bishop_checks + v.safe_check_weight[rook] * rook_checks +
                  v.safe_check_weight[queen] * queen_checks + 5 * int64_t(popcount(weak)) +
                  (to_move ? 2 : 1) * (v.queen_contact_weight * int64_t(popcount(queen_contact)) +
                                       v.rook_contact_weight * int64_t(popcount(rook_contact))) -
                  (10 * int64_t(ctx.shield_mg[e])) / v.shield_divisor;
  // Five per cent more for the side to move, in whole numbers: 60 becomes 63, and an index of 0 to
  // 19 gains nothing.
  if (to_move) index += index / 20;
  return int(std::clamp<int64_t>(index, 0, 199));
}

template <bool recording>
void add_threats(eval_context<recording>& ctx, position const& pos, int c) {
  eval_parameters const& v = eval_values;
  color const e = opponent(c);
  bitboard const mine = ctx.attacks[c][all_pieces], theirs = ctx.attacks[e][all_pieces];
  bitboard const guarded = pos.bitboards[c][pawn_control];
  score hanging{}, attacked{}, defended{};
  for (int t = pawn; t <= queen; ++t) {
    bitboard targets = pos.bitboards[e][t] & mine;
    hanging += times(v.hanging_weight[t], popcount(targets & ~theirs));
    attacked += times(v.attacked_weight[t], popcount(targets & theirs));
    defended += times(v.defended_by_pawn_weight[t], popcount(pos.bitboards[c][t] & guarded));
  }
  ctx.add(c, slot_hanging_pieces, hanging);
  ctx.add(c, slot_attacked_pieces, attacked);
  ctx.add(c, slot_defended_by_pawn, defended);

  // No king attack is scored without two attackers, a queen and at least the midgame worth of a
  // rook and a queen in pieces.
  if (ctx.attacker_count[c] >= 2 && pos.bitboards[c][queen] &&
      pos.material[c].mg >= piece_values[rook].mg + piece_values[queen].mg)
    ctx.add(c, slot_king_attack, v.king_attack_table[king_attack_index(ctx, pos, c)]);

  bitboard centre = mine & centre_squares[c] & ~theirs & ~pos.bitboards[c][pawn] & ~pos.bitboards[e][pawn_control];
  ctx.add(c, slot_centre_control, times(v.centre_control, popcount(centre)));
}

// Every term but the recognisers, summed: base_eval + white's terms - black's terms.
template <bool recording>
score evaluate_terms(pawn_structure_hash_table& table, position const& pos) {
  eval_parameters const& v = eval_values;
  eval_context<recording> ctx{};

  add_pawn_structure(ctx, table, pos);
  for (int c = white; c <= black; ++c)
    if (popcount(pos.bitboards[c][bishop]) > 1) ctx.add(c, slot_double_bishop, v.bishop_pair);
  ctx.add(white, slot_imbalance, imbalance(pos));
  add_pawn_shield(ctx, pos, white);
  add_pawn_shield(ctx, pos, black);
  ctx.add(pos.side_to_move, slot_side_to_move, v.side_to_move_bonus);
  add_pieces(ctx, pos, white);
  add_pieces(ctx, pos, black);
  add_threats(ctx, pos, white);
  add_threats(ctx, pos, black);
  bitboard const all_attacks[2] = {ctx.attacks[white][all_pieces], ctx.attacks[black][all_pieces]};
  for (int c = white; c <= black; ++c)
    ctx.add(c, slot_passed_pawns, passed_pawn_term(pos, c, ctx.passed_pawns, all_attacks));

  return pos.base_eval + ctx.totals[white] - ctx.totals[black];
}

}  // namespace

int16_t phase_interpolate(score const& s, int16_t material) {
  eval_parameters const& v = eval_values;
  if (material >= v.phase_max_material) return s.mg;
  if (material <= v.phase_min_material) return s.eg;
  // f is the endgame share in 256ths. Halfway between the bounds f is 128, so {40, 80} gives 60.
  // The tests above keep f within 0 to 256.
  int32_t f = ((v.phase_max_material - material) * 256) / v.phase_range;
  return int16_t((s.eg * f + s.mg * (256 - f)) / 256);
}

int16_t scaled_score(position const& pos, score const& s) {
  int16_t const bishop_value = piece_values[bishop].mg;
  score const* material = pos.material;
  int value = phase_interpolate(s, int16_t(material[white].mg + material[black].mg));
  if (material[white].mg == bishop_value && material[black].mg == bishop_value) {
    // Bishops of opposite colours.
    bool white_light = light_squares & pos.bitboards[white][bishop];
    bool black_light = light_squares & pos.bitboards[black][bishop];
    if (white_light != black_light) value /= 2;
  }
  // Strong means ahead by evaluation, not by material. A zero value names black, which changes
  // nothing, as both results below keep it zero.
  int strong = value > 0 ? white : black, weak = opponent(strong);
  // Without pawns a lead of at most a bishop is hard to win: rook and bishop against rook is
  // halved, a lone bishop gives 0.
  if (!pos.bitboards[strong][pawn] && material[strong].mg - material[weak].mg <= bishop_value)
    value = material[strong].mg > bishop_value ? value / 2 : 0;
  return int16_t(value);
}

int16_t evaluate_full(pawn_structure_hash_table& table, position const& pos) {
  int16_t value = 0;
  if (!evaluate_endgame(pos, value)) value = scaled_score(pos, evaluate_terms<false>(table, pos));
  return pos.side_to_move == white ? value : int16_t(-value);
}

// total comes back unscaled and from white's point of view; on false it and eval_breakdown keep
// their old contents.
bool evaluate_recorded(pawn_structure_hash_table& table, position const& pos, int16_t& endgame_value, score& total) {
  endgame_value = 0;
  if (evaluate_endgame(pos, endgame_value)) return false;
  for (auto& row : eval_breakdown) row[white] = row[black] = score{};
  total = evaluate_terms<true>(table, pos);
  return true;
}
