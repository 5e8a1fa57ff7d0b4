#include "server/vector/gbox/element_stream.h"

#include <cstring>

#include "library/core/heap.h"
#include "server/objects/gbox_images.h"
#include "server/render/pictures/bitmap_files.h"
#include "server/vector/gbox/element_lists.h"

namespace qe {
namespace {

constexpr size_t kElementBytes = 12;

bool texted(int kind) { return kind == kVText || kind == kVTextW || kind == kVBitmap || kind == kVName; }

// The units of a zero-terminated text at p within `room` bytes, or -1.
long text_units(const uint8_t* p, size_t room, size_t unit) {
  for (size_t at = 0; at + unit <= room; at += unit)
    if (p[at] == 0 && (unit == 1 || p[at + 1] == 0)) return long(at / unit);
  return -1;
}

}  // namespace

bool parse_element_chunk(const uint8_t* chunk, int32_t items, size_t room, bool raw, std::vector<StreamElement>* out) {
  size_t at = 0;
  for (int32_t i = 0; i < items; ++i) {
    at = (at + 3) & ~size_t(3);
    if (at > room || room - at < kElementBytes) return false;
    StreamElement s;
    std::memcpy(&s.e, chunk + at, kElementBytes);
    at += kElementBytes;
    const int kind = kind_of(s.e);
    // Ids in the pointer word carry no text; the client sends one only behind a pointer.
    if (!raw && texted(kind) && _qe_addr_check(s.e.value1)) {
      const size_t unit = kind == kVText || kind == kVTextW ? 2 : 1;
      const long n = text_units(chunk + at, room - at, unit);
      if (n < 0) return false;
      s.has_text = true;
      if (unit == 2) {
        const size_t keep = std::min(size_t(n), kStreamTextUnits);
        s.text.resize(keep);
        std::memcpy(s.text.data(), chunk + at, keep * 2);
      } else {
        s.name.assign(reinterpret_cast<const char*>(chunk + at), std::min(size_t(n), kStreamNameBytes));
      }
      at += (size_t(n) + 1) * unit;
    }
    out->push_back(std::move(s));
  }
  return true;
}

int32_t payload_copy(const void* bytes, size_t size) {
  void* block = qe_alloc(long(size));
  if (!block) return 0;
  std::memcpy(block, bytes, size);
  const int32_t h = qe_vector_handle_add(block);
  if (h == 0) qe_free(block);
  return h;
}

namespace {

void free_payload(int32_t* word) {
  if (!_qe_addr_check(*word)) return;
  if (void* p = qe_vector_handle_ptr(*word)) {
    qe_free(p);
    qe_vector_handle_remove(*word);
  }
  *word = 0;
}

}  // namespace

void free_gbox_image(vector_element* e) {
  if (!e) return;
  switch (kind_of(*e)) {
    case kVText: case kVTextW: case kVName: free_payload(&e->value1); break;
    case kVBitmapMem:
      restore_element_image(e);  // a decoded picture first gives its data back
      free_payload(&e->value1);
      break;
    case kVBitmap:
      free_payload(&e->value1);
      // The loaded picture may be a bitmap pool's, which only loses a reference.
      if (_qe_addr_check(e->value2)) {
        auto* picture = static_cast<uint8_t*>(qe_vector_handle_ptr(e->value2));
        qe_vector_handle_remove(e->value2);
        free_bitmap(picture, nullptr, nullptr, 0);
      }
      e->value2 = 0;
      break;
    default: break;
  }
}

void free_gbox_elements(vector_element* elements, int32_t count) {
  if (!elements) return;
  for (int32_t i = 0; i < count; ++i) free_gbox_image(&elements[i]);
  qe_free(elements);
}

}  // namespace qe
