/* Compression streams: gzip members (DEFLATE) and the Unix compress (LZW) decoder. */
#ifndef QE_GZIP_H
#define QE_GZIP_H

#include "qe_export.h"
#include "qe_types.h"

QE_BEGIN_DECLS

/* Flags of gzip_ctrl; those given with GZIP_ALLOC stay in force for the stream. */
#define GZIP_ALLOC 0x0001
#define GZIP_FREE 0x0002
#define GZIP_EXTERNAL_BUF 0x0004
#define GZIP_NO_CRC 0x0008
#define GZIP_MULTIPLE_BLOCKS 0x0010
#define GZIP_DECOMPRESS_INCOMPLETE 0x0020
/* Detaches the whole stream and returns it as a handle. */
#define GZIP_SAVE 0x0040
/* Releases the current stream and reinstates a handle returned by GZIP_SAVE. */
#define GZIP_RESTORE 0x0080

/* Direction codes. */
#define GZIP_COMPRESS 0
#define GZIP_DECOMPRESS 1
#define GZIP_CTRL 2

/* Status word: owned by the caller, cleared before the first call of a stream. */
#define GZIP_OUTPUT_DATA_VALID 0x0001
#define GZIP_INPUT_DATA_REQUIRED 0x0002
#define GZIP_DONE 0x0004
/* The stream is damaged or could not be coded. A damaged stream to decode ends
   with GZIP_DONE and the output decoded so far; other failures return -1. */
#define GZIP_ERROR 0x0008

/* Returns the flags in force, or with GZIP_SAVE the handle of the detached stream
   (0 when there was none); -1 for a refused handle or a failed set-up. With
   GZIP_ALLOC, value is the level (1..9; anything else keeps the current one). */
QE_API intptr_t gzip_ctrl(int flags, intptr_t value);

/* Both return the bytes placed into out by this call; -1 for refused buffers
   and failed encoding (see GZIP_ERROR). */
QE_API long gzip_compress(long* status, long total_size, const void* in, long in_size, void* out,
                          long out_size);
QE_API long gzip_decompress(long* status, long total_size, const void* in, long in_size, void* out,
                            long out_size);

/* LZW decoder. mode: -1 start, 0 start/decode/release, -3 release all, -4 release the
   tables, anything else continues. Returns the chunk bytes taken (out given) or the
   output size (out null: the output replaces the input); -1 on failure. */
QE_API long decompress(long mode, long total_size, long chunk_size, unsigned char* chunk,
                       unsigned char* out, long out_size, long* out_count);

QE_END_DECLS

#endif
