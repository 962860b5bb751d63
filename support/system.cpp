// mmap-based page-aligned allocation and the machine queries.
#include "support/system.h"

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <iostream>
#include <limits>
#include <sys/mman.h>
#include <unistd.h>

namespace {

uint64_t page_size() { return uint64_t(sysconf(_SC_PAGESIZE)); }

}  // namespace

void* page_aligned_alloc(uint64_t size) {
  uint64_t p = page_size();
  // One header page in front of the whole pages of the block. A length beyond the address
  // space fails like a refused mapping, so that callers go on halving their request.
  void* mapping = MAP_FAILED;
  if (size <= std::numeric_limits<uint64_t>::max() - 2 * p) {
    uint64_t length = size % p == 0 ? size + p : size + 2 * p - size % p;
    if (length <= std::numeric_limits<size_t>::max())
      mapping = mmap(nullptr, size_t(length), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    else
      errno = ENOMEM;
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
  if (munmap(mapping, size_t(length)) != 0) std::cerr << "Deallocation failed: " << errno << std::endl;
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
