#include "server/render/icon_sources.h"

#include <algorithm>
#include <cstring>

#include "library/core/modules.h"
#include "library/files/files.h"
#include "server/core/design_load.h"
#include "server/core/memory.h"
#include "server/core/request_loop.h"
#include "server/objects/resources.h"
#include "server/render/icon_records.h"
#include "server/render/pictures/vector_images.h"

namespace qe {
namespace {

constexpr char kMemoryModule[] = "MEMORY";
constexpr int kReadOnly = 0x400;

// A 766-byte icon keeps the two spare bytes of its buffer.
IconImage copy_block(const uint8_t* data, long size) {
  auto* copy = static_cast<uint8_t*>(mem_alloc(std::max(size, size == long(kIconImageBytes) ? kIconBufferBytes : size)));
  if (!copy) return {};
  std::memcpy(copy, data, size_t(size));
  return {copy, size};
}

}  // namespace

IconImage icon_from_data(const uint8_t* data, size_t size) {
  const long n = checked_icon_size(data, size);
  return n > 0 ? copy_block(data, n) : IconImage{};
}

IconImage icon_from_file(const std::u16string& path, bool* opened) {
  *opened = false;
  const int id = qe_openW(reinterpret_cast<const qe_wchar*>(path.c_str()), kReadOnly);
  if (id < 0) {
    error_word = kErrIconFile;
    return {};
  }
  *opened = true;
  const long size = qe_get_size(id);
  IconImage out;
  if (size > 0 && size <= kIconFileMax) {
    auto* data = static_cast<uint8_t*>(mem_alloc(std::max(size, kIconBufferBytes)));
    if (data && qe_read(id, data, int(size)) == size && checked_icon_size(data, size_t(size)) == size)
      out = {data, size};
    else
      mem_free(data);
  }
  qe_close(id);
  return out;
}

IconImage icon_from_memory_module() {
  const auto* view = static_cast<const uint8_t*>(qe_shared_memory_open(kMemoryModule));
  if (!view) return {};
  const IconImage out = icon_from_data(view, display_module_size(kMemoryModule));
  (void)qe_shared_memory_close(kMemoryModule);
  return out;
}

IconImage icon_from_object(int32_t resource, int32_t tree, int32_t object) {
  RscScope previous;
  const int32_t saved = error_word;
  error_word = 0;
  if (resource != -1) (void)rs_change(resource);
  IconImage out;
  if (!error_word) out.data = copy_object_image(tree, object, &out.size);
  if (error_word || !out.data) {
    mem_free(out.data);
    const ImageSlot& fallback = image_slots()[kFallbackIconSlot];
    out = fallback.buffer ? copy_block(fallback.buffer, kIconImageBytes) : IconImage{};
    error_word = kErrIconObject;
    return out;
  }
  error_word = saved;
  return out;
}

}  // namespace qe
