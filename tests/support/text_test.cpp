/*
 * Checks the text parsers: numbers, booleans, word lists and a split at the first separator.
 * to_int and to_bool return whether the text was valid and write the value through a reference, so
 * the tests preset the target to show that a failure leaves it alone.
 */
#include <gtest/gtest.h>

#include "support/text.h"

// A number outside min to max is clamped and still counts as success: 42 in 1 to 10 gives 10. The
// prefix picks the base, and text after the digits is ignored.
TEST(Text, ToInt) {
  struct {
    char const* text;
    unsigned min, max;
    bool ok;
    uint32_t value;
  } cases[] = {
      {"42", 1, 10, true, 10},
      {"0", 1, 10, true, 1},
      {" 7", 1, 10, true, 7},
      {"-5", 1, 10, true, 10},  // wraps to 4294967291, then clamped
      {"-5", 0, 0xFFFFFFFF, true, 4294967291u},
      {"0x10", 0, 1000, true, 16},
      {"0X1f", 0, 1000, true, 31},
      {"010", 0, 1000, true, 8},
      {"12abc", 0, 1000, true, 12},
      {"4294967295", 0, 0xFFFFFFFF, true, 4294967295u},
      {"\t+9", 0, 100, true, 9},
      {"0x", 0, 100, true, 0},  // the 0 is read, the x is trailing text
      {"09", 0, 100, true, 0},  // octal: the 9 is trailing text
      {"abc", 0, 1000, false, 99},
      {"", 0, 1000, false, 99},
      {"-", 0, 1000, false, 99},
      {"4294967296", 0, 0xFFFFFFFF, false, 99},  // does not fit in 32 bits
  };
  for (auto const& c : cases) {
    // No successful row yields 99, so finding it afterwards means that nothing was written.
    uint32_t target = 99;
    EXPECT_EQ(to_int(c.text, target, c.min, c.max), c.ok) << '"' << c.text << '"';
    EXPECT_EQ(target, c.value) << '"' << c.text << '"';
  }
}

// Only the listed spellings match, and they match whole: "tRue" and "yes " are refused.
TEST(Text, ToBool) {
  struct {
    char const* text;
    bool ok, value;
  } cases[] = {
      {"true", true, true},   {"TRUE", true, true},   {"True", true, true},   {"1", true, true},
      {"yes", true, true},    {"YES", true, true},    {"Yes", true, true},    {"false", true, false},
      {"FALSE", true, false}, {"False", true, false}, {"0", true, false},     {"no", true, false},
      {"NO", true, false},    {"No", true, false},    {"yes ", false, false}, {"y", false, false},
      {"tRue", false, false}, {"", false, false},     {"2", false, false},
  };
  for (auto const& c : cases) {
    // With one starting value, a failed parse that wrote that same value would go unnoticed.
    for (bool initial : {false, true}) {
      bool target = initial;
      EXPECT_EQ(to_bool(c.text, target), c.ok) << '"' << c.text << '"';
      EXPECT_EQ(target, c.ok ? c.value : initial) << '"' << c.text << '"';
    }
  }
}

// Empty pieces are dropped, so repeated, leading and trailing separators leave no trace.
TEST(Text, Tokenize) {
  using list = std::vector<std::string>;
  struct {
    char const* text;
    list pieces;
  } cases[] = {
      {"e2e4 e7e5", {"e2e4", "e7e5"}},
      {"a  b ", {"a", "b"}},
      {"  ", {}},
      {"", {}},
      {" position startpos  moves e2e4", {"position", "startpos", "moves", "e2e4"}},
      {"single", {"single"}},
  };
  for (auto const& c : cases) EXPECT_EQ(tokenize(c.text, " "), c.pieces) << '"' << c.text << '"';
}

// Unlike tokenize, split keeps an empty first piece: " lead" gives "" and "lead".
TEST(Text, Split) {
  struct {
    char const* text;
    char const* first;
    char const* rest;
  } cases[] = {
      {"go depth 5", "go", "depth 5"}, {"quit", "quit", ""}, {" lead", "", "lead"},
      {"trail ", "trail", ""},         {"", "", ""},
  };
  for (auto const& c : cases) {
    // Preset to show that rest is overwritten even without a separator: "quit" leaves it empty.
    std::string rest = "old";
    EXPECT_EQ(split(c.text, rest, ' '), c.first) << '"' << c.text << '"';
    EXPECT_EQ(rest, c.rest) << '"' << c.text << '"';
  }
  // The rest may be the text itself.
  std::string line = "setoption name Hash";
  std::string word = split(line, line, ' ');
  EXPECT_EQ(word, "setoption");
  EXPECT_EQ(line, "name Hash");
}
