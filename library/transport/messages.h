/* Inter-task messages: two programs of one display pass a block of bytes
   through a borrowed task-table slot named "qe_message". */
#ifndef QE_MESSAGES_H
#define QE_MESSAGES_H

#include "qe_export.h"
#include "qe_types.h"

QE_BEGIN_DECLS

/* Takes a free slot (from T - 1 down to 2); its id (index | 0x80000000), or -1. */
QE_API int32_t qe_alloc_message(void);
/* Copies up to `length` bytes to the slot's buffer at `offset`; the bytes written, -1 on a bad id or slot. */
QE_API int32_t qe_write_message(int32_t id, const void* data, int32_t offset, int32_t length);
/* Copies up to `length` bytes from the buffer at `offset`; the writer word goes to `writer`
   when that is an address. The bytes read, -1 on a bad id or slot. */
QE_API int32_t qe_read_message(int32_t id, void* buffer, int32_t offset, int32_t length, int32_t* writer);
/* Gives the slot back; 1, or -1 on a bad id or slot. */
QE_API int32_t qe_free_message(int32_t id);

QE_END_DECLS

#endif
