// The context isolation section: ten simultaneous searches on their own contexts agree on the
// node count, and the section keeps the diagnostic lines off standard error.
#include "selftest/context_isolation.h"

#include <gtest/gtest.h>

#include "selftest/self_test_tables.h"
#include "support/logger.h"

namespace {

// Runs the context isolation section as a whole, then drives two of its search threads by hand,
// one after the other, and compares their node counts. A last test makes thread creation fail and
// expects the section to stop the program.
class ContextIsolationThreadTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() { init_self_test_tables(); }
};

constexpr int quick_depth = QM_REDUCED_TESTS ? 4 : 7;

TEST_F(ContextIsolationThreadTest, TenSearchesAgree) {
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  context_isolation_test(quick_depth);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Checking context isolation... pass\n");
  EXPECT_TRUE(debug_to_stderr);
}

TEST_F(ContextIsolationThreadTest, SearchesOneAfterAnotherAgree) {
  context_isolation_test_thread first(quick_depth), second(quick_depth);
  // A spawn result other than 0 ends the test here, before join is called on a thread that never
  // started.
  ASSERT_EQ(first.spawn(), 0);
  first.join();
  ASSERT_EQ(second.spawn(), 0);
  second.join();
  EXPECT_GT(first.nodes, 0u);
  EXPECT_EQ(first.nodes, second.nodes);
  EXPECT_EQ(first.ctx.thread_count, 1);
}

#if !QM_REDUCED_TESTS
TEST(ContextIsolationDeathTest, ThreadThatCannotStartFailsTheSection) {
  fresh_process_death_tests fresh;
  init_self_test_tables();
  EXPECT_DEATH(
      {
        limit_address_space();
        context_isolation_test(1);
      },
      "Could not start a context isolation thread");
}
#endif

}  // namespace
