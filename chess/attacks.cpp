// Builds the magic attack tables of rooks and bishops.
#include "chess/attacks.h"

#include <mutex>

// Precomputes the squares that rooks and bishops attack for each relevant arrangement of blockers,
// so that a lookup needs one multiplication, one shift and one table read. build_kind first gives
// each square a mask, a shift and its own stretch of the shared table, then fills that stretch
// with results from ray_attacks, which walks the rays directly. init_magic_attack_tables runs this
// once per piece kind and must have finished before the tables are read.
magic_square rook_magics[64];
magic_square bishop_magics[64];
bitboard rook_attack_table[rook_attack_entries];
bitboard bishop_attack_table[bishop_attack_entries];

namespace {

// Each maps every subset of its square's mask to an index of its own or to one shared only
// with subsets of the same attack set (checked exhaustively by the tests).
// clang-format off
const bitboard rook_multipliers[64] = {
    0x8080008040002010ULL, 0x4180200040008010ULL, 0x2080081000842000ULL, 0x0200044110200a00ULL,
    0x0680080042800400ULL, 0x0280040001800200ULL, 0x8080008002000100ULL, 0x2480044880002100ULL,
    0x0031802240008000ULL, 0x2480802000400080ULL, 0x4012004022001080ULL, 0x0202004200100821ULL,
    0x0202002012000408ULL, 0x4806002810220004ULL, 0x3004002124085002ULL, 0x0012000100804422ULL,
    0x1000208000804000ULL, 0x2000828020034010ULL, 0x0030410011002004ULL, 0x8008010100201000ULL,
    0x4008010005008910ULL, 0x2011010002040008ULL, 0x0000040002813008ULL, 0x0008020000841267ULL,
    0x2000400080008020ULL, 0x0010004040002002ULL, 0xe0c0100080200080ULL, 0x0408008480100108ULL,
    0x4004080080800400ULL, 0x2000020080800400ULL, 0x404010a400210208ULL, 0x0921051200008964ULL,
    0x0000400020800081ULL, 0x8080200080804000ULL, 0x0000200088801000ULL, 0x2120100021000900ULL,
    0x0020040080800800ULL, 0x4000800200800400ULL, 0x0044614804001210ULL, 0x0028004082000401ULL,
    0x640a748040028001ULL, 0x0840004081050022ULL, 0x8090040800a0a000ULL, 0x0100100021010008ULL,
    0x00020004100a0020ULL, 0x2012044010080120ULL, 0x0100011082040028ULL, 0x1406008420420001ULL,
    0x0041298010400180ULL, 0x8040002000500040ULL, 0x0012001044802200ULL, 0x0000100080080080ULL,
    0x8400080004008080ULL, 0x0002000400028080ULL, 0x8016002184280200ULL, 0x2080408100540a00ULL,
    0x1c84c35102002082ULL, 0x0001014002608013ULL, 0x0060102000084101ULL, 0x0021001000062009ULL,
    0x44a2000990042002ULL, 0x1002000401100802ULL, 0x0000208110020804ULL, 0x8010408409044026ULL,
};

// Each multiplier fits only the mask and shift that build_kind derives for its square; a change to
// the masks calls for new multipliers.
const bitboard bishop_multipliers[64] = {
    0x8040020084009082ULL, 0x0002820204050080ULL, 0x08080a0046082000ULL, 0x0008060c4000400aULL,
    0x8804056083015008ULL, 0x0200822021712091ULL, 0x0018484210110001ULL, 0x8009040202120300ULL,
    0x400910202200a208ULL, 0x0040049842a40880ULL, 0x0448241134010e08ULL, 0x0103044400802020ULL,
    0x0402011040000010ULL, 0x0010091002100002ULL, 0x01004d0090842028ULL, 0x8487484104192000ULL,
    0x6120401478023801ULL, 0x0804000210140108ULL, 0x00020c2048044280ULL, 0x08180b8220204000ULL,
    0x000c004210221180ULL, 0x020b004210120512ULL, 0x0c20a00e02012085ULL, 0x4020402304061942ULL,
    0x4004200090600140ULL, 0x9402080050104080ULL, 0x0308280e04080020ULL, 0x0402002048008020ULL,
    0x904084000e020208ULL, 0x0040448001101000ULL, 0x12888c0801240208ULL, 0x0004004190220208ULL,
    0x0001904003091800ULL, 0x21009004a008084aULL, 0x8001004100080800ULL, 0x01a8080800860a00ULL,
    0x10400080203a0021ULL, 0xa430010108021000ULL, 0x00014409080c0110ULL, 0x5601411200002200ULL,
    0x0248011008319010ULL, 0x1001009014809100ULL, 0x2001041082101004ULL, 0x01200d4200802810ULL,
    0x0000a0120c000484ULL, 0x4081010112002900ULL, 0x5448080080801423ULL, 0x0084010411000023ULL,
    0x9002028228c19218ULL, 0x0009010121208000ULL, 0x04008900411010a8ULL, 0x0000004020882000ULL,
    0x0100441082020410ULL, 0x0000040910010800ULL, 0x8088481000821048ULL, 0x0004040c524205a1ULL,
    0x02c0420804010400ULL, 0x0400082104100490ULL, 0x80080010cb082100ULL, 0x0028022004420880ULL,
    0x124000a00410440cULL, 0x0040002164040820ULL, 0x0210240430047100ULL, 0x6440020400408b09ULL,
};
// clang-format on

void build_kind(magic_square* squares, bitboard* table, bitboard const* multipliers, int first_direction) {
  // Start of the next free stretch. A rook on square 0 has 12 mask squares and takes 4096 entries,
  // so square 1 starts at offset 4096.
  uint32_t total = 0;
  for (square s = 0; s < 64; ++s) {
    bitboard mask = 0;
    for (int d = first_direction; d < first_direction + 4; ++d) {
      bitboard ray = rays[d][s];
      // A square on the border has no ray in some directions, and so no edge square to look for.
      if (!ray) continue;
      // The edge square is the farthest one: the lowest for rays toward lower numbers.
      bool toward_lower = d == west || d == south || d == south_west || d == south_east;
      square edge = toward_lower ? bitscan(ray) : bitscan_reverse(ray);
      // A piece on the edge square cannot shorten the ray, which ends there anyway. Leaving it out
      // halves the square's entries for each such ray.
      mask |= ray & ~square_bit(edge);
    }
    int n = popcount(mask);
    squares[s].mask = mask;
    squares[s].magic = multipliers[s];
    // The shift keeps the top n bits of the product, giving indexes from 0 to 2^n - 1. The mask is
    // never empty, so the shift stays below 64.
    squares[s].shift = uint32_t(64 - n);
    squares[s].offset = total;
    total += uint32_t(1) << n;
  }
  for (square s = 0; s < 64; ++s) {
    magic_square const& m = squares[s];
    int n = 64 - int(m.shift);
    // Each i stands for one subset of the mask.
    for (uint64_t i = 0; i < (uint64_t(1) << n); ++i) {
      bitboard occupancy = 0, rest = m.mask;
      for (int k = 0; rest; ++k) {
        square q = pop_lsb(rest);
        // Bit k of i decides whether the k-th lowest mask square, counted from 0, is occupied; i =
        // 5 fills the first and third.
        if ((i >> k) & 1) occupancy |= square_bit(q);
      }
      // A lookup must mask the occupancy and compute the index in just this way. Subsets that
      // share an entry write the same attack set, so their order does not matter.
      table[m.offset + ((occupancy * m.magic) >> m.shift)] = ray_attacks(s, occupancy, first_direction);
    }
  }
}

}  // namespace

// Works for rook lines with first_direction 0 and for diagonals with 4. The nearest blocker is
// included whatever its colour, so callers must remove their own pieces.
bitboard ray_attacks(square s, bitboard occupancy, int first_direction) {
  bitboard result = 0;
  for (int d = first_direction; d < first_direction + 4; ++d) {
    bool toward_lower = d == west || d == south || d == south_west || d == south_east;
    // The sentinel square's own ray in the direction is empty, so an open ray ends at the edge.
    bitboard blockers = (occupancy & rays[d][s]) | square_bit(toward_lower ? 0 : 63);
    // On a ray toward lower numbers the nearest blocker has the highest number, on the others the
    // lowest. The sentinel is the farthest possible square either way, so it never hides a real
    // blocker.
    square nearest = toward_lower ? bitscan_reverse(blockers) : bitscan(blockers);
    // The blocker's own ray is the part beyond it, and the XOR cuts that off. From square 0 going
    // north with a blocker on 24, the squares 8 to 56 lose 32 to 56, which leaves 8, 16 and 24.
    result |= rays[d][s] ^ rays[d][nearest];
  }
  return result;
}

void init_magic_attack_tables() {
  static std::once_flag once;
  // Later calls do nothing, and a call made during the first one waits until the tables are
  // complete.
  std::call_once(once, [] {
    // The last argument is the first of four consecutive directions, so the order of the direction
    // constants matters: rook lines at 0 to 3, diagonals at 4 to 7.
    build_kind(rook_magics, rook_attack_table, rook_multipliers, 0);
    build_kind(bishop_magics, bishop_attack_table, bishop_multipliers, 4);
  });
}
