// The thread pool of a calc_manager: construction, the threads' idle loop, resizing, aborting
// and destruction.
#include "search/calc_manager.h"

#include <locale>
#include <new>

#include "search/context.h"
#include "search/move_generator.h"
#include "search/pool.h"
#include "search/split_point.h"
#include "support/logger.h"

namespace {

search_state* make_states(worker_thread* owner, context& ctx) {
  void* block = ::operator new(sizeof(search_state) * states_per_thread, std::align_val_t(64));
  search_state* states = static_cast<search_state*>(block);
  for (int i = 0; i < states_per_thread; ++i) new (&states[i]) search_state(owner, &ctx.tt, &ctx.pawn_table);
  return states;
}

void free_states(search_state* states) {
  for (int i = states_per_thread - 1; i >= 0; --i) states[i].~search_state();
  ::operator delete(static_cast<void*>(states), std::align_val_t(64));
}

// The shifted 1 must be 64 bits wide: indexes run up to 63, and a 32-bit 1 could not reach bit 32
// and above.
uint64_t bit(uint64_t index) { return uint64_t(1) << index; }

}  // namespace

// In the initializers pool is the parameter, so make_states() can use it although the member pool
// is set later. The context pointer in the pool must already be set.
worker_thread::worker_thread(pool_state* pool, uint64_t index)
    : states(make_states(this, *pool->ctx)), pool(pool), index(index) {}

worker_thread::~worker_thread() {
  join();
  free_states(states);
}

void worker_thread::run() { run_loop(); }

void worker_thread::work(scoped_lock& lock) { help_at_split_point(*this, lock); }

void worker_thread::run_loop() {
  scoped_lock lock(*pool->mutex);
  // quit is tested only here, so a thread woken to quit still passes through work() once before it
  // leaves.
  while (!quit) {
    pool->idle_mask |= bit(index);
    pool->any_idle.store(true, std::memory_order_relaxed);
    idle = true;
    wakeup.wait(lock);
    idle = false;
    pool->idle_mask &= ~bit(index);
    // The flag drops only with the last idle thread: with threads 1 and 2 idle the mask is 6;
    // thread 1 waking leaves 4 and the flag stays true, thread 2 waking leaves 0 and clears it.
    if (pool->idle_mask == 0) pool->any_idle.store(false, std::memory_order_relaxed);
    work(lock);
  }
}

master_worker_thread::master_worker_thread(pool_state* pool) : worker_thread(pool, 0) { nesting = 1; }

// Joins here and not only in the base destructor: by then the root moves, the condition and the
// override of work() that the running thread uses would be gone.
master_worker_thread::~master_worker_thread() { join(); }

void master_worker_thread::run() { run_loop(); }

void pool_state::abort_all() {
  if (split_point* sp = current_split_point) {
    // After close() the generator's next() yields 0, so no helper gets another move from it.
    sp->generator->close();
    current_split_point = nullptr;
    // Nobody is left to finish it: tell the owner here, or it would wait for ever.
    if (sp->helping_threads == 0) {
      sp->finished = 1;
      if (sp->owner_thread->idle) sp->owner_thread->wakeup.signal();
    }
  }
  for (worker_thread* t : threads) {
    t->abort.store(true, std::memory_order_release);
    for (int i = 0; i < states_per_thread; ++i) t->states[i].abort.store(1, std::memory_order_release);
  }
}

void pool_state::wait_for_master_idle(scoped_lock& lock) {
  master_worker_thread& m = master();
  while (!m.done) m.done_condition.wait(lock);
}

uint64_t pool_state::full_nodes() const {
  uint64_t sum = 0;
  for (auto const& n : ply_nodes) sum += n.load();
  return sum;
}

void pool_state::accumulate_node_stats(duration const& elapsed) {
  // The counters are added but not reset, so a second call for the same search would count it
  // twice.
  run_full_nodes += full_nodes();
  run_q_nodes += q_nodes.load();
  run_elapsed += elapsed;
}

master_worker_thread& pool_state::master() const { return *static_cast<master_worker_thread*>(threads[0]); }

calc_manager::state::state(context& ctx) : ctx(ctx) {
  // A worker's constructor reads ctx through the pool and its loop locks mutex, so both are set
  // before the first thread exists.
  pool.ctx = &ctx;
  pool.mutex = &pool_mutex;
  for (auto& n : pool.ply_nodes) n.store(0);
  // Digit grouping of the statistics follows the user's locale when it can be had.
  try {
    stats_text.imbue(std::locale(""));
  } catch (std::exception const&) {
    stats_text.imbue(std::locale::classic());
  }
}

calc_manager::calc_manager(context& ctx) : state_(new state(ctx)) {
  pool_state& pool = state_->pool;
  // Held until the list is complete: a new thread blocks on this mutex at the start of run_loop()
  // and so never sees a half-filled pool.
  scoped_lock lock(state_->pool_mutex);
  uint32_t wanted = uint32_t(ctx.thread_count.load(std::memory_order_relaxed));
  uint32_t n = wanted < max_pool_threads ? wanted : max_pool_threads;
  if (n < 1) n = 1;
  for (uint32_t i = 0; i < n; ++i) {
    worker_thread* t = i == 0 ? new master_worker_thread(&pool) : new worker_thread(&pool, i);
    pool.idle_mask |= bit(i);
    pool.threads.push_back(t);
    t->started = t->spawn() == 0;
    if (!t->started) {
      pool.idle_mask &= ~bit(i);
      logger::write_line(debug_stream(), "Could not start a search thread");
      // A worker that fails is dropped and ends the growth, but the master's entry stays, since
      // master() reads entry 0.
      if (i != 0) {
        pool.threads.pop_back();
        delete t;
        break;
      }
    }
  }
}

calc_manager::~calc_manager() {
  pool_state& pool = state_->pool;
  {
    // The lock ends with this block, before the joins: a thread needs the mutex to come back from
    // its wait and see quit.
    scoped_lock lock(state_->pool_mutex);
    for (worker_thread* t : pool.threads) {
      t->abort.store(true, std::memory_order_release);
      t->quit = true;
      t->wakeup.signal();
    }
    pool.wait_for_master_idle(lock);
  }
  for (worker_thread* t : pool.threads) {
    t->join();
    delete t;
  }
  pool.threads.clear();
  delete state_;
}

void calc_manager::abort() {
  scoped_lock lock(state_->pool_mutex);
  state_->abort.store(true, std::memory_order_release);
  state_->pool.abort_all();
}

void calc_manager::clear_abort() {
  scoped_lock lock(state_->pool_mutex);
  state_->abort.store(false, std::memory_order_release);
  for (worker_thread* t : state_->pool.threads) t->abort.store(false, std::memory_order_release);
}

void calc_manager::set_multipv(uint32_t n) {
  scoped_lock lock(state_->pool_mutex);
  state_->pool.master().multipv = n > 99 ? 99 : n;
}

pool_state& calc_manager::pool() { return state_->pool; }
std::ostringstream& calc_manager::stats_text() { return state_->stats_text; }
void calc_manager::accumulate_node_stats(duration const& elapsed) { state_->pool.accumulate_node_stats(elapsed); }
uint64_t calc_manager::run_full_nodes() const { return state_->pool.run_full_nodes; }
uint64_t calc_manager::run_q_nodes() const { return state_->pool.run_q_nodes; }
duration calc_manager::run_elapsed() const { return state_->pool.run_elapsed; }

// Grows or shrinks the pool to the context's thread count. The list and the idle mask change
// only under the mutex, so a concurrent abort never reaches a thread being destroyed.
void resize_pool(calc_manager::state& st) {
  pool_state& pool = st.pool;
  uint32_t wanted = uint32_t(st.ctx.thread_count.load(std::memory_order_relaxed));
  size_t n = wanted < max_pool_threads ? wanted : max_pool_threads;
  if (n < 1) n = 1;
  scoped_lock lock(st.pool_mutex);
  while (pool.threads.size() < n) {
    uint64_t i = pool.threads.size();
    worker_thread* t = new worker_thread(&pool, i);
    pool.idle_mask |= bit(i);
    pool.threads.push_back(t);
    t->started = t->spawn() == 0;
    if (!t->started) {
      pool.idle_mask &= ~bit(i);
      pool.threads.pop_back();
      delete t;
      logger::write_line(debug_stream(), "Could not start a search thread");
      break;
    }
  }
  // Removes from the back, which keeps each index equal to its list position: going from 6 threads
  // to 4, threads 5 and 4 leave and 0 to 3 stay.
  while (pool.threads.size() > n) {
    worker_thread* t = pool.threads.back();
    t->quit = true;
    t->wakeup.signal();
    pool.threads.pop_back();
    pool.idle_mask &= ~bit(t->index);
    // Joining with the mutex held would deadlock, as the thread must take it again to leave its
    // wait.
    lock.unlock();
    t->join();
    delete t;
    lock.lock();
  }
  // The loops above change the mask without touching the flag, so it is brought into line once
  // here.
  pool.any_idle.store(pool.idle_mask != 0, std::memory_order_relaxed);
}
