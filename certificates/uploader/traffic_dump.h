// The uploader's traffic dump: every byte a port sends and receives, as hex
// and characters, appended to "<port string>.dump" in the user directory.
// Only with TANDREL_DUMP=1: the dump holds whole packages with their
// passwords.
#pragma once

#include <cstdint>
#include <string>

#include "toollink/profile.h"

namespace qe::uploader {

struct TrafficDump;

TrafficDump* dump_open(const char* port_string);
void dump_bytes(TrafficDump* dump, const char* direction, const void* data, uint32_t count);
void dump_close(TrafficDump* dump);

// The dump file's path for a port string.
std::string dump_path(const char* port_string);
// One line of at most 64 bytes, CR LF included.
std::string dump_line(int32_t tick, int32_t since, const char* direction, const uint8_t* bytes, uint32_t count);

extern const PORT_DUMP_HOOKS kTrafficDumpHooks;

}  // namespace qe::uploader
