// Program entry: command line, logging, banner, start-up tables, then the mode the command names.
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/log_streams.h"
#include "app/self_play.h"
#include "chess/attacks.h"
#include "chess/piece_values.h"
#include "chess/zobrist.h"
#include "eval/eval_params.h"
#include "search/context.h"
#include "selftest/self_test.h"
#include "support/logger.h"
#include "support/system.h"
#include "support/version.h"
#include "uci/quillmore_uci.h"
#include "xboard/xboard_loop.h"

namespace {

// Starts the program, picks one mode of play and runs it to its end. Options go from the command
// line into the context first, since the log file name must be known before the logger buffers are
// installed, and the tables are built before a mode runs. The command comes from the arguments or
// else from the first non-empty input line, and command_from_input tells the modes that need it
// which of the two it was. Once the buffers are installed, the returns from main restore the
// streams first.
enum class mode { self_play, self_test, xboard, uci, console };

mode mode_of(std::string const& command) {
  if (command == "auto") return mode::self_play;
  if (command == "test") return mode::self_test;
  if (command == "xboard") return mode::xboard;
  if (command == "uci") return mode::uci;
  // The match is exact, so other text, even "uci" with a trailing space, selects the console.
  return mode::console;
}

void apply_options(command_line const& options, context& ctx) {
  if (options.moves) ctx.moves = *options.moves;
  // The request is capped at the processor count: 16 threads on 8 processors become 8.
  if (options.threads) ctx.thread_count = *options.threads < get_cpu_count() ? *options.threads : get_cpu_count();
  if (options.depth) ctx.max_depth = *options.depth;
  if (options.memory) ctx.memory = *options.memory;
  if (options.logfile) ctx.logfile = *options.logfile;
  if (options.ponder) ctx.ponder = true;
  if (options.nobook) ctx.own_book = false;
}

void build_tables() {
  init_magic_attack_tables();
  init_piece_square_tables();
  init_piece_values();
  init_eval_values();
  init_zobrist_tables();
}

}  // namespace

int main(int argc, char* argv[]) {
  // setvbuf has to come before the first output on stdout.
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  context ctx;
  if (argc > 0) ctx.self_dir = program_directory(argv[0]);

  command_line options;
  std::string error;
  // argc may be 0; the range is then empty instead of starting past its end.
  if (!parse_command_line(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc), options, error)) {
    // The logger buffers are not in place yet, so this message reaches only standard error and
    // nothing needs restoring.
    std::cerr << error << std::endl;
    return 1;
  }
  apply_options(options, ctx);

  install_log_streams(ctx.logfile);
  std::cerr << version_string() << std::endl << std::endl;
  build_tables();

  std::string command = options.command;
  bool command_from_input = false;
  if (command.empty()) {
    std::string line;
    while (std::getline(std::cin, line)) {
      if (line.empty()) continue;
      command = line;
      break;
    }
    // Still empty means that the input ended before a non-empty line came.
    if (command.empty()) {
      std::cerr << "Could not read command" << std::endl;
      restore_log_streams();
      return 1;
    }
    // Only the output streams get logger buffers, so a line read from the input is passed to the
    // log by hand.
    log_line(command);
    command_from_input = true;
  }

  switch (mode_of(command)) {
    case mode::self_play: auto_play(ctx); break;
    case mode::self_test: run_self_tests(); break;
    // The loop receives the "xboard" line only if it was read from the input; as an argument it
    // becomes an empty string.
    case mode::xboard: xboard_loop(ctx, command_from_input ? command : ""); break;
    case mode::console: xboard_loop(ctx, command); break;
    case mode::uci: quillmore::uci::run_uci(ctx, command_from_input); break;
  }
  restore_log_streams();
  return 0;
}
