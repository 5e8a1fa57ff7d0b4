#include "server/render/pictures/object_images.h"

#include <climits>
#include <cstdlib>
#include <map>
#include <utility>

// The object model first: its pool kinds are names the image header would take.
#include "server/objects/object.h"
#include "library/core/modules.h"
#include "library/images/bitmap.h"
#include "library/objects/objects.h"
#include "server/core/api_area_server.h"
#include "server/core/memory.h"
#include "server/core/request_loop.h"
#include "server/objects/area_rec.h"
#include "server/objects/lookup.h"
#include "server/objects/object_fonts.h"
#include "server/objects/resources.h"
#include "server/objects/task_registration.h"
#include "server/objects/trees.h"
#include "server/objects/window_areas.h"
#include "server/render/pictures/bitmap_files.h"
#include "server/render/pictures/bitmap_placement.h"
#include "server/render/pictures/display_images.h"
#include "server/core/design_load.h"
#include "server/render/icon_records.h"
#include "server/text/text_output.h"
#include "server/vector/gbox/bmp_data.h"
#include "server/vector/gbox/gbox_pictures.h"

namespace qe {
namespace {

constexpr int32_t kBuiltinSymbols = 40;
constexpr int32_t kIconWanted = 32;

const uint8_t* with_size(const uint8_t* image, long n, long* size) {
  if (size) *size = image ? n : 0;
  return image;
}

const uint8_t* fallback(long* size) { return with_size(icon_slot_image(QE_SYMBOL_QUESTION), kIconBufferBytes, size); }

// The display copy of an icon-table entry that is not a 766-byte icon image,
// made once per entry and kept while the entry holds the same data.
struct Converted {
  const void* source = nullptr;
  uint8_t* copy = nullptr;
  long size = 0;
};
std::map<std::pair<int32_t, int32_t>, Converted>& converted_icons() {
  static std::map<std::pair<int32_t, int32_t>, Converted> m;
  return m;
}

const uint8_t* icon_table_image(int32_t i, long* size) {
  const RscGlobals& g = rsc();
  if (!g.icons || i >= g.icon_count || !g.icons[i].data) return nullptr;
  const icon_entry& e = g.icons[i];
  const long stated = qe_get_image_size(e.data);
  const long n = e.size > 0 ? e.size : stated;
  if (qe_get_image_type(e.data) == QE_IMAGE_ICON_FILE && stated == kIconImageSize) return with_size(e.data, n, size);
  Converted& c = converted_icons()[{current_rsc(), i}];
  if (c.source != e.data || !c.copy) {
    mem_free(c.copy);
    c = {};
    const int32_t wanted = e.width > 0 ? e.width : kIconWanted;
    if (uint8_t* made = get_display_bitmap(e.data, int32_t(n), wanted, &c.size)) c = {e.data, made, c.size};
  }
  return c.copy ? with_size(c.copy, c.size, size) : with_size(e.data, n, size);
}

const uint8_t* pool_image(int32_t kind, int32_t number, long* size) {
  pool_entry* e = find_pool_item(kind, number);
  if (!e && kind == QE_VECTOR_OBJECT_POOL) e = find_pool_item(QE_ICON_POOL, number);
  if (!e || !e->data) return nullptr;
  const long n = e->size > 0 ? e->size : kIconBufferBytes;
  return with_size(static_cast<const uint8_t*>(e->data), n, size);
}

// The image slot of an icon object with its size.
const uint8_t* icon_object_image(const obj_rec* o, long* size) {
  const uint8_t* image = get_obj_image(o);
  if (!image) return nullptr;
  const RscGlobals& g = rsc();
  if (!(o->attr & (kAttrImageFromPool | kAttrVectorFromPool)) && o->structur >= 0 && o->structur < g.icon_count)
    return with_size(image, g.icons[o->structur].size > 0 ? g.icons[o->structur].size : kIconBufferBytes, size);
  const long stated = qe_get_image_size(image);
  return with_size(image, stated > 0 ? stated : kIconBufferBytes, size);
}

}  // namespace

void free_converted_icons(int32_t resource) {
  auto& m = converted_icons();
  for (auto it = m.lower_bound({resource, INT32_MIN}); it != m.end() && it->first.first == resource;) {
    // The window caches keep their own copies keyed by the source about to go.
    drop_image_cache_entry(it->second.source);
    mem_free(it->second.copy);
    it = m.erase(it);
  }
}

ImageRef unpack_image_ref(int32_t ref) {
  const uint32_t u = uint32_t(ref);
  return {int32_t(u & 0x7fff), int32_t(int8_t(uint8_t(u >> 16))), int32_t((u >> 24) & 0x7f)};
}

int32_t pack_image_ref(int32_t number, int32_t kind, int32_t resource) {
  return int32_t(0x80000000u | uint32_t(resource & 0x7f) << 24 | uint32_t(kind & 0xff) << 16 |
                 uint32_t(number & 0x7fff));
}

const uint8_t* object_image(int32_t resource, int32_t ref, long* size) {
  RscScope scope;
  const uint8_t* image = nullptr;
  if (ref >= 0) {
    if (resource >= 0 && resource != kCurrentResource && rs_change(resource) < 0) return fallback(size);
    image = icon_table_image(ref, size);
    return image ? image : fallback(size);
  }
  const ImageRef r = unpack_image_ref(ref);
  if (r.resource != kCurrentResource && rs_change(r.resource) < 0) return fallback(size);
  if (r.kind == QE_ICON_POOL || r.kind == QE_VECTOR_OBJECT_POOL) {
    image = pool_image(r.kind, r.number, size);
  } else if (r.kind == -1) {
    if (r.number < kBuiltinSymbols) image = with_size(icon_slot_image(r.number), kIconBufferBytes, size);
  } else if (const obj_rec* o = find_obj(r.kind, r.number); !o) {
    error_word = kErrImageNoObject;
  } else if (o->typ == QE_ICON || o->typ == QE_BICON) {
    image = icon_object_image(o, size);
  } else {
    error_word = kErrImageWrongType;
  }
  return image ? image : fallback(size);
}

const uint8_t* inline_image_data(const inline_image& image, long* size) {
  *size = 0;
  // Drawing a text leaves the error word as it was.
  const int32_t saved = error_word;
  const uint8_t* data = nullptr;
  switch (image.kind) {
    case InlineImageKind::builtin_slot:
      data = with_size(icon_slot_image(image.index), kIconBufferBytes, size);
      break;
    case InlineImageKind::task_icon: {
      size_t n = 0;
      data = with_size(task_icon(image.index, &n), long(n), size);
      break;
    }
    case InlineImageKind::object: {
      // Trees of 128 and above do not fit a packed reference's kind.
      RscScope scope;
      const obj_rec* o = rs_change(image.resource) >= 0 ? find_obj(image.tree, image.index) : nullptr;
      data = o ? icon_object_image(o, size) : nullptr;
      if (!data) data = fallback(size);
      break;
    }
    case InlineImageKind::icon_pool:
    case InlineImageKind::vector_pool: {
      const int32_t kind = image.kind == InlineImageKind::icon_pool ? QE_ICON_POOL : QE_VECTOR_OBJECT_POOL;
      data = object_image(image.resource, pack_image_ref(image.index, kind, image.resource), size);
      break;
    }
    case InlineImageKind::none:
      break;
  }
  error_word = saved;
  return data;
}

namespace {

bool in_memory_bmp(const void* data) {
  const auto* b = static_cast<const uint8_t*>(data);
  return (b[0] == 'B' && b[1] == 'M') || (b[0] == 'M' && b[1] == 'B');
}

// A picture held in a block of known size is used only when its headers stay
// inside the block: rows or a colour table beyond it are never read.
bool fits_block(const uint8_t* picture, int64_t size) {
  BmpLayout l{};
  return picture && size > 0 && read_bmp_layout(picture, size, &l, false);
}

// A pool or name-table entry as a picture: an in-memory BMP as it stands,
// other stored data read once. *as_stands tells which.
uint8_t* pool_picture(pool_entry* e, int32_t load_flags, bool* as_stands) {
  if (!e || !e->data) return nullptr;
  const int32_t stored = std::abs(e->size);
  if (!e->bmp) {
    auto* data = static_cast<uint8_t*>(e->data);
    if (in_memory_bmp(data)) {
      if (!fits_block(data, stored)) return nullptr;
      e->bmp = data;
    } else if (!(e->bmp = load_bmp_data(data, stored, load_flags))) {
      return nullptr;
    }
  }
  if (as_stands) *as_stands = e->bmp == e->data;
  ++e->ref_count, ++pool_bitmap_refs;
  return e->bmp;
}

// The bitmap-pool entry named by the object's text index, in the resource its
// active_color byte names (else the current one); no error word on a miss.
pool_entry* name_table_entry(const obj_rec* o) {
  RscScope scope;
  const rsc_rec* r = rsc_slot(o->active_color);
  if (r && r->name && o->active_color != current_rsc()) (void)rs_change(o->active_color);
  pool_entry* pool = nullptr;
  int32_t count = 0;
  if (!get_pool(QE_BITMAP_POOL, &pool, &count)) return nullptr;
  for (int32_t i = 0; i < count; ++i)
    if (pool[i].id == o->text) return &pool[i];
  return nullptr;
}

image_rec* bitmap_record(obj_rec* o) {
  RscGlobals& g = rsc();
  if (o->typ == QE_BITMAP)
    return g.images && o->structur >= 0 && o->structur < g.image_count ? &g.images[o->structur] : nullptr;
  return o->typ == QE_G_BOX ? gbox_bitmap_record(o) : nullptr;
}

void note_header(image_rec* rec, const uint8_t* picture) {
  qe_bitmap_fileheader file{};
  qe_bitmap_infoheader info{};
  if (qe_read_bitmap_structur(intptr_t(picture), &file, &info) < 0) return;
  rec->width = uint16_t(info.width), rec->height = uint16_t(info.height);
  rec->flags = uint16_t(info.bit_count > 31 ? rec->flags | kImage32Bit : rec->flags & ~kImage32Bit);
}

uint8_t* shared_picture(image_rec* rec, image_rec** out) {
  if (!rec->file_name) return nullptr;
  auto* view = static_cast<uint8_t*>(qe_shared_memory_open(rec->file_name));
  if (view && !fits_block(view, int64_t(display_module_size(rec->file_name)))) {
    (void)qe_shared_memory_close(rec->file_name);
    view = nullptr;
  }
  if (!view) {
    error_word = kErrBitmapNoShm;
    return nullptr;
  }
  rec->pixels = view;
  rec->flags |= kImageSharedModule;
  if (out) *out = rec;
  return view;
}

uint8_t* object_picture(obj_rec* o, int32_t load_flags, image_rec** out) {
  if (o->typ == QE_FIRSTOBJECT) return nullptr;  // windows keep no background picture record yet
  if (o->typ == QE_ICON || o->typ == QE_BICON) {
    if (const uint8_t* slot = get_obj_image(o)) return const_cast<uint8_t*>(slot);
    error_word = kErrBitmapNoSlot;
    return nullptr;
  }
  image_rec* rec = bitmap_record(o);
  if (!rec) {
    error_word = kErrBitmapNoRecord;
    return nullptr;
  }
  rec->flags &= uint16_t(~kImageSharedModule);
  uint8_t* picture = rec->pixels;
  if ((o->attr & QE_USE_BITMAPPOOL) && !picture && o->text >= 0) {
    bool as_stands = false;
    if (!(picture = pool_picture(name_table_entry(o), load_flags, &as_stands))) return nullptr;
    rec->flags = uint16_t(as_stands ? rec->flags | kImageLookedUp : rec->flags & ~kImageLookedUp);
    rec->pixels = picture;
  }
  if (!picture && !(o->handle & kHandleNoLoad)) {
    if (o->attr & QE_USE_SHAREDMEMORY)
      picture = shared_picture(rec, out);
    else if (o->typ == QE_BITMAP)
      picture = load_bitmap(o->structur, nullptr, (o->attr & kBitmapExactColours) ? 1 : 0);
  }
  if (picture) note_header(rec, picture);
  return picture;
}

}  // namespace

uint8_t* get_object_bitmap(int32_t kind, int32_t number, int32_t load_flags, image_rec** record) {
  if (kind == QE_BITMAP_POOL) {
    pool_entry* pool = nullptr;
    int32_t count = 0;
    if (!get_pool(QE_BITMAP_POOL, &pool, &count)) return nullptr;
    for (int32_t i = 0; i < count; ++i)
      if (pool[i].id == number) return pool_picture(&pool[i], load_flags, nullptr);
    return nullptr;
  }
  if (kind == QE_TASK_INFO) {
    if (number < 0 || number >= server_area().tasks()) return nullptr;
    size_t n = 0;
    return const_cast<uint8_t*>(task_icon(number, &n));
  }
  obj_rec* o = find_obj(kind, number);
  if (!o) {
    error_word = kErrBitmapNoRecord;
    return nullptr;
  }
  return object_picture(o, load_flags, record);
}

void* get_object_bitmap(obj_rec* o, const char** shared_name) {
  if (shared_name) *shared_name = nullptr;
  if (!o) return nullptr;
  image_rec* shared = nullptr;
  uint8_t* picture = object_picture(o, 0, &shared);
  if (shared) {
    // The caller closes the module by name; the record does not keep the view.
    shared->pixels = nullptr;
    shared->flags &= uint16_t(~kImageSharedModule);
    if (shared_name) *shared_name = shared->file_name;
  }
  return picture;
}

void close_bitmap_shm(image_rec* rec) {
  if (!rec || !(rec->flags & kImageSharedModule)) return;
  if (rec->file_name) (void)qe_shared_memory_close(rec->file_name);
  rec->pixels = nullptr;
  rec->flags &= uint16_t(~kImageSharedModule);
}

int32_t image_object_size(obj_rec* o, int32_t* x, int32_t* y, int32_t* w, int32_t* h) {
  int32_t ox = 0, oy = 0, width = 0, height = 0;
  image_rec* rec = o && o->typ == QE_BITMAP ? bitmap_record(o) : nullptr;
  if (rec) {
    // Records keep no border bytes: pictures get no 1-pixel border.
    const int32_t border = 0;
    const int32_t shown_w = int32_t(o->ext & 0xffff), shown_h = int32_t(o->ext >> 16);
    width = shown_w ? shown_w : int32_t(rec->width * get_obj_zoom_x(o));
    height = shown_h ? shown_h : int32_t(std::abs(int16_t(rec->height)) * get_obj_zoom_y(o));
    QeRect area{0, 0, o->width, o->height};
    int32_t rel_x = 0, rel_y = 0;
    area_rec a{};
    if (!(o->attr & QE_NO_FRAME) && calc_obj_work_area(o, &a, 0, 0) >= 0 && area_present(a.rect[kAreaClient])) {
      area = a.rect[kAreaClient];
      rel_x = area.x - a.rect[kAreaObject].x, rel_y = area.y - a.rect[kAreaObject].y;
    }
    if (o->attr & kBitmapFit) {
      int32_t sw = width, sh = height;
      if ((o->attr & kBitmapResizeProp) && rec->pixels) sw = rec->width, sh = std::abs(int16_t(rec->height));
      (void)fit_aspect(int32_t(o->attr), sw, sh, area.w, area.h, &width, &height);
    }
    if (o->attr & QE_BITMAP_CENTRED)
      ox = (area.w - width) / 2, oy = (area.h - height) / 2;
    else if (o->attr & QE_BITMAP_RT_ALIGNED)
      ox = area.w - width - border, oy = area.h - height - border;
    else if (o->attr & QE_BITMAP_RB_ALIGNED)
      ox = area.w - width - border;
    else if (o->attr & QE_BITMAP_LT_ALIGNED)
      oy = area.h - height - border;
    if (o->elements & 0x100) oy = 0;
    if (o->elements & 0x800) ox = 0;
    ox += rel_x, oy += rel_y;
  }
  if (x) *x = ox;
  if (y) *y = oy;
  if (w) *w = width;
  if (h) *h = height;
  return 0;
}

}  // namespace qe
