#include "server/render/pictures/bitmap_files.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "library/core/heap.h"
#include "library/files/files.h"
#include "server/core/builtin_files.h"
#include "server/core/memory.h"
#include "server/objects/lookup.h"
#include "server/objects/object.h"
#include "server/objects/resources.h"
#include "server/objects/text_queries.h"
#include "server/render/display_rec.h"
#include "server/render/pictures/bitmap_palettes.h"
#include "server/render/pictures/display_images.h"
#include "server/render/server_palette.h"

namespace qe {
namespace {

constexpr size_t kNameMax = 255;
constexpr size_t kPathMax = 511;
constexpr int32_t kOpenMode = 1024;
constexpr int kForceMappingFlag = 24;
// Larger picture files are not read: a picture of this size is far beyond any screen.
constexpr long kFileMax = 256L << 20;
// Enough bytes for qe_get_image_type to tell every kind apart.
constexpr int64_t kTypeBytes = 19;

// Calls f(pool, pool count, images, image count) for every loaded resource,
// the current one through its working variables, until f answers true.
template <typename F>
bool each_loaded_rsc(F f) {
  for (int32_t n = 0; n < rsc_slot_count(); ++n) {
    rsc_rec* s = rsc_slot(n);
    if (!s || !s->name) continue;
    if (n == current_rsc()) {
      RscGlobals& g = rsc();
      if (f(g.bitmap_pool, g.bitmap_pool_count, g.images, g.image_count)) return true;
    } else if (f(s->bitmap_pool, s->bitmap_pool_count, s->images, s->image_count)) {
      return true;
    }
  }
  return false;
}

// The first pool entry whose picture is `bitmap` (or, with `stored`, whose stored bytes are).
pool_entry* pool_entry_of(const uint8_t* bitmap, bool stored) {
  pool_entry* found = nullptr;
  each_loaded_rsc([&](pool_entry* pool, int32_t count, image_rec*, int32_t) {
    for (int32_t i = 0; pool && i < count && !found; ++i)
      if (pool[i].bmp == bitmap || (stored && pool[i].data == bitmap)) found = &pool[i];
    return found != nullptr;
  });
  return found;
}

void free_tables(image_rec& rec) {
  mem_free(rec.color_map);
  mem_free(rec.palette_holds);
  mem_free(rec.alpha_plane);
  rec.color_map = rec.palette_holds = rec.alpha_plane = nullptr;
}

// Reads the whole open file; null (nothing kept) unless every byte came.
uint8_t* read_whole(int32_t id, int64_t* size) {
  const long n = qe_get_size(id);
  if (n <= 0 || n > kFileMax) return nullptr;
  auto* bytes = static_cast<uint8_t*>(mem_alloc(n));
  long got = 0;
  while (bytes && got < n) {
    const int part = qe_read(id, bytes + got, int(n - got));
    if (part <= 0) break;
    got += part;
  }
  if (got != n) {
    mem_free(bytes);
    return nullptr;
  }
  *size = n;
  return bytes;
}

// PNG and JPEG files become BMP images; one whose conversion fails is refused
// rather than read as a BMP image.
uint8_t* convert_by_type(const char* name, uint8_t* bytes, int64_t* size) {
  const int type = qe_get_bitmap_formatA(name);
  if (type != QE_IMAGE_PNG && type != QE_IMAGE_JPEG) return bytes;
  long out = 0;
  void* image;
  if (type == QE_IMAGE_PNG) {
    image = qe_convert_png_to_bmp(bytes, long(*size), &out, 0);
  } else {
    // A JPEG is decoded at the size of the surface being drawn.
    const display_rec* d = cur_shadow_display;
    if (d) qe_set_image_size(d->width, d->height);
    image = qe_convert_jpeg_to_bmp(bytes, long(*size), &out, 0);
    if (d) qe_set_image_size(0, 0);
  }
  if (image != bytes) mem_free(bytes);
  if (!image || out <= 0) {
    if (image != bytes) mem_free(image);
    return nullptr;
  }
  *size = out;
  return static_cast<uint8_t*>(image);
}

uint8_t* read_picture_file(const char* name, int64_t* size) {
  const int32_t id = open_bitmap_file(name);
  if (id < 0) return nullptr;
  uint8_t* bytes = read_whole(id, size);
  qe_close(id);
  return bytes ? convert_by_type(name, bytes, size) : nullptr;
}

uint8_t* read_builtin(const char* name, int64_t* size) {
  int32_t n = 0;
  if (!get_builtin_file(name, 1, &n, 0, nullptr) || n <= 0) return nullptr;
  void* block = mem_alloc(n);
  if (block && !get_builtin_file(name, 1, nullptr, 0, block)) {
    mem_free(block);
    return nullptr;
  }
  *size = n;
  return static_cast<uint8_t*>(block);
}

enum class Kind { refused, bmp, other };

// BMP images are checked whole; icon files and vector objects go to their
// own readers unchanged; anything else is refused.
Kind picture_kind(const uint8_t* image, int64_t size, BmpLayout* layout) {
  if (bitmap_header_override) return read_bmp_layout(image, size, layout) ? Kind::bmp : Kind::refused;
  if (size < kTypeBytes) return Kind::refused;
  const int type = qe_get_image_type(image);
  if (type == QE_IMAGE_BMP) return read_bmp_layout(image, size, layout) ? Kind::bmp : Kind::refused;
  return type == QE_IMAGE_ICON_FILE || type == QE_IMAGE_VECTOR_OBJECT ? Kind::other : Kind::refused;
}

image_rec* image_at(int32_t index) {
  RscGlobals& g = rsc();
  return g.images && index >= 0 && index < g.image_count ? &g.images[index] : nullptr;
}

}  // namespace

bool read_bmp_layout(const uint8_t* block, int64_t size, BmpLayout* out, bool use_override) {
  const bool override = use_override && bitmap_header_override;
  const uint8_t* head = override ? bitmap_header_override : block;
  if (!head || !out) return false;
  if (!override && size >= 0 && size < QE_BMP_HEADER_SIZE) return false;
  BmpLayout l{};
  if (qe_read_bitmap_structur(intptr_t(head), &l.file, &l.info) < 0) return false;
  const qe_bitmap_infoheader& i = l.info;
  const int bits = i.bit_count;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return false;
  if (i.size != 40 || !(i.compression == 0 || (i.compression == 3 && bits > 8))) return false;
  if (i.width < 1 || i.height == 0 || i.height == std::numeric_limits<int32_t>::min()) return false;
  l.pixel_offset = l.file.offset;
  if (l.pixel_offset < QE_BMP_HEADER_SIZE) return false;
  l.rows = std::llabs(int64_t(i.height));
  l.line_bytes = (int64_t(i.width) * bits + 31) / 32 * 4;
  if (bits <= 8) {
    l.table_slots = int32_t(std::min<int64_t>(256, (l.pixel_offset - QE_BMP_HEADER_SIZE) / 4));
    const uint32_t stated = i.colors_used ? i.colors_used : i.colors_important;
    if (stated > uint32_t(l.table_slots)) return false;  // more colours than the table holds
    l.colors = stated ? int32_t(stated) : l.table_slots;
  }
  if (l.line_bytes > (std::numeric_limits<int64_t>::max() - l.pixel_offset) / l.rows) return false;
  if (size >= 0 && l.pixel_offset + l.line_bytes * l.rows > size) return false;
  *out = l;
  return true;
}

std::string bitmap_file_path(const char* name) {
  if (!name || !*name || std::strlen(name) > kNameMax) return {};
  std::string path = std::strpbrk(name, "\\/") ? std::string(name) : get_rscpath() + "/RSC/BITMAP/" + name;
  if (path.size() < 4 || qe_get_bitmap_formatA(path.c_str()) == QE_IMAGE_OTHER) path += ".bmp";
  return path.size() > kPathMax ? std::string() : path;
}

int32_t open_bitmap_file(const char* name) {
  const std::string path = bitmap_file_path(name);
  return path.empty() ? -1 : qe_openA(path.c_str(), kOpenMode);
}

uint8_t* load_bitmap(int32_t index, const char* name, int32_t flags) {
  if (index >= 0) {
    const image_rec* rec = image_at(index);
    name = rec ? rec->file_name : nullptr;
  }
  if (!name || !*name || std::strlen(name) > kNameMax) return nullptr;
  int64_t size = 0;
  uint8_t* image = read_builtin(name, &size);
  if (!image) image = read_picture_file(name, &size);
  if (!image) return nullptr;
  BmpLayout layout{};
  const Kind kind = picture_kind(image, size, &layout);
  if (kind == Kind::refused) {
    mem_free(image);
    return nullptr;
  }
  if (image_rec* rec = image_at(index)) {
    // A picture loaded before is given back rather than lost.
    if (rec->pixels && rec->pixels != image) free_bitmap(rec->pixels, rec->color_map, rec->palette_holds, rec->flags & 1);
    rec->pixels = nullptr;
    free_tables(*rec);
    rec->flags &= uint16_t(~(kImagePaletteHeld | kImageMapNoFree | kImage32Bit));
    if (kind == Kind::bmp && layout.info.bit_count >= 32) rec->flags |= kImage32Bit;
  }
  bool mapped = false;
  if (kind == Kind::bmp && server_palette().depth <= 8) {
    const int32_t mode = test_state_flag(kForceMappingFlag) ? 1 : (flags & 1);
    mapped = map_bitmap_palette(image, nullptr, mode) == 1;
  }
  // The mapping let messages run: the table may have moved.
  if (image_rec* rec = image_at(index)) {
    // Only a picture that was mapped holds palette entries to give back.
    if (mapped) rec->flags |= kImagePaletteHeld;
    rec->pixels = image;
    rec->flags &= uint16_t(~kImageSharedModule);
  }
  return image;
}

void free_bitmap(uint8_t* bitmap, uint8_t* color_map, uint8_t* palette_holds, int32_t flags) {
  if (!bitmap && !color_map) return;
  if (flags & 1) release_bitmap_palette(bitmap, color_map, palette_holds);
  if (!bitmap) return;
  if (pool_entry_of(bitmap, true))
    release_bitmap_ref(bitmap);
  else
    mem_free(bitmap);
}

void release_bitmap_ref(uint8_t* bitmap) {
  pool_entry* e = bitmap ? pool_entry_of(bitmap, false) : nullptr;
  // A picture that was never handed out has no reference to drop.
  if (!e || e->ref_count <= 0) return;
  --e->ref_count;
  --pool_bitmap_refs;
  if (e->ref_count > 0) return;
  drop_image_cache_entry(e->bmp);
  drop_image_cache_entry(e->data);
  if (e->bmp != e->data) mem_free(e->bmp);
  e->bmp = nullptr;
  each_loaded_rsc([bitmap](pool_entry*, int32_t, image_rec* images, int32_t count) {
    for (int32_t i = 0; images && i < count; ++i) {
      if (images[i].pixels != bitmap) continue;
      images[i].pixels = nullptr;
      mem_free(images[i].color_map);
      images[i].color_map = nullptr;
    }
    return false;
  });
}

void free_bitmap_pixels(image_rec* rec, uint8_t* bitmap) {
  if (!rec) return;
  if (rec->color_map && (rec->flags & kImagePaletteHeld))
    release_bitmap_palette(bitmap, rec->color_map, rec->palette_holds);
  free_tables(*rec);
  rec->flags &= uint16_t(~kImagePaletteHeld);
}

void release_object_bitmap(obj_rec* obj) {
  image_rec* rec = obj && obj->typ == QE_BITMAP ? image_at(obj->structur) : nullptr;
  if (!rec) return;
  // Only a picture the object loaded from its file goes: it can be loaded
  // again. Pool pictures, shared modules and pictures given as data stay.
  const bool loaded = rec->pixels && rec->file_name && *rec->file_name && !(rec->flags & kImageSharedModule) &&
                      !(obj->attr & kAttrImageFromPool);
  if (loaded) {
    free_bitmap(rec->pixels, rec->color_map, rec->palette_holds, rec->flags & kImagePaletteHeld);
    rec->pixels = nullptr;
  } else if (rec->flags & kImagePaletteHeld) {
    release_bitmap_palette(rec->pixels, rec->color_map, rec->palette_holds);
  }
  free_tables(*rec);
  rec->flags &= uint16_t(~kImagePaletteHeld);
}

}  // namespace qe
