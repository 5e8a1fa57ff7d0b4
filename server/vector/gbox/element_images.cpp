#include "server/vector/gbox/element_images.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "library/core/heap.h"
#include "server/core/memory.h"
#include "server/core/request_loop.h"
#include "server/objects/gbox_images.h"
#include "server/objects/object.h"
#include "server/objects/resources.h"
#include "server/render/pictures/bitmap_files.h"
#include "server/render/pictures/bitmap_palettes.h"
#include "server/render/pictures/object_images.h"
#include "server/render/pictures/vector_images.h"
#include "server/vector/gbox/bmp_data.h"
#include "server/vector/gbox/element_lists.h"
#include "server/vector/gbox/name_table.h"
#include "server/win32/display_open.h"

// The client library's image API after the server's headers.
#include "library/core/heap.h"
#include "library/images/bitmap.h"

namespace qe {
namespace {

int64_t decodes = 0;
int64_t cache_limit = kImageCacheLimit;
int32_t nesting = 0;

// Vector objects drawn as pictures may draw pictures in turn.
struct Nested {
  Nested() { ++nesting; }
  ~Nested() { --nesting; }
  Nested(const Nested&) = delete;
  Nested& operator=(const Nested&) = delete;
};

bool is_gzip(const uint8_t* d, int64_t n) { return n >= 2 && d[0] == 0x1f && d[1] == 0x8b; }

// A decoded picture whose headers and rows lie within its block; the block
// itself, else it is freed and null comes back.
uint8_t* checked_bmp(uint8_t* bmp, int64_t size) {
  BmpLayout layout{};
  if (bmp && size > 0 && read_bmp_layout(bmp, size, &layout, false) && layout.info.width > 0 && layout.rows > 0)
    return bmp;
  mem_free(bmp);
  return nullptr;
}

// A copy of BMP data; 8-bit pictures take the server's palette on 8-bit displays.
uint8_t* plain_bmp(const uint8_t* data, int64_t size) {
  auto* copy = static_cast<uint8_t*>(mem_alloc(long(size)));
  if (!copy) return nullptr;
  std::memcpy(copy, data, size_t(size));
  copy = checked_bmp(copy, size);
  if (copy && screen_state().bits <= 8) (void)map_bitmap_palette(copy, nullptr, 0);
  return copy;
}

// The size a BMP block states, as far as its header goes.
int64_t bmp_size(const uint8_t* bmp) {
  qe_bitmap_fileheader file{};
  qe_bitmap_infoheader info{};
  if (!bmp || qe_read_bitmap_structur(intptr_t(bmp), &file, &info) < 0) return 0;
  return int64_t(file.size);
}

}  // namespace

uint8_t* decode_element_picture(const uint8_t* data, int64_t size, bool compressed, int32_t width,
                                int32_t height) {
  if (!data || size <= 0 || size > INT32_MAX || width <= 0 || height <= 0 || nesting >= kImageNestLimit)
    return nullptr;
  ++decodes;
  const Nested nested;
  if (compressed || is_gzip(data, size)) {
    int32_t n = 0;
    uint8_t* bmp = load_bmp_data(data, int32_t(size), 0, 0, kNoClip, kNoClip, kNoClip, kNoClip, &n, false);
    return checked_bmp(bmp, n);
  }
  // The type is read from the first bytes: too short a block is no picture.
  if (size < 16) return nullptr;
  long n = 0;
  switch (qe_get_image_type(data)) {
    case QE_IMAGE_BMP: return plain_bmp(data, size);
    case QE_IMAGE_PNG: {
      uint8_t* bmp = static_cast<uint8_t*>(qe_convert_png_to_bmp(data, long(size), &n, 0));
      return checked_bmp(bmp, n);
    }
    case QE_IMAGE_JPEG: {
      uint8_t* bmp = static_cast<uint8_t*>(qe_convert_jpeg_to_bmp(data, long(size), &n, 0));
      return checked_bmp(bmp, n);
    }
    case QE_IMAGE_ICON_FILE: {
      uint8_t* bmp = static_cast<uint8_t*>(qe_convert_icon_to_bmp(data, long(size), &n, nullptr, 0));
      return checked_bmp(bmp, n);
    }
    case QE_IMAGE_VECTOR_OBJECT: {
      uint8_t* bmp = render_vector_to_bitmap(data, long(size), width, height, &n, false);
      return checked_bmp(bmp, n);
    }
    default: return nullptr;
  }
}

bool bitmap_mem_image(vector_element* e, int32_t width, int32_t height, bool keep, bool fresh, element_image* out) {
  *out = element_image{};
  if (!e || !_qe_addr_check(e->value1)) return false;
  if (decoded_element_image* kept = e->value2 == 0 ? decoded_image_of(e->value1) : nullptr) {
    if (!fresh) return (out->bmp = kept->bitmap) != nullptr;
    restore_element_image(e);
  }
  auto* data = static_cast<uint8_t*>(qe_vector_handle_ptr(e->value1));
  if (!data) return false;
  // Size 0: the picture is as large as its block.
  const int64_t stated = e->value2 < 0 ? -int64_t(e->value2) : int64_t(e->value2);
  const int64_t size = stated == 0 ? int64_t(_qe_block_room(data)) : stated;
  uint8_t* bmp = decode_element_picture(data, size, e->value2 < 0, width, height);
  if (!bmp) return false;
  const int64_t bytes = bmp_size(bmp);
  if (!keep || decoded_image_bytes() + bytes > cache_limit) {
    out->bmp = out->owned = bmp;
    return true;
  }
  auto* record = static_cast<decoded_element_image*>(mem_alloc(sizeof(decoded_element_image)));
  if (!record) {
    out->bmp = out->owned = bmp;
    return true;
  }
  *record = decoded_element_image{data, e->value2, bmp, nullptr, bytes};
  const int32_t handle = decoded_image_handle(record);
  if (!handle) {
    mem_free(record);
    out->bmp = out->owned = bmp;
    return true;
  }
  qe_vector_handle_remove(e->value1);
  e->value1 = handle, e->value2 = 0;
  out->bmp = bmp;
  return true;
}

bool bitmap_file_image(vector_element* e, bool keep, bool fresh, element_image* out) {
  *out = element_image{};
  if (!e) return false;
  if (fresh && _qe_addr_check(e->value2)) {
    auto* old = static_cast<uint8_t*>(qe_vector_handle_ptr(e->value2));
    qe_vector_handle_remove(e->value2);
    free_bitmap(old, nullptr, nullptr, 0);
    e->value2 = 0;
  }
  if (_qe_addr_check(e->value2)) return (out->bmp = static_cast<uint8_t*>(qe_vector_handle_ptr(e->value2)));
  const char* name = payload_text8(e->value1);
  // Names come from clients and files: the picture folders only.
  if (!name || !*name || name[0] == '/' || std::string(name).find("..") != std::string::npos) return false;
  ++decodes;
  uint8_t* bmp = load_bitmap(-1, name, 0);
  if (!bmp) return false;
  const int32_t handle = keep ? qe_vector_handle_add(bmp) : 0;
  if (handle) {
    e->value2 = handle;
    out->bmp = bmp;
  } else {
    out->bmp = out->pool_ref = bmp;  // free_bitmap frees or drops the reference
  }
  return true;
}

namespace {

// The picture of a BITMAP_FROM while its resource is current.
uint8_t* picture_from(int32_t resource, int32_t kind, int32_t id, image_rec** shared) {
  RscScope scope;
  if (resource != 255 && resource != current_rsc()) {
    // An index naming no loaded resource names no picture either.
    const rsc_rec* r = rsc_slot(resource);
    if (!r || !r->name || rs_change(resource) < 0) return nullptr;
  }
  return get_object_bitmap(kind, id, 0, shared);
}

}  // namespace

bool bitmap_from_image(const vector_element& e, element_image* out) {
  *out = element_image{};
  const uint32_t v = uint32_t(e.value1);
  const int32_t resource = int32_t(v >> 24), kind = int8_t(v >> 16 & 0xff), id = int32_t(v & 0xffff);
  const int32_t saved_error = error_word;
  image_rec* shared = nullptr;
  uint8_t* bmp = picture_from(resource, kind, id, &shared);
  error_word = saved_error;  // the current resource is back as well
  if (!bmp) {
    close_bitmap_shm(shared);
    return false;
  }
  out->bmp = bmp;
  out->shared = shared;
  if (kind == QE_BITMAP_POOL) out->pool_ref = bmp;
  return true;
}

void release_element_image(element_image* image) {
  if (!image) return;
  if (image->owned) mem_free(image->owned);
  if (image->pool_ref && image->pool_ref != image->owned) free_bitmap(image->pool_ref, nullptr, nullptr, 0);
  close_bitmap_shm(image->shared);
  *image = element_image{};
}

int64_t gbox_image_decodes() { return decodes; }

void set_gbox_image_cache_limit(int64_t bytes) { cache_limit = bytes; }

}  // namespace qe
