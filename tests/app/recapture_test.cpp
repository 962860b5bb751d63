// Instant recapture shortcut: when a stored line predicts a capture and a recapture on its square.
#include <gtest/gtest.h>

#include "app/recapture.h"
#include "uci/engine_helpers.h"

namespace {

// Rooks doubled on the d-file against a defended rook on d5.
char const* const exchange_fen = "3r2k1/5ppp/8/3r4/8/8/3R1PPP/3R2K1 w - - 0 1";

// The moves of the line as a zero-terminated array, each parsed in the position the line reached.
std::vector<::move> line(std::string const& fen, std::vector<std::string> const& texts) {
  std::vector<::move> pv;
  position p = position_after(fen, {});
  for (auto const& text : texts) {
    ::move m = 0;
    std::string error;
    EXPECT_TRUE(parse_move(p, text, m, error)) << text;
    pv.push_back(m);
    apply_move(p, m);
  }
  pv.push_back(0);
  return pv;
}

class Recapture : public ::testing::Test {
protected:
  static void SetUpTestSuite() { init_engine_tables(); }
  recapture_cache cache;
};

}  // namespace

TEST_F(Recapture, AnswersThePredictedRecapture) {
  auto pv = line(exchange_fen, {"d2d5", "d8d5", "d1d5", "g8f8"});
  cache.store(position_after(exchange_fen, {}), pv.data());
  auto [answer, reply] = cache.check(position_after(exchange_fen, {"d2d5", "d8d5"}));
  EXPECT_EQ(answer, pv[2]);
  EXPECT_EQ(reply, pv[3]);
  // Any other position, e.g. one where the opponent did not capture, gets no shortcut.
  EXPECT_EQ(cache.check(position_after(exchange_fen, {"d2d5", "g8f8"})).first, 0);
  EXPECT_EQ(cache.check(position_after(exchange_fen, {})).first, 0);
}

TEST_F(Recapture, NeedsCaptureAndRecaptureOnOneSquare) {
  // The predicted reply is quiet.
  auto quiet = line(exchange_fen, {"h2h3", "h7h6", "d2d5", "d8d5"});
  cache.store(position_after(exchange_fen, {}), quiet.data());
  EXPECT_EQ(cache.check(position_after(exchange_fen, {"h2h3", "h7h6"})).first, 0);
  // The reply captures on d5 but the answer captures elsewhere.
  char const* fen = "3r2k1/5ppp/8/3r4/8/7p/3R1PPP/3R2K1 b - - 0 1";
  auto elsewhere = line(fen, {"d5d2", "d1d2", "h3g2", "g1g2"});
  cache.store(position_after(fen, {}), elsewhere.data());
  EXPECT_EQ(cache.check(position_after(fen, {"d5d2", "d1d2"})).first, 0);
}

TEST_F(Recapture, ShortLines) {
  auto three = line(exchange_fen, {"d2d5", "d8d5", "d1d5"});
  cache.store(position_after(exchange_fen, {}), three.data());
  position predicted = position_after(exchange_fen, {"d2d5", "d8d5"});
  EXPECT_EQ(cache.check(predicted), std::make_pair(three[2], ::move(0)));

  auto four = line(exchange_fen, {"d2d5", "d8d5", "d1d5", "g8f8"});
  cache.store(position_after(exchange_fen, {}), four.data());
  // A shorter report keeps the longer line but drops its expected reply.
  auto two = line(exchange_fen, {"h2h3", "h7h6"});
  cache.store(position_after(exchange_fen, {}), two.data());
  EXPECT_EQ(cache.check(predicted), std::make_pair(four[2], ::move(0)));
  cache.store(position_after(exchange_fen, {}), nullptr);
  EXPECT_EQ(cache.check(predicted).first, four[2]);
}

TEST_F(Recapture, EnPassantCounts) {
  // White pushes c2c4, black takes en passant on c3, white recaptures on c3.
  char const* fen = "4k3/8/8/8/3p4/8/1PP5/4K3 w - - 0 1";
  auto pv = line(fen, {"c2c4", "d4c3", "b2c3"});
  cache.store(position_after(fen, {}), pv.data());
  EXPECT_EQ(cache.check(position_after(fen, {"c2c4", "d4c3"})).first, pv[2]);
}
