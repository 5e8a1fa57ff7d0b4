// set_icon (186): a new image for an icon object, an icon-pool entry or one
// of the server's icon slots.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "client_args.h"
#include "library/core/heap.h"
#include "image_setters.h"
#include "library/vectors/vector.h"
#include "lookup.h"
#include "resources.h"
#include "server/core/design_load.h"
#include "server/core/handlers.h"
#include "server/core/memory.h"
#include "server/core/request_loop.h"
#include "server/render/object_redraw.h"
#include "server/render/pictures/display_images.h"
#include "set_handlers.h"
#include "task_registration.h"
#include "text_setters.h"
// The client's image API after the server's headers: its pool macros would rename their enumerators.
#include "library/images/bitmap.h"

namespace qe {
namespace {

constexpr int32_t kEmptyIconBytes = 768;
constexpr long kLargestImage = 256L << 20;
constexpr uint32_t kIconPoolRefs = kAttrImageFromPool | kAttrVectorFromPool;

int32_t fail(int32_t word) {
  error_word = word;
  return -1;
}

bool same_image(const uint8_t* a, long a_size, const uint8_t* b, long b_size) {
  return a && b && a_size == b_size && std::memcmp(a, b, size_t(a_size)) == 0;
}

// The size of an image of at most `room` bytes; 0 when unknown.
long image_size(const uint8_t* image, size_t room) {
  // The size is read from headers of any length: a short image is looked at
  // through a zeroed copy, never beyond its room.
  constexpr size_t kHeaderRoom = 4096;
  std::vector<uint8_t> padded;
  const uint8_t* header = image;
  if (room < kHeaderRoom) {
    padded.assign(kHeaderRoom, 0);
    std::memcpy(padded.data(), image, room);
    header = padded.data();
  }
  // A vector object's size comes from walking all of it: within its room.
  const bool walked = qe_get_image_type(header) == QE_IMAGE_VECTOR_OBJECT && room != SIZE_MAX;
  const long n = walked ? vector_object_size(const_cast<uint8_t*>(image), long(std::min<size_t>(room, INT32_MAX)))
                        : qe_get_image_size(header);
  return n > 0 && n <= kLargestImage && size_t(n) <= room ? n : 0;
}

// A copy of the image, or of an empty icon when its size is unknown.
uint8_t* image_copy(const uint8_t* image, size_t room, long* size) {
  long n = image_size(image, room);
  const bool known = n > 0;
  if (!known) n = kEmptyIconBytes;
  auto* copy = static_cast<uint8_t*>(mem_alloc(n));
  if (!copy) return nullptr;
  if (known) std::memcpy(copy, image, size_t(n));
  else init_icon_image(copy);
  *size = n;
  return copy;
}

}  // namespace

int32_t set_icon(int32_t tree, int32_t number, const uint8_t* image, const char16_t* label, size_t room) {
  if (tree == QE_ICON_POOL) {
    pool_entry* e = find_pool_item(QE_ICON_POOL, number);
    if (!e) return -1;
    if (!image) return fail(kErrSetIconAddress);
    long n = 0;
    uint8_t* copy = image_copy(image, room, &n);
    if (!copy) return fail(kAllocErrorWord);
    drop_image_cache_entry(e->data);
    checked_free(e->data);
    e->data = copy, e->size = int32_t(n);
    return 0;
  }
  if (tree == -4 || tree == -2) return fail(kErrSetIconType);
  if (!image) return fail(kErrSetIconAddress);
  const long known = image_size(image, room);
  if (tree == -1) {
    if (number < 0 || number >= kImageSlots) return fail(kErrSetIconSlot);
    ImageSlot& s = image_slots()[number];
    if (same_image(s.buffer, s.size, image, known)) return 0;
    long n = 0;
    uint8_t* copy = image_copy(image, room, &n);
    if (!copy) return fail(kAllocErrorWord);
    drop_image_cache_entry(s.buffer);
    checked_free(s.buffer);
    s.buffer = copy, s.size = int32_t(n);
    return 0;
  }
  obj_rec* o = find_obj_writable(tree, number);
  if (!o) return -1;
  if (o->typ != QE_ICON && o->typ != QE_BICON) return fail(kErrSetIconType);
  const bool referred = (o->attr & uint32_t(kIconPoolRefs)) || o->structur < 0;
  icon_entry* e = referred ? private_icon(o) : &rsc().icons[o->structur];
  if (!e) return fail(kAllocErrorWord);
  if (!referred) e->width = e->height = 32;
  bool changed = referred;
  if (!same_image(e->data, e->size, image, known)) {
    long n = 0;
    uint8_t* copy = image_copy(image, room, &n);
    if (!copy) return fail(kAllocErrorWord);
    drop_image_cache_entry(e->data);
    checked_free(e->data);
    e->data = copy, e->size = int32_t(n);
    changed = true;
  }
  if (label) changed = set_text(o, label, -1) == 1 || changed;
  if (changed && !obj_hidden(o)) _obj_draw(o);
  return 0;
}

namespace handlers {

int32_t set_icon(Call& c) {
  const int32_t tree = c.arg[0], number = c.arg[1];
  const int64_t image_word = c.arg[2];
  const uint8_t* image = nullptr;
  if (image_word != 0 && _qe_addr_check(image_word)) {
    image = static_cast<const uint8_t*>(c.resolve(image_word, kIconImageSize));
    if (!image) return fail_request(kWrongAddress, __LINE__);
  }
  std::u16string label;
  const bool labelled = c.arg[3] != 0 && c.arg[3] != -1 && client_wide(c, c.arg[3], &label);
  return qe::set_icon(tree, number, image, labelled ? label.c_str() : nullptr, kIconImageSize);
}

}  // namespace handlers
}  // namespace qe
