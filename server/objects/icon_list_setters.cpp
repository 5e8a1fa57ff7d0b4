// set_icon_list (3) and set_image_list (108): an icon list (I_BOX) gets new
// items, their values, images and labels, a caption, a layout and a current
// item. The data come in the request's chunks, phase after phase.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "client_args.h"
#include "image_setters.h"
#include "library/transport/bulk.h"
#include "lists/lists.h"
#include "lookup.h"
#include "server/core/api_area_server.h"
#include "server/core/handlers.h"
#include "server/core/memory.h"
#include "server/core/request_loop.h"
#include "server/render/icons/icon_layout.h"
#include "server/render/icons/icon_lists.h"
#include "server/render/object_redraw.h"
#include "set_handlers.h"
#include "task_registration.h"
#include "text_setters.h"
#include "trees.h"

namespace qe {
namespace {

constexpr int32_t kMostItems = 32768;
constexpr int32_t kMostImageBlock = 64 << 20;
constexpr uint32_t kLayoutBits = 0xC0;
constexpr int16_t kCaptionBits = 0x0e00;
constexpr int32_t kImageSizeFloor = 32;
constexpr int32_t kRequestYield = 5;

int32_t fail(int32_t word) {
  error_word = word;
  return -1;
}

ltext_rec* icon_list_record(const obj_rec* o) {
  int32_t n = 0;
  ltext_rec* t = ltext_table(&n);
  return o->structur >= 0 && o->structur < n ? &t[o->structur] : nullptr;
}

void free_items(ltext_rec& t) {
  for (int32_t k = 0; t.lines && k < t.line_count; ++k) checked_free(t.lines[k]);
  for (int32_t k = 0; t.item_images && k < t.item_image_count; ++k) checked_free(t.item_images[k]);
  checked_free(t.lines), checked_free(t.values), checked_free(t.marks), checked_free(t.item_images);
  checked_free(t.cell_rects), checked_free(t.image_rects), checked_free(t.label_rects);
  t.lines = nullptr, t.values = nullptr, t.marks = nullptr, t.item_images = nullptr;
  t.cell_rects = t.image_rects = t.label_rects = nullptr;
  t.line_count = t.item_image_count = t.rect_count = 0;
  drop_icon_list_images(t);
}

// Whole items of `item` bytes from the next phase into `out` (at most `count`).
bool receive_items(bool first, size_t item, int32_t count, uint8_t* out) {
  int32_t got = 0;
  return receive_chunked_phase(first, [&](const uint8_t* chunk, int32_t items, size_t room) {
    if (items < 0 || size_t(items) * item > room) return false;
    const int32_t n = std::min(items, count - got);
    if (n > 0 && out) std::memcpy(out + size_t(got) * item, chunk, size_t(n) * item);
    got += std::max(n, 0);
    return true;
  });
}

// The {size, data} entries of a set_image_list block, each image in its own block.
bool split_image_block(const std::vector<uint8_t>& block, uint8_t** images, int32_t count) {
  size_t at = 4;
  for (int32_t k = 0; k < count && at + 4 <= block.size(); ++k) {
    int32_t size;
    std::memcpy(&size, block.data() + at, 4);
    at += 4;
    if (size < 0 || size_t(size) > block.size() - at) return false;
    if (size > 0) {
      images[k] = static_cast<uint8_t*>(mem_alloc(size));
      if (!images[k]) return false;
      std::memcpy(images[k], block.data() + at, size_t(size));
    }
    at += size_t(size);
  }
  return true;
}

bool receive_images(bool icons, int32_t count, uint8_t** images) {
  if (icons) {
    std::vector<uint8_t> all(size_t(count) * kIconRecordSize);
    if (!receive_items(false, kIconRecordSize, count, all.data())) return false;
    for (int32_t k = 0; k < count; ++k) {
      images[k] = static_cast<uint8_t*>(mem_alloc(kIconRecordSize));
      if (images[k]) std::memcpy(images[k], all.data() + size_t(k) * kIconRecordSize, kIconRecordSize);
    }
    return true;
  }
  std::vector<uint8_t> block;
  const bool ok = receive_chunked_phase(false, [&](const uint8_t* chunk, int32_t items, size_t room) {
    if (items < 0 || size_t(items) > room || block.size() + size_t(items) > size_t(kMostImageBlock)) return false;
    block.insert(block.end(), chunk, chunk + items);
    return true;
  });
  return ok && split_image_block(block, images, count);
}

void apply_layout(obj_rec* o, ltext_rec& t, uint32_t packed) {
  const uint32_t layout = packed & 0xffff, current = packed >> 16;
  if (layout != 0xffff) o->handle = (o->handle & ~kLayoutBits) | ((layout & 0x3) << 6);
  t.word[kIconCurrent] = -1;
  if (current != 0xffff && int32_t(current) < t.line_count) {
    t.word[kIconCurrent] = int32_t(current);
    if (o->handle & 0x40) t.marks[current / 8] |= uint8_t(1u << (current % 8));
  }
}

int32_t set_items(Call& c, bool icons) {
  obj_rec* o = find_obj_writable(c.arg[0], c.arg[1]);
  if (!o) return -1;
  if (o->typ != QE_I_BOX) return fail(kErrNotBitmapObject);
  ltext_rec* t = icon_list_record(o);
  const int32_t count = c.arg[4], image_count = c.arg[6];
  if (!t || count < 0 || count > kMostItems || image_count < 0 || image_count > kMostItems) return -1;
  const int32_t old_elements = o->elements;
  free_items(*t);
  t->lines = static_cast<char16_t**>(mem_alloc(long(std::max(count, 1)) * long(sizeof(char16_t*))));
  t->values = static_cast<int32_t*>(mem_alloc(long(std::max(count, 1)) * 4));
  t->marks = static_cast<uint8_t*>(mem_alloc(count / 8 + 1));
  auto** images = image_count ? static_cast<uint8_t**>(mem_alloc(long(image_count) * long(sizeof(uint8_t*)))) : nullptr;
  if (!t->lines || !t->values || !t->marks || (image_count && !images)) {
    checked_free(images);
    return fail(kAllocErrorWord);
  }
  t->item_images = images;
  t->item_image_count = image_count;
  if (!icons) t->word[kIconSize] = std::max(int32_t(c.arg[9] & 0xff), kImageSizeFloor);
  // A client that stops sending ends the transfer; what came is kept.
  bool ok = receive_items(true, 4, count, reinterpret_cast<uint8_t*>(t->values));
  if (ok && image_count) ok = receive_images(icons, image_count, images);
  int32_t stored = 0, widest = 0;
  if (ok) ok = wait_for_client() && store_list_texts(t->lines, &stored, count, nullptr, &widest);
  // The texts are in: the client may go on while the list is rebuilt.
  if (ok)
    if (task_module* m = server_area().module(c.task)) m->header.status = kRequestYield;
  for (int32_t k = 0; k < count; ++k)
    if (!t->lines[k]) t->lines[k] = mem_wcsdup(u"");
  t->line_count = count;
  if (!ok) return -1;
  apply_layout(o, *t, uint32_t(c.arg[8]));
  std::u16string caption;
  o->elements = int16_t(o->elements & ~kCaptionBits);
  if (c.arg[7] != 0 && c.arg[7] != -1 && client_wide(c, c.arg[7], &caption)) (void)set_caption(o, caption.c_str());
  o->v_length = 0, o->v_pos = 0;
  if (obj_hidden(o)) return 0;
  if (o->elements != old_elements) _obj_draw(o);
  else (void)draw_icon_list(o, nullptr, nullptr, kIconDrawAll, 0);
  return 0;
}

}  // namespace

namespace handlers {

int32_t set_icon_list(Call& c) { return set_items(c, true); }
int32_t set_image_list(Call& c) { return set_items(c, false); }

}  // namespace handlers
}  // namespace qe
