// The UCI engine: keeps the game the GUI set up, times each move, answers from the book or the
// recapture shortcut where it can, and otherwise searches on a thread of its own.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "uci/minimalistic_uci_protocol.h"

class context;

namespace quillmore::uci {

// The engine is an engine_interface only to the UCI loop that run_uci sets up around it.
class quillmore_uci : private engine_interface {
  friend void run_uci(context& ctx, bool command_from_input);

public:
  quillmore_uci(context& ctx, std::shared_ptr<gui_interface> gui);
  ~quillmore_uci() override;

  void new_game() override;
  void set_position(std::string const& fen) override;
  void make_moves(std::string const& moves) override;
  void calculate(timestamp const& start, calculate_mode mode, time_info const& times, int32_t depth, bool ponder,
                 std::string const& searchmoves) override;
  void stop() override;
  void quit() override;
  bool is_move(std::string const& text) override;
  std::string name() override;
  std::string author() override;
  uint64_t get_hash_size() override;
  uint64_t get_min_hash_size() override;
  void set_hash_size(uint64_t mb) override;
  uint32_t get_threads() override;
  uint32_t get_max_threads() override;
  void set_threads(uint32_t n) override;
  bool get_own_book() override;
  void set_own_book(bool on) override;
  void set_multipv(uint32_t n) override;
  void set_chess960(bool on) override;
  virtual void make_moves(std::vector<std::string> const& moves);

  class impl;

private:
  std::shared_ptr<impl> impl_;
};

// UCI mode on the context: set-up, the command loop on the standard input, tear-down.
// command_from_input: the "uci" line was already read from the standard input.
void run_uci(context& ctx, bool command_from_input);

}  // namespace quillmore::uci
