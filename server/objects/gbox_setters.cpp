// set_bitmap on graphic boxes and lines: the box's picture, its vector
// object, its extra block and the data of its image elements.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "gbox_images.h"
#include "image_data.h"
#include "image_setters.h"
#include "library/vectors/vector.h"
#include "lookup.h"
#include "server/core/memory.h"
#include "server/render/object_redraw.h"
#include "server/render/pictures/display_images.h"
#include "server/objects/refresh_rects.h"
#include "server/objects/window_areas.h"
#include "server/vector/gbox/clip_lists.h"
#include "server/vector/gbox/draw_call.h"
#include "server/vector/gbox/element_boxes.h"
#include "server/vector/gbox/name_table.h"
#include "server/vector/gbox/raster_caches.h"
#include "server/vector/gbox/rect_redraw.h"
#include "server/vector/gbox/refresh_rects.h"
#include "server/vector/gbox/screen_copy.h"
#include "server/vector/gbox/view_geometry.h"
#include "server/vector/gbox/view_state.h"
#include "set_handlers.h"

namespace qe {
namespace {

constexpr int32_t kExtraBytes = 500;
constexpr int32_t kElementSlack = 1024;
constexpr int32_t kElementNumber = 0xffffff;  // below the kind's sign and transfer bits

void draw_new(obj_rec* o, gbox_rec* box) {
  gbox_free_cache(box);
  gbox_set_draw_new(box);
  if (!obj_hidden(o)) _obj_draw(o);
}

int32_t box_picture(obj_rec* o, gbox_rec* box, const Incoming& in, int32_t size, const char* shared_name) {
  if (!box->picture) {
    box->picture = static_cast<image_rec*>(mem_alloc(sizeof(image_rec)));
    if (!box->picture) return set_fail(kAllocErrorWord);
  }
  // The raster holds the old picture: a new one is drawn with the whole box.
  const int32_t flags = box->stored[kGboxFlagsWord];
  const uint8_t* old = box->picture->pixels;
  gbox_set_draw_new(box);
  const int32_t result = bmp_into_record(o, box->picture, in, size, shared_name);
  if (box->picture->pixels == old)
    box->stored[kGboxFlagsWord] = (box->stored[kGboxFlagsWord] & ~kGboxDrawNew) | (flags & kGboxDrawNew);
  return result;
}

// The new object is read before the old one goes: data that are no vector
// object leave the box as it was.
int32_t box_vector_object(obj_rec* o, gbox_rec* box, const Incoming& in, int32_t size) {
  const int64_t n = std::abs(int64_t(size));
  if (n == 0) {
    // No data takes the object away, as a box without content shows nothing.
    restore_gbox_images(box);
    free_gbox_items(box);
    qe_vector_object_free(static_cast<vector_object*>(box->vector_object));
    box->vector_object = nullptr;
    box->stored[24] = 0;
    draw_new(o, box);
    return 0;
  }
  uint8_t* data = receive_block(in, n, 0);
  if (!data) return -1;
  vector_object* vo = qe_vector_object_structur_get(data, long(n));
  mem_free(data);
  if (!vo) return set_fail(kErrBmpHeader);
  restore_gbox_images(box);
  free_gbox_items(box);
  qe_vector_object_free(static_cast<vector_object*>(box->vector_object));
  // Elements of its own would hide the new object's.
  checked_free(box->elements);
  box->elements = nullptr;
  box->element_count = 0;
  box->vector_object = vo;
  box->stored[24] = int32_t(n);
  o->attr &= ~kAttrVectorFromPool;
  draw_new(o, box);
  return 0;
}

int32_t box_extra(obj_rec* o, gbox_rec* box, const Incoming& in, int32_t size) {
  const int64_t n = std::abs(int64_t(size));
  if (n == 0) {
    checked_free(box->extra);
    box->extra = nullptr;
    return 1;
  }
  uint8_t* data = receive_block(in, n, 0);
  if (!data) return -1;
  if (!box->extra) box->extra = static_cast<uint8_t*>(mem_alloc(kExtraBytes));
  if (box->extra) std::memcpy(box->extra, data, size_t(std::min<int64_t>(n, kExtraBytes)));
  mem_free(data);
  if (!box->extra) return set_fail(kAllocErrorWord);
  redraw_changed(o, false);
  return 0;
}

// A change that left room for this picture drew everything else: only the
// places it kept and the picture's own are drawn. False when that cannot be.
bool draw_pending(obj_rec* o, gbox_rec* box, int32_t number) {
  GboxViewState& st = gbox_view_state(box);
  if (st.pending.empty()) return false;
  std::vector<QeRect> pending;
  pending.swap(st.pending);
  if (!box->raster_cache || !box->element_boxes || (box->stored[kGboxFlagsWord] & kGboxDrawNew)) return false;
  auto* list = static_cast<QeRect*>(mem_alloc(long(pending.size() * sizeof(QeRect))));
  if (!list) return false;
  std::copy(pending.begin(), pending.end(), list);
  int32_t n = int32_t(pending.size());
  gbox_redraw_range(o, number, number + 1, &list, &n, false);
  if (!obj_hidden(o)) gbox_show_raster_rects(o, list, n);
  mem_free(list);
  return true;
}

int32_t box_image_element(obj_rec* o, gbox_rec* box, int32_t number, const Incoming& in, int32_t size) {
  // Decoded pictures give their elements back the data they were sent.
  restore_gbox_images(box);
  int32_t count = 0;
  vector_element* elements = gbox_element_array(box, &count);
  if (!elements || number >= count || (elements[number].code & QE_GKIND_MASK) != QE_GBITMAP_MEM)
    return set_fail(kErrImageCombination);
  const int64_t n = std::abs(int64_t(size));
  uint8_t* data = receive_block(in, n, kElementSlack);
  if (!data) return -1;
  vector_element& e = elements[number];
  if (void* old = qe_vector_handle_ptr(e.value1)) {
    (void)qe_vector_handle_remove(e.value1);
    drop_image_cache_entry(old);
    mem_free(old);
  }
  e.value1 = qe_vector_handle_add(data);
  e.value2 = int32_t(n);
  if (!draw_pending(o, box, number)) draw_new(o, box);
  return 0;
}

}  // namespace

int32_t gbox_data(obj_rec* o, int32_t kind, const Incoming& in, int32_t size, const char* shared_name) {
  gbox_rec* box = gbox_of_object(o);
  if (!box || kind == -1) return set_fail(kErrImageCombination);
  if (kind < 0) return box_image_element(o, box, kind & kElementNumber, in, size);
  if ((kind & 0xff) == 0) return box_picture(o, box, in, size, shared_name);
  if (kind == 6) return box_vector_object(o, box, in, size);
  if (kind == 20) return box_extra(o, box, in, size);
  return set_fail(kErrImageCombination);
}


bool gbox_redraw_entries(obj_rec* o, const int32_t* entries, int32_t count) {
  gbox_rec* box = gbox_of_object(o);
  if (!box) return false;
  bool places = box->raster_cache && !(box->stored[kGboxFlagsWord] & kGboxDrawNew) && !gbox_pixel_zoom(box);
  for (int32_t i = 0; places && i < count; ++i) places = gbox_entry_has_place(box, entries[i]);
  if (!places) {
    gbox_set_draw_new(box);
    return false;
  }
  // The drawing adds the places the entries leave and those they take.
  (void)draw_g_obj(o, kDrawAnimate | kDrawPartial | kDrawCacheOnly, 0, kAllElements, nullptr, 0, entries, count);
  int32_t n = box->refresh_count;
  QeRect* list = box->refresh_rects;
  box->refresh_rects = nullptr, box->refresh_count = 0;
  if (n > 1) list = compact_rects(list, &n);
  gbox_show_raster_rects(o, list, n);
  mem_free(list);
  return true;
}

// Lines are drawn from their own style and name no elements: the entries are
// taken from the transfer and change nothing.
int32_t line_animation(obj_rec*, const Incoming& in, int32_t size) {
  const int64_t n = std::abs(int64_t(size));
  uint8_t* data = receive_block(in, n, 0);
  if (!data) return n ? -1 : 0;
  mem_free(data);
  return 0;
}

}  // namespace qe
