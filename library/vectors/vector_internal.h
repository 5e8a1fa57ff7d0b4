// Internals of the vector-object module shared by its sources, the transport and tests.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "library/images/bitmap.h"
#include "library/objects/objects.h"
#include "library/resources/resources.h"
#include "library/objects/windows.h"
#include "library/transport/transport.h"
#include "library/vectors/graphic.h"
#include "library/vectors/vector.h"


namespace qe {

// Sends the queued property changes; the transport calls it at every qe_flush,
// after the queued requests went out.
void vector_properties_flush();
// Number of property changes waiting for the next flush.
[[nodiscard]] int vector_properties_pending();

// The calls the property queue makes to the server, replaceable for tests.
struct VectorPropertyCalls {
  int (*set_data)(int tree, int object, int kind, const void* data, long size) = qe_set_data;
  int (*rs_name)() = qe_rs_name;
  int (*rs_change)(intptr_t name_or_id) = qe__rs_change;
  int (*flush)() = qe_flush;
};
void set_vector_property_calls(const VectorPropertyCalls& calls);

// Little-endian access to file bytes.
[[nodiscard]] inline int32_t load_le32(const uint8_t* p) {
  return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                              static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
}
inline void store_le32(uint8_t* p, int32_t value) {
  const auto v = static_cast<uint32_t>(value);
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
  p[2] = static_cast<uint8_t>(v >> 16);
  p[3] = static_cast<uint8_t>(v >> 24);
}
[[nodiscard]] inline int32_t swap32(int32_t value) {
  return static_cast<int32_t>(__builtin_bswap32(static_cast<uint32_t>(value)));
}

[[nodiscard]] inline int element_kind(const vector_element& e) { return e.code & QE_GKIND_MASK; }
// Kinds whose word at 4 refers to a payload (8-bit text, image, 16-bit text, name).
[[nodiscard]] inline bool is_text8_kind(int kind) { return kind == QE_GTEXT || kind == QE_GNAME; }
[[nodiscard]] inline bool is_payload_kind(int kind) {
  return is_text8_kind(kind) || kind == QE_GTEXTW || kind == QE_GBITMAP_MEM;
}

// Reads a whole file; false when it cannot be opened or read, or is empty.
[[nodiscard]] bool read_whole_file(const qe_wchar* path, std::vector<uint8_t>& bytes);

// Where a vector object starts inside an icon file (the last directory entry,
// lower than wide, carries it 40 bytes into its data); the offset and the
// bytes available from there, or false when the data are no such icon file.
[[nodiscard]] bool icon_vector_object(const uint8_t* data, size_t size, size_t& offset, size_t& available);
// The image-type tests this module needs: a vector object header, an icon file.
[[nodiscard]] bool looks_like_vector_object(const uint8_t* data, size_t size);
[[nodiscard]] bool looks_like_icon_file(const uint8_t* data, size_t size);

// Preview helpers (pure parts of qe_vector_object_previewW).
struct ViewBox {
  int x, y, width, height;
  int flags;
};
// The view that shows `box` in an object of the given size: extended along one
// axis to the object's aspect ratio when the box is larger than the object.
[[nodiscard]] ViewBox preview_view(int box_x, int box_y, int box_w, int box_h, int object_w, int object_h);
// Removes the elements of the first list that precede its first figure start
// or group start; returns the number removed.
int preview_trim_leading(vector_object& object);

}  // namespace qe
