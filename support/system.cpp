// mmap-based page-aligned allocation and the machine queries.
#include "support/system.h"

#include <sys/mman.h>
#include <unistd.h>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iostream>
#include <limits>

namespace {

uint64_t page_size() { return uint64_t(sysconf(_SC_PAGESIZE)); }

// Blocks of at least this size start on a boundary of it, so that the kernel can back them with
// transparent huge pages: a probe into a large table then rarely misses the TLB.
constexpr uint64_t huge_page_size = uint64_t(2) << 20;
// Larger blocks stay on small pages: the kernel zeroes a whole huge page at its first touch
// (0.2 ms each, several times that on memory a virtual machine has not touched yet), and probes
// spread over a table touch all of its huge pages within the first searches, so a table of a
// gigabyte or more (the default size) would starve the first moves of a fast game. Small pages
// are faulted in only as far as the probes reach.
constexpr uint64_t huge_page_block_limit = uint64_t(256) << 20;

void* map_anonymous(size_t length) {
  return mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
}

// Unmaps the range and reports a refusal; false when the range is still mapped.
bool unmap(void* address, size_t length) {
  if (munmap(address, length) == 0) return true;
  std::cerr << "Deallocation failed: " << errno << std::endl;
  return false;
}

// Maps length bytes (the header page p and the block) so that the block starts on a huge-page
// boundary, and asks for huge pages there. Over-maps by one huge page and unmaps the two trimmed
// ends, so that the mapping left is exactly length bytes. MAP_FAILED when the larger mapping or
// a trim is refused, or the platform has no such advice; the caller then maps as usual.
void* map_huge_aligned(uint64_t length, uint64_t p) {
#ifdef MADV_HUGEPAGE
  if (length - p < huge_page_size || length - p > huge_page_block_limit || huge_page_size % p != 0) return MAP_FAILED;
  if (length > std::numeric_limits<size_t>::max() - huge_page_size) return MAP_FAILED;
  size_t padded = size_t(length + huge_page_size);
  void* raw = map_anonymous(padded);
  if (raw == MAP_FAILED || raw == nullptr) return MAP_FAILED;
  uintptr_t base = reinterpret_cast<uintptr_t>(raw);
  uintptr_t block = (base + p + huge_page_size - 1) & ~uintptr_t(huge_page_size - 1);
  uintptr_t start = block - p;
  size_t head = start - base;
  size_t tail = padded - head - size_t(length);
  // A refused trim leaves the mapping as it was; what is left of it goes, so that nothing stays
  // mapped beyond the block the caller maps instead and page_aligned_free unmaps.
  if (head != 0 && !unmap(raw, head)) {
    unmap(raw, padded);
    return MAP_FAILED;
  }
  if (tail != 0 && !unmap(reinterpret_cast<void*>(start + length), tail)) {
    unmap(reinterpret_cast<void*>(start), padded - head);
    return MAP_FAILED;
  }
  // Only advice: refused (another THP mode, no THP in the kernel), the block works on small pages.
  madvise(reinterpret_cast<void*>(block), size_t(length - p), MADV_HUGEPAGE);
  return reinterpret_cast<void*>(start);
#else
  (void)length;
  (void)p;
  return MAP_FAILED;
#endif
}

}  // namespace

void* page_aligned_alloc(uint64_t size) {
  uint64_t p = page_size();
  // One header page in front of the whole pages of the block. A length beyond the address
  // space fails like a refused mapping, so that callers go on halving their request.
  void* mapping = MAP_FAILED;
  if (size <= std::numeric_limits<uint64_t>::max() - 2 * p) {
    uint64_t length = size % p == 0 ? size + p : size + 2 * p - size % p;
    if (length <= std::numeric_limits<size_t>::max()) {
      mapping = map_huge_aligned(length, p);
      if (mapping == MAP_FAILED) mapping = map_anonymous(size_t(length));
    } else {
      errno = ENOMEM;
    }
    if (mapping != MAP_FAILED && mapping != nullptr) {
      *static_cast<uint64_t*>(mapping) = length;
      return static_cast<char*>(mapping) + p;
    }
  } else {
    errno = ENOMEM;
  }
  std::cerr << "Memory allocation failed: " << errno << std::endl;
  return nullptr;
}

void page_aligned_free(void* block) {
  if (!block) return;
  char* mapping = static_cast<char*>(block) - page_size();
  uint64_t length = *reinterpret_cast<uint64_t*>(mapping);
  unmap(mapping, size_t(length));
}

uint64_t get_system_memory() {
  uint64_t pages = uint64_t(sysconf(_SC_PHYS_PAGES));
  return (pages * page_size()) >> 20;
}

int get_cpu_count() {
  long count = sysconf(_SC_NPROCESSORS_ONLN);
  if (count < 1) return 1;  // the query failed
  return count > 64 ? 64 : int(count);
}
