// QeLinkC's tables: the pairing of its own resource numbers with the
// station's, the host table "QeHosts", and small helpers the forwarder and
// the request executor share.
#pragma once

#include <cstdint>
#include <string>

#include "library/transport/api_area.h"

namespace qe::link {

// One resource loaded for a local client: its number here and on the station.
struct rs_map_record {
  char name[100];
  int32_t local;
  int32_t station;
  int32_t owner;  // task index
};
static_assert(sizeof(rs_map_record) == 112);

// -1 appends an entry (the caller fills it); another number finds the first
// entry with that local number. Null when none.
rs_map_record* rs_map_find(int32_t local);
// The first entry with exactly that name and owner.
rs_map_record* rs_map_find(const char* name, int32_t task);
int32_t rs_map_count();
void rs_map_clear();

// Frees the local resource for the task and drops its entry: the station's
// number, -1 when unknown, -2 when the resource stays (the entry too).
int32_t rs_map_remove(int32_t local, int32_t task);
// The local number of a station resource, -1 when unknown.
int32_t rs_map_local(int32_t station);
// The station's number: -5 stays, -1 and 255 give -1, unknown -1.
int32_t rs_map_station(int32_t local, int32_t task);
// A window or object id whose bits 24..30 hold a resource number (bit 31
// set) gets the station's number there; -1 and ids >= 0 stay.
int32_t rs_map_event_id(int32_t id, int32_t task);

// Adds "address display" to "QeHosts" unless the line is there.
void hosts_add(const char* address, const char* display);
// Removes the line of the display; its line feed stays.
void hosts_remove(const char* display);

bool is_remote_nfs_task(const task_entry& e);
// Objects whose text QeLinkC keeps a copy of: -2 always, other negatives never.
int is_text_object(int32_t tree, int32_t object);
// Copies the word at `pos` (up to a blank, LF, CR or the end) into out
// (at most capacity - 1 units, terminated); advances pos past it and past
// an ending blank. The word's length.
long next_word(const char16_t* text, long* pos, char16_t* out, long capacity);

// The text readers on the current input frame: UTF-16 with the station's
// resource numbers in references turned into local ones, and 8-bit. Both
// always terminate within capacity; the units (bytes) stored.
long link_get_text16(char16_t* out, long capacity);
long link_get_text8(char* out, long capacity);
// A path from the frame with '\' turned into '/'. It comes from the station:
// the file service that uses it must confine it.
std::u16string read_frame_path();

}  // namespace qe::link
