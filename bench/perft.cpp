// Timed perft of one position: perft [--chess960] [--split] DEPTH FEN
// Prints the leaf count on standard output and the time in milliseconds on standard error.
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <string>

#include "chess/fen.h"
#include "selftest/perft.h"

// Counts the leaves of one position's move tree to a given depth and times only the count.
// Arguments are checked first, with status 2 for bad ones, then the chess tables are set up before
// the FEN is parsed. The count and the time go to different streams, so the count can be compared
// on its own.
int main(int argc, char** argv) {
  bool chess960 = false, split = false;
  int i = 1;
  for (; i < argc && argv[i][0] == '-' && argv[i][1] == '-'; ++i) {
    std::string option = argv[i];
    if (option == "--chess960")
      chess960 = true;
    else if (option == "--split")
      split = true;
    else
      break;
  }
  // The FEN contains spaces and must arrive quoted as one argument.
  if (argc - i != 2) {
    std::cerr << "usage: perft [--chess960] [--split] DEPTH FEN" << std::endl;
    return 2;
  }
  char* end = nullptr;
  long depth = std::strtol(argv[i], &end, 10);
  // The end test refuses "5x"; an empty string yields 0 and an overflowing number LONG_MAX, so the
  // range test refuses both.
  if (*end != '\0' || depth < 1 || depth > 50) {
    std::cerr << "invalid depth: " << argv[i] << std::endl;
    return 2;
  }
  init_chess_tables();
  position p;
  std::string error;
  if (!parse_fen(chess960, argv[i + 1], p, &error)) {
    std::cerr << "invalid FEN: " << error << std::endl;
    return 2;
  }
  // Static storage keeps the buffer off the stack.
  static perft_buffer buffer;
  uint64_t count = 0;
  auto start = std::chrono::steady_clock::now();
  if (split)
    perft_count_split(buffer, unsigned(depth), p, count);
  else
    perft_count(buffer, unsigned(depth), p, count);
  auto elapsed = std::chrono::steady_clock::now() - start;
  std::cout << count << std::endl;
  std::cerr << std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count() << " ms" << std::endl;
  return 0;
}
