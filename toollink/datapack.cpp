// The DataPack pool.
#include "toollink/datapack.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>

#include "toollink/hostlog.h"
#include "toollink/profile.h"

namespace {

// Buffers from this index on are worth a warning: the pool is running full.
constexpr int kWarnFrom = 25;

DATAPACK_DATA g_pool[DATAPACK_MAX_BUFFERS];
std::mutex g_lock;
std::atomic<bool> g_init{false};

uint16_t get_be16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }
void put_be16(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v >> 8);
  p[1] = static_cast<uint8_t>(v);
}

// The buffer of a handle in use, or nullptr with `rc` set.
DATAPACK_DATA* buffer_of(DATAPACK handle, int& rc, int bad_index = DATAPACK_ERR_INVALID_HANDLE) {
  if (!g_init) {
    rc = DATAPACK_ERR_NOT_INIT;
    return nullptr;
  }
  if (handle < 0 || handle >= DATAPACK_MAX_BUFFERS) {
    rc = bad_index;
    return nullptr;
  }
  DATAPACK_DATA* d = &g_pool[handle];
  if (d->ucLocked == DATAPACK_MODE_NONE) {
    rc = DATAPACK_ERR_UNLOCKED;
    return nullptr;
  }
  return d;
}

}  // namespace

extern "C" {

int DataPackInit(void) {
  std::lock_guard guard(g_lock);
  std::memset(g_pool, 0, sizeof g_pool);
  g_init = true;
  return DATAPACK_ERR_NO_ERROR;
}

int DataPackClean(void) {
  std::lock_guard guard(g_lock);
  std::memset(g_pool, 0, sizeof g_pool);
  g_init = false;
  return DATAPACK_ERR_NO_ERROR;
}

DATAPACK DataPackLock(uint8_t mode) {
  if (!g_init) return DATAPACK_ERR_NOT_INIT;
  if (mode == DATAPACK_MODE_NONE || (mode & ~(DATAPACK_MODE_GET | DATAPACK_MODE_SET))) return DATAPACK_ERR_INVALID_PARAM;
  std::lock_guard guard(g_lock);
  const int available = std::clamp(toollink_profile()->dataPackBuffers, 0, DATAPACK_MAX_BUFFERS);
  for (int i = 0; i < available; ++i) {
    DATAPACK_DATA& d = g_pool[i];
    if (d.ucLocked != DATAPACK_MODE_NONE) continue;
    d.usOfs = 0;
    d.usLen = 0;
    d.ucLocked = mode;
    if (i >= kWarnFrom) HostLogMessage(LOG_WARNING, "DataPackFindUnused: item %u is now in use!", i);
    return i;
  }
  HostLogMessage(LOG_ERR, "DataPackFindUnused: no unused item found! (max: %d)", available);
  return DATAPACK_ERR_FULL;
}

int DataPackUnlock(DATAPACK handle) {
  int rc = 0;
  DATAPACK_DATA* d = buffer_of(handle, rc);
  if (!d) return rc;
  std::lock_guard guard(g_lock);
  d->ucLocked = DATAPACK_MODE_NONE;
  return DATAPACK_ERR_NO_ERROR;
}

int DataPackSetData(DATAPACK handle, const void* data, uint32_t length) {
  int rc = 0;
  DATAPACK_DATA* d = buffer_of(handle, rc, DATAPACK_ERR_INVALID_PARAM);
  if (!d && rc != DATAPACK_ERR_UNLOCKED) return rc;
  if (!data && length > 0) return DATAPACK_ERR_INVALID_HANDLE;
  if (!d) return rc;
  if (length > DATAPACK_DATA_LENGTH) return DATAPACK_ERR_DATA_TOO_LONG;
  if (length > 0) std::memcpy(d->ucData, data, length);
  d->usOfs = 0;
  d->usLen = static_cast<uint16_t>(length);
  return static_cast<int>(length);
}

int DataPackGetData(DATAPACK handle, void* buffer, uint32_t size) {
  int rc = 0;
  DATAPACK_DATA* d = buffer_of(handle, rc, DATAPACK_ERR_INVALID_PARAM);
  if (!d && rc != DATAPACK_ERR_UNLOCKED) return rc;
  if (!buffer) return DATAPACK_ERR_INVALID_HANDLE;
  if (!d) return rc;
  if (d->usLen > size) return DATAPACK_ERR_BUF_IS_TOO_SMALL;
  std::memcpy(buffer, d->ucData, d->usLen);
  return d->usLen;
}

int DataPackSetLen(DATAPACK handle, uint32_t length) {
  int rc = 0;
  DATAPACK_DATA* d = buffer_of(handle, rc);
  if (!d) return rc;
  if (length > DATAPACK_DATA_LENGTH) return DATAPACK_ERR_DATA_TOO_LONG;
  d->usLen = static_cast<uint16_t>(length);
  return static_cast<int>(length);
}

int DataPackGetLen(DATAPACK handle) {
  int rc = 0;
  DATAPACK_DATA* d = buffer_of(handle, rc);
  return d ? d->usLen : rc;
}

uint8_t* DataPackGetPtr(DATAPACK handle) {
  int rc = 0;
  DATAPACK_DATA* d = buffer_of(handle, rc);
  return d ? d->ucData : nullptr;
}

int DataPackGetOfs(DATAPACK handle) {
  int rc = 0;
  DATAPACK_DATA* d = buffer_of(handle, rc);
  return d ? d->usOfs : rc;
}

int DataPackGetFreeSpace(DATAPACK handle) {
  int rc = 0;
  DATAPACK_DATA* d = buffer_of(handle, rc);
  return d ? DATAPACK_DATA_LENGTH - d->usLen : rc;
}

int DataPackGetMaxLen(DATAPACK handle) {
  int rc = 0;
  DATAPACK_DATA* d = buffer_of(handle, rc);
  return d ? DATAPACK_DATA_LENGTH : rc;
}

int DataPackIsValid(DATAPACK handle) {
  int rc = 0;
  return buffer_of(handle, rc) ? DATAPACK_ERR_NO_ERROR : rc;
}

int DataPack(DATAPACK handle, void* record, uint32_t size) {
  int rc = 0;
  DATAPACK_DATA* d = buffer_of(handle, rc);
  if (!d) return rc;
  if (!(d->ucLocked & DATAPACK_MODE_SET)) return DATAPACK_ERR_WRONG_MODE;
  if (!record || size < 2) return DATAPACK_ERR_INVALID_PARAM;
  if (d->usOfs + size > DATAPACK_DATA_LENGTH || d->usLen + size > DATAPACK_DATA_LENGTH)
    return DATAPACK_ERR_DATA_TOO_LONG;
  auto* r = static_cast<uint8_t*>(record);
  put_be16(r, size);
  std::memcpy(d->ucData + d->usOfs, r, size);
  d->usOfs = static_cast<uint16_t>(d->usOfs + size);
  d->usLen = static_cast<uint16_t>(d->usLen + size);
  return d->usLen;
}

int DataUnpack(DATAPACK handle, void* record, uint32_t size) {
  int rc = 0;
  DATAPACK_DATA* d = buffer_of(handle, rc);
  if (!d) return rc;
  if (!(d->ucLocked & DATAPACK_MODE_GET)) return DATAPACK_ERR_WRONG_MODE;
  // Fewer than two bytes left hold no further size word.
  if (d->usOfs >= d->usLen || d->usLen - d->usOfs < 2) return DATAPACK_ERR_NO_MORE_STRUCTS;
  const uint32_t stored = get_be16(d->ucData + d->usOfs);
  if (stored < 2 || size < 2 || !record) {
    HostLogMessage(LOG_ERR, "DataUnpack lenght too small (%d/%d)", static_cast<int>(stored), static_cast<int>(size));
    return DATAPACK_ERR_LENGTH_TOO_SMALL;
  }
  // A stored size from the wire may run past the contents: only what is there is taken.
  const uint32_t left = d->usLen - d->usOfs;
  const uint32_t n = std::min({stored, size, left});
  auto* r = static_cast<uint8_t*>(record);
  std::memcpy(r, d->ucData + d->usOfs, n);
  if (n < size) std::memset(r + n, 0, size - n);
  put_be16(r, size);
  d->usOfs = static_cast<uint16_t>(d->usOfs + std::min(stored, left));
  return static_cast<int>(n);
}

int DataPackReplace(DATAPACK handle, uint32_t offset, const void* record, uint32_t size) {
  int rc = 0;
  DATAPACK_DATA* d = buffer_of(handle, rc);
  if (!d) return rc;
  if (!(d->ucLocked & DATAPACK_MODE_SET)) return DATAPACK_ERR_WRONG_MODE;
  if (offset > DATAPACK_DATA_LENGTH) return DATAPACK_ERR_OFS_OUT_OF_RANGE;
  if (!record) return DATAPACK_ERR_INVALID_PARAM;
  if (offset + 2 > DATAPACK_DATA_LENGTH) return DATAPACK_ERR_OFS_OUT_OF_RANGE;
  uint8_t* at = d->ucData + offset;
  const uint16_t stored = get_be16(at);
  const uint32_t n = std::min({static_cast<uint32_t>(stored), size, DATAPACK_DATA_LENGTH - offset});
  std::memcpy(at, record, n);
  put_be16(at, stored);
  return d->usLen;
}

}  // extern "C"
