#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "support/system.h"

namespace {

constexpr uint64_t huge_page = uint64_t(2) << 20;

// The process's mapped address space in bytes, read without allocating, so that it shows
// exactly what the allocation under test mapped and unmapped.
uint64_t mapped_bytes() {
  char text[128] = {};
  int fd = open("/proc/self/statm", O_RDONLY);
  if (fd < 0) return 0;
  ssize_t n = read(fd, text, sizeof text - 1);
  close(fd);
  if (n <= 0) return 0;
  return std::strtoull(text, nullptr, 10) * uint64_t(sysconf(_SC_PAGESIZE));
}

// The header's length, the block's alignment and its zero fill, as every caller relies on them.
bool well_formed(unsigned char* block, uint64_t size, uint64_t alignment) {
  uint64_t page = uint64_t(sysconf(_SC_PAGESIZE));
  if (!block || reinterpret_cast<uintptr_t>(block) % alignment != 0) return false;
  uint64_t mapped = size % page == 0 ? size + page : size + 2 * page - size % page;
  if (*reinterpret_cast<uint64_t*>(block - page) != mapped) return false;
  for (uint64_t i = 0; i < size; i += 997)
    if (block[i] != 0) return false;
  return block[size - 1] == 0;
}

}  // namespace

TEST(System, PageAlignedAllocation) {
  uint64_t page = uint64_t(sysconf(_SC_PAGESIZE));
  struct {
    uint64_t size, mapped;
  } cases[] = {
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

TEST(System, LargeBlocksStartOnHugePageBoundaries) {
  uint64_t page = uint64_t(sysconf(_SC_PAGESIZE));
  for (uint64_t size : {huge_page, huge_page + 1, 4 * huge_page, 3 * huge_page - page}) {
    auto* block = static_cast<unsigned char*>(page_aligned_alloc(size));
    EXPECT_TRUE(well_formed(block, size, huge_page)) << size;
    std::memset(block, 0xAB, size);
    page_aligned_free(block);
  }
}

TEST(System, AligningMapsAndUnmapsExactlyTheBlockAndItsHeader) {
#ifdef QUILLMORE_ARM32
  GTEST_SKIP() << "the emulator maps memory of its own";
#endif
  uint64_t page = uint64_t(sysconf(_SC_PAGESIZE));
  uint64_t size = 8 * huge_page + 100;
  uint64_t before = mapped_bytes();
  void* block = page_aligned_alloc(size);
  uint64_t during = mapped_bytes();
  page_aligned_free(block);
  uint64_t after = mapped_bytes();
  ASSERT_NE(block, nullptr);
  // The piece over-mapped for the alignment is gone again at once, and nothing stays behind.
  EXPECT_EQ(during - before, size + 2 * page - size % page);
  EXPECT_EQ(after, before);
}

// The VmFlags line of the mapping that holds address a ("hg" marks huge-page advice); empty when
// the process's smaps does not list it.
std::string vm_flags_of(void const* a) {
  std::ifstream smaps("/proc/self/smaps");
  uintptr_t const where = reinterpret_cast<uintptr_t>(a);
  bool inside = false;
  for (std::string line; std::getline(smaps, line);) {
    unsigned long long begin = 0, end = 0;
    if (std::sscanf(line.c_str(), "%llx-%llx ", &begin, &end) == 2) {
      inside = where >= begin && where < end;
    } else if (inside && line.rfind("VmFlags:", 0) == 0) {
      return line + " ";
    }
  }
  return "";
}

TEST(System, HugePagesAreAdvisedUpTo256MiB) {
#ifdef QUILLMORE_ARM32
  GTEST_SKIP() << "the emulator shows its own mappings";
#endif
  if (access("/sys/kernel/mm/transparent_hugepage/enabled", F_OK) != 0) GTEST_SKIP() << "no huge pages here";
  struct {
    uint64_t size;
    bool advised;
  } cases[] = {
      {32 * huge_page, true},
      {128 * huge_page, true},
      {128 * huge_page + 1, false},
      {uint64_t(1) << 30, false},
  };
  for (auto const& c : cases) {
    void* block = page_aligned_alloc(c.size);
    ASSERT_NE(block, nullptr) << c.size;
    std::string const flags = vm_flags_of(block);
    page_aligned_free(block);
    ASSERT_FALSE(flags.empty()) << c.size;
    EXPECT_EQ(flags.find(" hg ") != std::string::npos, c.advised) << c.size << ": " << flags;
  }
}

// In a child process: under an address-space limit with room for the block but not for the
// huge page more that aligning it takes, the block is still mapped as it always was.
[[noreturn]] void allocate_without_room_to_align(uint64_t size) {
  rlimit limit;
  limit.rlim_cur = limit.rlim_max = rlim_t(mapped_bytes() + size + huge_page / 2);
  if (setrlimit(RLIMIT_AS, &limit) != 0) std::_Exit(2);
  auto* block = static_cast<unsigned char*>(page_aligned_alloc(size));
  bool ok = well_formed(block, size, uint64_t(sysconf(_SC_PAGESIZE)));
  if (ok) std::memset(block, 1, size);
  page_aligned_free(block);
  std::_Exit(ok ? 0 : 1);
}

TEST(System, LargeBlockWithoutRoomToAlignIsMappedAsBefore) {
#ifdef QUILLMORE_ARM32
  GTEST_SKIP() << "an address-space limit would bind the emulator too";
#endif
  EXPECT_EXIT(allocate_without_room_to_align(16 * huge_page), testing::ExitedWithCode(0), "");
}

#if defined(__x86_64__)
#define QM_AUDIT_ARCH AUDIT_ARCH_X86_64
#elif defined(__aarch64__)
#define QM_AUDIT_ARCH AUDIT_ARCH_AARCH64
#endif

#ifdef QM_AUDIT_ARCH
// Makes every munmap of at most one huge page fail with ENOMEM from now on, as the kernel does
// when a split would exceed the mapping count: the trims of an aligned mapping are refused, while
// the larger unmaps of whole mappings still go through. False when the filter is not installed.
bool refuse_small_unmaps() {
  constexpr uint32_t length_low = offsetof(seccomp_data, args) + sizeof(uint64_t);
  static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the length's low word comes first");
  sock_filter code[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, QM_AUDIT_ARCH, 0, 7),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_munmap, 0, 5),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, length_low + 4),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, 0, 0, 3),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, length_low),
      BPF_JUMP(BPF_JMP | BPF_JGT | BPF_K, uint32_t(huge_page), 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | ENOMEM),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  sock_fprog program = {static_cast<unsigned short>(sizeof code / sizeof code[0]), code};
  return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

// In a child process, with the trims refused: the block is mapped as usual, and the padded
// mapping is gone, so that freeing the block leaves nothing behind. Exit codes: 2 no filter,
// 3 malformed block, 4 more mapped than the block and its header, 5 something left after freeing.
[[noreturn]] void allocate_with_trims_refused(uint64_t size) {
  if (!refuse_small_unmaps()) std::_Exit(2);
  uint64_t before = mapped_bytes();
  auto* block = static_cast<unsigned char*>(page_aligned_alloc(size));
  uint64_t during = mapped_bytes();
  uint64_t page = uint64_t(sysconf(_SC_PAGESIZE));
  if (!well_formed(block, size, page)) std::_Exit(3);
  if (during - before != *reinterpret_cast<uint64_t*>(block - page)) std::_Exit(4);
  std::memset(block, 1, size);
  page_aligned_free(block);
  std::_Exit(mapped_bytes() == before ? 0 : 5);
}
#endif

TEST(System, RefusedTrimIsReportedAndTheBlockMappedAsBefore) {
#ifdef QM_AUDIT_ARCH
  if (prctl(PR_GET_SECCOMP, 0, 0, 0, 0) < 0) GTEST_SKIP() << "no seccomp in this kernel";
  EXPECT_EXIT(allocate_with_trims_refused(8 * huge_page), testing::ExitedWithCode(0), "Deallocation failed: ");
#else
  GTEST_SKIP() << "no filter written for this architecture (the 32-bit build runs under an emulator)";
#endif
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
