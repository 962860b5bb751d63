// UCI protocol layer: the interfaces that keep protocol and engine apart, and the writer and
// command loop that turn standard input lines into engine calls and engine answers into lines.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <utility>
#include <vector>

#include "support/duration.h"

namespace quillmore::uci {

enum class calculate_mode { normal = 0, infinite = 1, ponderhit = 2 };

// Clock values of a "go"; clocks are infinite and the rest zero when not given.
struct time_info {
  duration wtime = duration::infinity();
  duration btime = duration::infinity();
  duration winc;
  duration binc;
  duration movetime;
  uint64_t movestogo = 0;
};

class engine_interface {
public:
  virtual void new_game() = 0;
  virtual void set_position(std::string const& fen) = 0;  // empty: the start position
  virtual void make_moves(std::string const& moves) = 0;
  virtual void calculate(timestamp const& start, calculate_mode mode, time_info const& times, int32_t depth,
                         bool ponder, std::string const& searchmoves) = 0;
  virtual void stop() = 0;
  virtual void quit() = 0;
  virtual bool is_move(std::string const& text) = 0;
  virtual std::string name() = 0;
  virtual std::string author() = 0;
  virtual uint64_t get_hash_size() = 0;
  virtual uint64_t get_min_hash_size() = 0;
  virtual void set_hash_size(uint64_t mb) = 0;
  virtual uint32_t get_threads() = 0;
  virtual uint32_t get_max_threads() = 0;
  virtual void set_threads(uint32_t n) = 0;
  virtual bool get_own_book() = 0;
  virtual void set_own_book(bool on) = 0;
  virtual void set_multipv(uint32_t n) = 0;
  virtual void set_chess960(bool on) = 0;
  virtual ~engine_interface() = default;
};

using info_pairs = std::vector<std::pair<std::string, std::string>>;

class gui_interface {
public:
  virtual void set_callbacks(engine_interface* callbacks) = 0;
  virtual void bestmove(std::string const& move, std::string const& ponder) = 0;
  virtual void info(info_pairs const& pairs) = 0;
  virtual ~gui_interface() = default;
};

class minimalistic_uci_protocol : public gui_interface {
public:
  void set_callbacks(engine_interface* callbacks) override;
  void bestmove(std::string const& move, std::string const& ponder) override;
  void info(info_pairs const& pairs) override;
  ~minimalistic_uci_protocol() override = default;

  // The answer to "uci": id lines, option lines, "uciok".
  void init();
  // Handles one input line (already logged); false when the loop is to end ("quit").
  bool handle_line(std::string const& line);
  // Reads and handles lines until "quit" or the end of the input.
  void loop(std::istream& in);
  bool is_connected() const { return connected; }

private:
  void handle_position(std::string const& params);
  void handle_go(std::string const& params);
  void handle_setoption(std::string const& params);

  engine_interface* callbacks_ = nullptr;
  bool connected = false;
  // Set by "quit" under the output lock: from then on the writer writes nothing.
  bool quit_received = false;
};

}  // namespace quillmore::uci
