// Cache-line aligned memory blocks (network weights and sums).
#pragma once
#include <cstddef>

// A block of bytes (a multiple of align) on an align boundary, or null.
void* aligned_block_alloc(size_t align, size_t bytes);
// Frees a block of aligned_block_alloc; null is allowed.
void aligned_block_free(void* block);
