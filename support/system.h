// Services taken from the operating system: page-aligned zeroed blocks for the hash tables,
// the physical memory size and the processor count.
#pragma once

#include <cstdint>

// A zero-filled, page-aligned block of at least size bytes, or null (after a message on standard
// error) when it cannot be mapped, including when the size does not fit the address space.
// Blocks of 2 MiB up to 256 MiB start on a 2 MiB boundary and are advised for transparent huge
// pages where the system allows it; nothing is touched, so a large table still costs nothing up
// front.
void* page_aligned_alloc(uint64_t size);
// Frees a block of page_aligned_alloc; null is ignored.
void page_aligned_free(void* block);

// Physical memory in MB.
uint64_t get_system_memory();
// Online processors, 1 to 64.
int get_cpu_count();
