// The server's heap helpers over the checked heap: every allocation failure and every
// refused free is reported the same way.
#pragma once
#include <cstdint>

namespace qe {

inline constexpr int32_t kAllocErrorWord = 0x02004A09;  // module 2 "alloc", line 74, error 9

// Zeroed block of n bytes; null (reported when n is not 0) on failure.
void* mem_alloc(long n);
// Uncleared block of n bytes.
void* mem_alloc_raw(long n);
void* mem_alloc_256();
// Zeroed block of count 16-bit units; null for count <= 0.
char16_t* mem_alloc_wchars(long count);
void* mem_realloc(void* block, long old_size, long new_size);
// Checked free: 0 when the block was accepted (null counts as accepted and is not freed),
// -1 with the message when the heap refused it (the block stays).
int mem_free(void* block);
int mem_release(void* block);
// Frees every non-null pointer of the array, then the array; a null array does nothing.
void mem_free_array(void** array, long count);

// Memory statistics for the "alloc" option: after its interval has passed, a line
// whenever blocks or bytes changed since the last report.
void mem_report();

// Tests: after `after` further allocations, the next `count` allocations through these
// helpers fail as a full heap would (reported the same way); count 0 ends the injection.
void mem_inject_failures(int count, int after = 0);

}  // namespace qe
