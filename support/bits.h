// Bit helpers for bitboards. The popcnt build uses the processor instruction; the generic
// and ARM builds count in software, so every line above these helpers is shared by all builds.
#pragma once

#include <cstdint>

typedef uint64_t bitboard;

inline int popcount(uint64_t b) {
#if defined(QUILLMORE_POPCNT)
  return __builtin_popcountll(b);
#else
  b = b - ((b >> 1) & 0x5555555555555555ULL);
  b = (b & 0x3333333333333333ULL) + ((b >> 2) & 0x3333333333333333ULL);
  b = (b + (b >> 4)) & 0x0F0F0F0F0F0F0F0FULL;
  return int((b * 0x0101010101010101ULL) >> 56);
#endif
}

// Index of the lowest set bit; b must not be 0.
inline int bitscan(uint64_t b) { return __builtin_ctzll(b); }

// Index of the highest set bit; b must not be 0.
inline int bitscan_reverse(uint64_t b) { return 63 - __builtin_clzll(b); }

// Index of the lowest set bit, which is cleared; b must not be 0.
inline int pop_lsb(uint64_t& b) {
  int s = bitscan(b);
  b &= b - 1;
  return s;
}
