#include <gtest/gtest.h>

#include <cstring>
#include <unistd.h>

#include "support/system.h"

TEST(System, PageAlignedAllocation) {
  uint64_t page = uint64_t(sysconf(_SC_PAGESIZE));
  struct { uint64_t size, mapped; } cases[] = {
    {1, 2 * page}, {page, 2 * page}, {page + 1, 3 * page}, {3 * page, 4 * page}, {1 << 20, (1 << 20) + page},
  };
  for (auto const& c : cases) {
    auto* block = static_cast<unsigned char*>(page_aligned_alloc(c.size));
    ASSERT_NE(block, nullptr) << c.size;
    EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % page, 0u) << c.size;
    // The header page in front of the block holds the mapping's length.
    EXPECT_EQ(*reinterpret_cast<uint64_t*>(block - page), c.mapped) << c.size;
    bool zero = true;
    for (uint64_t i = 0; i < c.size; ++i) zero = zero && block[i] == 0;
    EXPECT_TRUE(zero) << c.size;
    std::memset(block, 0xAB, c.size);
    page_aligned_free(block);
  }
  page_aligned_free(nullptr);
}

TEST(System, TooLargeAllocationFails) {
  // Sizes the address space cannot hold fail with the message, never with a truncated block.
  std::vector<uint64_t> sizes = {~uint64_t(0), ~uint64_t(0) - 4096, uint64_t(1) << 62};
  if (sizeof(void*) == 4) sizes.push_back(uint64_t(1) << 32);  // 4 GiB on the 32-bit build
  for (uint64_t size : sizes) {
    testing::internal::CaptureStderr();
    void* block = page_aligned_alloc(size);
    std::string error = testing::internal::GetCapturedStderr();
    EXPECT_EQ(block, nullptr) << size;
    EXPECT_EQ(error.rfind("Memory allocation failed: ", 0), 0u) << size << ": " << error;
    page_aligned_free(block);
  }
}

TEST(System, MachineQueries) {
  EXPECT_GT(get_system_memory(), 0u);
  int cpus = get_cpu_count();
  EXPECT_GE(cpus, 1);
  EXPECT_LE(cpus, 64);
}
