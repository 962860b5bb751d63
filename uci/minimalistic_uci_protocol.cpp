// UCI command loop and protocol writer.
#include "uci/minimalistic_uci_protocol.h"

#include <cassert>
#include <iostream>
#include <sstream>

#include "support/logger.h"
#include "support/text.h"

namespace quillmore::uci {

namespace {

constexpr uint64_t max_hash_size = 1048576;

void error_line(std::string const& text) { logger::write_line(std::cerr, text); }

bool starts_with(std::string const& text, char const* prefix) { return text.rfind(prefix, 0) == 0; }

// Formatted extraction with the base taken from the prefix (0x hexadecimal, 0 octal).
template <typename T>
bool read_prefixed_number(std::string const& text, T& value) {
  std::istringstream in(text);
  // Assigning the flags clears the default decimal base, and that is what makes the prefix count:
  // "0x40" reads as 64 and "010" as 8.
  in.flags(std::ios_base::skipws);
  in >> value;
  return !in.fail();
}

// A duration of milliseconds read as an unsigned number whose '-' negates it.
bool read_milliseconds(std::istream& in, duration& value) {
  uint64_t text_value = 0;
  // Reading "-5" as unsigned gives 2^64 - 5, which the cast turns back into -5. A failed read
  // still assigns, with a count of 0, so a clock then loses its infinite default.
  bool ok = bool(in >> text_value);
  value = held_time_value(ok ? int64_t(text_value) : 0, 1);
  return ok;
}

}  // namespace

void minimalistic_uci_protocol::set_callbacks(engine_interface* callbacks) { callbacks_ = callbacks; }

// Called from the search thread as well as the input thread. The flag is tested under the same
// lock that "quit" sets it under, so a line is either written whole before the flag is set or not
// at all.
void minimalistic_uci_protocol::bestmove(std::string const& move, std::string const& ponder) {
  logger::output_lock guard;
  if (quit_received) return;
  std::string line = "bestmove " + move;
  if (!ponder.empty()) line += " ponder " + ponder;
  logger::write_line(std::cout, line);
}

// A key may hold two words: the pairs {"depth", "12"} and {"score cp", "35"} give "info depth 12
// score cp 35 ", with a space left at the end.
void minimalistic_uci_protocol::info(info_pairs const& pairs) {
  logger::output_lock guard;
  if (quit_received) return;
  std::string line = "info ";
  for (auto const& [key, value] : pairs) line += key + " " + value + " ";
  logger::write_line(std::cout, line);
}

void minimalistic_uci_protocol::init() {
  assert(callbacks_ && "callbacks not set");
  std::string author = callbacks_->author();
  std::string name = callbacks_->name();
  uint64_t min_hash = callbacks_->get_min_hash_size();
  uint64_t hash = callbacks_->get_hash_size();
  uint32_t max_threads = callbacks_->get_max_threads();
  uint32_t threads = callbacks_->get_threads();
  bool own_book = callbacks_->get_own_book();
  std::ostringstream reply;
  reply << "id name " << name << "\n"
        << "id author " << author << "\n"
        << "option name Hash type spin default " << hash << " min " << min_hash << " max " << max_hash_size << "\n"
        << "option name Threads type spin default " << threads << " min 1 max " << max_threads << "\n"
        << "option name OwnBook type check default " << (own_book ? "true" : "false") << "\n"
        << "option name Ponder type check default true\n"
        << "option name MultiPV type spin default 1 min 1 max 99\n"
        << "option name UCI_Chess960 type check default false\n"
        << "uciok";
  logger::write_line(std::cout, reply.str());
  connected = true;
}

void minimalistic_uci_protocol::loop(std::istream& in) {
  std::string line;
  while (std::getline(in, line)) {
    log_line(line);
    if (!handle_line(line)) break;
  }
}

bool minimalistic_uci_protocol::handle_line(std::string const& line) {
  if (!connected) {
    if (line == "uci")
      init();
    else
      error_line("unknown command when not connected: " + line);
    return true;
  }
  std::string params;
  std::string word = split(line, params, ' ');
  if (word == "isready") {
    logger::write_line(std::cout, "readyok");
  } else if (word == "quit") {
    {
      // A search that the quit interrupts must not answer a GUI that has already gone.
      logger::output_lock guard;
      quit_received = true;
    }
    // The inner block has released the output lock by now. The flag had to be set first, because
    // this call aborts the search, and the ending search then tries to send its best move.
    callbacks_->quit();
    connected = false;
    return false;
  } else if (word == "stop") {
    callbacks_->stop();
  } else if (word == "ucinewgame") {
    callbacks_->new_game();
  } else if (word == "position") {
    handle_position(params);
  } else if (word == "go") {
    handle_go(params);
  } else if (word == "ponderhit") {
    // Only the time and the mode count here. The engine's calculate() returns in this mode before
    // it reads the other arguments, so the limits of the earlier "go ponder" apply, measured from
    // this moment.
    callbacks_->calculate(timestamp::now(), calculate_mode::ponderhit, time_info(), -1, false, "");
  } else if (word == "setoption") {
    handle_setoption(params);
  } else {
    error_line("unknown command when connected: " + line);
  }
  return true;
}

void minimalistic_uci_protocol::handle_position(std::string const& params) {
  // In "startpos moves e2e4 e7e5" this is 9, and 6 more, the length of "moves ", leads to "e2e4
  // e7e5".
  size_t moves_at = params.find("moves ");
  if (starts_with(params, "fen")) {
    // The FEN text starts after "fen" and one separator and ends where "moves " begins.
    size_t begin = 4;
    size_t end = moves_at == std::string::npos ? params.size() : moves_at;
    // A bare "fen" has size 3, below begin, and substr(4) would throw on it; the test passes an
    // empty text instead.
    callbacks_->set_position(begin < end ? params.substr(begin, end - begin) : std::string());
  } else if (starts_with(params, "startpos")) {
    callbacks_->set_position("");
  } else {
    error_line("unknown parameter with position command: " + params);
  }
  if (moves_at != std::string::npos) callbacks_->make_moves(params.substr(moves_at + 6));
}

void minimalistic_uci_protocol::handle_go(std::string const& params) {
  timestamp start = timestamp::now();
  time_info times;
  int32_t depth = -1;
  bool ponder = false;
  bool infinite = false;
  std::string searchmoves;
  std::istringstream in(params);
  std::string word;
  bool have_word = bool(in >> word);
  while (have_word) {
    bool ok = true;
    if (word == "wtime") {
      ok = read_milliseconds(in, times.wtime);
    } else if (word == "btime") {
      ok = read_milliseconds(in, times.btime);
    } else if (word == "winc") {
      ok = read_milliseconds(in, times.winc);
    } else if (word == "binc") {
      ok = read_milliseconds(in, times.binc);
    } else if (word == "movetime") {
      ok = read_milliseconds(in, times.movetime);
    } else if (word == "movestogo") {
      ok = bool(in >> times.movestogo);
      // An overflowing number leaves the type's maximum behind, so a failed value is reset by
      // hand; the same goes for the depth below.
      if (!ok) times.movestogo = 0;
    } else if (word == "depth") {
      ok = bool(in >> depth);
      if (!ok) depth = 0;
    } else if (word == "ponder") {
      ponder = true;
    } else if (word == "infinite") {
      infinite = true;
    } else if (word == "searchmoves") {
      // The list ends at the first word that is no move; that word is read as a parameter again.
      while ((have_word = bool(in >> word)) && callbacks_->is_move(word)) searchmoves += word + " ";
      // The next word is already read, or the input has ended, so the read at the bottom must be
      // skipped. "searchmoves e2e4 d2d4 depth 5" collects two moves and goes on with "depth".
      continue;
    }
    // A failed read leaves the stream in an error state where nothing more can be extracted. The
    // search still starts, with what was read so far.
    if (!ok) break;
    // A word that matches no branch is skipped, and so is its value, which comes up as the next
    // unknown word: "nodes 1000" changes nothing.
    have_word = bool(in >> word);
  }
  callbacks_->calculate(start, infinite ? calculate_mode::infinite : calculate_mode::normal, times, depth, ponder,
                        searchmoves);
}

void minimalistic_uci_protocol::handle_setoption(std::string const& params) {
  std::istringstream in(params);
  std::string w1, w2, w3, w4;
  in >> w1 >> w2 >> w3 >> w4;
  std::string const malformed = "malformed setoption: " + params;
  if (w4.empty() || w1 != "name" || w3 != "value") error_line(malformed);

  if (w2 == "Hash") {
    uint64_t mb = 0;
    if (!read_prefixed_number(w4, mb)) return error_line(malformed);
    uint64_t min = callbacks_->get_min_hash_size();
    if (mb < min) mb = min;
    if (mb > max_hash_size) mb = max_hash_size;
    callbacks_->set_hash_size(mb);
  } else if (w2 == "Threads") {
    int32_t n = 0;
    if (!read_prefixed_number(w4, n)) return error_line(malformed);
    uint32_t max = callbacks_->get_max_threads();
    // The number is read as signed so that "-2" ends up as 1 thread; an unsigned read would turn
    // it into a huge number and then into the maximum.
    uint32_t threads = n <= 0 ? 1u : uint32_t(n);
    if (threads > max) threads = max;
    callbacks_->set_threads(threads);
  } else if (w2 == "OwnBook" || w2 == "Ponder" || w2 == "UCI_Chess960") {
    bool on = false;
    if (!to_bool(w4, on)) return error_line(malformed);
    if (w2 == "OwnBook") callbacks_->set_own_book(on);
    // "Ponder" has no call: its value is only checked for form, since each "go" says for itself
    // whether to ponder.
    if (w2 == "UCI_Chess960") callbacks_->set_chess960(on);
  } else if (w2 == "MultiPV") {
    uint32_t n = 0;
    if (!to_int(w4, n, 1, 99)) return error_line(malformed);
    callbacks_->set_multipv(n);
  } else {
    error_line("Unknown option: " + params);
  }
}

}  // namespace quillmore::uci
