#include <gtest/gtest.h>

#include <unistd.h>
#include <atomic>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "support/thread.h"

namespace {

// Runs a function on its own thread; joins in its destructor, as every subclass with state must.
class function_thread : public thread {
public:
  explicit function_thread(std::function<void()> body) : body(std::move(body)) {}
  ~function_thread() override { join(); }
  void run() override { body(); }

private:
  std::function<void()> body;
};

// Sets a flag and signals a condition after a pause, under the condition's mutex.
void signal_later(mutex& m, condition& c, bool& flag, int pause_us) {
  usleep(pause_us);
  scoped_lock lock(m);
  flag = true;
  c.signal();
}

}  // namespace

TEST(ThreadTest, SpawnAndJoin) {
  std::atomic<int> runs{0};
  function_thread t([&] { runs++; });
  EXPECT_FALSE(t.attached());
  t.join();  // never spawned: nothing happens
  ASSERT_EQ(t.spawn(), 0);
  EXPECT_TRUE(t.attached());
  t.join();
  t.join();  // a second join does nothing
  EXPECT_FALSE(t.attached());
  EXPECT_EQ(runs, 1);
  ASSERT_EQ(t.spawn(), 0);
  t.join();
  EXPECT_EQ(runs, 2);
}

TEST(ThreadTest, SpawnWaitsForThePreviousRun) {
  mutex m;
  std::vector<std::string> events;
  function_thread t([&] {
    {
      scoped_lock lock(m);
      events.push_back("start");
    }
    usleep(20000);
    {
      scoped_lock lock(m);
      events.push_back("end");
    }
  });
  ASSERT_EQ(t.spawn(), 0);
  ASSERT_EQ(t.spawn(), 0);
  t.join();
  EXPECT_EQ(events, (std::vector<std::string>{"start", "end", "start", "end"}));
}

// A subclass whose body writes its own members: joining in its destructor keeps the body from
// running into destroyed members (the base destructor's join would come after they are gone).
TEST(ThreadTest, SubclassJoinsBeforeItsMembersGo) {
  struct recording_thread : thread {
    explicit recording_thread(std::atomic<int>& finished) : finished(finished) {}
    ~recording_thread() override { join(); }
    void run() override {
      usleep(20000);
      for (int i = 0; i < 100; ++i) lines.push_back(std::string(50, 'x'));
      finished = int(lines.size());
    }
    std::vector<std::string> lines;
    std::atomic<int>& finished;
  };
  std::atomic<int> finished{0};
  {
    recording_thread t(finished);
    ASSERT_EQ(t.spawn(), 0);
  }
  EXPECT_EQ(finished, 100);
}

TEST(ThreadTest, MutexSerialisesUpdates) {
  mutex m;
  long counter = 0;
  std::vector<std::unique_ptr<function_thread>> threads;
  for (int i = 0; i < 4; ++i) {
    threads.push_back(std::make_unique<function_thread>([&] {
      for (int k = 0; k < 10000; ++k) {
        scoped_lock lock(m);
        ++counter;
      }
    }));
    ASSERT_EQ(threads.back()->spawn(), 0);
  }
  for (auto& t : threads) t->join();
  EXPECT_EQ(counter, 40000);
}

TEST(ThreadTest, ScopedLockUnlockAndRelock) {
  mutex m;
  {
    scoped_lock lock(m);
    EXPECT_TRUE(lock.held());
    lock.unlock();
    EXPECT_FALSE(lock.held());
    // Another thread can take the mutex while this guard has released it.
    bool taken = false;
    function_thread other([&] {
      scoped_lock inner(m);
      taken = true;
    });
    ASSERT_EQ(other.spawn(), 0);
    other.join();
    EXPECT_TRUE(taken);
    lock.lock();
    EXPECT_TRUE(lock.held());
    lock.unlock();
  }  // released guard: the destructor does not unlock again
  function_thread again([&] { scoped_lock inner(m); });
  ASSERT_EQ(again.spawn(), 0);
  again.join();
}

TEST(ConditionThreadTest, SignalBeforeWaitIsKeptAndConsumed) {
  mutex m;
  condition c;
  bool flag = false;
  scoped_lock lock(m);
  c.signal();
  c.wait(lock);  // returns at once: the signal was kept
  EXPECT_TRUE(lock.held());

  // The signal is consumed: the next wait blocks until a new one.
  function_thread signaller([&] { signal_later(m, c, flag, 30000); });
  ASSERT_EQ(signaller.spawn(), 0);
  c.wait(lock);
  EXPECT_TRUE(flag);
  lock.unlock();
  signaller.join();
}

TEST(ConditionThreadTest, TimedWait) {
  mutex m;
  condition c;
  scoped_lock lock(m);

  // With a signal pending: at once, and the signal is consumed.
  c.signal();
  timestamp start;
  c.wait_for(lock, duration::seconds(10));
  EXPECT_LT(timestamp() - start, duration::seconds(5));

  // Without a signal: the full time.
  start = timestamp();
  c.wait_for(lock, duration::milliseconds(50));
  EXPECT_GE(timestamp() - start, duration::milliseconds(49));

  // A signal during the wait ends it early.
  bool flag = false;
  function_thread signaller([&] { signal_later(m, c, flag, 20000); });
  ASSERT_EQ(signaller.spawn(), 0);
  start = timestamp();
  while (!flag) c.wait_for(lock, duration::seconds(10));
  EXPECT_LT(timestamp() - start, duration::seconds(5));
  lock.unlock();
  signaller.join();

  // That signal was consumed by the wait it ended.
  lock.lock();
  start = timestamp();
  c.wait_for(lock, duration::milliseconds(30));
  EXPECT_GE(timestamp() - start, duration::milliseconds(29));
}

// A wait longer than the nanosecond range or the system's time range still waits for its signal.
TEST(ConditionThreadTest, TimedWaitBeyondTheClockRange) {
  for (duration d : {duration::milliseconds(int64_t(1) << 40), duration::hours(24 * 365 * 300),
                     duration::microseconds(std::numeric_limits<int64_t>::max() - 1)}) {
    mutex m;
    condition c;
    bool flag = false;
    scoped_lock lock(m);
    function_thread signaller([&] { signal_later(m, c, flag, 20000); });
    ASSERT_EQ(signaller.spawn(), 0);
    c.wait_for(lock, d);
    EXPECT_TRUE(flag) << "a wait of " << d.count() << " us ended before its signal";
    lock.unlock();
    signaller.join();
  }
}

TEST(ConditionThreadTest, DeadlineNormalisation) {
  struct {
    int64_t clock_s, clock_us;
    duration d;
    int64_t s, ns;
  } cases[] = {
      {100, 999999, duration::microseconds(1), 101, 0},  // exactly 10^9 ns: one more second
      {100, 500000, duration::milliseconds(1700), 102, 200000000},
      {100, 0, duration::milliseconds(250), 100, 250000000},
      {100, 999999, duration::microseconds(0), 100, 999999000},
      // The longest finite duration: the seconds and the sub-second part stay exact.
      {100, 999999, duration::microseconds(std::numeric_limits<int64_t>::max() - 1), 100 + 9223372036854 + 1,
       775806000 + 999999000 - 1000000000},
  };
  for (auto const& c : cases) {
    wait_deadline deadline = make_wait_deadline(c.clock_s, c.clock_us, c.d);
    EXPECT_EQ(deadline.seconds, c.s) << c.clock_us << " + " << c.d.count();
    EXPECT_EQ(deadline.nanoseconds, c.ns) << c.clock_us << " + " << c.d.count();
  }
}
