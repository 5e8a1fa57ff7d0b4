// Vector objects as pictures. Small icons are drawn larger and reduced
// smoothly, because thin lines and text drawn at 16 pixels lose too much.
#include "server/render/pictures/vector_images.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <utility>

#include "library/core/heap.h"
#include "server/core/request_loop.h"
#include "server/core/memory.h"
#include "server/objects/lookup.h"
#include "server/objects/resources.h"
#include "server/render/pictures/stretch_image.h"
#include "server/vector/gbox/object_boxes.h"
#include "server/vector/gbox/vector_objects.h"
#include "server/vector/surface.h"
#include "server/win32/draw_targets.h"
// After the server headers: it names a pool kind as a macro.
#include "library/images/bitmap.h"
#include "library/images/icon.h"

namespace qe {
namespace {

constexpr int kFlagRendererCall = 257;
constexpr int kFlagRendering = 283;
constexpr int32_t kIconPictureHeader = kIconHeaderSize + 40;
constexpr int32_t kLargestRender = 128;
constexpr int64_t kLargestBlock = INT32_MAX;

void put16(uint8_t* p, uint32_t v) { p[0] = uint8_t(v), p[1] = uint8_t(v >> 8); }
void put32(uint8_t* p, uint32_t v) { put16(p, v), put16(p + 2, v >> 16); }

// Flags set or cleared for one call, put back as they were.
class FlagsForCall {
 public:
  FlagsForCall(std::initializer_list<std::pair<int, int>> flags) {
    for (auto [flag, value] : flags) saved_[count_++] = {flag, state_flag(flag, value)};
  }
  ~FlagsForCall() {
    while (count_ > 0) state_flag(saved_[count_ - 1].first, saved_[count_ - 1].second), --count_;
  }

 private:
  std::pair<int, int> saved_[6];
  int count_ = 0;
};

bool has_text(const vector_object* o) {
  for (int32_t l = 0; l < o->list_count; ++l)
    for (int32_t i = 0; i < o->lists[l].count; ++i) {
      const int code = o->lists[l].elements[i].code & QE_GKIND_MASK;
      if (code == QE_GTEXTW || code == QE_GTEXT) return true;
    }
  return false;
}

// Icons draw from the object's own extent, kept between the width and twice
// it; small icons draw at four times their width and shrink afterwards.
int32_t icon_render_size(const vector_object* o, int32_t extent, int32_t width) {
  int32_t size = std::max(std::min({extent, kLargestRender, 2 * width}), width);
  if (width >= 32) size = width;
  else if (extent > width) size = 4 * width;
  if (size <= 48 && extent >= size && has_text(o)) size *= 2;
  return size;
}

void write_icon_header(uint8_t* h, int32_t width, int32_t height, uint32_t pixel_bytes) {
  put16(h + 2, 1), put16(h + 4, 1);  // an icon file of one image
  h[6] = uint8_t(width), h[7] = uint8_t(height);
  put16(h + 10, 1), put16(h + 12, 32);
  put32(h + 14, pixel_bytes + 40), put32(h + 18, kIconHeaderSize);
  uint8_t* info = h + kIconHeaderSize;
  put32(info, 40), put32(info + 4, uint32_t(width)), put32(info + 8, uint32_t(height));
  put16(info + 12, 1), put16(info + 14, 32), put32(info + 20, pixel_bytes);
}

void write_bmp_header(uint8_t* h, int32_t width, int32_t height, uint32_t pixel_bytes) {
  qe_bitmap_fileheader fh{0x4d42, pixel_bytes + QE_BMP_HEADER_SIZE, 0, 0, QE_BMP_HEADER_SIZE};
  qe_bitmap_infoheader ih{40, width, height, 1, 32, 0, pixel_bytes, 0, 0, 0, 0};
  qe_write_bitmap_structur(reinterpret_cast<intptr_t>(h), &fh, &ih);
}

// The object drawn on a cleared surface of w x h; its pixels as bottom-up rows
// in `out`. False when nothing could be drawn.
bool draw_offscreen(vector_object* o, int32_t extent_w, int32_t extent_h, int32_t w, int32_t h, uint8_t* out) {
  display_rec d{};
  d.bits_per_pixel = 32, d.width = w, d.height = h;
  d.bytes_per_line = w * 4;
  d.row_mode = 1;
  // A spare row and four bytes a row: the renderer may write one pixel past a run.
  auto* pixels = static_cast<uint8_t*>(mem_alloc((int64_t(w) * 4 + 4) * (int64_t(h) + 1)));
  if (!pixels) return false;
  surface_set_depth(pixels, kRowsTopDown, &d);
  const int32_t extent[4] = {o->box_x, o->box_y, extent_w, extent_h};
  bool drawn;
  {
    FlagsForCall rendering{{kFlagRendering, 1}};
    drawn = d.rows && draw_object_onto(o, extent, &d);
  }
  for (int32_t r = 0; drawn && r < h; ++r)
    std::memcpy(out + int64_t(h - 1 - r) * w * 4, pixels + d.rows[r], size_t(w) * 4);
  surface_free_bits(&d);
  mem_free(pixels);
  return drawn;
}

uint8_t* copy_bytes(const void* data, long size, long* size_out) {
  if (!data || size < 1) return nullptr;
  auto* copy = static_cast<uint8_t*>(mem_alloc_raw(size));
  if (!copy) return nullptr;
  std::memcpy(copy, data, size_t(size));
  if (size_out) *size_out = size;
  return copy;
}

// Icon images stored with size 0 are the 768-byte blocks of older files.
long stored_bytes(int32_t kind, const pool_entry* e) {
  if (kind == QE_ICON_POOL && e->size == 0 && e->data) return 768;
  return std::abs(e->size);
}

}  // namespace

uint8_t* render_vector_to_bitmap(const uint8_t* data, long size, int32_t width, int32_t height, long* size_out,
                                 bool icon_mode) {
  if (size_out) *size_out = 0;
  if (width < 1 || height < 1) return nullptr;
  // An icon is square: its picture is reduced to width x width.
  if (icon_mode) height = width;
  const int64_t pixel_bytes = int64_t(width) * height * 4;
  if (pixel_bytes + kIconPictureHeader > kLargestBlock) return nullptr;
  vector_object* o = get_vector_object(data, size);
  if (!o) return nullptr;
  auto* block = static_cast<uint8_t*>(mem_alloc(long(pixel_bytes + kIconPictureHeader)));
  if (!block) return qe_vector_object_free(o), nullptr;
  FlagsForCall call{{kFlagRendererCall, 1}, {185, 0}, {186, 0}, {235, 0}};
  int32_t extent_w = o->box_width, extent_h = o->box_height;
  if (width == height) extent_w = extent_h = std::max(extent_w, extent_h);
  int32_t render_w = width, render_h = height;
  if (icon_mode) render_w = render_h = icon_render_size(o, extent_w, width);
  const int32_t header = icon_mode ? kIconPictureHeader : QE_BMP_HEADER_SIZE;
  if (icon_mode) write_icon_header(block, width, height, uint32_t(pixel_bytes));
  else write_bmp_header(block, width, height, uint32_t(pixel_bytes));
  bool drawn = false;
  if (render_w == width && render_h == height) {
    drawn = draw_offscreen(o, extent_w, extent_h, width, height, block + header);
  } else if (auto* big = static_cast<uint8_t*>(mem_alloc(long(render_w) * render_h * 4))) {
    drawn = draw_offscreen(o, extent_w, extent_h, render_w, render_h, big);
    FlagsForCall smooth{{kFlagSmoothScaling, 1}};
    drawn = drawn && StretchImage(big, 32, render_w, render_w * 4, render_h, width, width, block + header);
    mem_free(big);
  }
  qe_vector_object_free(o);
  if (!drawn) return mem_free(block), nullptr;
  if (size_out) *size_out = long(pixel_bytes + header);
  return block;
}

uint8_t* copy_object_image(int32_t kind, int32_t index, long* size_out) {
  if (size_out) *size_out = 0;
  if (kind == QE_VECTOR_OBJECT_POOL) {
    const pool_entry* e = find_pool_item(QE_VECTOR_OBJECT_POOL, index);
    return e ? render_vector_to_bitmap(static_cast<const uint8_t*>(e->data), std::abs(e->size), 32, 32, size_out, true)
             : nullptr;
  }
  if (kind == QE_ICON_POOL) {
    const pool_entry* e = find_pool_item(QE_ICON_POOL, index);
    return e ? copy_bytes(e->data, stored_bytes(QE_ICON_POOL, e), size_out) : nullptr;
  }
  const obj_rec* o = find_obj(kind, index);
  if (!o) {
    error_word = kErrNoImageObject;
    return nullptr;
  }
  if (o->attr & (kAttrImageFromPool | kAttrVectorFromPool)) {
    const int32_t pool = o->attr & kAttrImageFromPool ? QE_ICON_POOL : QE_VECTOR_OBJECT_POOL;
    const pool_entry* e = find_pool_item(pool, o->structur);
    return e ? copy_bytes(e->data, stored_bytes(pool, e), size_out) : nullptr;
  }
  const RscGlobals& g = rsc();
  if (o->structur < 0 || o->structur >= g.icon_count || !g.icons || !g.icons[o->structur].data) return nullptr;
  const icon_entry& icon = g.icons[o->structur];
  return copy_bytes(icon.data, icon.size > 0 ? icon.size : QE_ICON_IMAGE_SIZE, size_out);
}

}  // namespace qe
