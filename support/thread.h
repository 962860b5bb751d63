// The engine's threads and synchronisation: thread (run() on a thread of its own), mutex,
// scoped_lock and condition (a condition variable that remembers a signal given before the wait).
#pragma once

#include <cstdint>

#include "support/duration.h"

// Derive and supply run(); spawn() starts it, join() waits for it.
//
// A subclass whose run() uses the subclass's own members must call join() at the start of its
// own destructor: by the time ~thread runs, the subclass part is already destroyed (and run()
// is no longer its override), so the join there only guards classes that add no state.
class thread {
public:
  thread();
  virtual ~thread();
  thread(thread const&) = delete;
  thread& operator=(thread const&) = delete;

  // Joins a previous run first; returns the system's creation status (0 on success).
  int spawn();
  // Waits for a spawned body to end; does nothing when none is attached. May be repeated.
  void join();
  // True from a successful spawn() until the following join().
  bool attached() const;

  virtual void run() = 0;

private:
  struct holder;
  holder* holder_;
};

class mutex {
public:
  mutex();
  ~mutex();
  mutex(mutex const&) = delete;
  mutex& operator=(mutex const&) = delete;

  // Prefer scoped_lock; these are for guards that cannot be scoped.
  void lock();
  void unlock();

private:
  friend class condition;
  struct native;
  native* native_;
};

class scoped_lock {
public:
  explicit scoped_lock(mutex& m) : mutex_(&m) { lock(); }
  ~scoped_lock() {
    if (held_) unlock();
  }
  scoped_lock(scoped_lock const&) = delete;
  scoped_lock& operator=(scoped_lock const&) = delete;

  void lock() {
    mutex_->lock();
    held_ = true;
  }
  void unlock() {
    mutex_->unlock();
    held_ = false;
  }
  bool held() const { return held_; }

private:
  friend class condition;
  mutex* mutex_;
  bool held_ = false;
};

// The absolute time a timed wait ends: clock time plus d, with nanoseconds kept below 10^9.
struct wait_deadline {
  int64_t seconds;
  int64_t nanoseconds;
};
wait_deadline make_wait_deadline(int64_t clock_seconds, int64_t clock_microseconds, duration const& d);

// One waiter per condition. The signalled flag is read and written only under the caller's
// mutex; a signal given while nobody waits is kept, and every wait consumes it.
class condition {
public:
  condition();
  ~condition();
  condition(condition const&) = delete;
  condition& operator=(condition const&) = delete;

  void signal();
  // Returns only after a signal (at once when one is pending).
  void wait(scoped_lock& held);
  // Returns after a signal or when d (finite, positive) has passed; callers recheck their state.
  void wait_for(scoped_lock& held, duration const& d);

private:
  struct native;
  native* native_;
};
