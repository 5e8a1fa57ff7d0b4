// Sending a request to a link task or the own server, and the bulk module
// that carries data beyond the argument area.
#pragma once

#include <cstdint>
#include <string>

namespace qe::remote {

inline constexpr long kBulkSize = 100000;
inline constexpr long kBulkHeader = 8;
inline constexpr long kBulkMax = kBulkSize - kBulkHeader;  // 99,992

// Readies the own argument area for `command` (flushed first unless it is a
// seek); the area, or null when not connected.
uint8_t* begin_request(int32_t command);
// Bytes of the own argument area.
long area_size();
// A slot of the area.
void put_slot(int slot, int32_t value);
int32_t slot(int slot);
// The server's address of slot n.
int32_t addr(int slot);
// A 16-bit text from byte 4 x slot, cut to the area; false when it did not fit.
bool put_text(int slot, const char16_t* text);
bool put_text8(int slot, const char* text);

// Sends the request filled in the area to the link of `id` (or the own
// server with `own_count` arguments, -1 when it has none); the raw result.
int32_t send_request(int32_t command, int id, int own_count);
// Maps a link-lost result and -1 (with the reply's slot 0) onto -1 and the
// last error.
int32_t mapped(int32_t result);

bool link_alive(int id);
int link_index(int id);

// "QeLink_<own pid>".
std::string bulk_name();
// The module's view, opened or created (word 0 = capacity), and its usable
// capacity; null when it cannot be had.
uint8_t* bulk_open(long* capacity, bool create);
void bulk_close();

}  // namespace qe::remote
