// The get handlers of images: an object's or pool entry's picture, a bitmap's
// file name and icon records. Picture data go into the caller's buffer when
// small, else into the shared memory "BMP<pid>" that the client opens.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "client_args.h"
#include "library/core/heap.h"
#include "library/core/modules.h"
#include "lookup.h"
#include "memory_lists.h"
#include "resources.h"
#include "server/core/api_area_server.h"
#include "server/core/design_load.h"
#include "server/core/handlers.h"
#include "server/core/memory.h"
#include "server/core/request_loop.h"
#include "server/core/window_stack.h"
#include "server/objects/task_registration.h"
#include "server/render/pictures/bitmap_objects.h"
#include "server/render/pictures/object_images.h"
#include "server/render/pictures/vector_images.h"
#include "server/render/screen_copies.h"
#include "server/text/text_output.h"
#include "server/vector/gbox/name_table.h"
#include "server/vector/gbox/refresh_rects.h"
#include "server/vector/gbox/vector_objects.h"
#include "server/vector/gbox/gbox_pictures.h"
#include "gbox_images.h"
#include "image_setters.h"
#include "trees.h"
#include "value_queries.h"
// The client's image API after the server's headers: its pool macros would rename their enumerators.
#include "library/images/bitmap.h"
#include "library/compression/gzip.h"

namespace qe {
namespace {

constexpr int32_t kErrIconOut = 0x0705BB01, kErrIconKind = 0x0705C102, kErrIconSlot = 0x0705EB06;
constexpr int32_t kErrIconTooLarge = 0x0705FE23, kErrIconType = 0x07061202;
constexpr int32_t kErrNotBitmap = 0x0F0AD602;
constexpr size_t kHeaderBytes = 54;
constexpr long kBufferLimit = 1800;
constexpr long kIconLimit = 768;
constexpr int32_t kWindowBoxes = 1000;
constexpr int kLtextCurrent = 3;

int32_t fail(int32_t word) {
  error_word = word;
  return -1;
}

bool is_slot_id(int32_t id) { return (uint32_t(id) & 0xffffff00u) == 0x8000u; }

// The data of a picture: borrowed, or a heap block of its own.
struct Picture {
  const uint8_t* data = nullptr;
  long size = 0;
  void* owned = nullptr;  // mem_alloc or qe_alloc block
  bool library_heap = false;
  const char* shared = nullptr;  // a module opened for it
  Picture() = default;
  Picture(const Picture&) = delete;
  Picture& operator=(const Picture&) = delete;
  ~Picture() {
    if (library_heap) qe_free(owned);
    else mem_free(owned);
    if (shared) qe_shared_memory_close(shared);
  }
  void own(void* block, long n, bool library = false) {
    owned = block, data = static_cast<const uint8_t*>(block), size = block ? n : 0, library_heap = library;
  }
};

long bmp_file_size(const uint8_t* bmp) {
  if (!bmp || bmp[0] != 'B' || bmp[1] != 'M') return 0;
  uint32_t n;
  std::memcpy(&n, bmp + 2, 4);
  return long(n);
}

// The built-in image slot of id & 0xff (below 40).
bool slot_picture(int32_t id, Picture* p) {
  const int32_t n = id & 0xff;
  if (n >= kImageSlots) return false;
  const ImageSlot& s = image_slots()[n];
  p->data = s.buffer, p->size = s.buffer ? s.size : 0;
  return p->data != nullptr;
}

void pool_picture(int32_t kind, int32_t id, Picture* p) {
  const pool_entry* e = find_pool_item(kind, id);
  if (!e || !e->data) return;
  const long n = kind == QE_ICON_POOL && e->size == 0 ? kIconLimit : std::abs(e->size);
  const auto* data = static_cast<const uint8_t*>(e->data);
  if (kind == QE_VECTOR_OBJECT_POOL || qe_get_image_type(data) == QE_IMAGE_VECTOR_OBJECT) {
    vector_object* o = get_vector_object(data, n);
    const long size = o ? qe_vector_object_saveW(nullptr, o, QE_VO_SAVE_MEMORY) : 0;
    void* block = size > 0 ? mem_alloc(size) : nullptr;
    if (block && qe_vector_object_saveW(block, o, QE_VO_SAVE_MEMORY) == size) p->own(block, size);
    else mem_free(block);
    if (o) free_vector_group(o);
    return;
  }
  p->data = data, p->size = n;
}

// A bitmap-pool entry as the BMP it was stored as: a gzip member (negative
// size) is unpacked to the length its trailer names, and must fill it.
bool bitmap_pool_picture(int32_t id, Picture* p) {
  const pool_entry* e = find_pool_item(QE_BITMAP_POOL, id);
  if (!e || !e->data) return false;
  const auto* data = static_cast<const uint8_t*>(e->data);
  const long stored = std::abs(e->size);
  if (e->size > 0) {
    p->data = data, p->size = stored;
    return true;
  }
  constexpr long kLargest = 256L << 20;
  if (stored < 18 || data[0] != 0x1F || data[1] != 0x8B) return false;
  const uint8_t* tail = data + stored - 4;
  const long wanted = long(tail[0] | tail[1] << 8 | tail[2] << 16 | uint32_t(tail[3]) << 24);
  if (wanted <= 0 || wanted > kLargest) return false;
  auto* block = static_cast<uint8_t*>(mem_alloc(wanted));
  if (!block) return false;
  gzip_ctrl(GZIP_ALLOC, -1);
  long status = 0, got = 0;
  long n = gzip_decompress(&status, stored, data, stored, block, wanted);
  while (n > 0 && !(status & (GZIP_DONE | GZIP_ERROR)) && got + n < wanted) {
    got += n;
    n = gzip_decompress(&status, stored, nullptr, 0, block + got, wanted - got);
  }
  if (n > 0) got += n;
  gzip_ctrl(GZIP_FREE, -1);
  if ((status & GZIP_ERROR) || got != wanted) {
    mem_free(block);
    return false;
  }
  p->own(block, wanted);
  return true;
}

// The picture an inline icon of a text names.
void inline_picture(const char16_t* text, Picture* p) {
  if (!text) return;
  const inline_image image = text_inline_icon(reinterpret_cast<const qe_wchar*>(text));
  if (image.kind == InlineImageKind::none) return;
  p->data = inline_image_data(image, &p->size);
}

const char16_t* current_list_line(const obj_rec* o) {
  const RscGlobals& g = rsc();
  if (o->structur < 0 || o->structur >= g.list_count || !g.lists) return nullptr;
  const list_rec& l = g.lists[o->structur];
  return l.lines && l.current >= 0 && l.current < l.line_count ? l.lines[l.current] : nullptr;
}

const char16_t* current_ltext_line(const obj_rec* o) {
  int32_t n = 0;
  const ltext_rec* t = ltext_table(&n);
  if (o->structur < 0 || o->structur >= n) return nullptr;
  const ltext_rec& r = t[o->structur];
  const int32_t cur = r.word[kLtextCurrent];
  return r.lines && cur >= 0 && cur < r.line_count ? r.lines[cur] : nullptr;
}

// The element lists of a window's graphic boxes behind one count word.
void window_element_lists(obj_rec* head, Picture* p) {
  std::vector<uint8_t> all(4, 0);
  int32_t total = 0, boxes = 0;
  for (obj_rec* r = head + 1; r->typ != QE_END_OF_TREE && boxes < kWindowBoxes; ++r) {
    if (r->typ != QE_G_BOX) continue;
    ++boxes;
    int32_t size = 0;
    auto* list = static_cast<uint8_t*>(gbox_element_list(r, &size));
    if (list && size >= 4) {
      int32_t n;
      std::memcpy(&n, list, 4);
      total += n;
      all.insert(all.end(), list + 4, list + size);
    }
    qe_free(list);
  }
  std::memcpy(all.data(), &total, 4);
  void* block = mem_alloc(long(all.size()));
  if (block) std::memcpy(block, all.data(), all.size());
  p->own(block, long(all.size()));
}

void window_copy(obj_rec* head, Picture* p) {
  const window_rec* w = find_window_of_obj(head);
  if (!w) return;
  auto* bmp = reinterpret_cast<uint8_t*>(write_screen_bmp(w->x, w->y, w->w, w->h, nullptr, 32, kScreenCopyMemory));
  p->own(bmp, bmp_file_size(bmp));
}

// Returns -1 when the object's picture went straight to the client (its size in *done).
bool gbox_picture(obj_rec* o, int32_t mode, int32_t element, Picture* p, int32_t* done, const char* module) {
  gbox_rec* box = gbox_of_object(o);
  if (mode == 6) {
    long n = 0;
    uint8_t* file = gbox_vector_file(box, &n);
    p->own(file, n);
  } else if (mode == 9) {
    int32_t n = 0;
    void* list = gbox_element_list(o, &n);
    p->own(list, n, true);
  } else if (mode == 13) {
    if (box && !box->entries) gbox_index_elements(o, box);
    if (box && box->entries && element < box->entry_count)
      p->data = reinterpret_cast<const uint8_t*>(&box->entries[element].attrs), p->size = sizeof(gbox_attr_record);
  } else if (mode == 20) {
    if (const image_rec* r = gbox_bitmap_record(o)) p->data = r->pixels, p->size = r->pixel_size;
  } else {
    *done = gbox_to_shared_bitmap(o, mode < 17 ? 8 : mode, module);
    return false;
  }
  return true;
}

// The picture of an object; false when it went to the client already.
bool object_picture(obj_rec* o, int32_t tree, int32_t number, int32_t mode, int32_t element, Picture* p,
                    int32_t* done, const char* module) {
  switch (o->typ) {
    case QE_G_BOX:
      return gbox_picture(o, mode, element, p, done, module);
    case QE_FIRSTOBJECT:
      if (mode == 9) return window_element_lists(o, p), true;
      if (mode == 0) return window_copy(o, p), true;
      break;
    case QE_ICON:
    case QE_BICON: {
      long n = 0;
      uint8_t* image = copy_object_image(tree, number, &n);
      return p->own(image, n), true;
    }
    case QE_L_BOX:
      return inline_picture(current_list_line(o), p), true;
    case QE_I_BOX:
      return inline_picture(current_ltext_line(o), p), true;
    default:
      break;
  }
  const char* shared = nullptr;
  auto* bmp = static_cast<const uint8_t*>(get_object_bitmap(o, &shared));
  p->data = bmp, p->size = bmp_file_size(bmp), p->shared = shared;
  return true;
}

// The process whose "BMP%ld" receives the data: a display link's recorded one.
long client_process(const Call& c) {
  const task_entry* e = server_area().entry(c.task);
  if (!e) return 0;
  return e->link_owner > 0 ? e->link_owner : e->pid;
}

std::string shared_name(const Call& c) {
  char name[32];
  std::snprintf(name, sizeof name, "BMP%ld", client_process(c));
  return name;
}

int32_t hand_out(const Call& c, const Picture& p, int32_t format) {
  if (!p.data || p.size <= 0) return 0;
  const int32_t buffer = c.arg[3];
  if (buffer != 0 && _qe_addr_check(buffer)) {
    if (format == 1 && p.size >= long(kHeaderBytes)) {
      void* out = c.resolve(buffer, kHeaderBytes);
      if (!out) return fail_request(kWrongAddress, __LINE__);
      std::memcpy(out, p.data, kHeaderBytes);
      return int32_t(kHeaderBytes);
    }
    if (p.size <= kBufferLimit) {
      void* out = c.resolve(buffer, size_t(p.size));
      if (!out) return fail_request(kWrongAddress, __LINE__);
      std::memcpy(out, p.data, size_t(p.size));
      return int32_t(p.size);
    }
  }
  const std::string name = shared_name(c);
  void* view = qe_create_shared_memory(name.c_str(), p.size, 0);
  if (!view) return 0;
  std::memcpy(view, p.data, size_t(p.size));
  qe_shared_memory_close(name.c_str());
  return int32_t(p.size);
}

// The 766 bytes of an icon image into out.
int32_t give_icon(uint8_t* out, const uint8_t* image, long size) {
  if (!image || size <= 0) return -1;
  std::memset(out, 0, kIconImageSize);
  std::memcpy(out, image, size_t(std::min<long>(size, kIconImageSize)));
  return 0;
}

int32_t object_icon(int32_t tree, int32_t number, uint8_t* out) {
  obj_rec* o = find_obj(tree, number);
  if (!o) return -1;
  const bool has_icon = o->typ == QE_ICON || o->typ == QE_BICON || (o->typ == QE_SUB_MENU && (o->attr & 0x100000));
  if (has_icon) {
    long n = 0;
    uint8_t* image = copy_object_image(tree, number, &n);
    const int32_t r = n > kIconLimit ? fail(kErrIconTooLarge) : give_icon(out, image, n);
    mem_free(image);
    return r;
  }
  if (o->typ == QE_I_BOX) {
    Picture p;
    inline_picture(current_ltext_line(o), &p);
    return p.size == kIconImageSize ? give_icon(out, p.data, p.size) : -1;
  }
  return fail(kErrIconType);
}

}  // namespace

namespace handlers {

int32_t get_bitmap(Call& c) {
  const int32_t first = c.arg[0], second = c.arg[1], format_word = c.arg[2];
  const int32_t mode = format_word == -1 ? 8 : int32_t(uint32_t(format_word) >> 24);
  const int32_t element = mode == 13 ? (format_word >> 16) & 0xff : 0;
  const int32_t format = mode == 13 ? format_word & 0xffff : format_word & 0xffffff;
  // A module the client left behind would hide the new one.
  qe_free_shared_memory(shared_name(c).c_str());
  Picture p;
  if (first == -8) {
    // No hardcopy keeps a prepared image: its size is 0 and it has no data.
    if (mode == 7) return 0;
    // Mode 6: the block set_bitmap keeps for tree -8.
    int32_t n = 0;
    p.data = global_image_block(&n), p.size = n;
    if (mode != 6 || !p.data) return 0;
  } else if (first == -5) {
    // A task's icon, as get_icon gives it: the event monitor compares them.
    size_t n = 0;
    p.data = task_icon(second, &n), p.size = long(n);
  } else if (first == -7 || (first == QE_ICON_POOL && !is_slot_id(second))) {
    pool_picture(first, second, &p);
  } else if (first == QE_BITMAP_POOL) {
    if (!bitmap_pool_picture(second, &p)) return -1;
  } else if (first == -1 || first == QE_ICON_POOL) {
    slot_picture(second, &p);
  } else {
    obj_rec* o = find_obj(first, second);
    if (!o) return -1;
    int32_t done = 0;
    if (!object_picture(o, first, second, mode, element, &p, &done, shared_name(c).c_str())) return done > 0 ? done : 0;
  }
  return hand_out(c, p, format);
}

int32_t get_bitmap_name(Call& c) {
  obj_rec* o = find_obj(c.arg[0], c.arg[1]);
  if (!o) return -1;
  if (o->typ != QE_BITMAP) return fail(kErrNotBitmap);
  const image_rec* r = bitmap_object_record(o);
  const char* name = r && r->file_name ? r->file_name : "";
  const size_t n = std::strlen(name) + 1;
  if (!_qe_addr_check(c.arg[2])) return 0;
  void* out = client_room(c, c.arg[2]) >= n ? c.resolve(c.arg[2], n) : nullptr;
  if (!out) return fail_request(kWrongAddress, __LINE__);
  std::memcpy(out, name, n);
  return 0;
}

int32_t get_icon(Call& c) {
  const int32_t first = c.arg[0], second = c.arg[1], address = c.arg[2];
  auto* out = address == 0 || address == -1 ? nullptr : static_cast<uint8_t*>(c.resolve(address, kIconImageSize));
  if (!out) return fail(kErrIconOut);
  switch (first) {
    case -5: {
      size_t n = 0;
      const uint8_t* icon = task_icon(second, &n);
      return give_icon(out, icon, long(n));
    }
    case -4:
    case -2:
      return fail(kErrIconKind);
    case QE_ICON_POOL: {
      Picture p;
      if (is_slot_id(second)) slot_picture(second, &p);
      else pool_picture(QE_ICON_POOL, second, &p);
      return give_icon(out, p.data, p.size);
    }
    case -1: {
      if (second < 0 && !is_slot_id(second)) {
        size_t n = 0;
        const uint8_t* icon = task_icon(-second, &n);
        return give_icon(out, icon, long(n));
      }
      Picture p;
      if ((is_slot_id(second) || (second >= 0 && second < kImageSlots)) && slot_picture(second, &p))
        return give_icon(out, p.data, p.size);
      return fail(kErrIconSlot);
    }
    default:
      return object_icon(first, second, out);
  }
}

}  // namespace handlers
}  // namespace qe
