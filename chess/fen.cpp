// FEN reading and writing, castling-rights checks and the full consistency check of a position.
#include "chess/fen.h"

#include <sstream>
#include <vector>

#include "chess/attacks.h"
#include "chess/check_map.h"
#include "chess/notation.h"
#include "chess/zobrist.h"

namespace {

// Returns false in each case, so a parsing step can report and leave in one statement. error may
// be null when the caller wants no message.
bool fail(std::string* error, char const* message) {
  if (error) *error = message;
  return false;
}

// Reads the halfmove clock: digits only, and only a value that fits.
bool read_clock(std::string const& word, uint32_t& clock) {
  // Ten digits are enough for 4294967295, the largest 32-bit value, and keep the sum below far
  // from overflowing 64 bits. On a false return clock keeps its old value.
  if (word.empty() || word.size() > 10) return false;
  uint64_t value = 0;
  for (char c : word) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + uint64_t(c - '0');
  }
  // Ten digits can still be too large: 4294967296 has the right length but is refused here.
  if (value > 0xFFFFFFFFULL) return false;
  clock = uint32_t(value);
  return true;
}

}  // namespace

// Tests the rights against the rooks and king_pos, stopping at the first mismatch; error is
// written only on failure. Each colour's rights are one byte with a bit per rook file, bit 0 for a
// and bit 7 for h. With chess960 true, rooks on other files pass, and the king's rank is left to
// verify.
bool check_castling_rights(position const& p, std::string& error, bool chess960) {
  for (color c = white; c <= black; ++c) {
    uint8_t rights = p.castling_rights[c];
    if (!rights) continue;
    square base = c == white ? 0 : 56;
    square k = p.king_pos[c];
    if (popcount(rights) > 2) {
      error = color_name(c) + "'s castling rights include too many sides";
      return false;
    }
    // Two rights must enclose the king. Rights 0x21 (files a and f) with the king on g give 6 > 5
    // and are refused; 0x81 with the king on e passes.
    if (popcount(rights) == 2 && (file_of(k) < bitscan(rights) || file_of(k) > bitscan_reverse(rights))) {
      error = color_name(c) + "'s castling rights do not have king in center";
      return false;
    }
    // Takes the lowest file bit each round and clears it. Black's 0x80 gives file 7, so a black
    // rook must stand on 56 + 7 = 63, h8.
    for (uint8_t bits = rights; bits;) {
      int file = bitscan(bits);
      bits &= uint8_t(bits - 1);
      if (!(p.bitboards[c][rook] & square_bit(base + file))) {
        error = color_name(c) + "'s castling rights do not match the rook positions";
        return false;
      }
    }
    // Standard chess narrows the rule to a king on e1 or e8 (4 or 60) and rooks on the a- and
    // h-files, the two bits of 0x81.
    if (!chess960) {
      if (k != base + 4) {
        error = color_name(c) + "'s castling rights do not match the king positions";
        return false;
      }
      if (rights & ~0x81) {
        error = color_name(c) + "'s castling rights on rooks other than A and H file";
        return false;
      }
    }
  }
  return true;
}

// Checks the stored position without changing it and stops at the first failure. The returns use
// the comma operator: the message is assigned to error, then false is returned. Order matters,
// since later tests index tables with values that earlier ones have bounded.
bool position::verify(std::string& error) const {
  // A copy with its derived fields rebuilt is the reference for the stored evaluation, pawn hash,
  // material, piece sum and combined boards.
  position fresh = *this;
  fresh.update_derived();
  if (popcount(bitboards[white][king]) != 1) return error = "White king count is not exactly one", false;
  if (popcount(bitboards[black][king]) != 1) return error = "Black king count is not exactly one", false;
  // The range test comes first because king_pos is used as a shift count here and as a table index
  // further down.
  if (king_pos[white] < 0 || king_pos[white] > 63 || !(bitboards[white][king] & square_bit(king_pos[white])))
    return error = "Internal error: White king position does not match king bitboard", false;
  if (king_pos[black] < 0 || king_pos[black] > 63 || !(bitboards[black][king] & square_bit(king_pos[black])))
    return error = "Internal error: Black king position does not match king bitboard", false;
  // is_square_attacked ignores the enemy king, so touching kings need this test of their own.
  if (king_attacks[king_pos[white]] & bitboards[black][king])
    return error = "Kings next to each other are not allowed", false;
  // The move generators and the packed piece counts rely on these.
  if ((bitboards[white][pawn] | bitboards[black][pawn]) & (rank_mask(0) | rank_mask(7)))
    return error = "Pawns on the first or last rank are not allowed", false;
  for (color c = white; c <= black; ++c) {
    // With 8 pawns, 7 queens still pass (15 in all), while 8 queens are refused.
    int const pawns = popcount(bitboards[c][pawn]);
    for (piece_type t = pawn; t <= queen; ++t) {
      int const count = popcount(bitboards[c][t]);
      if (count > 15) return error = "More than 15 pieces of one kind are not allowed", false;
      // Every pawn may still promote to this kind, and its count has four bits.
      if (t != pawn && count + pawns > 15)
        return error = "More than 15 pieces of one kind could arise by promotion", false;
    }
  }
  if (base_eval != fresh.base_eval) return error = "Internal error: Base evaluation mismatch", false;
  if (pawn_hash != fresh.pawn_hash) return error = "Internal error: Pawn hash mismatch", false;
  if (material[white] != fresh.material[white] || material[black] != fresh.material[black])
    return error = "Internal error: Material mismatch", false;
  if (bitboards[white][all_pieces] != fresh.bitboards[white][all_pieces] ||
      bitboards[black][all_pieces] != fresh.bitboards[black][all_pieces])
    return error = "Internal error: Bitboard error: Wrong all pieces", false;
  if (bitboards[white][pawn_control] != fresh.bitboards[white][pawn_control] ||
      bitboards[black][pawn_control] != fresh.bitboards[black][pawn_control])
    return error = "Internal error: Pawn control bitboard incorrect", false;
  if (bitboards[white][all_pieces] & bitboards[black][all_pieces])
    return error = "White and black pieces not disjunct", false;
  // Two kinds claiming one square are counted twice in sum but once in all_pieces, so an overlap
  // shows as a difference.
  for (color c = white; c <= black; ++c) {
    int sum = 0;
    for (piece_type t = pawn; t <= king; ++t) sum += popcount(bitboards[c][t]);
    if (sum != popcount(bitboards[c][all_pieces]))
      return error = "Internal error: Bitboards for difference pieces not disjunct", false;
  }
  // Passes true so that Chess960 positions verify as well; parse_fen adds the stricter standard
  // test when it is needed.
  if (!check_castling_rights(*this, error, true)) return false;
  // Zero means no en passant square; a1 can never be one, so the value is free for this.
  if (en_passant_square) {
    square e = en_passant_square;
    bool black_to_move = side_to_move == black;
    if (black_to_move ? (e < a3 || e > h3) : (e < a6 || e > h6)) return error = "Enpassant square incorrect", false;
    // The target lies between the pawn's start square (behind) and the square it now stands on
    // (front). After e2-e4 with black to move, the target is e3 = 20, behind is e2 = 12 and must
    // be empty, and front is e4 = 28 and must hold a white pawn.
    square behind = black_to_move ? e - 8 : e + 8, front = black_to_move ? e + 8 : e - 8;
    if (occupied() & (square_bit(e) | square_bit(behind)))
      return error = "Incorrect enpassant square, pawn could not have made double-move.", false;
    if (!(bitboards[black_to_move ? white : black][pawn] & square_bit(front)))
      return error = "Incorrect enpassant square, there is no corresponding pawn.", false;
  }
  color o = opponent(side_to_move);
  if (is_square_attacked(*this, o, king_pos[o], king_pos[o])) return error = "The side not to move is in check.", false;
  // Compares the square array with the bitboards in both directions: a code needs its piece on the
  // matching board, and an empty code needs an unoccupied square. The type's range is tested
  // before it serves as an index.
  for (square s = 0; s < 64; ++s) {
    uint8_t code = board[s];
    if (code) {
      piece_type t = type_of_code(code);
      color c = code > 8 ? black : white;
      if (t < pawn || t > king || (code & 0xF0) || !(bitboards[c][t] & square_bit(s)))
        return error = "Board contains wrong data.", false;
    } else if (occupied() & square_bit(s)) {
      return error = "Board contains non-empty square where it should be empty.", false;
    }
  }
  if (piece_sum != fresh.piece_sum) return error = "Piece sum mismatch.", false;
  if (hash != get_zobrist_hash(*this)) return error = "Hash mismatch", false;
  // Castling moves the king along its home rank, so a king anywhere else has no rights. This comes
  // last: whatever the tests above refuse keeps its own message, and in standard chess the king
  // test of check_castling_rights would give this one.
  for (color c = white; c <= black; ++c)
    if (castling_rights[c] && rank_of(king_pos[c]) != home_rank(c))
      return error = color_name(c) + "'s castling rights do not match the king positions", false;
  return true;
}

// Fills p step by step, so after a failure p may hold a partly read position. The first four
// fields are required. Pieces are placed before castling is read, because K, Q, k and q are
// resolved by looking for rooks.
bool parse_fen(bool chess960, std::string const& fen, position& p, std::string* error) {
  std::istringstream in(fen);
  std::vector<std::string> words;
  for (std::string word; in >> word;) words.push_back(word);
  if (words.size() < 4) return fail(error, "String too short to be a legal FEN.");

  std::string const& side = words[1];
  if (side == "w" || side == "W")
    p.side_to_move = white;
  else if (side == "b" || side == "B")
    p.side_to_move = black;
  else
    return fail(error, "Invalid side-to-move.");

  // Cleared first because p may hold an earlier position and the rights below are only ORed in.
  p.castling_rights[white] = p.castling_rights[black] = 0;
  p.en_passant_square = 0;
  std::string const& ep = words[3];
  if (ep != "-") {
    char file = ep.size() == 2 && ep[0] >= 'A' && ep[0] <= 'H' ? char(ep[0] - 'A' + 'a') : ep.empty() ? 0 : ep[0];
    if (ep.size() != 2 || file < 'a' || file > 'h' || (ep[1] != '3' && ep[1] != '6'))
      return fail(error, "Invalid en-passant square.");
    // Only ranks 3 and 6 get here, giving 16-23 or 40-47, so a real square never equals the 0 for
    // none. Whether the rank suits the side to move is decided in verify.
    p.en_passant_square = uint8_t(make_square(file - 'a', ep[1] - '1'));
  }

  for (auto& side_boards : p.bitboards)
    for (auto& b : side_boards) b = 0;
  // FEN lists rank 8 first, so row counts down from 7 while n is the next file, starting at a.
  int row = 7, n = 0;
  bool previous_digit = false;
  for (char c : words[0]) {
    if (row < 0) return fail(error, "More than eight rows given.");
    if (c == '/') {
      if (n != 8) return fail(error, "Less than eight squares specified in a row.");
      --row;
      n = 0;
      previous_digit = false;
      continue;
    }
    if (n >= 8) return fail(error, "More than eight squares specified in a row.");
    if (c >= '1' && c <= '8') {
      // Adjacent digits such as "44" are refused even though they add up to eight.
      if (previous_digit) return fail(error, "Two concecutive numbers denoting free squares in same row.");
      n += c - '0';
      previous_digit = true;
      continue;
    }
    bool is_black = c >= 'a' && c <= 'z';
    piece_type t = piece_of_letter(is_black ? char(c - 'a' + 'A') : c);
    if (t == no_piece || !((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')))
      return fail(error, "Invalid character in a row.");
    p.bitboards[is_black ? black : white][t] |= square_bit(make_square(n, row));
    ++n;
    previous_digit = false;
  }
  // Must follow the last change to the piece boards, as verify compares the derived fields with a
  // fresh rebuild.
  p.update_derived();

  std::string const& castling = words[2];
  if (castling != "-") {
    // File letters name the rook's file directly, whatever chess960 says; K, Q, k and q mean the
    // outermost rook on that side.
    for (char c : castling) {
      if (c >= 'A' && c <= 'H') {
        p.castling_rights[white] |= uint8_t(1 << (c - 'A'));
      } else if (c >= 'a' && c <= 'h') {
        p.castling_rights[black] |= uint8_t(1 << (c - 'a'));
      } else if (c == 'K' || c == 'Q' || c == 'k' || c == 'q') {
        color col = (c == 'K' || c == 'Q') ? white : black;
        bitboard home = rank_mask(home_rank(col));
        // The king joins the candidates so that a missing rook is noticed. With a king on e1 and a
        // rook only on a1, K finds square 4 and sets the e-file bit, which check_castling_rights
        // refuses because no rook stands there. With rooks on a1 and h1 it finds 7 and sets 0x80.
        bitboard candidates = (p.bitboards[col][rook] & home) | p.bitboards[col][king];
        if (!candidates) continue;
        square s = (c == 'K' || c == 'k') ? bitscan_reverse(candidates) : bitscan(candidates);
        // A king off its home rank can win the scan, as a king on e2 (12) does for K against a
        // rook on h1 (7); no right is recorded then.
        if (home & square_bit(s)) p.castling_rights[col] |= uint8_t(1 << file_of(s));
      } else {
        return fail(error, "Invalid castling rights.");
      }
    }
  }
  p.hash = get_zobrist_hash(p);

  std::string message;
  // verify applies the Chess960 rule, so standard chess needs the second call, which runs only
  // once verify has passed. The local message is needed because error may be null.
  if (!p.verify(message) || (!chess960 && !check_castling_rights(p, message, false))) {
    if (error) *error = message;
    return false;
  }
  // An absent or unreadable clock does not fail the parse; p keeps the halfmove_clock it came
  // with. The move number after it is not read.
  if (words.size() > 4) read_clock(words[4], p.halfmove_clock);
  return true;
}

namespace {

// The FEN letter of the piece on s, 0 for an empty square; white wins where both colours claim s.
char fen_letter(position const& p, square s) {
  static char const letters[] = " PNBRQK";
  for (color c = white; c <= black; ++c)
    for (piece_type t = pawn; t <= king; ++t)
      if (p.bitboards[c][t] & square_bit(s)) return c == white ? letters[t] : char(letters[t] - 'A' + 'a');
  return 0;
}

}  // namespace

// Writes placement, side, castling and en passant from the bitboards and leaves out both counters,
// so parsing the result does not set halfmove_clock.
std::string four_field_fen(position const& p, bool chess960) {
  std::string text;
  for (int rank = 7; rank >= 0; --rank) {
    int empty = 0;
    for (int file = 0; file < 8; ++file) {
      char letter = fen_letter(p, make_square(file, rank));
      if (!letter) {
        ++empty;
        continue;
      }
      // A run of empty squares is written when a piece ends it, or after the h-file. A lone white
      // king on e1 gives "4K3" and a bare rank gives "8", so two digits never meet.
      if (empty) text += char('0' + empty);
      empty = 0;
      text += letter;
    }
    if (empty) text += char('0' + empty);
    if (rank) text += '/';
  }
  text += p.side_to_move == white ? " w " : " b ";
  std::string castling;
  if (chess960) {
    // Files are written from a to h, white first: 0x81 for both colours becomes "AHah".
    for (color c = white; c <= black; ++c)
      for (int file = 0; file < 8; ++file)
        if (p.castling_rights[c] & (1u << file)) castling += char((c == white ? 'A' : 'a') + file);
  } else {
    // This notation can express only the a- and h-file bits; a right on another file is not
    // written.
    if (p.castling_rights[white] & 0x80) castling += 'K';
    if (p.castling_rights[white] & 0x01) castling += 'Q';
    if (p.castling_rights[black] & 0x80) castling += 'k';
    if (p.castling_rights[black] & 0x01) castling += 'q';
  }
  text += castling.empty() ? "-" : castling;
  text += ' ';
  text += p.en_passant_square ? square_name(p.en_passant_square) : "-";
  return text;
}
