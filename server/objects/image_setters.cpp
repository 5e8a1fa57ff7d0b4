// set_bitmap (128): new image data for bitmap and icon objects, the image
// pools and the global image block; animation entries of graphic boxes and
// the colour keys of objects that show no image.
#include "image_setters.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "client_args.h"
#include "image_data.h"
#include "library/core/heap.h"
#include "library/core/modules.h"
#include "lookup.h"
#include "resources.h"
#include "server/core/design_load.h"
#include "server/core/handlers.h"
#include "server/core/memory.h"
#include "server/core/request_loop.h"
#include "server/render/object_colors.h"
#include "server/render/object_redraw.h"
#include "server/render/server_palette.h"
#include "server/render/pictures/bitmap_files.h"
#include "server/render/pictures/bitmap_objects.h"
#include "server/render/pictures/display_images.h"
#include "server/render/pictures/object_images.h"
#include "server/vector/gbox/raster_caches.h"
#include "server/vector/gbox/attr_eval.h"
#include "server/vector/gbox/name_table.h"
#include "server/vector/gbox/refresh_rects.h"
#include "library/vectors/vector.h"
#include "set_handlers.h"
#include "task_registration.h"
#include "text_setters.h"
#include "trees.h"

namespace qe {

int32_t set_fail(int32_t word) {
  error_word = word;
  return -1;
}

void redraw_changed(obj_rec* o, bool in_place) {
  if (obj_hidden(o)) return;
  if (in_place) (void)redraw_obj(o);
  else _obj_draw(o);
}

namespace {

constexpr int32_t kBitmapSlack = 1056;   // allocated beyond a received BMP
constexpr int32_t kPoolSlack = 1024;     // beyond a bitmap-pool picture
constexpr int32_t kHeaderBytes = 54;
constexpr int32_t kEmptyIconBytes = 768;
constexpr int32_t kKeyEntry = 44;        // key text, length at 40, value at 44
constexpr int32_t kKeyLength = 40;
constexpr int32_t kIconPoolRefs = int32_t(kAttrImageFromPool | kAttrVectorFromPool);
constexpr long kLargestImage = 256L << 20;

int32_t fail(int32_t word) { return set_fail(word); }

// The task's "Shared_<task>": a missing or short block gives zeros.
void read_shared(int32_t task, uint8_t* out, int64_t n) {
  char name[32];
  std::snprintf(name, sizeof name, "Shared_%ld", long(task));
  const auto* view = static_cast<const uint8_t*>(qe_shared_memory_open(name));
  if (view && int64_t(display_module_size(name)) >= n) {
    std::memcpy(out, view, size_t(n));
  } else {
    std::memset(out, 0, size_t(n));
    error_word = kErrSharedImage;
  }
  if (view) (void)qe_shared_memory_close(name);
}

}  // namespace

bool Incoming::read(uint8_t* out, int64_t n) const {
  if (n <= 0) return true;
  switch (from) {
    case From::memory:
      if (memory) std::memcpy(out, memory, size_t(n));
      else std::memset(out, 0, size_t(n));
      return true;
    case From::shared:
      read_shared(task, out, n);
      return true;
    case From::chunks:
      return receive_bulk_data(out, int32_t(n), 1) != nullptr;
  }
  return false;
}

uint8_t* receive_block(const Incoming& in, int64_t n, int64_t slack) {
  if (n < 0 || n > kLargestImage) return nullptr;
  auto* block = static_cast<uint8_t*>(mem_alloc(long(n + slack)));
  if (!block) {
    error_word = kAllocErrorWord;
    return nullptr;
  }
  if (in.read(block, n)) return block;
  mem_free(block);
  return nullptr;
}

namespace {

std::vector<uint8_t>& global_block() {
  static std::vector<uint8_t> block;
  return block;
}

std::unordered_map<const obj_rec*, ColourOverride>& overrides() {
  static std::unordered_map<const obj_rec*, ColourOverride> table;
  return table;
}

long bmp_size(const uint8_t* bmp) {
  if (!bmp || bmp[0] != 'B' || bmp[1] != 'M') return 0;
  uint32_t n;
  std::memcpy(&n, bmp + 2, 4);
  return long(n);
}

// ---- Bitmap objects ----

// Forgets the record's picture, its colour tables, its name and the blocks
// laid over the picture; a bitmap object also its pool and module bits.
void clear_image(obj_rec* o, image_rec* r) {
  drop_image_cache_entry(r->pixels);
  free_bitmap_pixels(r, r->pixels);
  if (!(r->flags & kImageSharedModule)) free_bitmap(r->pixels, nullptr, nullptr, 0);
  else close_bitmap_shm(r);
  checked_free(r->fit_bmp);
  checked_free(r->file_name);
  // These are sized for the old picture.
  checked_free(r->byte_map), checked_free(r->masks[0]), checked_free(r->masks[1]), checked_free(r->alpha_plane);
  r->byte_map = r->masks[0] = r->masks[1] = r->alpha_plane = nullptr;
  r->pixels = r->fit_bmp = nullptr;
  r->file_name = nullptr;
  r->pixel_size = 0;
  r->width = r->height = 0;
  r->flags = 0;
  r->shared_sum = 0;
  if (o->typ != QE_BITMAP) return;
  o->attr &= ~(QE_USE_BITMAPPOOL | QE_USE_SHAREDMEMORY | kAttrVectorFromPool);
  o->text = -1;
}

// A picture whose header claims more than its block holds is refused.
bool whole_bmp(const uint8_t* block, int64_t n, BmpLayout* layout) {
  return n >= kHeaderBytes && read_bmp_layout(block, n, layout, false);
}

// FNV-1a over the whole picture: a sum over the header alone would take a
// picture whose pixels changed for the one already shown.
uint64_t picture_sum(const uint8_t* p, size_t n) {
  uint64_t h = 0xcbf29ce484222325ull;
  for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 0x100000001b3ull;
  return h | 1;  // 0 means none
}

// The checksum of module `name`'s first n bytes; 0 when it is missing or short.
uint64_t module_sum(const char* name, int64_t n) {
  const auto* view = static_cast<const uint8_t*>(qe_shared_memory_open(name));
  if (!view) return 0;
  const uint64_t sum = int64_t(display_module_size(name)) >= n ? picture_sum(view, size_t(n)) : 0;
  (void)qe_shared_memory_close(name);
  return sum;
}

int32_t bitmap_from_shared_name(obj_rec* o, image_rec* r, const char* name, int64_t n) {
  if (!name || !*name) return fail(kErrImageCombination);
  const uint64_t sum = module_sum(name, n);
  if (sum && sum == r->shared_sum && (o->attr & QE_USE_SHAREDMEMORY) && r->file_name &&
      !std::strcmp(r->file_name, name))
    return 0;
  clear_image(o, r);
  r->file_name = mem_strdup(name);
  o->attr |= QE_USE_SHAREDMEMORY;
  const char* shared = nullptr;
  // Opening it once reads width and height into the record.
  if (get_object_bitmap(o, &shared) && shared) (void)qe_shared_memory_close(shared);
  r->shared_sum = sum;
  redraw_changed(o, true);
  return 0;
}

bool same_picture(const obj_rec* o, const image_rec* r, const uint8_t* block, int32_t size) {
  if (!r->pixels || (r->flags & kImageSharedModule) || (o->attr & QE_USE_BITMAPPOOL)) return false;
  const long present = bmp_size(r->pixels) ? bmp_size(r->pixels) : long(r->width) * r->height + 1078;
  return present == size &&
         std::memcmp(block + kHeaderBytes, r->pixels + kHeaderBytes, size_t(size - kHeaderBytes)) == 0;
}

// ---- Icon objects ----

}  // namespace

int32_t bmp_into_record(obj_rec* o, image_rec* r, const Incoming& in, int32_t size, const char* shared_name) {
  const bool bitmap = o->typ == QE_BITMAP;
  if (size < 0) {
    if (!bitmap) return fail(kErrImageCombination);
    return bitmap_from_shared_name(o, r, shared_name, -int64_t(size));
  }
  if (size == 0) {
    clear_image(o, r);
    redraw_changed(o, false);
    return 0;
  }
  uint8_t* block = receive_block(in, size, kBitmapSlack);
  if (!block) return -1;
  BmpLayout layout{};
  if (!whole_bmp(block, size, &layout)) {
    mem_free(block);
    return fail(kErrBmpHeader);
  }
  if (same_picture(o, r, block, size)) {
    mem_free(block);
    return 0;
  }
  clear_image(o, r);
  r->pixels = block;
  r->pixel_size = size;
  // BMP headers are little-endian, as this server's words are: the header stays as received.
  r->width = uint16_t(layout.info.width);
  r->height = uint16_t(std::abs(layout.info.height));
  if (layout.info.bit_count > 31) r->flags |= kImage32Bit;
  if (bitmap) (void)bitmap_object_view(o, nullptr);
  // A picture that does not cover its object leaves old pixels around it.
  const bool covers = layout.info.width >= o->width && std::abs(layout.info.height) >= o->height;
  redraw_changed(o, bitmap && covers);
  return 0;
}

icon_entry* private_icon(obj_rec* o) {
  RscGlobals& g = rsc();
  if ((o->attr & uint32_t(kIconPoolRefs)) || o->structur < 0 || o->structur >= g.icon_count) {
    const int32_t i = add_icon_entry();
    if (i < 0) return nullptr;
    o->attr &= ~uint32_t(kIconPoolRefs);
    o->structur = int16_t(i);
  }
  return &g.icons[o->structur];
}

namespace {

int32_t icon_data(obj_rec* o, const Incoming& in, int32_t size) {
  icon_entry* e = private_icon(o);
  if (!e) return fail(kAllocErrorWord);
  const int64_t n = std::abs(int64_t(size));
  uint8_t* block = receive_block(in, n, 0);
  if (!block && n > 0) return -1;
  drop_image_cache_entry(e->data);
  checked_free(e->data);
  e->data = block;
  e->size = int32_t(n);
  redraw_changed(o, false);
  return 0;
}

// ---- Colour keys ----

void apply_colour_key(ColourOverride& c, const char* key, int32_t value) {
  if (!std::strcmp(key, "COLOR") || !std::strcmp(key, "FILL_COLOR")) c.fill = value, c.valid |= kOverrideFill;
  else if (!std::strcmp(key, "LINE_COLOR")) c.line = value, c.valid |= kOverrideLine;
  else if (!std::strcmp(key, "TEXT_COLOR")) c.text = value, c.valid |= kOverrideText;
}

bool holds_colour_key(const uint8_t* data, int64_t n) {
  static constexpr char kKey[] = "COLOR";
  return n >= 5 && std::search(data, data + n, kKey, kKey + 5) != data + n;
}

int32_t colour_keys(obj_rec* o, const Incoming& in, int32_t size) {
  const int64_t n = std::abs(int64_t(size));
  uint8_t* block = receive_block(in, n, 1);
  if (!block) return n ? -1 : fail(kErrNoImageType);
  if (!holds_colour_key(block, n)) {
    mem_free(block);
    return fail(kErrNoImageType);
  }
  ColourOverride c = overrides()[o];
  // An entry whose value would run past the data ends the sequence.
  for (int64_t at = 0; at + kKeyEntry <= n;) {
    int32_t length, value = 0;
    std::memcpy(&length, block + at + kKeyLength, 4);
    if (length < 0 || at + kKeyEntry + length > n) break;
    char key[kKeyLength + 1] = {};
    std::memcpy(key, block + at, kKeyLength);
    std::memcpy(&value, block + at + kKeyEntry, size_t(std::min(length, 4)));
    apply_colour_key(c, key, value);
    at += kKeyEntry + length;
  }
  mem_free(block);
  // The fill goes where the drawing takes an object's own RGB background.
  if ((c.valid & kOverrideFill) && c.fill != -1)
    set_runtime_background(o, is_palette_index(c.fill) ? int32_t(palette_entry(c.fill) << 8) : c.fill);
  overrides()[o] = c;
  redraw_changed(o, true);
  return 0;
}

// ---- Animation entries of a graphic box ----

constexpr int32_t kAnimHeader = 44;  // name (32), group, kind, length
constexpr uint32_t kSwappedLength = 0xffffff;

uint32_t swap32(uint32_t v) { return __builtin_bswap32(v); }

bool is_text_code(int32_t kind) {
  const int32_t c = kind & 0xff;
  return c == 4 || c == 5 || c == 36 || c == 37;
}

// Each entry names elements and gives one attribute a value; the number of
// entries that changed something. An entry running past the data ends them.
int32_t animation_entries(obj_rec* o, const Incoming& in, int32_t size) {
  gbox_rec* box = gbox_of_object(o);
  if (!box) return fail(kErrImageCombination);
  const int64_t n = std::abs(int64_t(size));
  uint8_t* block = receive_block(in, n, 0);
  if (!block) return n ? -1 : 0;
  std::vector<int32_t> changed;
  bool full = false;
  for (int64_t at = 0; at + kAnimHeader <= n;) {
    char name[33] = {};
    std::memcpy(name, block + at, 32);
    uint32_t words[3];
    std::memcpy(words, block + at + 32, sizeof words);
    const bool swapped = words[2] > kSwappedLength;
    if (swapped)
      for (uint32_t& w : words) w = swap32(w);
    const int32_t kind = int32_t(words[1]), length = int32_t(words[2]);
    if (length < 0 || at + kAnimHeader + length > n) break;
    const uint8_t* data = block + at + kAnimHeader;
    gbox_attr_value value;
    std::u16string text;
    if (is_text_code(kind)) {
      text.resize(size_t(length) / 2);
      std::memcpy(text.data(), data, text.size() * 2);
      if (swapped)
        for (char16_t& u : text) u = char16_t(__builtin_bswap16(uint16_t(u)));
      text = text.c_str();  // up to its terminator
      value.text = text.c_str();
    } else if (length >= 4) {
      uint32_t v;
      std::memcpy(&v, data, 4);
      value.number = int32_t(swapped ? swap32(v) : v);
    }
    if (kind & 0x400) gbox_free_cache(box);
    const int32_t c = kind & 0xff;
    full = full || c == 32 || (c >= 35 && c <= 39);
    int32_t entry = -1;
    if (gbox_set_element_attr(o, box, nullptr, 0, name, kind, value, true, &entry) == 1 &&
        std::find(changed.begin(), changed.end(), entry) == changed.end())
      changed.push_back(entry);
    at += kAnimHeader + length;
  }
  mem_free(block);
  // Changes of place or look redraw only the rectangles they touch.
  if (!changed.empty() && !obj_hidden(o) &&
      (full || !gbox_redraw_entries(o, changed.data(), int32_t(changed.size())))) {
    // Drawn anew as a whole: changes still noted would keep the drawing from
    // the screen, and a kept raster would be shown as it was.
    mem_free(box->changed_elements);
    box->changed_elements = nullptr, box->changed_elements_room = 0;
    gbox_set_draw_new(box);
    _obj_draw(o);
  }
  return int32_t(changed.size());
}

// ---- Pools ----

// Every image record of a loaded resource forgets a picture about to go.
void forget_pool_picture(pool_entry* e) {
  for (int32_t n = 0; n < rsc_slot_count(); ++n) {
    rsc_rec* s = rsc_slot(n);
    if (!s || !s->name) continue;
    const bool current = n == current_rsc();
    image_rec* images = current ? rsc().images : s->images;
    const int32_t count = current ? rsc().image_count : s->image_count;
    for (int32_t i = 0; images && i < count; ++i) {
      image_rec& r = images[i];
      if (!r.pixels || (r.pixels != e->data && r.pixels != e->bmp)) continue;
      free_bitmap_pixels(&r, r.pixels);
      r.pixels = nullptr;
    }
  }
  pool_bitmap_refs -= std::max(e->ref_count, 0);
  e->ref_count = 0;
  drop_image_cache_entry(e->bmp);
  drop_image_cache_entry(e->data);
  if (e->bmp != e->data) checked_free(e->bmp);
  e->bmp = nullptr;
}

bool refers_to_pool(const obj_rec* o, int32_t pool, int32_t id) {
  const bool image_pool = (o->attr & kAttrImageFromPool) != 0;
  switch (o->typ) {
    case QE_ICON:
    case QE_BICON:
      if (pool == QE_ICON_POOL) return image_pool && o->structur == id;
      return pool == QE_VECTOR_OBJECT_POOL && (o->attr & kAttrVectorFromPool) && o->structur == id;
    case QE_BITMAP:
      return pool == QE_BITMAP_POOL && image_pool && o->text == id;
    case QE_G_BOX:
      return pool == QE_BITMAP_POOL && image_pool && o->text == id;
    default:
      return false;
  }
}

void redraw_pool_users(int32_t pool, int32_t id) {
  RscGlobals& g = rsc();
  for (int32_t t = 0; g.trees && t < g.tree_slots(); ++t) {
    obj_rec* head = g.trees[t];
    if (!head) continue;
    for (obj_rec* o = head + 1; o->typ != QE_END_OF_TREE; ++o) {
      if (!refers_to_pool(o, pool, id) || obj_hidden(o)) continue;
      if (o->typ == QE_BITMAP) (void)redraw_obj(o);
      else _obj_draw(o);
    }
  }
}

int32_t pool_data(int32_t pool, int32_t id, const Incoming& in, int32_t size) {
  pool_entry* e = find_pool_item(pool, id);
  if (!e) return -1;
  forget_pool_picture(e);
  checked_free(e->data);
  e->data = nullptr;
  e->size = 0;
  const int64_t n = std::abs(int64_t(size));
  if (n > 0) {
    auto* block = receive_block(in, n, pool == QE_BITMAP_POOL ? kPoolSlack : 0);
    if (!block) return -1;
    e->data = block;
    e->size = size;
  }
  redraw_pool_users(pool, id);
  return 0;
}

int32_t global_image(const Incoming& in, int32_t size) {
  const int64_t n = std::abs(int64_t(size));
  std::vector<uint8_t> block(size_t(std::min<int64_t>(n, kLargestImage)));
  if (!in.read(block.data(), int64_t(block.size()))) return -1;
  global_block() = std::move(block);
  return 0;
}

// kind with its transfer bits removed; bit 0x10000000 names a module and
// does not change what the data are.
int32_t set_bitmap_from(int32_t tree, int32_t number, int32_t kind, const Incoming& in, int32_t size,
                        const char* shared_name) {
  const int32_t k = kind < 0 ? kind : kind & ~0x10000000;
  if (tree == -8) return k == 6 ? global_image(in, size) : fail(kErrImageCombination);
  if ((tree == QE_ICON_POOL && (k == 6 || k == 12)) || tree == QE_BITMAP_POOL || tree == QE_VECTOR_OBJECT_POOL)
    return pool_data(tree, number, in, size);
  if (tree < 0) return fail(kErrImageCombination);
  obj_rec* o = find_obj_writable(tree, number == -1 ? -1 : number & 0xffff);
  if (!o) return -1;
  switch (o->typ) {
    case QE_ICON:
    case QE_BICON:
      if (k == 6 || k == 12) return icon_data(o, in, size);
      return fail(kErrImageCombination);
    case QE_BITMAP:
      if (k == 0) {
        image_rec* r = bitmap_object_record(o);
        return r ? bmp_into_record(o, r, in, size, shared_name) : fail(kErrBitmapNoRecord);
      }
      if (k >= 1 && k <= 3) return bitmap_side_block(o, in, k, size);
      if (k == 6) return bitmap_from_vector(o, in, size);
      return fail(kErrImageCombination);
    case QE_G_BOX:
      if (k == 8) return animation_entries(o, in, size);
      return gbox_data(o, k, in, size, shared_name);
    case QE_H_LINE:
    case QE_V_LINE:
      if (k == 8) return line_animation(o, in, size);
      return fail(kErrImageCombination);
    case QE_I_BOX:
      return element_image(o, number == -1 ? -1 : int32_t(uint32_t(number) >> 16), in, size);
    default:
      return colour_keys(o, in, size);
  }
}

}  // namespace

const ColourOverride* colour_override(const obj_rec* o) {
  auto it = overrides().find(o);
  return it == overrides().end() ? nullptr : &it->second;
}

void clear_colour_override(const obj_rec* o) { overrides().erase(o); }

const uint8_t* global_image_block(int32_t* size) {
  *size = int32_t(global_block().size());
  return global_block().empty() ? nullptr : global_block().data();
}

int32_t set_bitmap(int32_t tree, int32_t number, int32_t kind, const void* data, int32_t size) {
  Incoming in;
  in.memory = static_cast<const uint8_t*>(data);
  const int32_t k = kind == -1 ? -1 : kind & ~(kBitmapServerPointer | kBitmapSharedKind);
  const char* name = size < 0 ? static_cast<const char*>(data) : nullptr;
  return set_bitmap_from(tree, number, k, in, size, name);
}

int32_t set_bitmap(obj_rec* object, const uint32_t* pixels, int32_t width, int32_t height) {
  if (!object || object->typ != QE_BITMAP || !pixels || width <= 0 || height <= 0 || width > 0x7fff ||
      height > 0x7fff)
    return fail(kErrImageCombination);
  const int64_t row = int64_t(width) * 4, size = kHeaderBytes + row * height;
  std::vector<uint8_t> bmp(size_t(size), 0);
  auto put = [&bmp](size_t at, uint32_t v, int n) {
    for (int k = 0; k < n; ++k) bmp[at + size_t(k)] = uint8_t(v >> (8 * k));
  };
  put(0, 'B' | 'M' << 8, 2), put(2, uint32_t(size), 4), put(10, kHeaderBytes, 4), put(14, 40, 4);
  put(18, uint32_t(width), 4), put(22, uint32_t(height), 4), put(26, 1, 2), put(28, 32, 2);
  put(34, uint32_t(size - kHeaderBytes), 4);
  // BMP rows run from the bottom; 0xAARRGGBB is blue, green, red, alpha in memory.
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x)
      put(size_t(kHeaderBytes + (height - 1 - y) * row + x * 4), pixels[int64_t(y) * width + x], 4);
  Incoming in;
  in.memory = bmp.data();
  image_rec* r = bitmap_object_record(object);
  return r ? bmp_into_record(object, r, in, int32_t(size), nullptr) : fail(kErrBitmapNoRecord);
}

namespace handlers {

int32_t set_bitmap(Call& c) {
  int32_t kind = c.arg[2];
  // A server address in a client's request is a wrong address, never read.
  if (kind != -1 && (kind & kBitmapServerPointer)) return fail_request(kWrongAddress, __LINE__);
  Incoming in;
  in.task = c.task;
  in.from = Incoming::From::chunks;
  if (kind != -1 && (kind & kBitmapSharedKind)) {
    in.from = Incoming::From::shared;
    kind &= ~kBitmapSharedKind;
  }
  const int32_t size = c.arg[4];
  const char* name = nullptr;
  if (size < 0 && kind >= 0 && (kind & 0x10000000)) {
    // The module's name lies in the request's own slots.
    std::string text;
    if (!client_text(c, c.arg[3], &text)) return fail_request(kWrongAddress, __LINE__);
    return set_bitmap_from(c.arg[0], c.arg[1], kind, in, size, text.c_str());
  }
  return set_bitmap_from(c.arg[0], c.arg[1], kind, in, size, name);
}

}  // namespace handlers
}  // namespace qe
