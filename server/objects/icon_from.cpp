// Images taken from elsewhere: set_icon_from (92) points an object at a pool
// entry or copies another image into it; set_bitmap_pool (129) gives a bitmap
// object its list of cell icons.
#include <cstring>
#include <string>
#include <vector>

#include "client_args.h"
#include "image_setters.h"
#include "library/transport/bulk.h"
#include "lookup.h"
#include "resources.h"
#include "server/core/handlers.h"
#include "server/core/memory.h"
#include "server/core/request_loop.h"
#include "server/render/object_redraw.h"
#include "server/render/pictures/bitmap_objects.h"
#include "server/render/pictures/display_images.h"
#include "server/render/pictures/object_images.h"
#include "server/render/pictures/vector_images.h"
#include "set_handlers.h"
#include "task_registration.h"
#include "text_setters.h"
#include "trees.h"

namespace qe {
namespace {

constexpr int32_t kErrPoolItem = 0x10108414;
constexpr int32_t kErrBitmapSource = 0x10109114;
constexpr int32_t kErrTargetType = 0x10108c02;
constexpr int32_t kTaskIconSource = -5;
constexpr uint32_t kPoolBits = kAttrImageFromPool | kAttrVectorFromPool;
constexpr int64_t kCellEntry = 16 + 1024;  // {32, 32, 768, 0} and the icon image
constexpr int32_t kCellsMax = 4096;

int32_t fail(int32_t word) {
  error_word = word;
  return -1;
}

bool is_pool(int32_t kind) { return kind == QE_ICON_POOL || kind == QE_BITMAP_POOL || kind == QE_VECTOR_OBJECT_POOL; }
bool slot_id(int32_t id) { return (uint32_t(id) & 0xff00u) == 0x8000u; }

// The icon-table index an object holds, -1 when it refers elsewhere.
int32_t icon_index(const obj_rec* o) {
  return uses_image_ref(o->typ) && !(o->attr & kPoolBits) && o->structur >= 0 ? o->structur : -1;
}

// Removes entry i of the icon table; objects behind it move down one.
void remove_icon_record(int32_t i) {
  RscGlobals& g = rsc();
  if (i < 0 || i >= g.icon_count) return;
  drop_image_cache_entry(g.icons[i].data);
  checked_free(g.icons[i].data);
  std::memmove(&g.icons[i], &g.icons[i + 1], sizeof(icon_entry) * size_t(g.icon_count - i - 1));
  --g.icon_count;
  for (int32_t t = 0; g.trees && t < g.tree_slots(); ++t)
    for (obj_rec* o = g.trees[t] ? g.trees[t] + 1 : nullptr; o && o->typ != QE_END_OF_TREE; ++o)
      if (icon_index(o) > i) --o->structur;
  free_converted_icons(current_rsc());
}

// The image an object or task gives, as a heap copy.
std::vector<uint8_t> source_image(int32_t resource, int32_t tree, int32_t id) {
  if (tree == kTaskIconSource) {
    size_t n = 0;
    const uint8_t* icon = task_icon(id, &n);
    if (!icon) return std::vector<uint8_t>(kIconImageSize, 0xff);
    return {icon, icon + n};
  }
  RscScope scope;
  if (resource != -1 && rs_change(resource) < 0) return {};
  long n = 0;
  uint8_t* image = copy_object_image(tree, id, &n);
  std::vector<uint8_t> copy;
  if (image && n > 0) copy.assign(image, image + n);
  mem_free(image);
  return copy;
}

void set_label(obj_rec* o, const std::u16string* text) {
  if (text) (void)set_text(o, text->c_str(), -1);
}

// The target takes a reference to pool entry `id`.
void refer_to_pool(obj_rec* o, int32_t pool, int32_t id, int32_t resource) {
  if (o->typ == QE_BITMAP || o->typ == QE_G_BOX) {
    o->text = int16_t(id);
    o->active_color = uint8_t(resource);
    o->attr |= kAttrImageFromPool;
    return;
  }
  const int32_t own = icon_index(o);
  o->attr = (o->attr & ~kPoolBits) | (pool == QE_VECTOR_OBJECT_POOL ? kAttrVectorFromPool : kAttrImageFromPool);
  o->structur = int16_t(id);
  remove_icon_record(own);
}

int32_t from_pool(obj_rec* o, int32_t tree, int32_t number, int32_t resource, int32_t pool, int32_t id,
                  const std::u16string* text) {
  const int32_t here = current_rsc();
  const int32_t source_rsc = resource == -1 ? here : resource;
  const pool_entry* e = nullptr;
  if (!(pool == QE_ICON_POOL && slot_id(id))) {
    RscScope scope;
    if (source_rsc != here && rs_change(source_rsc) < 0) return fail(kErrPoolItem);
    e = find_pool_item(pool, id);
    if (!e) return fail(kErrPoolItem);
  }
  if (source_rsc == here || o->typ == QE_BITMAP || o->typ == QE_G_BOX) {
    const uint8_t* before = get_obj_image(o);
    refer_to_pool(o, pool, id, source_rsc);
    set_label(o, text);
    const bool same = o->typ == QE_BITMAP && e && before == e->data;
    if (!same && !obj_hidden(o)) _obj_draw(o);
    return 0;
  }
  std::vector<uint8_t> image(static_cast<const uint8_t*>(e->data),
                             static_cast<const uint8_t*>(e->data) + (e->data ? std::abs(e->size) : 0));
  // A blank entry (made without an image) is there all the same: the target
  // gets the empty icon, as from a task without one.
  if (image.empty()) image.assign(kIconImageSize, 0xff);
  return set_icon(tree, number, image.data(), text ? text->c_str() : nullptr, image.size());
}

}  // namespace

namespace handlers {

int32_t set_icon_from(Call& c) {
  const int32_t tree = c.arg[0], number = c.arg[1], resource = c.arg[2], source = c.arg[3], id = c.arg[4];
  std::u16string text;
  const bool labelled = c.arg[5] != -1 && c.arg[5] != 0 && client_wide(c, c.arg[5], &text);
  obj_rec* o = find_obj_writable(tree, number);
  if (!o) return -1;
  const bool any_source = o->typ == QE_ICON || o->typ == QE_BICON || o->typ == QE_SUB_MENU;
  const bool pools_only = o->typ == QE_BITMAP || o->typ == QE_G_BOX;
  const bool pool = is_pool(source) || (source == -1 && slot_id(id));
  if (!any_source && !pools_only) return fail(kErrTargetType);
  if (pools_only && !pool) return fail(o->typ == QE_BITMAP ? kErrBitmapSource : kErrTargetType);
  if (pool) {
    const int32_t r = from_pool(o, tree, number, resource, source == -1 ? QE_ICON_POOL : source, id,
                                labelled ? &text : nullptr);
    return r;
  }
  const std::vector<uint8_t> image = source_image(resource, source, id);
  if (image.empty()) return -1;
  const int32_t r = qe::set_icon(tree, number, image.data(), labelled ? text.c_str() : nullptr, image.size());
  if (r == 0 && icon_index(o) >= 0 && icon_index(o) < rsc().icon_count)
    rsc().icons[o->structur].width = rsc().icons[o->structur].height = 32;
  return r;
}

int32_t set_bitmap_pool(Call& c) {
  obj_rec* o = find_obj_writable(c.arg[0], c.arg[1]);
  if (!o) return -1;
  if (o->typ != QE_BITMAP) return fail(kErrNotBitmapObject);
  image_rec* r = bitmap_object_record(o);
  const int32_t count = c.arg[3];
  if (!r || count < 0 || count > kCellsMax) return -1;
  checked_free(r->frames);
  checked_free(r->byte_map);
  r->frames = r->byte_map = nullptr;
  r->frame_count = 0;
  auto* cells = count ? static_cast<uint8_t*>(mem_alloc(long(count * kCellEntry))) : nullptr;
  if (count && !cells) return fail(kAllocErrorWord);
  int32_t got = 0;
  // Each chunk holds whole icon images; a dead client ends the wait, not the server.
  const bool ok = receive_chunked_phase(true, [&](const uint8_t* chunk, int32_t items, size_t room) {
    if (items < 0 || size_t(items) * kIconRecordSize > room) return false;
    for (int32_t k = 0; k < items && got < count; ++k, ++got) {
      uint8_t* entry = cells + got * kCellEntry;
      const int32_t head[4] = {32, 32, 768, 0};
      std::memcpy(entry, head, sizeof head);
      std::memcpy(entry + 16, chunk + size_t(k) * kIconRecordSize, kIconRecordSize);
    }
    return true;
  });
  if (!ok) {
    mem_free(cells);
    return -1;
  }
  r->frames = cells;
  r->frame_count = got;
  drop_image_cache_entry(r->pixels);
  return 0;
}

}  // namespace handlers
}  // namespace qe
