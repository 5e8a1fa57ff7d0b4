// The picture codecs for the web display, apart from the server's object
// headers whose names the codec header shares.
#pragma once
#include <cstdint>

namespace qe {

// Encodes 32-bit rows (top first) as JPEG or PNG into `out`; the bytes
// written, 0 or less on failure.
long encode_picture(uint8_t** rows, int32_t width, int32_t height, bool jpeg, uint8_t* out, long capacity);

}  // namespace qe
