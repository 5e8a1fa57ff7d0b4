// QeLinkC's file service for the station's programs: each request executed
// here and answered at once, the write caches of files created through the
// link, and the "remote_nfs" tasks that keep a session in use.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace qe::link {

inline constexpr int kWriteCacheSlots = 5;
inline constexpr int32_t kWriteCacheSize = 65536;
inline constexpr int32_t kFlushPiece = 16384;
inline constexpr int32_t kCopyPiece = 100000;
inline constexpr int32_t kCopyOverwrite = 0x1000000;
inline constexpr int32_t kReasonRemoteNfsDone = 0x60000;

struct WriteCacheSlot {
  int32_t file = -1;  // -1: free
  int32_t held = 0;
  std::vector<uint8_t> buffer;  // empty until the first write
};
std::array<WriteCacheSlot, kWriteCacheSlots>& linkc_write_caches();

// Executes one request of the station's programs whose command number was
// just read from the current frame, and sends its reply.
void linkc_station_request(int32_t command);

// Registers the task "remote_nfs" for a station program (-1: its pid is read
// from the request); the task's module address, 0 when no slot is free.
int32_t linkc_register_remote_nfs(int32_t pid);

// Writes through the file's cache slot; n, or -1 when a write failed.
int32_t linkc_write_cached(int32_t file, const void* data, int32_t n);
// Writes held bytes out in whole 16,384-byte pieces (once per idle period).
void linkc_flush_caches();
// Writes the held bytes, frees the slot, sets the status when given (none of
// mode, owner, group, year -1) and closes; -1 when the held bytes could not
// be written, else the close's result.
int32_t linkc_close_file(int32_t file, const char16_t* path, const int32_t* status);
// Writes what the file's slot holds, keeping the slot (before a seek, a read
// or a status request on it); -1 when the write failed.
int32_t linkc_write_held(int32_t file);
// The end of the session: every slot's held bytes reach their file.
void linkc_end_write_caches();

// errno after the last request (what L_REMOTE_GET_LAST_ERROR reports for -1).
int32_t& linkc_last_error();

}  // namespace qe::link
