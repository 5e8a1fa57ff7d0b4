// Single pixels of icons and bitmaps: edit_bitmap_pixels and its command
// set_pixels (116).
#include <algorithm>
#include <cstring>
#include <vector>

#include "image_setters.h"
#include "library/core/heap.h"
#include "lookup.h"
#include "object_fonts.h"
#include "resources.h"
#include "set_handlers.h"
#include "server/core/handlers.h"
#include "server/core/memory.h"
#include "server/core/request_loop.h"
#include "server/core/window_stack.h"
#include "server/forms/draw_env.h"
#include "server/render/draw2d.h"
#include "server/render/object_draw.h"
#include "server/render/object_redraw.h"
#include "server/render/pictures/bitmap_draw.h"
#include "server/render/pictures/bitmap_files.h"
#include "server/render/pictures/bitmap_objects.h"
#include "server/render/pictures/display_images.h"
#include "server/render/pictures/object_images.h"
#include "server/render/server_palette.h"
#include "server/render/visible_pieces.h"
#include "server/win32/draw_targets.h"
#include "trees.h"
#include "window_areas.h"

namespace qe {
namespace {

constexpr int32_t kIconSide = 32;
constexpr size_t kIconTable = 62;    // 16 BGRA entries after the directory and info header
constexpr size_t kIconPixels = 126;  // 4-bit pixels, then the AND mask
constexpr size_t kIconMask = kIconPixels + 512;
constexpr int32_t kEmptySide = 100;
constexpr int32_t kEmptyBytes = 11078;
constexpr size_t kClientRecord = 12;
constexpr int32_t kMostCells = 64;  // more written cells redraw the whole object
constexpr uint32_t kAttrFitting = 0x80 | 0x800, kAttrResizing = 0x2000 | 0x10, kAttrEditable = 0x400;
constexpr int16_t kScrollBars = 0x900;

int32_t fail(int32_t word) {
  error_word = word;
  return -1;
}

uint32_t pack_rgb(uint8_t r, uint8_t g, uint8_t b) { return uint32_t(r) << 24 | uint32_t(g) << 16 | uint32_t(b) << 8; }

// The image being edited: its pixel rows and colour table.
struct Raster {
  uint8_t* pixels = nullptr;   // first stored row
  int64_t stride = 0;
  int32_t width = 0, height = 0, bits = 0;
  const uint8_t* table = nullptr;  // BGRA entries
  int32_t table_size = 0;
  uint8_t* mask = nullptr;     // icons only
  uint8_t** alpha = nullptr;   // bitmaps only: the record's plane
};

// The RGB a written colour value stands for.
void colour_rgb(uint32_t colour, uint8_t* r, uint8_t* g, uint8_t* b) {
  if (is_palette_index(int32_t(colour))) {
    const uint32_t e = palette_entry(int32_t(colour));
    *b = uint8_t(e), *g = uint8_t(e >> 8), *r = uint8_t(e >> 16);
  } else {
    *r = packed_red(int32_t(colour)), *g = packed_green(int32_t(colour)), *b = packed_blue(int32_t(colour));
  }
}

uint8_t nearest_entry(const Raster& ras, uint32_t colour) {
  uint8_t r, g, b;
  colour_rgb(colour, &r, &g, &b);
  int32_t best = 0, best_distance = INT32_MAX;
  for (int32_t i = 0; i < ras.table_size; ++i) {
    const uint8_t* e = ras.table + 4 * i;
    const int32_t db = e[0] - b, dg = e[1] - g, dr = e[2] - r;
    const int32_t d = db * db + dg * dg + dr * dr;
    if (d < best_distance) best = i, best_distance = d;
  }
  return uint8_t(best);
}

bool icon_raster(obj_rec* o, Raster* ras) {
  uint8_t** ref = get_obj_image_ref(o);
  if (!ref || !*ref) return false;
  if (o->structur >= 0 && !(o->attr & (kAttrImageFromPool | kAttrVectorFromPool)) &&
      o->structur < rsc().icon_count && rsc().icons[o->structur].size < int32_t(kIconImageBytes))
    return false;
  uint8_t* icon = *ref;
  ras->pixels = icon + kIconPixels;
  ras->stride = kIconSide / 2;
  ras->width = ras->height = kIconSide;
  ras->bits = 4;
  ras->table = icon + kIconTable;
  ras->table_size = 16;
  ras->mask = icon + kIconMask;
  return true;
}

bool bitmap_raster(obj_rec* o, Raster* ras) {
  image_rec* r = bitmap_object_record(o);
  if (!r) return false;
  const char* shared = nullptr;
  auto* bmp = static_cast<uint8_t*>(get_object_bitmap(o, &shared));
  if (shared) {
    // Pixels of a module are not kept by the record; a copy is edited from now on.
    (void)bmp;
    return false;
  }
  if (!bmp) {
    bmp = create_empty_bitmap(0);
    if (!bmp) return false;
    r->pixels = bmp, r->pixel_size = kEmptyBytes;
    r->width = r->height = kEmptySide;
  }
  BmpLayout lay{};
  if (!read_bmp_layout(bmp, r->pixel_size > 0 ? r->pixel_size : -1, &lay, false)) return false;
  const int32_t bits = lay.info.bit_count;
  if (bits != 4 && bits != 8 && bits != 24 && bits != 32) return false;
  ras->pixels = bmp + lay.pixel_offset;
  ras->stride = lay.line_bytes;
  ras->width = lay.info.width;
  ras->height = int32_t(lay.rows);
  ras->bits = bits;
  ras->table = bits <= 8 ? bmp + 14 + lay.info.size : nullptr;
  ras->table_size = bits <= 8 ? lay.table_slots : 0;
  ras->alpha = &r->alpha_plane;
  drop_image_cache_entry(bmp);
  return true;
}

// Reads the pixel into rec and, when writing, stores the record's values.
void edit_one(Raster& ras, PixelRecord& rec, uint32_t flags) {
  const bool write = (flags & kPixelsWrite) != 0;
  const int64_t index = int64_t(rec.y) * ras.width + rec.x;
  uint8_t* row = ras.pixels + rec.y * ras.stride;
  uint8_t old_mask = 0;
  if (ras.mask) {
    uint8_t& m = ras.mask[index / 8];
    const uint8_t bit = uint8_t(1u << (index % 8));
    old_mask = (m & bit) ? 1 : 0;
    if (write) {
      const bool on = (flags & kPixelsMaskExact) ? rec.mask == 1 : rec.mask != 0;
      m = on ? uint8_t(m | bit) : uint8_t(m & ~bit);
    }
  }
  uint32_t old_colour = 0;
  uint8_t form = rec.form;
  if (ras.bits == 4) {
    uint8_t& p = row[rec.x / 2];
    const bool high = rec.x % 2 == 0;
    old_colour = high ? p >> 4 : p & 0x0f;
    if (write && rec.colour != 0xffffffffu)
      p = high ? uint8_t((p & 0x0f) | (rec.colour & 0x0f) << 4) : uint8_t((p & 0xf0) | (rec.colour & 0x0f));
  } else if (ras.bits == 8) {
    uint8_t& p = row[rec.x];
    old_colour = p;
    if (write && rec.colour != 0xffffffffu)
      p = (flags & kPixelsRawColour) || !ras.table ? uint8_t(rec.colour) : nearest_entry(ras, rec.colour);
  } else {
    uint8_t* p = row + int64_t(rec.x) * (ras.bits / 8);
    old_colour = pack_rgb(p[2], p[1], p[0]);
    if (write && rec.colour != 0xffffffffu) colour_rgb(rec.colour, &p[2], &p[1], &p[0]);
    form = 1;
  }
  if (ras.bits <= 8 && (rec.form & 0x3) && ras.table && int32_t(old_colour) < ras.table_size) {
    const uint8_t* e = ras.table + 4 * old_colour;
    old_colour |= pack_rgb(e[2], e[1], e[0]);
  }
  uint8_t old_alpha = 255;
  if (ras.alpha) {
    const size_t plane = size_t(ras.width) * size_t(ras.height);
    if (write && rec.alpha < 254 && !*ras.alpha) {
      *ras.alpha = static_cast<uint8_t*>(mem_alloc_raw(long(plane)));
      if (*ras.alpha) std::memset(*ras.alpha, 255, plane);
      else error_word = kAllocErrorWord;
    }
    if (*ras.alpha) {
      old_alpha = (*ras.alpha)[index];
      if (write) (*ras.alpha)[index] = rec.alpha;
    }
  }
  rec.colour = old_colour;
  rec.mask = old_mask;
  if (!write) rec.alpha = old_alpha;
  rec.form = form;
}

// The colour a pixel shows now: the packed colour of its table entry or bytes.
int32_t shown_colour(const Raster& ras, int32_t x, int32_t y) {
  const uint8_t* row = ras.pixels + y * ras.stride;
  if (ras.bits == 8) {
    const int32_t i = row[x];
    if (!ras.table || i >= ras.table_size) return i;
    const uint8_t* e = ras.table + 4 * i;
    return int32_t(pack_rgb(e[2], e[1], e[0]));
  }
  const uint8_t* p = row + int64_t(x) * (ras.bits / 8);
  return int32_t(pack_rgb(p[2], p[1], p[0]));
}

// Whether the picture is drawn unscrolled and unscaled at its zooms, without
// grid or translucent pixels: then a written pixel is one cell of it.
bool drawn_in_cells(obj_rec* o, const Raster& ras, int32_t count) {
  if (o->typ != QE_BITMAP || count > kMostCells || ras.bits < 8 || (ras.alpha && *ras.alpha) ||
      (o->attr & kAttrEditable) || (o->elements & kScrollBars) || bitmap_zoom_x(o) < 0 || bitmap_zoom_y(o) < 0)
    return false;
  // A picture that may be fitted to its box is scaled when sizes differ.
  const bool scales = (o->attr & kAttrResizing) || obj_zoom_active(tree_head(o), o);
  return !((o->attr & kAttrFitting) && scales);
}

// Fills the written pixels' cells on the screen; false when the object wants
// drawing whole.
bool draw_cells(obj_rec* o, const Raster& ras, const PixelRecord* records, int32_t count) {
  if (!drawn_in_cells(o, ras, count)) return false;
  const int32_t index = visible_window_index(o);
  obj_rec* head = index < 0 ? nullptr : window_stack()[size_t(index)].tree;
  if (!head || select_object_window(head) < 0) return true;
  draw_env* env = alloc_env();
  (void)select_window_area(head, 0);
  const DrawingState& ds = drawing_state();
  const int32_t zx = bitmap_zoom_x(o), zy = bitmap_zoom_y(o);
  int32_t ox = 0, oy = 0, w = 0, h = 0;
  (void)image_object_size(o, &ox, &oy, &w, &h);
  area_rec a{};
  QeRect inner{o->x + ds.origin_x, o->y + ds.origin_y, o->width, o->height};
  if (calc_obj_work_area(o, &a, ds.origin_x, ds.origin_y) == 0 && area_present(a.rect[kAreaClient]))
    inner = a.rect[kAreaClient];
  {
    const KeepDisplayClip keep;
    set_clip(&inner);
    // fill_area adds the drawing origin; the clip is the screen's.
    for (int32_t i = 0; i < count; ++i)
      fill_area(o->x + ox + zoomed_length(records[i].x, zx), o->y + oy + zoomed_length(records[i].y, zy),
                zoomed_length(1, zx), zoomed_length(1, zy), shown_colour(ras, records[i].x, records[i].y));
  }
  free_env(env);
  return true;
}

}  // namespace

int32_t edit_bitmap_pixels(obj_rec* o, PixelRecord* records, int32_t count, uint32_t flags) {
  if (!o || !_qe_addr_check(intptr_t(o))) return fail(kErrPixelType);
  Raster ras;
  const bool icon = o->typ == QE_ICON || o->typ == QE_BICON;
  if (!icon && o->typ != QE_BITMAP) return fail(kErrPixelType);
  if (!(icon ? icon_raster(o, &ras) : bitmap_raster(o, &ras))) return fail(kErrPixelType);
  int32_t done = 0;
  for (; done < count; ++done) {
    PixelRecord& rec = records[done];
    if (rec.x < 0 || rec.x >= ras.width || rec.y < 0 || rec.y >= ras.height) {
      error_word = kErrPixelPlace;
      break;
    }
    edit_one(ras, rec, flags);
  }
  if (!(flags & kPixelsWrite) || done == 0) return count;
  if (icon) drop_image_cache_entry(get_obj_image(o));
  if (!object_is_visible(o) || obj_hidden(o)) return count;
  if (!draw_cells(o, ras, records, done)) (void)redraw_obj(o);
  return count;
}

namespace handlers {

int32_t set_pixels(Call& c) {
  const int32_t count = c.arg[3];
  obj_rec* o = find_obj_writable(c.arg[0], c.arg[1]);
  if (!o) return -1;
  if (count <= 0 || c.arg[2] == 0) return -1;
  auto* client = static_cast<uint8_t*>(c.resolve(c.arg[2], size_t(count) * kClientRecord));
  if (!client) return fail_request(kWrongAddress, __LINE__);
  const bool write = c.arg[4] != 0;
  std::vector<PixelRecord> records(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i) {
    const uint8_t* p = client + i * kClientRecord;
    int16_t x, y;
    std::memcpy(&x, p, 2), std::memcpy(&y, p + 2, 2);
    PixelRecord& r = records[size_t(i)];
    r.x = x, r.y = y;
    std::memcpy(&r.colour, p + 4, 4);
    r.mask = p[8] == 1 ? 0 : 0xff;
    r.alpha = p[9], r.form = p[10];
  }
  const uint32_t flags = (write ? 1u : 0u) | kPixelsCells;
  const int32_t result = edit_bitmap_pixels(o, records.data(), count, flags);
  if (!write && result > 0) {
    for (int32_t i = 0; i < count; ++i) {
      uint8_t* p = client + i * kClientRecord;
      const PixelRecord& r = records[size_t(i)];
      std::memcpy(p + 4, &r.colour, 4);
      p[8] = r.mask, p[9] = r.alpha, p[10] = r.form;
    }
  }
  return result;
}

}  // namespace handlers
}  // namespace qe
