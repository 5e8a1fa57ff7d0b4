/* DataPack: a pool of 1 KB buffers holding sequences of size-prefixed
 * records. Every record starts with its own 16-bit size, big-endian inside
 * the buffer, so that older and newer record versions read on either side.
 * A handle is the buffer's index; a locked buffer belongs to the thread that
 * locked it. Errors are the negative DATAPACK_ERR_ codes. */
#ifndef QE_TOOLLINK_DATAPACK_H
#define QE_TOOLLINK_DATAPACK_H

#include <stdint.h>

#define DATAPACK_MAX_BUFFERS 96
#define DATAPACK_DATA_LENGTH 1024

#define DATAPACK_MODE_NONE 0x00
#define DATAPACK_MODE_GET 0x01
#define DATAPACK_MODE_SET 0x02

#define DATAPACK_ERR_NO_ERROR 0
#define DATAPACK_ERR_INVALID_HANDLE -1
#define DATAPACK_ERR_NOT_INIT -2
#define DATAPACK_ERR_FULL -3
#define DATAPACK_ERR_UNLOCKED -4
#define DATAPACK_ERR_INVALID_PARAM -5
#define DATAPACK_ERR_DATA_TOO_LONG -6
#define DATAPACK_ERR_BUF_IS_TOO_SMALL -7
#define DATAPACK_ERR_WRONG_MODE -8
#define DATAPACK_ERR_NO_MORE_STRUCTS -9
#define DATAPACK_ERR_OFS_OUT_OF_RANGE -10
#define DATAPACK_ERR_WRONG_OFS -11
#define DATAPACK_ERR_LENGTH_TOO_SMALL -12

typedef struct DATAPACK_DATA {
  uint8_t ucData[DATAPACK_DATA_LENGTH];
  uint16_t usOfs;
  uint16_t usLen;
  uint8_t ucLocked; /* DATAPACK_MODE_; NONE: free */
} DATAPACK_DATA;

typedef int DATAPACK;

#ifdef __cplusplus
extern "C" {
#endif

int DataPackInit(void);
int DataPackClean(void);
/* The first free buffer, locked with `mode` (GET, SET or both). */
DATAPACK DataPackLock(uint8_t mode);
int DataPackUnlock(DATAPACK handle);
/* Replaces the contents: the length. */
int DataPackSetData(DATAPACK handle, const void* data, uint32_t length);
/* Copies the contents: their length. */
int DataPackGetData(DATAPACK handle, void* buffer, uint32_t size);
int DataPackSetLen(DATAPACK handle, uint32_t length);
int DataPackGetLen(DATAPACK handle);
/* The contents, or no pointer for an invalid or free buffer. */
uint8_t* DataPackGetPtr(DATAPACK handle);
int DataPackGetOfs(DATAPACK handle);
int DataPackGetFreeSpace(DATAPACK handle);
int DataPackGetMaxLen(DATAPACK handle);
/* 0 for a buffer in use, else its error. */
int DataPackIsValid(DATAPACK handle);
/* Appends a record, first setting its size field to `size`: the new length. */
int DataPack(DATAPACK handle, void* record, uint32_t size);
/* Reads the next record into `record` (`size` bytes, the rest zero-filled);
 * its size field becomes `size`: the count copied. */
int DataUnpack(DATAPACK handle, void* record, uint32_t size);
/* Overwrites the record stored at `offset`, keeping its stored size: the length. */
int DataPackReplace(DATAPACK handle, uint32_t offset, const void* record, uint32_t size);

#ifdef __cplusplus
}
#endif

#endif
