// Stand-in until the checked heap exists: plain C heap blocks.
#include "heap.h"

#include <cstdlib>
#include <cstring>

extern "C" {

QE_API void* qe_alloc(long n) {
  if (n == 0 || n >= 0x7ffffff0L) return nullptr;
  return n > 0 ? std::calloc(1, static_cast<size_t>(n)) : std::malloc(static_cast<size_t>(-n));
}
QE_API void* qe_calloc(long count, long size) {
  return count <= 0 || size <= 0 ? nullptr : qe_alloc(count * size);
}
QE_API void* qe_malloc(long n) { return n <= 0 ? nullptr : qe_alloc(-n); }
QE_API void* qe_realloc(void* block, long old_size, long new_size) {
  if (!block) return qe_alloc(new_size);
  void* p = std::realloc(block, static_cast<size_t>(new_size));
  if (p && old_size >= 0 && new_size > old_size)
    std::memset(static_cast<char*>(p) + old_size, 0, static_cast<size_t>(new_size - old_size));
  return p;
}
QE_API int qe_free(void* block) {
  if (!block) return -1;
  std::free(block);
  return 0;
}
QE_API int qe_alloc_check(long*, long*, long*, long*, long*, long*) { return 0; }
QE_API void qe_mem_stat(void) {}
QE_API int _qe_addr_check(intptr_t value) { return value < -2000 || value > 2000; }
QE_API int qe_set_bit(unsigned char* bytes, long i, int status) {
  if (status == 1)
    bytes[i / 8] |= static_cast<unsigned char>(1u << (i % 8));
  else
    bytes[i / 8] &= static_cast<unsigned char>(~(1u << (i % 8)));
  return status;
}
QE_API int qe_get_bit(const unsigned char* bytes, long i) { return (bytes[i / 8] >> (i % 8)) & 1; }
}
