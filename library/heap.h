/* The checked heap: every program allocates its blocks here. */
#ifndef QE_HEAP_H
#define QE_HEAP_H

#include "qe_export.h"
#include "qe_types.h"

QE_BEGIN_DECLS

/* A cleared block of n bytes; a negative n asks for -n bytes not cleared. */
QE_API void* qe_alloc(long n);
QE_API void* qe_calloc(long count, long size);
QE_API void* qe_malloc(long n);
QE_API void* qe_realloc(void* block, long old_size, long new_size);
/* 0 when freed, -1 for null and every refused pointer. */
QE_API int qe_free(void* block);
QE_API int qe_alloc_check(long* used_bytes, long* used_blocks, long* free_bytes, long* free_blocks,
                          long* node_bytes, long* nodes);
QE_API void qe_mem_stat(void);
/* True unless the value lies in -2000..2000 (small values are ids, not addresses). */
QE_API int _qe_addr_check(intptr_t value);
QE_API int qe_set_bit(unsigned char* bytes, long i, int status);
QE_API int qe_get_bit(const unsigned char* bytes, long i);

QE_END_DECLS

#endif
