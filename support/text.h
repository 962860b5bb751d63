// Helpers for reading protocol and command text.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Reads an unsigned 32-bit number at the start of text (leading white space skipped; 0x/0X means
// hexadecimal, a leading 0 octal; a leading '-' negates modulo 2^32; trailing text ignored) and
// stores it clamped to [min, max]. False, target unchanged, when there is no number or it does
// not fit in 32 bits.
bool to_int(std::string const& text, uint32_t& target, unsigned min, unsigned max);

// true/TRUE/True/1/yes/YES/Yes and false/FALSE/False/0/no/NO/No; anything else fails and leaves
// target unchanged.
bool to_bool(std::string const& text, bool& target);

// The non-empty pieces of text between occurrences of separator.
std::vector<std::string> tokenize(std::string const& text, std::string const& separator);

// The part of text before the first delimiter; rest gets the part after it (empty when none).
std::string split(std::string const& text, std::string& rest, char delimiter);
