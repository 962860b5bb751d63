// The "context isolation" section: ten identical single-threaded searches run at once, each on
// its own context and manager, and must visit exactly the same number of nodes.
#pragma once

#include <cstdint>

#include "search/context.h"
#include "support/thread.h"

// Depth of the searches of the section.
constexpr int isolation_search_depth = 13;
constexpr int isolation_thread_count = 10;

// The whole section with its banner. The depth may be lowered for quick runs.
void context_isolation_test(int max_depth = isolation_search_depth);

class context_isolation_test_thread : public thread {
public:
  explicit context_isolation_test_thread(int max_depth = isolation_search_depth);
  ~context_isolation_test_thread() override;
  void run() override;

  uint64_t nodes = 0;  // full-width plus quiescence nodes of the search, 0 until it ran
  context ctx;         // the thread's own context and tables

private:
  int max_depth_;
};
