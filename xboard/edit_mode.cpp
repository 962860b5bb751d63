// The xboard board editor.
#include "xboard/edit_mode.h"

#include <cctype>
#include <iostream>

#include "chess/notation.h"
#include "chess/zobrist.h"
#include "support/bits.h"

namespace {

// Edits the board line by line, then turns the result back into a game. A piece command changes
// only the bitboards of the colour held in the side to move, which "c" switches; derived data,
// castling rights and hash are brought up to date when "." calls leave_edit_mode. While the editor
// is active the game's ply holds the side that was to move before, not a move count.
int piece_from_letter(char letter) {
  char const upper = char(std::toupper(static_cast<unsigned char>(letter)));
  if (upper == 'X') return 0;
  piece_type const type = piece_of_letter(upper);
  return type != no_piece ? type : -1;
}

// Castling rights follow from where the kings and rooks stand on their back ranks.
void set_castling_from_pieces(position& pos, bool chess960) {
  for (int c = 0; c < 2; ++c) {
    pos.castling_rights[c] = 0;
    int const back_rank = home_rank(c);
    bitboard const rank_mask = 0xFFull << (8 * back_rank);
    bitboard const kings = pos.bitboards[c][king] & rank_mask;
    bitboard const rooks = pos.bitboards[c][rook] & rank_mask;
    if (kings == 0) continue;
    int const king_file = file_of(bitscan(kings));
    if (!chess960) {
      if (king_file != 4) continue;
      if (rooks & (1ull << (8 * back_rank + 7))) pos.castling_rights[c] |= 0x80;
      if (rooks & (1ull << (8 * back_rank))) pos.castling_rights[c] |= 0x01;
    } else {
      // Each right is the bit of a rook's file, for the outermost rook on either side of the king.
      // A king on f with rooks on b and g gives 1 << 1 | 1 << 6 = 0x42.
      if (king_file < 1 || rooks == 0) continue;
      int const lowest = file_of(bitscan(rooks));
      int const highest = file_of(bitscan_reverse(rooks));
      if (lowest < king_file) pos.castling_rights[c] |= static_cast<uint8_t>(1u << lowest);
      if (highest > king_file) pos.castling_rights[c] |= static_cast<uint8_t>(1u << highest);
    }
  }
}

}  // namespace

bool leave_edit_mode(xboard_state& game, std::string& error) {
  position& pos = game.pos;
  pos.side_to_move = game.ply;
  pos.update_derived();
  pos.en_passant_square = 0;
  set_castling_from_pieces(pos, game.context.chess960);
  pos.hash = get_zobrist_hash(pos);
  game.history = seen_positions(pos.hash);
  game.book_allowed = false;
  game.undo_positions.clear();
  game.allowed_moves.clear();
  if (!pos.verify(error)) return false;
  // Reset only once the check has passed: until then ply still holds the side to move, which a
  // further attempt has to read again.
  game.ply = 1;
  game.mode = xboard_mode::force;
  return true;
}

bool handle_edit_command(xboard_state& game, std::string const& line) {
  position& pos = game.pos;
  if (line == "c") {
    pos.side_to_move = opponent(pos.side_to_move);
  } else if (line == "#") {
    for (auto& colour_boards : pos.bitboards)
      for (auto& board : colour_boards) board = 0;
  } else if (line == ".") {
    std::string error;
    if (!leave_edit_mode(game, error)) {
      std::cerr << error << std::endl;
      write_output("Error (invalid position): Cannot leave edit mode while the position is not valid.\n");
    }
  } else if (line == "quit") {
    return false;
  } else {
    int const piece = line.size() == 3 ? piece_from_letter(line[0]) : -1;
    char const file = line.size() == 3 ? static_cast<char>(std::tolower(static_cast<unsigned char>(line[1]))) : 0;
    char const rank = line.size() == 3 ? line[2] : 0;
    if (piece < 0 || file < 'a' || file > 'h' || rank < '1' || rank > '8') {
      write_output("Error (bad command): Not a valid command in edit mode.\n");
      return true;
    }
    // "Pe4" gives 3 * 8 + 4 = 28. Lines of another length do not get here, as their piece is -1.
    bitboard const square = 1ull << ((rank - '1') * 8 + (file - 'a'));
    int const c = pos.side_to_move;
    // Clearing first lets a second placement replace the first; for "x" nothing is put back.
    for (int type = pawn; type <= king; ++type) pos.bitboards[c][type] &= ~square;
    if (piece != 0) pos.bitboards[c][piece] |= square;
  }
  return true;
}
