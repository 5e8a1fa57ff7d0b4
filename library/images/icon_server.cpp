// Setting an object's icon or icon list, installing and changing desktop icons,
// and changing icon elements: the requests to the server.
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include "library/images/bitmap_internal.h"
#include "library/connection/connect.h"
#include "library/core/heap.h"
#include "library/images/icon.h"
#include "library/images/image_request.h"
#include "library/core/modules.h"
#include "library/events/events.h"

namespace qe::image {
namespace {

constexpr uint32_t kIconNameSlot = 5;
constexpr uint32_t kIconImageSlot = 50;
constexpr size_t kIconNameMax = 89;  // ends before the image at slot 50
constexpr int32_t kSetIconRoom = 1000;  // what a queued Sicon takes
constexpr uint32_t kInstallImageSlot = 36;
constexpr size_t kInstallInline = 768;
constexpr uint32_t kInstallTextSlot = kInstallImageSlot + kInstallInline / 4;
constexpr uint32_t kListTextSlot = 10;
constexpr uint32_t kElementTextSlot = 5;
constexpr size_t kFormat16 = 20000;
constexpr size_t kFormat8 = 4000;
constexpr char kMemoryModule[] = "MEMORY";

size_t wide_length(const qe_wchar* text) { return text ? size_t(unicode_len(text)) : 0; }

// Copies a 16-bit text (cut to `max` units) from `slot`; its server address, or 0.
int32_t put_wide(ArgumentArea& area, uint32_t slot, const qe_wchar* text, size_t max) {
  const size_t n = std::min(wide_length(text), max);
  const size_t at = 4 * size_t(slot);
  if (at + 2 * (n + 1) > area.bytes.size()) return 0;
  for (size_t i = 0; i < n; i++) put_le16(area.bytes.data() + at + 2 * i, uint16_t(text[i]));
  put_le16(area.bytes.data() + at + 2 * n, 0);
  return int32_t(slot_address(area, slot));
}

// Slots that a text or a plain value occupies, the terminator included.
uint32_t slots_of(intptr_t value) {
  if (!_qe_addr_check(value)) return 0;
  return uint32_t((2 * (wide_length(reinterpret_cast<const qe_wchar*>(value)) + 1) + 3) / 4);
}

// A text argument: copied inline from `slot` (which then advances), or passed as a value.
int32_t text_or_value(ArgumentArea& area, uint32_t& slot, intptr_t value) {
  if (!_qe_addr_check(value)) return int32_t(value);
  const int32_t address = put_wide(area, slot, reinterpret_cast<const qe_wchar*>(value), SIZE_MAX);
  slot += slots_of(value);
  return address;
}

// An 8-bit text or value as 16-bit text (a heap copy the caller frees), values unchanged.
intptr_t widen(intptr_t value) {
  if (!_qe_addr_check(value)) return value;
  return reinterpret_cast<intptr_t>(alloc_wcs_from_ansi(reinterpret_cast<const char*>(value)));
}
void free_widened(intptr_t original, intptr_t widened) {
  if (widened != original && _qe_addr_check(widened)) qe_free(reinterpret_cast<void*>(widened));
}

int32_t send_element_text(int tree, int object, int c, int d, const std::u16string& text) {
  auto area = current_area();
  if (!area) return -1;
  const int32_t address = put_wide(*area, kElementTextSlot, text.c_str(), area->bytes.size() / 2);
  if (!address) return -1;
  return send(QE_CMD_change_i_element, 5, tree, object, c, d, address);
}

}  // namespace
}  // namespace qe::image

using namespace qe;
using namespace qe::image;

QE_API int qe_set_iconW(int tree, int object, const void* image, const qe_wchar* name) {
  if (!image || !_qe_addr_check(intptr_t(image))) return -1;
  static const qe_wchar empty[1] = {0};
  const auto* bytes = static_cast<const uint8_t*>(image);
  const int type = image_type(bytes, SIZE_MAX);
  if (type == QE_IMAGE_ICON_FILE && stated_size(bytes, SIZE_MAX) == QE_ICON_IMAGE_SIZE) {
    if (!name) name = empty;
    qe_queue_alloc(kSetIconRoom);
    auto area = current_area();
    if (!area) return -1;
    const int32_t name_address = put_wide(*area, kIconNameSlot, name, kIconNameMax);
    if (!put_block(*area, kIconImageSlot, std::span(bytes, QE_ICON_IMAGE_SIZE))) return -1;
    return send(QE_CMD_set_icon, 5, tree, object, slot_address(*area, kIconImageSlot), name_address, 0);
  }
  if (type == QE_IMAGE_ICON_FILE) {
    if (tree >= 0) qe_set_text_unformatedW(tree, object, name ? name : empty, 0);
    return qe_set_bitmap(tree, object, QE_IMAGE_ICON_FILE, image, 0);
  }
  if (type == QE_IMAGE_VECTOR_OBJECT) {
    if (tree >= 0 && intptr_t(name) != -1) qe_set_text_unformatedW(tree, object, name ? name : empty, 0);
    return qe_set_bitmap(tree, object, QE_IMAGE_VECTOR_OBJECT, image, qe_get_image_size(image));
  }
  return -1;
}

QE_API int qe_set_iconA(int tree, int object, const void* image, const char* name) {
  const intptr_t wide = name ? widen(intptr_t(name)) : 0;
  const int r = qe_set_iconW(tree, object, image, reinterpret_cast<const qe_wchar*>(wide));
  free_widened(intptr_t(name), wide);
  return r;
}

QE_API int qe_install_iconW(intptr_t name, int flags, int x, int y, int d, const void* image, int e, int f,
                            intptr_t text, intptr_t second_text) {
  // Room for the image area and the three texts behind it.
  size_t room = 4 * kInstallTextSlot;
  for (intptr_t t : {name, text, second_text}) room += 4 * slots_of(t);
  qe_queue_alloc(int32_t(std::min<size_t>(room, INT32_MAX)));
  auto area = current_area();
  if (!area) return -1;
  const int kind = flags & 0xF;
  int32_t image_slot = int32_t(slot_address(*area, kInstallImageSlot));
  bool through_module = false;
  if (kind == QE_ICON_FROM_FILE) {
    if (!put_wide(*area, kInstallImageSlot, static_cast<const qe_wchar*>(image), kInstallInline / 2 - 1)) return -1;
  } else if (kind == QE_ICON_FROM_DATA) {
    if (!image) return -1;
    const int64_t size = stated_size(static_cast<const uint8_t*>(image), SIZE_MAX);
    if (size <= 0 || size > 0x7FFFFFF0) return -1;
    if (size_t(size) <= kInstallInline) {
      if (!put_block(*area, kInstallImageSlot, std::span(static_cast<const uint8_t*>(image), size_t(size)))) return -1;
    } else {
      void* view = qe_create_shared_memory(kMemoryModule, long(size), 0);
      if (!view) return -1;
      std::memcpy(view, image, size_t(size));
      static const qe_wchar memory[] = u"MEMORY";
      put_wide(*area, kInstallImageSlot, memory, 6);
      through_module = true;
    }
  } else {
    image_slot = int32_t(reinterpret_cast<intptr_t>(image));
  }
  uint32_t slot = kInstallTextSlot;
  const int32_t name_arg = text_or_value(*area, slot, name);
  const int32_t text_arg = text_or_value(*area, slot, text);
  const int32_t second_arg = text_or_value(*area, slot, second_text);
  const int32_t answer =
      send(QE_CMD_install_icon, 11, name_arg, flags, x, y, d, image_slot, e, f, 0, text_arg, second_arg);
  if (through_module) {
    qe_shared_memory_close(kMemoryModule);
    qe_free_shared_memory(kMemoryModule);
  }
  if (!(flags & QE_ICON_CHANGE) && !failed(answer)) remember_icon(answer);
  return answer;
}

QE_API int qe_install_iconA(intptr_t name, int flags, int x, int y, int d, const void* image, int e, int f,
                            intptr_t text, intptr_t second_text) {
  const intptr_t wname = widen(name), wtext = widen(text), wsecond = widen(second_text);
  const bool file = (flags & 0xF) == QE_ICON_FROM_FILE;
  const intptr_t wimage = file ? widen(intptr_t(image)) : intptr_t(image);
  const int r = qe_install_iconW(wname, flags, x, y, d, reinterpret_cast<const void*>(wimage), e, f, wtext, wsecond);
  free_widened(name, wname);
  free_widened(text, wtext);
  free_widened(second_text, wsecond);
  if (file) free_widened(intptr_t(image), wimage);
  return r;
}

QE_API int qe_change_iconW(intptr_t name, int flags, const void* image, int e, int f, intptr_t text,
                           intptr_t second_text) {
  return qe_install_iconW(name, flags | QE_ICON_CHANGE, -1, -1, -1, image, e, f, text, second_text);
}

QE_API int qe_change_iconA(intptr_t name, int flags, const void* image, int e, int f, intptr_t text,
                           intptr_t second_text) {
  return qe_install_iconA(name, flags | QE_ICON_CHANGE, -1, -1, -1, image, e, f, text, second_text);
}

QE_API int qe_set_icon_listW(int tree, int object, const int32_t* c, const qe_wchar* const* list, int count,
                             const void* d, int e, const qe_wchar* text, int f, int g) {
  qe_flush();
  auto area = current_area();
  if (!area) return -1;
  const int32_t text_arg = text ? put_wide(*area, kListTextSlot, text, SIZE_MAX) : 0;
  const int32_t answer = send(QE_CMD_set_icon_list, 10, tree, object, reinterpret_cast<intptr_t>(c),
                              reinterpret_cast<intptr_t>(list), count, reinterpret_cast<intptr_t>(d), e, text_arg,
                              int32_t(uint32_t(g) << 16 | (uint32_t(f) & 0xFFFF)), text_list_size(list, count));
  queue_own_object_event(tree, object);
  return answer;
}

QE_API int qe_set_icon_listA(int tree, int object, const int32_t* c, const char* const* list, int count,
                             const void* d, int e, const char* text, int f, int g) {
  std::vector<qe_wchar*> wide;
  for (int i = 0; list && i < count; i++) wide.push_back(alloc_wcs_from_ansi(list[i] ? list[i] : ""));
  qe_wchar* wtext = text ? alloc_wcs_from_ansi(text) : nullptr;
  const int r = qe_set_icon_listW(tree, object, c, list ? wide.data() : nullptr, count, d, e, wtext, f, g);
  for (qe_wchar* w : wide) qe_free(w);
  qe_free(wtext);
  return r;
}

QE_API int qe_change_i_elementW(int tree, int object, int c, int d, const qe_wchar* format, ...) {
  if (!format) return -1;
  std::vector<qe_wchar> buffer(kFormat16 + 1, 0);
  va_list args;
  va_start(args, format);
  qe_vsprintf(buffer.data(), 0, format, args);
  va_end(args);
  buffer[kFormat16] = 0;
  return send_element_text(tree, object, c, d, std::u16string(buffer.data()));
}

QE_API int qe_change_i_elementA(int tree, int object, int c, int d, const char* format, ...) {
  if (!format) return -1;
  char buffer[kFormat8];
  va_list args;
  va_start(args, format);
  const int n = std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  if (n < 0) std::snprintf(buffer, sizeof buffer, "%s", format);
  std::vector<qe_wchar> wide(std::strlen(buffer) + 1, 0);
  ansi_to_unicode(buffer, wide.data());
  return send_element_text(tree, object, c, d, std::u16string(wide.data()));
}
