// Allocation of the transposition table.
#include "search/tt.h"

#include "support/system.h"

// Manages the table's single block of memory: init replaces it only when the size changes or the
// last attempt failed, and the destructor frees it.
transposition_table::~transposition_table() { page_aligned_free(buckets); }

bool transposition_table::init(uint32_t mb) {
  if (mb != size_mb) {
    page_aligned_free(buckets);
    buckets = nullptr;
    size_mb = mb;
  }
  uint64_t n = mb;
  while (!buckets && n != 0) {
    // For mb = 100 this climbs from 4 MiB to 64 MiB and stops short of 128, giving 1048576
    // buckets.
    bytes = uint64_t(4) << 20;
    while (n << 20 >= 2 * bytes) bytes *= 2;
    bucket_count = bytes / 64;
    buckets = static_cast<tt_bucket*>(page_aligned_alloc(bucket_count * 64));
    if (!buckets) n /= 2;
  }
  if (!buckets) bytes = bucket_count = 0;
  return buckets != nullptr;
}
