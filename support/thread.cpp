// POSIX implementation of thread, mutex and condition.
#include "support/thread.h"

#include <pthread.h>
#include <sys/time.h>
#include <cerrno>
#include <limits>

// A null handle means that no thread is attached; spawn(), join() and attached() all go by it.
struct thread::holder {
  pthread_t* handle = nullptr;
};

namespace {

// pthread_create takes a plain function, so spawn() passes its thread pointer through object, and
// the virtual call here reaches the subclass's run().
void* thread_entry(void* object) {
  static_cast<thread*>(object)->run();
  return nullptr;
}

}  // namespace

thread::thread() : holder_(new holder) {}

thread::~thread() {
  join();
  delete holder_;
}

int thread::spawn() {
  // The handle is about to be replaced, so an earlier run has to be waited for first, or it could
  // no longer be joined.
  join();
  holder_->handle = new pthread_t;
  int status = pthread_create(holder_->handle, nullptr, thread_entry, this);
  // Without this reset, join() and the destructor would wait on a thread that was never created.
  if (status != 0) {
    delete holder_->handle;
    holder_->handle = nullptr;
  }
  return status;
}

void thread::join() {
  if (!holder_->handle) return;
  pthread_join(*holder_->handle, nullptr);
  delete holder_->handle;
  holder_->handle = nullptr;
}

bool thread::attached() const { return holder_->handle != nullptr; }

struct mutex::native {
  pthread_mutex_t m;
};

mutex::mutex() : native_(new native) { pthread_mutex_init(&native_->m, nullptr); }

mutex::~mutex() {
  pthread_mutex_destroy(&native_->m);
  delete native_;
}

void mutex::lock() { pthread_mutex_lock(&native_->m); }
void mutex::unlock() { pthread_mutex_unlock(&native_->m); }

struct condition::native {
  pthread_cond_t c;
  bool signalled = false;
};

condition::condition() : native_(new native) { pthread_cond_init(&native_->c, nullptr); }

condition::~condition() {
  pthread_cond_destroy(&native_->c);
  delete native_;
}

// The flag is set before the wake-up, because a woken wait() goes back to sleep unless it finds it
// set.
void condition::signal() {
  native_->signalled = true;
  pthread_cond_signal(&native_->c);
}

// pthread_cond_wait may return without a signal, hence the loop. It gives up the mutex while
// asleep and holds it again on return, so the flag is read and cleared under the lock.
void condition::wait(scoped_lock& held) {
  while (!native_->signalled) pthread_cond_wait(&native_->c, &held.mutex_->native_->m);
  native_->signalled = false;
}

wait_deadline make_wait_deadline(int64_t clock_seconds, int64_t clock_microseconds, duration const& d) {
  // The sub-second part comes from the microseconds, which no duration can overflow.
  wait_deadline deadline{clock_seconds + d.seconds(), (clock_microseconds + d.count() % 1000000) * 1000};
  // One carry is enough, as both parts are below a second. At 10 s and 900000 µs, a wait of 1.2 s
  // gives 11 s and 1100000000 ns, which becomes 12 s and 100000000 ns.
  if (deadline.nanoseconds >= 1000000000) {
    deadline.seconds += 1;
    deadline.nanoseconds -= 1000000000;
  }
  return deadline;
}

void condition::wait_for(scoped_lock& held, duration const& d) {
  if (!native_->signalled) {
    int status;
    do {
      // The default condition variable measures the wall clock, the time-of-day clock.
      timeval now;
      gettimeofday(&now, nullptr);
      wait_deadline deadline = make_wait_deadline(now.tv_sec, now.tv_usec, d);
      timespec until;
      // Beyond the system's time range the wait ends at its last second, not at a wrapped one.
      until.tv_sec = deadline.seconds > std::numeric_limits<time_t>::max() ? std::numeric_limits<time_t>::max()
                                                                           : time_t(deadline.seconds);
      until.tv_nsec = long(deadline.nanoseconds);
      status = pthread_cond_timedwait(&native_->c, &held.mutex_->native_->m, &until);
    } while (status == EINTR);
  }
  // Cleared after a timeout too, so a signal that arrives just as the time runs out is not left
  // for the next wait.
  native_->signalled = false;
}
