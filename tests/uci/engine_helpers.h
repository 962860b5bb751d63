// Helpers of the front-end tests: start-up tables in the test process, legality of an engine's
// answer, and small generated book files (header of header_size bytes, then the records sorted by key).
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "chess/fen.h"
#include "chess/legal_moves.h"
#include "chess/make_move.h"
#include "chess/move_parser.h"
#include "chess/notation.h"
#include "chess/position.h"
#include "chess/zobrist.h"

// Gives the tests their own view of a game, against which an engine's answer can be checked, and
// builds opening books as raw bytes. position_after replays a FEN and moves into a position, which
// is_legal_answer and sorted_legal_moves then take. A book goes from records through book_bytes to
// write_file.
struct book_slot {
  // Counts from 1 in the order of sorted_legal_moves, so 20 means element 19; 0 fills unused
  // slots.
  uint8_t index;
  int16_t weight;
};
struct book_record {
  uint64_t key;
  std::vector<book_slot> slots;
};

inline void init_engine_tables() { init_chess_tables(); }

inline position position_after(std::string const& fen, std::vector<std::string> const& moves = {},
                               bool chess960 = false) {
  init_engine_tables();
  position p;
  // An empty FEN keeps the default-constructed position, which the tests use as the start
  // position.
  if (!fen.empty() && !parse_fen(chess960, fen, p, nullptr)) throw std::runtime_error("bad test FEN: " + fen);
  for (auto const& text : moves) {
    ::move m = 0;
    std::string error;
    if (!parse_move(p, text, m, error)) throw std::runtime_error("bad test move: " + text);
    apply_move(p, m);
  }
  return p;
}

inline bool is_legal_answer(position const& p, std::string const& text, bool chess960 = false) {
  for (::move m : legal_moves(p))
    if (move_to_coordinates(chess960, p, m) == text) return true;
  return false;
}

inline std::vector<::move> sorted_legal_moves(position const& p) {
  std::vector<::move> moves = legal_moves(p);
  std::sort(moves.begin(), moves.end());
  return moves;
}

// Records are written in the order given, so the caller sorts them by key. With 2 slots a record
// takes 8 + 2 * 3 = 14 bytes; slots past slots_per_entry are dropped.
inline std::string book_bytes(std::vector<book_record> const& records, unsigned slots_per_entry,
                              unsigned header_size = 16, unsigned version = 1) {
  std::string bytes(header_size, '\0');
  auto put = [&](size_t at, unsigned value) {
    // A header shorter than 5 bytes loses the fields that do not fit.
    if (at < bytes.size()) bytes[at] = char(value & 0xff);
  };
  put(0, header_size);
  put(1, header_size >> 8);
  put(2, version);
  put(3, version >> 8);
  put(4, slots_per_entry);
  for (auto const& record : records) {
    for (int i = 0; i < 8; ++i) bytes += char((record.key >> (8 * i)) & 0xff);
    for (unsigned k = 0; k < slots_per_entry; ++k) {
      book_slot slot = k < record.slots.size() ? record.slots[k] : book_slot{0, 0};
      bytes += char(slot.index);
      bytes += char(uint16_t(slot.weight) & 0xff);
      bytes += char(uint16_t(slot.weight) >> 8);
    }
  }
  return bytes;
}

inline void write_file(std::string const& path, std::string const& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), std::streamsize(bytes.size()));
}

inline std::string make_temp_dir() {
  char const* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/quillmore-test-XXXXXX";
  // mkdtemp fills in the X's in place, so pattern then holds the real name; the caller removes the
  // directory.
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  return pattern + "/";
}
