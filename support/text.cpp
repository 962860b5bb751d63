// Number, truth-value and word splitting of text.
#include "support/text.h"

#include <cctype>

namespace {

// 99 is above every base in use, so the single test against base in to_int() ends the number at
// any foreign character, as at the '8' of "018" in octal.
int digit_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return 99;
}

}  // namespace

bool to_int(std::string const& text, uint32_t& target, unsigned min, unsigned max) {
  size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  int base = 10;
  // The 0 of an octal number is left to be read as a digit, so a plain "0" counts as a number.
  // "0x" without a hexadecimal digit after it stays octal and reads as 0, stopping at the x.
  if (i < text.size() && text[i] == '0') {
    base = 8;
    if (i + 2 < text.size() && (text[i + 1] == 'x' || text[i + 1] == 'X') && digit_value(text[i + 2]) < 16) {
      base = 16;
      i += 2;
    }
  }
  uint64_t value = 0;
  size_t digits = 0;
  for (; i < text.size() && digit_value(text[i]) < base; ++i, ++digits) {
    value = value * uint64_t(base) + uint64_t(digit_value(text[i]));
    // Checked after each digit, so value is at most 0xFFFFFFFF before the next step, and
    // multiplying by 16 cannot overflow 64 bits.
    if (value > 0xFFFFFFFFULL) return false;
  }
  if (digits == 0) return false;
  uint32_t number = uint32_t(value);
  // Negation comes before the clamp: "-1" turns into 4294967295 and so ends at max, not at min.
  if (negative) number = uint32_t(0) - number;
  target = number < min ? min : number > max ? max : number;
  return true;
}

bool to_bool(std::string const& text, bool& target) {
  for (char const* word : {"true", "TRUE", "True", "1", "yes", "YES", "Yes"})
    if (text == word) {
      target = true;
      return true;
    }
  for (char const* word : {"false", "FALSE", "False", "0", "no", "NO", "No"})
    if (text == word) {
      target = false;
      return true;
    }
  return false;
}

std::vector<std::string> tokenize(std::string const& text, std::string const& separator) {
  std::vector<std::string> pieces;
  size_t position = 0;
  // With "," as separator, "a,,b" gives found == position at the second comma, so no empty piece
  // is stored.
  for (size_t found; (found = text.find(separator, position)) != std::string::npos; position = found + 1)
    if (found > position) pieces.push_back(text.substr(position, found - position));
  if (position < text.size()) pieces.push_back(text.substr(position));
  return pieces;
}

std::string split(std::string const& text, std::string& rest, char delimiter) {
  size_t found = text.find(delimiter);
  if (found == std::string::npos) {
    // Copied before clear(), which would empty text as well when rest is the same string.
    std::string whole = text;
    rest.clear();
    return whole;
  }
  // rest may be text itself (callers split a line into its first word and the rest in place).
  std::string first = text.substr(0, found);
  rest = text.substr(found + 1);
  return first;
}
