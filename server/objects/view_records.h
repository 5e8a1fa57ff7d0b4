// The view records of memory-list mode 3.
#pragma once
#include <cstddef>
#include <cstdint>

namespace qe {

// A graphic box's view record (its flags, whole area, view, type and two
// texts; the zoom factor when above 1, else 1) or a bitmap's 12 words of
// image size and visible part (1); other types 0x07049902 and -1.
int32_t write_view_record(int32_t tree, int32_t number, uint8_t* out, size_t room);
// Sets the error word of mode 3's wrong type; -1.
int32_t view_error(int line);

}  // namespace qe
