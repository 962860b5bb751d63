// Opening a split point, helping at one and waiting for it, all under the pool mutex; the
// moves themselves are searched without it.
#include "search/split_point.h"

#include "search/alpha_beta.h"
#include "search/move_generator.h"
#include "search/pool.h"

namespace {

bool chain_aborted(split_point const* sp) {
  for (; sp; sp = sp->parent)
    if (sp->is_aborted()) return true;
  return false;
}

// True when sp is ancestor-or-self of the pool's current split point.
bool leads_to_current(split_point const* sp, split_point const* current) {
  for (; current; current = current->parent)
    if (current == sp) return true;
  return false;
}

// No move is left and nobody searches one: the owner may continue. Also true for a split point
// closed by an abort before any thread joined it.
bool is_finished(split_point const& sp) { return sp.finished || (sp.generator->closed() && sp.helping_threads == 0); }

void notify_owner_if_finished(split_point& sp) {
  if (sp.generator->closed() && sp.helping_threads == 0) {
    sp.finished = 1;
    if (sp.owner_thread->idle) sp.owner_thread->wakeup.signal();
  }
}

// Wakes the idle workers and every owner that waits at a split point enclosing sp: such an
// owner may help below its own split point. An owner re-checks its state when woken, so a
// signal to one that cannot help after all costs only a wake-up.
void wake_helpers(pool_state& pool, split_point const& sp) {
  for (uint64_t idle = pool.idle_mask; idle;) pool.threads[pop_lsb(idle)]->wakeup.signal();
  for (split_point const* up = sp.parent; up; up = up->parent) {
    worker_thread& owner = *up->owner_thread;
    if (owner.idle && !(pool.idle_mask & (uint64_t(1) << owner.index))) owner.wakeup.signal();
  }
}

}  // namespace

void split(search_state& state, int depth, int ply, position& pos, check_map const& checks, int16_t alpha, int16_t beta,
           int16_t eval, uint8_t last_capture_square, bool is_pv, int16_t& best, move& best_move,
           move_generator& generator) {
  worker_thread& owner = *state.worker;
  pool_state& pool = *owner.pool;
  scoped_lock lock(*pool.mutex);
  if (state.aborted() || owner.aborted() || pool.current_split_point || pool.idle_mask == 0) return;
  if (chain_aborted(owner.active_split_point)) {
    state.abort.store(1, std::memory_order_release);
    return;
  }

  split_point sp;
  sp.depth = depth;
  sp.ply = ply;
  sp.pos = &pos;
  sp.checks = &checks;
  sp.alpha = alpha;
  sp.beta = beta;
  sp.eval = eval;
  sp.last_capture_square = last_capture_square;
  sp.is_pv = is_pv;
  sp.best_score = &best;
  sp.best_move = &best_move;
  sp.generator = &generator;
  sp.moves_started = 1;
  sp.owner_state = &state;
  sp.owner_thread = &owner;
  sp.helping_threads = 0;
  sp.aborted.store(0, std::memory_order_relaxed);
  sp.finished = 0;
  sp.parent = owner.active_split_point;

  pool.current_split_point = &sp;
  wake_helpers(pool, sp);

  for (;;) {
    if (is_finished(sp)) {
      if (chain_aborted(owner.active_split_point)) state.abort.store(1, std::memory_order_release);
      return;
    }
    if (owner.nesting < states_per_thread && leads_to_current(&sp, pool.current_split_point)) {
      if (pool.current_split_point != &sp) ++owner.helps_below_own_split_point;
      help_at_split_point(owner, lock);
    } else {
      owner.idle = true;
      owner.wakeup.wait(lock);
      owner.idle = false;
    }
  }
}

void help_at_split_point(worker_thread& thread, scoped_lock& lock) {
  pool_state& pool = *thread.pool;
  for (;;) {
    split_point* p = pool.current_split_point;
    if (!p || thread.quit || thread.aborted()) return;

    if (chain_aborted(p->parent)) {
      pool.current_split_point = nullptr;
      p->aborted.store(1, std::memory_order_release);
      p->generator->close();
      notify_owner_if_finished(*p);
      continue;
    }
    move m = p->generator->next();
    if (m == 0) {
      pool.current_split_point = nullptr;
      notify_owner_if_finished(*p);
      continue;
    }

    int k = thread.nesting;
    search_state& h = thread.states[k];
    h.abort.store(0, std::memory_order_relaxed);
    p->helping_threads |= uint64_t(1) << thread.index;
    thread.nesting = k + 1;
    p->helping_state_index[thread.index] = uint8_t(k);
    int index = p->moves_started++;
    int16_t a = p->alpha, b = *p->best_score;
    int phase = int(p->generator->phase);
    split_point* saved = thread.active_split_point;
    thread.active_split_point = p;
    if (pool.observer) pool.observer->move_taken(thread, *p, lock);

    lock.unlock();
    h.move_stack_top = h.move_stack;
    h.seen = p->owner_state->seen;
    int16_t v = process_move(h, p->depth, p->ply, *p->pos, *p->checks, a, p->beta, p->eval, p->last_capture_square,
                             p->is_pv, m, index, phase, b);
    lock.lock();

    thread.active_split_point = saved;
    p->helping_threads &= ~(uint64_t(1) << thread.index);
    thread.nesting = k;
    if (!thread.aborted() && h.abort.load(std::memory_order_acquire) == 0 && v > *p->best_score) {
      *p->best_score = v;
      if (v > p->alpha) {
        *p->best_move = m;
        if (v < p->beta) {
          p->alpha = v;
        } else {
          if (is_quiet(*p->pos, m)) {
            color s = p->pos->side_to_move;
            h.update_killers(s, p->ply, m);
            p->owner_state->update_killers(s, p->ply, m);
          }
          if (pool.current_split_point == p) pool.current_split_point = nullptr;
          p->aborted.store(1, std::memory_order_release);
          for (uint64_t others = p->helping_threads; others;) {
            worker_thread& other = *pool.threads[pop_lsb(others)];
            other.states[p->helping_state_index[other.index]].abort.store(1, std::memory_order_release);
          }
          p->generator->close();
        }
      }
    }
    notify_owner_if_finished(*p);
  }
}
