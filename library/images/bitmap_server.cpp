// Moving an object's bitmap to and from the server: inline, as bulk data of the
// request, or through a shared-memory module; pixel access.
#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "library/images/bitmap_internal.h"
#include "library/transport/client_state.h"
#include "library/connection/connect.h"
#include "library/core/heap.h"
#include "library/images/image_request.h"
#include "library/core/modules.h"

namespace qe::image {
namespace {

// Data from this size on go through "Shared_%ld" instead of the request's bulk data.
constexpr long kSharedFrom = 50001;
constexpr int kSharedKind = 0x1000000;
constexpr int kNamedModuleKind = 0x10000000;
constexpr int kTreeBitmapPool = -4;
constexpr int kPixelRoundReserve = 100;
constexpr uint32_t kPixelSlot = 5;
constexpr uint32_t kModuleNameSlot = 5;

// Kinds in the object argument's top byte that the server's get_bitmap takes.
bool is_get_kind(int kind) { return (kind >= 6 && kind <= 9) || kind == 13 || kind == 24 || kind == 32; }

void put_pixel(uint8_t* p, const qe_pixel& px) {
  put_le16(p, uint16_t(px.x));
  put_le16(p + 2, uint16_t(px.y));
  put_le32(p + 4, uint32_t(px.color));
  std::memcpy(p + 8, px.flags, 3);
  p[11] = px.spare;
}

void get_pixel(const uint8_t* p, qe_pixel& px) {
  px.x = int16_t(le16(p));
  px.y = int16_t(le16(p + 2));
  px.color = int32_t(le32(p + 4));
  std::memcpy(px.flags, p + 8, 3);
  px.spare = p[11];
}

int32_t send_bitmap(int tree, int object, int kind, const uint8_t* data, long size) {
  qe_flush();
  const bool shared_kind = kind == 0 || kind < -0x7F000000;
  if (data && size >= kSharedFrom && shared_kind && !qe_is_task_redirected()) {
    char name[32];
    std::snprintf(name, sizeof name, "Shared_%ld", long(qe_get_task_table_id()));
    if (void* view = qe_create_shared_memory(name, size, 0)) {
      std::memcpy(view, data, size_t(size));
      const int32_t answer = send(QE_CMD_set_bitmap, 5, tree, object, kind | kSharedKind, 0, size);
      qe_shared_memory_close(name);
      return answer;
    }
  }
  return send(QE_CMD_set_bitmap, 5, tree, object, kind, reinterpret_cast<intptr_t>(data), size);
}

}  // namespace

std::optional<ArgumentArea> current_area() {
  auto* base = static_cast<uint8_t*>(_qe_modul_data_ptr(0));
  uint8_t* end = args_end();
  if (!base || !end || end <= base) return std::nullopt;
  ArgumentArea area;
  area.bytes = std::span<uint8_t>(base, size_t(end - base));
  area.server_address = uint32_t(_qe_server_data(0));
  area.data_size = uint32_t(data_size());
  area.queued = uint32_t(_qe_get_queue_cnt());
  return area;
}

size_t module_size(const char* name) { return display_module_size(name); }

}  // namespace qe::image

using namespace qe;
using namespace qe::image;

QE_API void* qe_get_bitmap(int tree, int32_t object, void* buffer, long* size) {
  qe_flush();
  char name[32];
  std::snprintf(name, sizeof name, "BMP%ld", long(qe_dll_getpid()));
  qe_free_shared_memory(name);
  const int kind = int(uint32_t(object) >> 24);
  const int get_kind = is_get_kind(kind) ? kind : 0;
  const int sub_index = get_kind == 13 ? (object >> 16) & 0xFF : 0;
  const int selector = int(uint32_t(get_kind << 8 | sub_index) << 16);
  const int low = object & 0xFFFF;
  const int number = low == 0xFFFF ? -1 : low;
  const int32_t length = send(QE_CMD_get_bitmap, 4, tree, number, selector, 0);
  if (failed(length) || length <= 0) return nullptr;
  if (tree == -8 && get_kind == 7) {
    if (size) *size = length;
    return buffer;
  }
  const auto* view = static_cast<const uint8_t*>(qe_shared_memory_open(name));
  if (!view) return nullptr;
  // The module bounds what may be read, whatever length the answer names.
  size_t n = std::min(size_t(length), module_size(name));
  if (buffer && size && *size > 0) n = std::min(n, size_t(*size));
  void* out = buffer;
  if (!out) out = n ? qe_alloc(-long(n)) : nullptr;
  if (out) std::memcpy(out, view, n);
  qe_shared_memory_close(name);
  qe_free_shared_memory(name);
  if (!out) return nullptr;
  if (size) *size = long(n);
  return out;
}

QE_API void* qe_get_image(int tree, int32_t object, long* size) { return qe_get_bitmap(tree, object, nullptr, size); }

QE_API void* qe_get_bitmap_from_graphic(int tree, int32_t object, void* buffer, long* size, int depth) {
  if (depth != 8 && depth != 24 && depth != 32) return nullptr;
  return qe_get_bitmap(tree, int32_t((uint32_t(object) & 0xFFFFFF) | uint32_t(depth) << 24), buffer, size);
}

QE_API int qe_get_bitmap_infoheader(int tree, int object, qe_bitmap_infoheader* info) {
  qe_write_protoA("qe_get_bitmap_infoheader(%d,%d,0x%x)", tree, object, unsigned(uintptr_t(info)));
  // The server copies the headers over the request's own slots.
  qe_queue_alloc(int32_t(kHeaderSize) + 16);
  auto area = current_area();
  if (!area) return -1;
  const int32_t length = send(QE_CMD_get_bitmap, 4, tree, object, 1, slot_address(*area, 0));
  if (failed(length) || length < int32_t(kHeaderSize) || !info) return -1;
  qe_bitmap_fileheader file;
  read_header(area->bytes.data(), file, *info);
  return 40;
}

QE_API int qe_set_bitmap(int tree, int object, int kind, const void* data, long size) {
  if (tree == kTreeBitmapPool && size == 0) return -1;
  const auto* bytes = static_cast<const uint8_t*>(data);
  uint8_t* converted = nullptr;
  if ((kind == QE_IMAGE_PNG || kind == QE_IMAGE_JPEG) && bytes && size > 0) {
    long n = 0;
    converted = static_cast<uint8_t*>(kind == QE_IMAGE_PNG ? qe_convert_png_to_bmp(data, size, &n, 0)
                                                           : qe_convert_jpeg_to_bmp(data, size, &n, 0));
    if (converted) bytes = converted, size = n, kind = QE_IMAGE_BMP;
  } else if (kind == QE_IMAGE_ICON_FILE && bytes) {
    const int64_t computed = stated_size(bytes, size > 0 ? size_t(size) : SIZE_MAX);
    if (computed > 0 && computed < 0x7FFFFFFF) size = long(computed);
  }
  if (kind == QE_IMAGE_BMP) {
    long stated = 0;
    if (bytes) {
      qe_bitmap_fileheader file{};
      qe_bitmap_infoheader info{};
      if (size >= long(kHeaderSize)) {
        read_header(bytes, file, info);
        stated = long(saturate32(file_size(file, info)));
      } else {
        stated = long(kHeaderSize);
      }
    }
    if ((bytes && size < stated) || (!bytes && size != 0)) {
      qe_write_protoA("qe_set_bitmap(%d,%d,%d,%d) failed, wrong size=%d", tree, object, kind, int(size), int(stated));
      qe_free(converted);
      return -1;
    }
  }
  const int32_t answer = send_bitmap(tree, object, kind, bytes, size);
  qe_free(converted);
  return answer;
}

QE_API int qe_set_bitmap_size(int tree, int object, int width, int height) {
  if (qe_is_task_redirected()) return -1;
  return qe_set_bitmap(tree, object, QE_BMP_FRAMEGRABBER, nullptr, long(uint32_t(width) << 16 | (uint32_t(height) & 0xFFFF)));
}

QE_API int qe_set_bitmap_from_pool(int tree, int object, int c, int d) {
  return qe_set_icon_fromA(tree, object, c, QE_BITMAP_POOL, d, nullptr);
}

QE_API int qe_set_bitmap_shared(int tree, int object, int kind, const char* module_name, long length) {
  if (!module_name) return -1;
  if (qe_is_task_redirected() || kind != 0) {
    const void* view = qe_shared_memory_open(module_name);
    if (!view) return -1;
    const long n = std::min<long>(length, long(module_size(module_name)));
    const int answer = qe_set_bitmap(tree, object, kind, view, n);
    qe_shared_memory_close(module_name);
    return answer;
  }
  if (length < 100) {
    const void* view = qe_shared_memory_open(module_name);
    if (!view) return -1;
    const size_t available = module_size(module_name);
    long stated = -1;
    if (available >= kHeaderSize) {
      qe_bitmap_fileheader file;
      qe_bitmap_infoheader info;
      read_header(static_cast<const uint8_t*>(view), file, info);
      stated = long(saturate32(file_size(file, info)));
    }
    qe_shared_memory_close(module_name);
    if (stated != length) return -1;
  }
  // The name must lie in the request that is sent, so the queue goes first.
  qe_flush();
  auto area = current_area();
  if (!area) return -1;
  const size_t name_length = std::strlen(module_name) + 1;
  if (!put_block(*area, kModuleNameSlot, std::span(reinterpret_cast<const uint8_t*>(module_name), name_length)))
    return -1;
  return send(QE_CMD_set_bitmap, 5, tree, object, kNamedModuleKind, slot_address(*area, kModuleNameSlot), -length);
}

QE_API int qe_set_bitmap_pool(int tree, int object, const void* records, int count) {
  qe_flush();
  return send(QE_CMD_set_bitmap_pool, 4, tree, object, reinterpret_cast<intptr_t>(records), count);
}

QE_API int qe_get_bitmap_nameA(int tree, int object, char* destination) {
  // The name comes back from slot 4 on; the destination holds 260 bytes.
  constexpr size_t kNameMax = 260;
  constexpr uint32_t kNameSlot = 4;
  if (!destination) return -1;
  destination[0] = 0;
  auto area = current_area();
  if (!area) return -1;
  const int32_t answer = send(QE_CMD_get_bitmap_name, 3, tree, object, slot_address(*area, kNameSlot));
  if (failed(answer)) return answer;
  const auto* name = reinterpret_cast<const char*>(area->bytes.data() + 4 * kNameSlot);
  const size_t room = std::min(kNameMax - 1, area->bytes.size() - 4 * kNameSlot);
  const size_t n = strnlen(name, room);
  std::memcpy(destination, name, n);
  destination[n] = 0;
  return answer;
}

QE_API int qe_get_bitmap_nameW(int tree, int object, qe_wchar* destination) {
  if (!destination) return -1;
  const int answer = qe_get_bitmap_nameA(tree, object, reinterpret_cast<char*>(destination));
  ansi_to_unicode(reinterpret_cast<const char*>(destination), destination);
  return answer;
}

QE_API int qe_set_pixels(int tree, int object, qe_pixel* pixels, int count) {
  if (!pixels || count == 0) return -1;
  const bool get = count < 0;
  const long total = get ? -long(count) : long(count);
  qe_queue_alloc(int32_t(std::min<long>(total * 12 + kPixelRoundReserve, INT32_MAX)));
  const long per_round = (long(data_size()) - kPixelRoundReserve) / 12;
  int32_t answer = -1;
  for (long done = 0; done < total && per_round > 0; done += per_round) {
    if (done > 0) qe_flush();
    auto area = current_area();
    if (!area) return -1;
    const long n = std::min(per_round, total - done);
    uint8_t* slots = area->bytes.data() + 4 * kPixelSlot;
    if (4 * kPixelSlot + size_t(n) * 12 > area->bytes.size()) return -1;
    for (long i = 0; i < n; i++) put_pixel(slots + 12 * i, pixels[done + i]);
    answer = send(QE_CMD_set_pixels, 5, tree, object, slot_address(*area, kPixelSlot), n, get ? 0 : 1);
    if (answer == -1) break;
    if (get)
      for (long i = 0; i < n; i++) get_pixel(slots + 12 * i, pixels[done + i]);
  }
  return answer;
}

QE_API int qe_get_pixels(int tree, int object, qe_pixel* pixels, int count) {
  return qe_set_pixels(tree, object, pixels, -count);
}
