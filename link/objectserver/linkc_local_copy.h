// QeLinkC's local copy of its clients' objects: what a forwarded request and
// the station's answer change in it, and what the forwarder reads from it.
#pragma once

#include <cstdint>
#include <vector>

namespace qe::link {

// Applies the request (and, for an answered one, its answer) to the local
// copy: event modes, positions, descriptions, switch states, texts and icons.
// Called for every forwarded request once its answer is read, or once it is
// queued (result 0 then). The error word is left as it was.
void linkc_apply_local_copy(int32_t command, int32_t task, const intptr_t* slots, int32_t result);

// The name numbers (the 16-bit field at byte 2) of objects in the local copy,
// looked up in `resource` unless it is -1: object -1 gives those from the
// tree's first object up to the next window record, another the one object's.
// Empty when the copy does not hold them.
std::vector<uint16_t> linkc_local_names(int32_t resource, int32_t tree, int32_t object);

}  // namespace qe::link
