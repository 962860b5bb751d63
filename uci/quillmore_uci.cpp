// UCI engine: game state, time rules, book and recapture answers, search thread and its reports.
#include "uci/quillmore_uci.h"

#include <iostream>
#include <set>

#include "app/book.h"
#include "app/recapture.h"
#include "chess/fen.h"
#include "chess/make_move.h"
#include "chess/move_parser.h"
#include "chess/notation.h"
#include "chess/position.h"
#include "eval/mate_scores.h"
#include "search/calc_manager.h"
#include "search/context.h"
#include "search/reports.h"
#include "search/seen_positions.h"
#include "search/time_policy.h"
#include "support/logger.h"
#include "support/random.h"
#include "support/system.h"
#include "support/text.h"
#include "support/thread.h"
#include "support/version.h"

namespace quillmore::uci {

namespace {

void error_line(std::string const& text) { logger::write_line(std::cerr, text); }

}  // namespace

// Holds the state behind quillmore_uci and is at once the search thread, through run(), and the
// receiver of the search's reports. The input thread changes pos and history only after
// stop_search() has joined a running search, which is why run() can read them without the lock.
class quillmore_uci::impl : public new_best_move_callback_base, public thread {
public:
  impl(context& ctx, std::shared_ptr<gui_interface> gui) : ctx(ctx), gui(std::move(gui)), history(0), manager(ctx) {
    book.open(ctx.self_dir);
  }

  // Joins here, while the members that run() uses still exist.
  ~impl() override { stop_search(); }

  void on_new_best_move(uint32_t multipv, position const& root, int32_t depth, int32_t seldepth, int32_t score,
                        uint64_t nodes, duration const& elapsed, ::move const* pv) override;
  void run() override;

  // The abort comes first, as join() alone could wait without end for an infinite search. The
  // abort stays in force until calculate() clears it.
  void stop_search() {
    manager.abort();
    join();
  }

  // The history starts from the hash of the current position, so call this only after pos has its
  // final value.
  void restart_history() { history = seen_positions(pos.hash); }

  void new_game();
  void set_position(std::string const& fen);
  void make_moves(std::vector<std::string> const& moves);
  void calculate(timestamp const& start, calculate_mode mode, time_info const& times, int32_t depth, bool ponder,
                 std::string const& searchmoves);
  void stop();

  // Coordinate texts of a move and its expected reply, the reply in the position the move leads to.
  std::pair<std::string, std::string> texts(position const& p, ::move best, ::move reply) const {
    std::string best_text = move_to_coordinates(ctx, p, best);
    std::string reply_text;
    if (best != 0 && reply != 0) {
      position after = p;
      apply_move(after, best);
      reply_text = move_to_coordinates(ctx, after, reply);
    }
    return {best_text, reply_text};
  }

  context& ctx;
  std::shared_ptr<gui_interface> gui;
  position pos;
  seen_positions history;
  calc_manager manager;
  duration time_limit;
  // The last "go" gave a move time: the GUI holds the engine to it, whatever the clock said before.
  bool fixed_move_time = false;
  duration remaining_time;
  duration bonus;
  duration internal_overhead = duration::milliseconds(50);
  int32_t plies = 0;
  bool from_start_position = false;
  mutex mtx;
  simple_book book;
  recapture_cache recapture;
  int32_t depth_limit = -1;
  bool infinite_search = false;
  bool pondering = false;
  // Root moves of the last "go", for the position it was given in: every change of the game drops them.
  std::set<::move> searchmoves;
  // The result kept for "stop", as the texts of the position it was searched in (the game may
  // change before "stop" arrives). A search without a legal move keeps "0000".
  bool result_pending = false;
  std::string pending_best;
  std::string pending_ponder;
  timestamp start_time;
  random_generator rng;
};

void quillmore_uci::impl::new_game() {
  stop_search();
  pos.reset();
  searchmoves.clear();
  restart_history();
  time_limit = duration();
  fixed_move_time = false;
  remaining_time = duration();
  bonus = duration();
  internal_overhead = duration::milliseconds(50);
  from_start_position = true;
  plies = 0;
}

void quillmore_uci::impl::set_position(std::string const& fen) {
  stop_search();
  pos.reset();
  searchmoves.clear();
  if (fen.empty()) {
    from_start_position = true;
  } else {
    position read;
    // Parsed into a separate object so that a bad FEN leaves pos at the start position set above.
    if (parse_fen(ctx, fen, read, nullptr)) {
      pos = read;
      from_start_position = false;
    } else {
      error_line("failed to set position");
      // The engine plays on from the start position; keep the game consistent with it.
      from_start_position = true;
      plies = 0;
      restart_history();
      return;
    }
  }
  restart_history();
  plies = 0;
  ctx.tt.init(uint32_t(ctx.memory));
}

void quillmore_uci::impl::make_moves(std::vector<std::string> const& moves) {
  if (attached()) stop_search();
  for (auto const& text : moves) {
    ::move m = 0;
    std::string error;
    // Each text is read in the position the earlier moves led to. At a bad one the moves before it
    // stay played and the rest are dropped, since they belong to a position that was not reached.
    if (!parse_move(pos, text, m, error)) {
      error_line(error + ": " + text);
      return;
    }
    play_and_record(pos, history, m);  // the history keeps its root index within the search's room
    searchmoves.clear();
    ++plies;
  }
}

void quillmore_uci::impl::calculate(timestamp const& start, calculate_mode mode, time_info const& times, int32_t depth,
                                    bool ponder, std::string const& searchmove_text) {
  stop_search();
  // set_hash_size() only stores the number of megabytes; the table receives it here and in
  // set_position().
  ctx.tt.init(uint32_t(ctx.memory));
  // Locked only after stop_search(): the ending search needs the same mutex to deliver its result,
  // so joining with the lock held would never return.
  scoped_lock lock(mtx);
  // A result that nobody fetched is void now. On "ponderhit" this drops the one that the ponder
  // search stored while it was being stopped, and the timed search gives the answer.
  result_pending = false;
  manager.clear_abort();
  start_time = start;

  if (mode == calculate_mode::ponderhit) {
    // Depth, time limit and root moves are still those of the "go ponder". With pondering off,
    // run() takes the timed branch and counts from the new start_time.
    pondering = false;
    spawn();
    return;
  }
  depth_limit = depth;
  infinite_search = mode == calculate_mode::infinite;
  pondering = ponder;
  searchmoves.clear();
  for (auto const& word : tokenize(searchmove_text, " ")) {
    ::move m = 0;
    std::string error;
    if (parse_move(pos, word, m, error)) searchmoves.insert(m);
  }

  fixed_move_time = times.movetime != duration();
  if (fixed_move_time) {
    time_limit = times.movetime;
  } else {
    bool const white_to_move = pos.side_to_move == white;
    duration t = white_to_move ? times.wtime : times.btime;
    duration inc = white_to_move ? times.winc : times.binc;
    // The full clock is kept beside the share planned from it, because run() derives the hard
    // deadline from it.
    remaining_time = t;
    time_limit = clock_share(t, bonus, moves_to_plan(plies, times.movestogo), inc);
  }
  time_limit = less_overhead(time_limit, internal_overhead);

  // These cases go straight to the search: a ponder or infinite search may not answer before
  // "stop" or "ponderhit", and a book or recapture move might not be among the requested root
  // moves.
  if (pondering || time_limit.is_infinity() || infinite_search || !searchmoves.empty()) {
    spawn();
    return;
  }

  // Plies 0 to 29 cover the first 15 moves of each side. After a FEN the count would not tell how
  // far the game has gone, so the book is left out.
  if (ctx.own_book && book.is_open() && plies <= 29 && from_start_position) {
    std::vector<book_entry> entries = book.get_entries(pos);
    if (!entries.empty()) {
      book_entry chosen = pick_book_move(entries, rng);
      gui->bestmove(move_to_coordinates(ctx, pos, chosen.move), "");
      return;
    }
  }

  // on_new_best_move() fills this cache from the main line. An answer of 0 means it has none for
  // this position, and the search starts.
  auto [answer, reply] = recapture.check(pos);
  if (answer != 0) {
    auto [answer_text, reply_text] = texts(pos, answer, reply);
    gui->bestmove(answer_text, reply_text);
    return;
  }
  spawn();
}

void quillmore_uci::impl::stop() {
  // As in calculate(), the join must come before the lock. A normal search sends its own best move
  // as it ends, so only a pondering or infinite one leaves a result to send below, and it is sent
  // once.
  stop_search();
  scoped_lock lock(mtx);
  if (result_pending) {
    gui->bestmove(pending_best, pending_ponder);
    result_pending = false;
  }
}

void quillmore_uci::impl::run() {
  if (pondering) {
    error_line("Pondering...");
    // Without a depth, time limit or deadline, this runs until it is aborted or ends by itself.
    // The result is only stored, since the GUI expects no answer yet.
    calc_result result = manager.calc(pos, -1, start_time, duration::infinity(), duration::infinity(), plies, history,
                                      *this, searchmoves);
    scoped_lock lock(mtx);
    auto [best, reply] = texts(pos, result.best_move, result.ponder_move);
    result_pending = true;
    pending_best = result.best_move != 0 ? best : "0000";
    pending_ponder = reply;
    return;
  }

  duration deadline = duration::infinity();
  if (fixed_move_time) {
    deadline = time_limit;
  } else if (!remaining_time.is_infinity()) {
    // The most this move may take: 3000 ms on the clock and 50 ms of overhead give 2950 ms, while
    // 40 ms on the clock give zero instead of a negative time.
    deadline = remaining_time > internal_overhead ? remaining_time - internal_overhead : duration();
  }
  calc_result result =
      manager.calc(pos, depth_limit, start_time, time_limit, deadline, plies, history, *this, searchmoves);
  scoped_lock lock(mtx);
  if (result.best_move == 0) {
    // No legal move: answer all the same so that the GUI never waits, but learn nothing.
    if (infinite_search) {
      result_pending = true;
      pending_best = "0000";
      pending_ponder.clear();
    } else {
      gui->bestmove("0000", "");
    }
    return;
  }
  auto [best, reply] = texts(pos, result.best_move, result.ponder_move);
  // An infinite search can end by itself, but its answer has to wait until stop() sends it.
  if (!infinite_search) {
    gui->bestmove(best, reply);
    result_pending = false;
  } else {
    result_pending = true;
    pending_best = best;
    pending_ponder = reply;
  }

  duration elapsed = timestamp::now() - start_time;
  error_line("Elapsed: " + std::to_string(elapsed.milliseconds()) + " ms");

  std::string const raised = learn_from_elapsed(time_limit, elapsed, result.extra_time, bonus, internal_overhead);
  if (!raised.empty()) error_line(raised);
  if (elapsed > duration()) remaining_time -= elapsed;
}

void quillmore_uci::impl::on_new_best_move(uint32_t multipv, position const& root, int32_t depth, int32_t seldepth,
                                           int32_t score, uint64_t nodes, duration const& elapsed, ::move const* pv) {
  info_pairs pairs;
  pairs.emplace_back("depth", std::to_string(depth));
  pairs.emplace_back("seldepth", std::to_string(seldepth));
  pairs.emplace_back("nodes", std::to_string(nodes));
  pairs.emplace_back("multipv", std::to_string(multipv));
  int mate = 0;
  // Turns a distance in half-moves into moves, negative when the engine is the side being mated:
  // mate_score - 3 gives (1 + 3) / 2 = 2, and -mate_score + 4 gives -4 / 2 = -2.
  if (score > mate_band) mate = (mate_score + 1 - score) / 2;
  if (score < -mate_band) mate = (-mate_score - score) / 2;
  if (mate != 0)
    pairs.emplace_back("score mate", std::to_string(mate));
  else
    pairs.emplace_back("score cp", std::to_string(score));
  pairs.emplace_back("time", std::to_string(elapsed.milliseconds()));
  if (elapsed != duration()) pairs.emplace_back("nps", std::to_string(elapsed.per_second(nodes)));
  pairs.emplace_back("pv", pv_to_string(ctx, root, pv, true));
  gui->info(pairs);
  // The shortcut follows the line the engine means to play, not whichever line came last.
  if (multipv == 1) recapture.store(root, pv);
}

// The public object forwards to its state.

quillmore_uci::quillmore_uci(context& ctx, std::shared_ptr<gui_interface> gui)
    : impl_(std::make_shared<impl>(ctx, std::move(gui))) {}

quillmore_uci::~quillmore_uci() = default;

void quillmore_uci::new_game() { impl_->new_game(); }
void quillmore_uci::set_position(std::string const& fen) { impl_->set_position(fen); }
void quillmore_uci::make_moves(std::string const& moves) { make_moves(tokenize(moves, " ")); }
void quillmore_uci::make_moves(std::vector<std::string> const& moves) { impl_->make_moves(moves); }
void quillmore_uci::calculate(timestamp const& start, calculate_mode mode, time_info const& times, int32_t depth,
                              bool ponder, std::string const& searchmoves) {
  impl_->calculate(start, mode, times, depth, ponder, searchmoves);
}
void quillmore_uci::stop() { impl_->stop(); }
// Does not join, so "quit" returns at once; the thread is joined when run_uci() destroys the
// engine.
void quillmore_uci::quit() { impl_->manager.abort(); }

bool quillmore_uci::is_move(std::string const& text) {
  ::move m = 0;
  std::string error;
  return parse_move(impl_->pos, text, m, error);
}

std::string quillmore_uci::name() { return version_string(); }
std::string quillmore_uci::author() { return "Ardwyn"; }
uint64_t quillmore_uci::get_hash_size() { return uint64_t(impl_->ctx.memory); }
uint64_t quillmore_uci::get_min_hash_size() { return 4; }
// The 4 repeats get_min_hash_size(), so change both together. A size from "setoption" is capped at
// 1048576 beforehand, which fits the int32_t.
void quillmore_uci::set_hash_size(uint64_t mb) { impl_->ctx.memory = int32_t(mb < 4 ? 4 : mb); }
uint32_t quillmore_uci::get_threads() { return uint32_t(impl_->ctx.thread_count); }
uint32_t quillmore_uci::get_max_threads() { return uint32_t(get_cpu_count()); }

void quillmore_uci::set_threads(uint32_t n) {
  uint32_t max = uint32_t(get_cpu_count());
  if (n == 0) n = 1;
  if (n > max) n = max;
  impl_->ctx.thread_count = int32_t(n);
}

bool quillmore_uci::get_own_book() { return impl_->book.is_open(); }

void quillmore_uci::set_own_book(bool on) {
  if (on)
    impl_->book.open(impl_->ctx.self_dir);
  else
    impl_->book.close();
}

void quillmore_uci::set_multipv(uint32_t n) { impl_->manager.set_multipv(n); }
void quillmore_uci::set_chess960(bool on) { impl_->ctx.chess960 = on; }

// The writer holds a plain pointer to the engine, and the engine shares ownership of the writer.
// The inner block destroys the engine first, which joins the search thread while the writer can
// still be used.
void run_uci(context& ctx, bool command_from_input) {
  auto writer = std::make_shared<minimalistic_uci_protocol>();
  {
    quillmore_uci engine(ctx, writer);
    writer->set_callbacks(&engine);
    ctx.pawn_table.init(ctx.get_pawn_hash_size());
    engine.new_game();
    if (command_from_input) writer->init();
    writer->loop(std::cin);
  }
  // The engine is gone by now, so the stored pointer would dangle.
  writer->set_callbacks(nullptr);
}

}  // namespace quillmore::uci
