// FEN reading, castling-rights checks and position verification.
#include "chess/fen.h"

#include "chess/rules_test_support.h"

namespace {

// One refused input: the FEN text, the Chess960 flag handed to parse_fen, and the message
// expected. The message is compared letter for letter, so rewording one in the parser means
// changing its rows here too.
struct fen_error_case {
  char const* fen;
  bool chess960;
  char const* error;
};

// Several rows hold more than one fault, and so fix which check reports first. The board with a
// lone white king also claims castling rights without rooks, yet the missing black king must be
// named; the empty board must name white's king before black's. Reordering the parser's checks can
// therefore fail this test even when the same inputs are still refused.
TEST(FenTest, ErrorMessages) {
  init_chess_tables();
  // En passant squares are refused in stages. e4 fails as text, because only ranks 3 and 6 can be
  // named. e3 with white to move reads well but lies on the wrong side, since white captures onto
  // rank 6. Only then is the pawn looked at: e6 needs a black pawn on e5, and both e6 and e7
  // empty, or it could not have come from e7 in one move.
  fen_error_case cases[] = {
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq", false, "String too short to be a legal FEN."},
      {"", false, "String too short to be a legal FEN."},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR x KQkq -", false, "Invalid side-to-move."},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq e4", false, "Invalid en-passant square."},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq i6", false, "Invalid en-passant square."},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq e66", false, "Invalid en-passant square."},
      {"rnbqkbnr/pppppppp/9/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -", false, "Invalid character in a row."},
      {"rnbqkbnr/pppppppp/0/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -", false, "Invalid character in a row."},
      {"rnbqkbnr/ppppxppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -", false, "Invalid character in a row."},
      {"rnbqkbnr/pppppppp/44/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -", false,
       "Two concecutive numbers denoting free squares in same row."},
      {"rnbqkbnr/ppppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -", false, "More than eight squares specified in a row."},
      {"rnbqkbnr/ppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -", false, "Less than eight squares specified in a row."},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR/8 w KQkq -", false, "More than eight rows given."},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkx -", false, "Invalid castling rights."},
      {"rnbqqbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w - -", false, "Black king count is not exactly one"},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQQBNR w - -", false, "White king count is not exactly one"},
      {"8/8/8/8/8/8/8/8 w - -", false, "White king count is not exactly one"},
      {"K7/8/8/8/8/8/8/8 w KQkq -", false, "Black king count is not exactly one"},
      {"4k3/8/8/8/8/8/8/3KK3 w - -", false, "White king count is not exactly one"},
      {"8/8/8/8/8/8/3k4/4K3 w - -", false, "Kings next to each other are not allowed"},
      {"4k3/8/8/8/8/8/8/4K2r b - -", false, "The side not to move is in check."},
      {"4k3/8/8/8/8/8/8/R3K2R w KQk -", false, "black's castling rights do not match the rook positions"},
      {"4k3/8/8/8/8/8/8/4K3 w KQkq -", false, "white's castling rights do not match the rook positions"},
      {"r3k2r/8/8/8/8/8/8/R2K3R w KQkq -", false, "white's castling rights do not match the king positions"},
      {"r2k3r/8/8/8/8/8/8/R3K2R w KQkq -", false, "black's castling rights do not match the king positions"},
      {"rknbbnrq/pppppppp/8/8/8/8/PPPPPPPP/R1NBBK1R w H - 0 1", false,
       "white's castling rights do not match the king positions"},
      {"4k3/8/8/8/8/8/8/RR2K2R w AB - 0 1", true, "white's castling rights do not have king in center"},
      {"4k3/8/8/8/8/8/8/RR2K2R w ABH - 0 1", true, "white's castling rights include too many sides"},
      {"4k3/8/8/8/8/8/8/1R2K2R w BH - 0 1", false, "white's castling rights on rooks other than A and H file"},
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq e3", false, "Enpassant square incorrect"},
      {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq e6", false, "Enpassant square incorrect"},
      {"r3k2r/4p3/8/4p3/8/8/8/R3K2R w KQkq e6", false,
       "Incorrect enpassant square, pawn could not have made double-move."},
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq e6", false, "Incorrect enpassant square, there is no corresponding pawn."},
      {"r3k2r/8/8/4p3/8/4N3/8/R3K2R b KQkq e3", false,
       "Incorrect enpassant square, pawn could not have made double-move."},
      {"r3k2r/8/8/8/4P3/8/4P3/R3K2R b KQkq e3", false,
       "Incorrect enpassant square, pawn could not have made double-move."},
      {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq e3", false, "Incorrect enpassant square, there is no corresponding pawn."},
      // Positions the engine's tables cannot hold.
      {"P3k3/8/8/8/8/8/8/4K3 w - -", false, "Pawns on the first or last rank are not allowed"},
      {"4k3/8/8/8/8/8/8/p3K3 w - -", false, "Pawns on the first or last rank are not allowed"},
      {"NNNNNNNN/NNNNNNNN/8/8/8/8/4k3/6K1 w - -", false, "More than 15 pieces of one kind are not allowed"},
      // The pawn's promotion would make a sixteenth piece of the kind.
      {"7k/P7/8/8/8/8/NNNNNNNN/NNNNNNNK w - - 0 1", false, "More than 15 pieces of one kind could arise by promotion"},
      {"qqqqqqqq/qqqqqqqk/8/8/8/8/p7/7K w - - 0 1", false, "More than 15 pieces of one kind could arise by promotion"},
      {"7k/8/8/8/PPPPPPPP/8/RRRRRRRR/K7 w - - 0 1", false, "More than 15 pieces of one kind could arise by promotion"},
      {"r3k2r/8/8/8/8/8/4K3/R6R w KQ -", false, "white's castling rights do not match the king positions"},
      {"r3k2r/8/8/8/8/8/4K3/R6R w KQ -", true, "white's castling rights do not match the king positions"},
      {"r6r/4k3/8/8/8/8/8/R3K2R w ah -", true, "black's castling rights do not match the king positions"},
      // A king off its home rank keeps no rights; any fault that the other tests find comes first.
      {"4k3/8/8/8/8/8/4K3/8 w H - 0 1", false, "white's castling rights do not match the rook positions"},
      {"4k3/8/8/8/8/8/4K3/8 w H - 0 1", true, "white's castling rights do not match the rook positions"},
      {"4k3/8/8/8/8/8/K7/1R5R w BH - 0 1", false, "white's castling rights do not have king in center"},
      {"4k3/8/8/8/8/8/K7/1R5R w BH - 0 1", true, "white's castling rights do not have king in center"},
      {"4k3/8/8/8/8/8/4K3/7R w H e3 0 1", false, "Enpassant square incorrect"},
      {"4k3/8/8/8/8/8/4K3/7R w H e3 0 1", true, "Enpassant square incorrect"},
      {"4r1k1/8/8/8/8/8/4K3/R7 b A - 0 1", false, "The side not to move is in check."},
      {"4r1k1/8/8/8/8/8/4K3/R7 b A - 0 1", true, "The side not to move is in check."},
      {"4k3/8/8/8/8/8/4K3/7R w H - 0 1", false, "white's castling rights do not match the king positions"},
      {"4k3/8/8/8/8/8/4K3/7R w H - 0 1", true, "white's castling rights do not match the king positions"},
  };
  for (auto const& c : cases) {
    position p;
    // Declared inside the loop so that a message left by the previous row cannot satisfy this one.
    std::string error;
    EXPECT_FALSE(parse_fen(c.chess960, c.fen, p, &error)) << c.fen;
    EXPECT_EQ(error, c.error) << c.fen;
    // The error pointer is optional: with null the parser must still refuse the text, and must not
    // write through the pointer.
    EXPECT_FALSE(parse_fen(c.chess960, c.fen, p, nullptr)) << c.fen;
  }
}

TEST(FenTest, StartPositionEqualsReset) {
  init_chess_tables();
  // A default-constructed position already holds the start position, which makes it the reference
  // for the parsed one.
  position reset;
  position p = fen_position("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
  EXPECT_EQ(p.castling_rights[white], reset.castling_rights[white]);
  EXPECT_EQ(p.castling_rights[black], reset.castling_rights[black]);
  EXPECT_EQ(p.en_passant_square, reset.en_passant_square);
  EXPECT_EQ(p.side_to_move, reset.side_to_move);
  EXPECT_EQ(p.halfmove_clock, reset.halfmove_clock);
  EXPECT_EQ(p.hash, reset.hash);
  // Compares the whole array byte by byte, so derived sets such as all_pieces and pawn_control
  // must match as well as the piece sets.
  EXPECT_EQ(std::memcmp(p.bitboards, reset.bitboards, sizeof p.bitboards), 0);
  expect_derived_fields_exact(p);
  // The side letter may be upper case and both counters may be absent. The hash covers the side to
  // move, so equality also shows that "W" was read as white.
  position short_form = fen_position("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR W KQkq -");
  EXPECT_EQ(short_form.hash, reset.hash);
}

// Input that departs from the strict notation but must keep loading. Tightening the parser would
// turn these into errors for callers that rely on them.
TEST(FenTest, AcceptedForms) {
  // Seven rows: rank 1 stays empty and the white king stands on e2.
  position seven = fen_position("4k3/8/8/8/8/8/4K3 w - -");
  // Rows fill from rank 8 downwards, so the seventh row is rank 2 and its king lands on e2. Too
  // many rows are an error, too few are not.
  EXPECT_EQ(seven.king_pos[white], e2);
  position upper_ep = fen_position("4k3/8/8/3pP3/8/8/8/4K3 w - D6");
  EXPECT_EQ(upper_ep.en_passant_square, d6);
  // An en passant square that no pawn can capture stays and enters the hash.
  position unused = fen_position("4k3/8/8/3p4/8/8/8/4K3 w - d6");
  EXPECT_EQ(unused.en_passant_square, d6);
  EXPECT_EQ(unused.hash, get_zobrist_hash(unused));
  // Zero means that there is no en passant square. The copy still carries the old stored hash, so
  // the hash is computed afresh from the changed fields to show that the square contributes to it.
  position no_ep = unused;
  no_ep.en_passant_square = 0;
  EXPECT_NE(unused.hash, get_zobrist_hash(no_ep));
  position h_only = fen_position("rknbbnrq/pppppppp/8/8/8/8/PPPPPPPP/R1NBBK1R w H - 0 1", true);
  // Castling rights are a mask with one bit for each rook file, file A lowest: H is bit 7, which
  // gives 0x80. The rook on a1 adds nothing because the FEN grants no right for it.
  EXPECT_EQ(h_only.castling_rights[white], 0x80);
  EXPECT_EQ(h_only.castling_rights[black], 0);
  // K and Q are resolved to the rooks found on either side of the king. With the king on g1 and
  // rooks on b1 and h1 that is 0x80 for h plus 0x02 for b, hence 0x82.
  position letters = fen_position("1r4kr/8/8/8/8/8/8/1R4KR w KQkq - 0 1", true);
  EXPECT_EQ(letters.castling_rights[white], 0x82);
  EXPECT_EQ(letters.castling_rights[black], 0x82);
  // A repeated letter sets the same bit again and changes nothing: A and H give 0x01 | 0x80 =
  // 0x81. Adding the values instead would count each right twice.
  position repeated = fen_position("r3k2r/8/8/8/8/8/8/R3K2R w KKQQ - 0 1");
  EXPECT_EQ(repeated.castling_rights[white], 0x81);
  EXPECT_EQ(repeated.castling_rights[black], 0);
}

// Promotions up to the fifteenth piece of a kind stay exact in the packed counts.
TEST(FenTest, PiecesOfOneKindUpToFifteenWithThePawnsThatMayPromote) {
  // The limit counts the pieces of a kind plus that side's own pawns. The first two boards have 14
  // knights and one pawn, which reaches exactly 15. The third has 15 white knights, and is
  // accepted because its only pawn is black.
  char const* const fens[] = {
      "7k/P7/8/8/8/8/NNNNNNNN/1NNNNNNK w - - 0 1",
      "nnnnnnnk/nnnnnnn1/8/8/8/8/p7/7K b - - 0 1",
      // The opponent's pawns never promote to one's own pieces.
      "7k/p7/8/8/8/8/NNNNNNNN/NNNNNNNK w - - 0 1",
  };
  for (char const* fen : fens) {
    SCOPED_TRACE(fen);
    // In the first two boards the pawn stands one step from promotion with the square ahead free,
    // so two plies cover the move that creates the fifteenth knight and the reply to it.
    walk(fen_position(fen), 2, expect_derived_fields_exact);
  }
}

TEST(FenTest, HalfmoveClock) {
  // Each text is appended to a complete four-field FEN, so it brings its own leading space. Only a
  // plain run of digits that fits 32 bits is taken: 4294967295 is the largest such value, and
  // 4294967296 must be ignored rather than wrap to 0.
  struct {
    char const* counters;
    uint32_t clock;
  } cases[] = {{" 37 80", 37},
               {" 0 1", 0},
               {"", 5},
               {" x 1", 5},
               {" -3 1", 5},
               {" +3 1", 5},
               {" 12a", 5},
               {" 4294967295", 4294967295u},
               {" 4294967296", 5},
               {" 99999999999999999999", 5}};
  for (auto const& c : cases) {
    position p;
    // A starting value of 5 separates a clock left alone from one that was read as 0. The parser
    // must not reset the field when the counter is missing or unreadable.
    p.halfmove_clock = 5;
    std::string fen = std::string("4k3/8/8/8/8/8/8/4K3 w - -") + c.counters;
    std::string error;
    // A bad counter is not a parse error; the position is still accepted.
    ASSERT_TRUE(parse_fen(false, fen, p, &error)) << fen << error;
    EXPECT_EQ(p.halfmove_clock, c.clock) << fen;
  }
}

TEST(FenTest, ContextOverloadReadsTheChess960Flag) {
  // A type local to this test is unknown to the header, so the call compiles only if the overload
  // is a template that needs no more than a chess960 member.
  struct fake_context {
    bool chess960;
  };
  position p;
  std::string error;
  EXPECT_TRUE(parse_fen(fake_context{true}, "rknbbnrq/pppppppp/8/8/8/8/PPPPPPPP/R1NBBK1R w H - 0 1", p, &error));
  // The same text is refused without the flag because the white king stands on f1, not on e1.
  EXPECT_FALSE(parse_fen(fake_context{false}, "rknbbnrq/pppppppp/8/8/8/8/PPPPPPPP/R1NBBK1R w H - 0 1", p, &error));
}

// Each row damages a copy of one sound position in a single field, so the message shows which
// check of verify notices it. A changed side to move has no message of its own and surfaces as a
// hash mismatch, because the stored hash was made for the other side.
TEST(VerifyTest, DetectsCorruptedFields) {
  position good = fen_position("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1");
  struct {
    // The king square 200 lies off the board, so verify has to compare king_pos with the bitboard
    // without first using it as an index into the 64 squares.
    std::function<void(position&)> corrupt;
    char const* error;
  } cases[] = {
      {[](position& p) { p.king_pos[white] = e2; }, "Internal error: White king position does not match king bitboard"},
      {[](position& p) { p.king_pos[black] = 200; },
       "Internal error: Black king position does not match king bitboard"},
      {[](position& p) { p.base_eval.mg += 1; }, "Internal error: Base evaluation mismatch"},
      {[](position& p) { p.pawn_hash ^= 1; }, "Internal error: Pawn hash mismatch"},
      {[](position& p) { p.material[black].eg += 1; }, "Internal error: Material mismatch"},
      {[](position& p) { p.bitboards[white][all_pieces] ^= square_bit(a4); },
       "Internal error: Bitboard error: Wrong all pieces"},
      {[](position& p) { p.bitboards[black][pawn_control] = 0; }, "Internal error: Pawn control bitboard incorrect"},
      {[](position& p) { p.board[e4] = 0; }, "Board contains non-empty square where it should be empty."},
      {[](position& p) { p.board[a4] = knight; }, "Board contains wrong data."},
      {[](position& p) { p.board[e4] = 7; }, "Board contains wrong data."},
      {[](position& p) { p.piece_sum += 1; }, "Piece sum mismatch."},
      {[](position& p) { p.hash ^= 1; }, "Hash mismatch"},
      {[](position& p) { p.side_to_move = black; }, "Hash mismatch"},
  };
  for (auto const& c : cases) {
    position p = good;
    c.corrupt(p);
    std::string error;
    EXPECT_FALSE(p.verify(error)) << c.error;
    EXPECT_EQ(error, c.error);
  }
  // The untouched original must still pass; otherwise the failures above could come from the
  // position itself and not from the damage.
  std::string error;
  EXPECT_TRUE(good.verify(error)) << error;
}

TEST(VerifyTest, OverlappingColoursAndTypes) {
  position good = fen_position("4k3/8/8/8/8/8/8/R3K3 w - - 0 1");
  position both = good;
  both.bitboards[black][rook] |= square_bit(a1);
  both.bitboards[black][all_pieces] |= square_bit(a1);
  // Brings the derived fields into line with the altered bitboards. Left stale, they could trigger
  // one of the mismatch messages before the overlap itself is reported.
  both.update_derived();
  std::string error;
  EXPECT_FALSE(both.verify(error));
  EXPECT_EQ(error, "White and black pieces not disjunct");
  position types = good;
  // Unlike the case above, all_pieces needs no change here: the white rook on a1 has already set
  // that bit, so only the two piece sets collide.
  types.bitboards[white][knight] |= square_bit(a1);
  types.update_derived();
  EXPECT_FALSE(types.verify(error));
  EXPECT_EQ(error, "Internal error: Bitboards for difference pieces not disjunct");
}

TEST(VerifyTest, CastlingRightsChecks) {
  position p = fen_position("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1");
  std::string error;
  EXPECT_TRUE(check_castling_rights(p, error, false));
  position q = fen_position("1r4kr/8/8/8/8/8/8/1R4KR w HBhb - 0 1", true);
  EXPECT_TRUE(check_castling_rights(q, error, true));
  // The rights that were fine under Chess960 fail under standard rules. Both the king on g1 and
  // the rooks on the b-file break them, and the king is the fault that must be named.
  EXPECT_FALSE(check_castling_rights(q, error, false));
  EXPECT_EQ(error, "white's castling rights do not match the king positions");
}

struct fen_writer_case {
  char const* fen;
  bool chess960;
  char const* written;
};

// The flag given to the writer picks the castling letters: the start position is written with KQkq
// in standard form and AHah in Chess960. File letters come out in ascending order whatever the
// input order, so GBgb becomes BGbg. The move counters are dropped, as with "12 40".
TEST(FenWriterTest, WritesTheFourFieldsItReads) {
  fen_writer_case cases[] = {
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", false,
       "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -"},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", true,
       "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w AHah -"},
      {"r3k2r/8/8/8/3pP3/8/8/R3K2R b Kq e3 12 40", false, "r3k2r/8/8/8/3pP3/8/8/R3K2R b Kq e3"},
      {"4k3/8/8/2pP4/8/8/8/K7 w - c6 0 1", false, "4k3/8/8/2pP4/8/8/8/K7 w - c6"},
      {"rknbbnrq/pppppppp/8/8/8/8/PPPPPPPP/R1NBBK1R w H - 0 1", true,
       "rknbbnrq/pppppppp/8/8/8/8/PPPPPPPP/R1NBBK1R w H -"},
      {"1r2k1r1/8/8/8/8/8/8/1R2K1R1 b GBgb - 0 1", true, "1r2k1r1/8/8/8/8/8/8/1R2K1R1 b BGbg -"},
      {"8/8/8/8/8/8/8/K1k5 b - - 0 1", false, "8/8/8/8/8/8/8/K1k5 b - -"},
  };
  for (auto const& c : cases) {
    position p = fen_position(c.fen, c.chess960);
    std::string written = four_field_fen(p, c.chess960);
    EXPECT_EQ(written, c.written) << c.fen;
    // Reading the written text back under the same flag and writing it again must give the same
    // string, so the output is a form that the parser accepts and the writer leaves unchanged.
    EXPECT_EQ(four_field_fen(fen_position(written, c.chess960), c.chess960), written) << c.fen;
  }
}

}  // namespace
