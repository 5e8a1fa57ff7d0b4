// The .qvo format: parser (either byte order, versions 1 and 2), writer
// (version 2, little-endian), size check, loading and freeing.
//
// File layout: a 52-byte header; per element list a 48-byte list header, its
// 12-byte elements and their payloads in element order (texts with their
// terminator, kind 29 as UTF-8, kind 25 image data of the size in its word at
// 8); then, when the header's flag bit 0 is set, a 28-byte background record
// and its image data. Reference words (header 44 and 48, list header 44,
// background 24, element word 4 of payload kinds) are written as 0 and
// ignored when read.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "library/files/files.h"
#include "library/core/heap.h"
#include "library/text/text.h"
#include "library/vectors/vector_internal.h"

namespace {

static_assert(sizeof(vector_element) == QE_VO_ELEMENT_SIZE);
static_assert(offsetof(vector_element, value1) == 4 && offsetof(vector_element, value2) == 8);

constexpr size_t kHeaderWords = 11;  // values; two reference words follow
constexpr size_t kListWords = 12;
constexpr size_t kBackgroundWords = 7;
constexpr int32_t kNoBackground1 = -1;
constexpr int32_t kNoBackground2 = 254;
constexpr size_t kIconEntryDataSkip = 40;  // an info header in front of the vector object

static_assert((kHeaderWords + 2) * 4 == QE_VO_HEADER_SIZE && kListWords * 4 == QE_VO_LIST_HEADER_SIZE &&
              kBackgroundWords * 4 == QE_VO_BACKGROUND_SIZE);

// Header word offsets.
constexpr size_t kVersion = 0, kHeaderSize = 4, kFlags = 24, kListCount = 40;
// Offsets inside a list header and a background record.
constexpr size_t kListCountWord = 40, kBackgroundSizeWord = 20;

bool version_swapped(const uint8_t* data) { return static_cast<uint32_t>(qe::load_le32(data + kVersion)) > 0xFFFF; }

// Byte-order aware reading of one object's bytes, bounded by its size.
struct Source {
  const uint8_t* data;
  size_t size;
  bool swap;

  [[nodiscard]] int32_t word(size_t offset) const {
    const int32_t v = qe::load_le32(data + offset);
    return swap ? qe::swap32(v) : v;
  }
  [[nodiscard]] bool fits(size_t offset, uint64_t bytes) const { return offset <= size && bytes <= size - offset; }
  // Length of the zero-terminated text at offset, or -1 when it runs past the end.
  [[nodiscard]] long text_length(size_t offset) const {
    if (offset >= size) return -1;
    const void* end = std::memchr(data + offset, 0, size - offset);
    return end ? static_cast<long>(static_cast<const uint8_t*>(end) - (data + offset)) : -1;
  }
};

// Frees one element's payload and forgets its handle.
void free_payload(vector_element& e) {
  if (!qe::is_payload_kind(qe::element_kind(e))) return;
  if (void* block = qe_vector_handle_ptr(e.value1)) {
    qe_free(block);
    qe_vector_handle_remove(e.value1);
  }
  e.value1 = 0;
}

// The payload that follows element e at `pos`; advances pos. False on data that end early.
bool read_payload(const Source& src, size_t& pos, vector_element& e) {
  const int kind = qe::element_kind(e);
  if (src.swap) e.value2 = qe::swap32(e.value2);
  if (qe::is_text8_kind(kind) || kind == QE_GTEXTW) {
    const long length = src.text_length(pos);
    if (length < 0) return false;
    const char* text = reinterpret_cast<const char*>(src.data + pos);
    void* block = nullptr;
    if (kind == QE_GTEXTW) {
      // A UTF-8 text never needs more units than bytes.
      if (auto* wide = static_cast<qe_wchar*>(qe_alloc(2 * (length + 1)))) {
        utf8_to_wcs(text, wide);
        block = wide;
      }
    } else if ((block = qe_alloc(length + 1))) {
      std::memcpy(block, text, static_cast<size_t>(length));
    }
    e.value1 = qe_vector_handle_add(block);
    if (block && !e.value1) qe_free(block);
    pos += static_cast<size_t>(length) + 1;
    return true;
  }
  if (kind == QE_GBITMAP_MEM) {
    if (e.value2 < 0 || !src.fits(pos, static_cast<uint64_t>(e.value2))) return false;
    void* block = e.value2 > 0 ? qe_alloc(-static_cast<long>(e.value2)) : nullptr;
    if (block) std::memcpy(block, src.data + pos, static_cast<size_t>(e.value2));
    e.value1 = qe_vector_handle_add(block);
    if (block && !e.value1) qe_free(block);
    pos += static_cast<size_t>(e.value2);
    return true;
  }
  if (src.swap) e.value1 = qe::swap32(e.value1);
  return true;
}

// One element list at pos into `list`; false on data that end early.
bool read_list(const Source& src, size_t& pos, element_list& list) {
  if (!src.fits(pos, QE_VO_LIST_HEADER_SIZE)) return false;
  for (size_t k = 0; k < 10; ++k) list.values[k] = src.word(pos + 4 * k);
  const int32_t count = src.word(pos + kListCountWord);
  pos += QE_VO_LIST_HEADER_SIZE;
  if (count < 0 || !src.fits(pos, static_cast<uint64_t>(count) * QE_VO_ELEMENT_SIZE)) return false;
  if (count == 0) return true;
  auto* elements = static_cast<vector_element*>(qe_alloc(static_cast<long>(count) * QE_VO_ELEMENT_SIZE));
  if (!elements) return false;
  std::memcpy(elements, src.data + pos, static_cast<size_t>(count) * QE_VO_ELEMENT_SIZE);
  pos += static_cast<size_t>(count) * QE_VO_ELEMENT_SIZE;
  // Payload words hold file garbage: clear them before anything may free them.
  for (int32_t i = 0; i < count; ++i)
    if (qe::is_payload_kind(qe::element_kind(elements[i]))) elements[i].value1 = 0;
  list.elements = elements;
  list.count = count;
  for (int32_t i = 0; i < count; ++i)
    if (!read_payload(src, pos, elements[i])) return false;
  return true;
}

bool read_background(const Source& src, size_t& pos, vector_object& object) {
  if (!src.fits(pos, QE_VO_BACKGROUND_SIZE)) {
    object.flags &= ~QE_VO_BACKGROUND;
    return true;
  }
  auto* bg = static_cast<vector_background*>(qe_alloc(sizeof(vector_background)));
  if (!bg) return false;
  object.background = bg;
  bg->kind = src.word(pos);
  bg->width = src.word(pos + 4);
  bg->height = src.word(pos + 8);
  bg->value3 = src.word(pos + 12);
  bg->value4 = src.word(pos + 16);
  bg->size = src.word(pos + kBackgroundSizeWord);
  pos += QE_VO_BACKGROUND_SIZE;
  if (bg->size < 0 || !src.fits(pos, static_cast<uint64_t>(bg->size))) return false;
  if (bg->size > 0) {
    bg->image = qe_alloc(-static_cast<long>(bg->size));
    if (bg->image)
      std::memcpy(bg->image, src.data + pos, static_cast<size_t>(bg->size));
    else
      bg->size = 0;
  }
  pos += static_cast<size_t>(bg->size);
  return true;
}

// Version 1 stored the line attributes of a polygon in the polygon's start:
// they move to the polygon's first line-attribute element.
void upgrade_version1(vector_object& object) {
  if (static_cast<int64_t>(object.box_y) == 1 - static_cast<int64_t>(object.box_height) && object.box_x == 0)
    object.flags |= QE_VO_V1_BOX;
  const element_list& list = object.lists[0];
  for (int32_t i = 0; i < list.count; ++i) {
    if (qe::element_kind(list.elements[i]) != QE_GPOS_POLYGON) continue;
    for (int32_t j = i + 1; j < list.count; ++j) {
      if (list.elements[j].code == QE_GLINE) break;
      if (list.elements[j].code == QE_GLINEATTR) {
        list.elements[j].p2 = list.elements[i].p2;
        list.elements[j].p3 = list.elements[i].p3;
        break;
      }
    }
  }
}

vector_object* parse(const uint8_t* data, size_t size) {
  if (size < QE_VO_HEADER_SIZE) return nullptr;
  const Source src{data, size, version_swapped(data)};
  if (src.word(kHeaderSize) != QE_VO_HEADER_SIZE) return nullptr;
  auto* object = static_cast<vector_object*>(qe_alloc(sizeof(vector_object)));
  if (!object) return nullptr;
  int32_t* words[kHeaderWords] = {&object->version,    &object->header_size, &object->box_x,
                                  &object->box_y,      &object->box_width,   &object->box_height,
                                  &object->flags,      &object->attributes,  &object->total_size,
                                  &object->reserved,   &object->list_count};
  for (size_t k = 0; k < kHeaderWords; ++k) *words[k] = src.word(4 * k);
  size_t pos = QE_VO_HEADER_SIZE;
  const int32_t lists = object->list_count;
  // Each list needs its 48-byte header: a larger count cannot be genuine.
  if (lists > 0 && !src.fits(pos, static_cast<uint64_t>(lists) * QE_VO_LIST_HEADER_SIZE)) {
    qe_free(object);
    return nullptr;
  }
  object->list_count = lists > 0 ? lists : 1;
  object->lists = static_cast<element_list*>(qe_alloc(static_cast<long>(object->list_count) * sizeof(element_list)));
  bool ok = object->lists != nullptr;
  for (int32_t i = 0; ok && i < lists; ++i) ok = read_list(src, pos, object->lists[i]);
  if (ok && (object->flags & QE_VO_BACKGROUND)) ok = read_background(src, pos, *object);
  if (!ok) {
    qe_vector_object_free(object);
    return nullptr;
  }
  if (object->version == 1) upgrade_version1(*object);
  object->flags |= QE_VO_PARSED;
  return object;
}

// ---- Writing ----

// Collects the output, or only counts it.
class Sink {
 public:
  explicit Sink(std::vector<uint8_t>* out) : out_(out) {}
  void bytes(const void* p, size_t n) {
    if (out_) out_->insert(out_->end(), static_cast<const uint8_t*>(p), static_cast<const uint8_t*>(p) + n);
    total_ += n;
  }
  void word(int32_t v) {
    uint8_t b[4];
    qe::store_le32(b, v);
    bytes(b, 4);
  }
  [[nodiscard]] uint64_t total() const { return total_; }

 private:
  std::vector<uint8_t>* out_;
  uint64_t total_ = 0;
};

const char* text8_of(const vector_element& e) {
  const auto* text = static_cast<const char*>(qe_vector_handle_ptr(e.value1));
  return text ? text : "";
}

// Bytes of a kind-25 payload: the element's size, else the size of the image itself.
long image_payload_size(const vector_element& e) {
  const void* image = qe_vector_handle_ptr(e.value1);
  if (!image) return 0;
  if (e.value2 > 0) return e.value2;
  const long n = qe_get_image_size(image);
  return n > 0 && n <= std::numeric_limits<int32_t>::max() ? n : 0;
}

// A usable background record: written, and announced in the header.
const vector_background* written_background(const vector_object& object) {
  const vector_background* bg = object.background;
  if (!bg) return nullptr;
  const bool real = bg->kind != kNoBackground1 && bg->kind != kNoBackground2;
  return real || (object.flags & QE_VO_BACKGROUND) ? bg : nullptr;
}

int32_t list_count_of(const vector_object& object) { return object.lists ? std::max(object.list_count, 0) : 0; }
int32_t element_count_of(const element_list& list) { return list.elements ? std::max(list.count, 0) : 0; }

void emit_list(Sink& sink, const element_list& list, std::string& scratch) {
  const int32_t count = element_count_of(list);
  for (int32_t value : list.values) sink.word(value);
  sink.word(count);
  sink.word(0);
  for (int32_t i = 0; i < count; ++i) {
    const vector_element& e = list.elements[i];
    const int kind = qe::element_kind(e);
    uint8_t code = e.code & ~QE_GSELECTED;
    if (kind == QE_GGROUP || kind == QE_GGROUP_END) code &= ~QE_GMARKED;
    const uint8_t head[4] = {code, e.p1, e.p2, e.p3};
    sink.bytes(head, 4);
    sink.word(qe::is_payload_kind(kind) ? 0 : e.value1);
    // The size word must describe what follows, or readers lose their place.
    sink.word(kind == QE_GBITMAP_MEM ? static_cast<int32_t>(image_payload_size(e)) : e.value2);
  }
  for (int32_t i = 0; i < count; ++i) {
    const vector_element& e = list.elements[i];
    const int kind = qe::element_kind(e);
    if (qe::is_text8_kind(kind)) {
      const char* text = text8_of(e);
      sink.bytes(text, std::strlen(text) + 1);
    } else if (kind == QE_GTEXTW) {
      const auto* wide = static_cast<const qe_wchar*>(qe_vector_handle_ptr(e.value1));
      const size_t units = wide ? static_cast<size_t>(unicode_len(wide)) : 0;
      scratch.assign(3 * units + 1, '\0');
      const int n = wide ? wcs_to_utf8(wide, scratch.data()) : 0;
      sink.bytes(scratch.data(), static_cast<size_t>(n) + 1);
    } else if (kind == QE_GBITMAP_MEM) {
      const long n = image_payload_size(e);
      if (n > 0) sink.bytes(qe_vector_handle_ptr(e.value1), static_cast<size_t>(n));
    }
  }
}

// Everything after the header.
void emit_body(Sink& sink, const vector_object& object) {
  std::string scratch;
  const int32_t lists = list_count_of(object);
  for (int32_t i = 0; i < lists; ++i) emit_list(sink, object.lists[i], scratch);
  if (const vector_background* bg = written_background(object)) {
    const int32_t size = bg->image ? std::max(bg->size, 0) : 0;
    for (int32_t w : {bg->kind, bg->width, bg->height, bg->value3, bg->value4, size, 0}) sink.word(w);
    if (size > 0) sink.bytes(bg->image, static_cast<size_t>(size));
  }
}

void emit_header(Sink& sink, const vector_object& object, int32_t total) {
  int32_t flags = object.flags & ~(QE_VO_PARSED | QE_VO_BACKGROUND);
  if (written_background(object)) flags |= QE_VO_BACKGROUND;
  for (int32_t w : {2, QE_VO_HEADER_SIZE, object.box_x, object.box_y, object.box_width, object.box_height, flags,
                    object.attributes, total, object.reserved, list_count_of(object), 0, 0})
    sink.word(w);
}

uint64_t structure_size(const vector_object& object) {
  Sink sink(nullptr);
  emit_body(sink, object);
  return sink.total() + QE_VO_HEADER_SIZE;
}

// Size check of data in memory; limit is the length, or unbounded for data the
// caller vouches for.
long data_size(uint8_t* data, uint64_t limit, bool checked) {
  if (limit < QE_VO_HEADER_SIZE) return 0;
  const Source src{data, static_cast<size_t>(std::min<uint64_t>(limit, SIZE_MAX)), version_swapped(data)};
  if (src.word(kHeaderSize) != QE_VO_HEADER_SIZE) return 0;
  size_t pos = QE_VO_HEADER_SIZE;
  const int32_t lists = src.word(kListCount);
  for (int32_t l = 0; l < lists; ++l) {
    if (!src.fits(pos, QE_VO_LIST_HEADER_SIZE)) return 0;
    const int32_t count = src.word(pos + kListCountWord);
    pos += QE_VO_LIST_HEADER_SIZE;
    if (count < 0 || !src.fits(pos, static_cast<uint64_t>(count) * QE_VO_ELEMENT_SIZE)) return 0;
    const size_t element_start = pos;
    pos += static_cast<size_t>(count) * QE_VO_ELEMENT_SIZE;
    for (int32_t i = 0; i < count; ++i) {
      const uint8_t code = data[element_start + QE_VO_ELEMENT_SIZE * static_cast<size_t>(i)];
      if (code & QE_GMARKED) return 0;
      const int kind = code & QE_GKIND_MASK;
      if (qe::is_text8_kind(kind) || kind == QE_GTEXTW) {
        const long length = src.text_length(pos);
        if (length < 0) return 0;
        pos += static_cast<size_t>(length) + 1;
      } else if (kind == QE_GBITMAP_MEM) {
        const int32_t bytes = src.word(element_start + QE_VO_ELEMENT_SIZE * static_cast<size_t>(i) + 8);
        if (bytes < 0 || !src.fits(pos, static_cast<uint64_t>(bytes))) return 0;
        pos += static_cast<size_t>(bytes);
      }
    }
  }
  uint64_t size = pos;
  const bool background = src.word(kFlags) & QE_VO_BACKGROUND;
  if (checked && size == limit) {
    // No room for a background: the flag must not promise one.
    data[src.swap ? kFlags + 3 : kFlags] &= ~QE_VO_BACKGROUND;
  } else if (background) {
    if (!src.fits(pos, QE_VO_BACKGROUND_SIZE)) return 0;
    const int32_t bytes = src.word(pos + kBackgroundSizeWord);
    if (bytes < 0) return 0;
    size += QE_VO_BACKGROUND_SIZE + static_cast<uint64_t>(bytes);
  }
  if (size > limit || size > static_cast<uint64_t>(std::numeric_limits<long>::max())) return 0;
  return static_cast<long>(size);
}

}  // namespace

namespace qe {

bool read_whole_file(const qe_wchar* path, std::vector<uint8_t>& bytes) {
  const int id = qe_openW(path, QE_FILE_READ);
  if (id < 0) return false;
  const long size = qe_get_size(id);
  bool ok = size > 0 && size <= std::numeric_limits<int>::max();
  if (ok) {
    bytes.resize(static_cast<size_t>(size));
    ok = qe_read(id, bytes.data(), static_cast<int>(size)) == static_cast<int>(size);
  }
  qe_close(id);
  return ok;
}

bool looks_like_vector_object(const uint8_t* data, size_t size) {
  if (size < 8) return false;
  const Source src{data, size, version_swapped(data)};
  return src.word(kHeaderSize) == QE_VO_HEADER_SIZE;
}

bool looks_like_icon_file(const uint8_t* data, size_t size) {
  return size > 18 && data[0] == 0 && data[1] == 0 && data[2] == 1 && data[3] == 0 && data[4] != 0 &&
         data[5] == 0 && data[18] >= 22;
}

bool icon_vector_object(const uint8_t* data, size_t size, size_t& offset, size_t& available) {
  if (!looks_like_icon_file(data, size)) return false;
  const int entries = static_cast<int8_t>(data[4]);
  constexpr size_t kDirectory = 6, kEntry = 16;
  if (entries < 2 || kDirectory + kEntry * static_cast<size_t>(entries) > size) return false;
  const uint8_t* last = data + kDirectory + kEntry * static_cast<size_t>(entries - 1);
  if (last[1] >= last[0]) return false;  // height below width marks the vector entry
  uint32_t length = static_cast<uint32_t>(load_le32(last + 8));
  uint32_t start = static_cast<uint32_t>(load_le32(last + 12));
  if (length > 0xFFFFFF) start = static_cast<uint32_t>(swap32(static_cast<int32_t>(start)));
  if (start > size || size - start <= kIconEntryDataSkip) return false;
  offset = start + kIconEntryDataSkip;
  available = size - offset;
  return true;
}

}  // namespace qe

extern "C" {

QE_API vector_object* qe_vector_object_structur_get(const void* image, long size) {
  if (!image || size <= 0) return nullptr;
  const auto* data = static_cast<const uint8_t*>(image);
  const auto n = static_cast<size_t>(size);
  size_t offset = 0, available = 0;
  if (qe::icon_vector_object(data, n, offset, available)) return parse(data + offset, available);
  if (qe::looks_like_icon_file(data, n)) return nullptr;
  return parse(data, n);
}

QE_API vector_object* qe_vector_object_getW(const qe_wchar* path) {
  std::vector<uint8_t> bytes;
  if (!path || !qe::read_whole_file(path, bytes)) return nullptr;
  return qe_vector_object_structur_get(bytes.data(), static_cast<long>(bytes.size()));
}

QE_API long vector_object_size(void* data, long length) {
  if (!data) return 0;
  if (length == 0) {
    const uint64_t n = structure_size(*static_cast<const vector_object*>(data));
    return n > static_cast<uint64_t>(std::numeric_limits<int32_t>::max()) ? 0 : static_cast<long>(n);
  }
  if (length > 0) return data_size(static_cast<uint8_t*>(data), static_cast<uint64_t>(length), true);
  return data_size(static_cast<uint8_t*>(data), std::numeric_limits<int32_t>::max(), false);
}

QE_API long qe_vector_object_saveW(const void* target, vector_object* object, int flags) {
  if (!object) return -1;
  if (const vector_background* bg = object->background;
      bg && bg->kind != kNoBackground1 && bg->kind != kNoBackground2)
    object->flags |= QE_VO_BACKGROUND;
  const uint64_t size = structure_size(*object);
  if (size > static_cast<uint64_t>(std::numeric_limits<int32_t>::max())) return -1;
  object->version = 2;
  object->header_size = QE_VO_HEADER_SIZE;
  object->total_size = (flags & QE_VO_SAVE_NO_TOTAL) ? 0 : static_cast<int32_t>(size);
  if (!target) return static_cast<long>(size);

  std::vector<uint8_t> out;
  out.reserve(static_cast<size_t>(size));
  Sink sink(&out);
  emit_header(sink, *object, object->total_size);
  emit_body(sink, *object);
  const long n = static_cast<long>(out.size());
  if (flags & QE_VO_SAVE_MEMORY) {
    std::memcpy(const_cast<void*>(target), out.data(), out.size());
    return n;
  }
  if (flags & QE_VO_SAVE_HANDLE) {
    const int id = static_cast<int>(reinterpret_cast<intptr_t>(target));
    return qe_write(id, out.data(), static_cast<int>(n)) == n ? n : -1;
  }
  const int id = qe_creatW(static_cast<const qe_wchar*>(target), QE_FILE_READ | QE_FILE_WRITE);
  if (id < 0) return -1;
  const bool written = qe_write(id, out.data(), static_cast<int>(n)) == n;
  qe_close(id);
  return written ? n : -1;
}

QE_API int qe_vector_object_free(vector_object* object) {
  if (!object) return -1;
  if (object->lists) {
    for (int32_t i = 0; i < object->list_count; ++i) {
      element_list& list = object->lists[i];
      if (!list.elements) continue;
      for (int32_t k = 0; k < list.count; ++k) free_payload(list.elements[k]);
      qe_free(list.elements);
    }
    qe_free(object->lists);
  }
  if (object->background) {
    if (object->background->image) qe_free(object->background->image);
    qe_free(object->background);
  }
  qe_free(object);
  return 0;
}

}  // extern "C"
