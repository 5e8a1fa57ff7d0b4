/* The checked heap: every program allocates its blocks here. Blocks are 8-byte
   aligned only: types that need 16-byte alignment must not live in them. */
#ifndef QE_HEAP_H
#define QE_HEAP_H

#include "qe_export.h"
#include "qe_types.h"

QE_BEGIN_DECLS

/* A cleared block of n bytes; a negative n asks for -n bytes not cleared.
   0 and n from 0x7ffffff0 give null; 0x7ffffffc prints the statistics first. */
QE_API void* qe_alloc(long n);
/* Null when count or size is 0 or less, else a cleared block of count * size bytes. */
QE_API void* qe_calloc(long count, long size);
/* Null for n <= 0, else a block that is not cleared. */
QE_API void* qe_malloc(long n);
/* The block's (possibly new) address; bytes beyond old_size are cleared. A negative
   old_size keeps nothing of the old contents. */
QE_API void* qe_realloc(void* block, long old_size, long new_size);
/* 0 when freed, -1 for null and every refused pointer. (void*)-1 gives every node
   of the room ring back to the C heap. */
QE_API int qe_free(void* block);
/* Verifies the whole heap: -1 when it is damaged, else 0 and the figures (each
   output may be null). */
QE_API int qe_alloc_check(long* used_bytes, long* used_blocks, long* free_bytes, long* free_blocks,
                          long* node_bytes, long* nodes);
QE_API void qe_mem_stat(void);
/* The bytes a block the heap handed out can hold (at least what was asked
   for); 0 for null and every pointer the heap does not know. Growing a block
   within its room keeps its address. */
QE_API long _qe_block_room(const void* block);
/* True unless the value lies in -2000..2000 (small values are ids, not addresses). */
QE_API int _qe_addr_check(intptr_t value);
/* Status 1 sets bit i (bit i % 8 of byte i / 8), any other clears it; returns status. */
QE_API int qe_set_bit(unsigned char* bytes, long i, int status);
QE_API int qe_get_bit(const unsigned char* bytes, long i);

QE_END_DECLS

#ifdef __cplusplus
/* Library-internal connections of the heap (not exported). */
namespace qe {

/* The "-alloc" option: statistics after allocations from now on. */
void heap_statistics_on();

/* Whether the heap has found itself damaged (it never heals). */
bool heap_damaged();

/* The API protocol takes the heap's error and statistics texts (without the
   process id and newline) through this hook; null = no protocol. */
using HeapProtocolHook = void (*)(const char* text);
void set_heap_protocol_hook(HeapProtocolHook hook);

/* Name of this program's task once it has a task index, else null. The
   statistics line names the task when there is one. */
using HeapTaskNameHook = const char* (*)();
void set_heap_task_name_hook(HeapTaskNameHook hook);

}  // namespace qe
#endif

#endif
