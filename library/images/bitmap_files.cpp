// Saving an object's bitmap to a file, previews of image files in an object, and
// hard copies of screen areas.
#include <algorithm>
#include <cstring>
#include <vector>

#include "library/images/bitmap_internal.h"
#include "library/connection/connect.h"
#include "library/core/heap.h"
#include "library/images/image_request.h"
#include "library/objects/windows.h"

namespace qe::image {
namespace {

constexpr int kBitmapObject = 33;
constexpr int kNoAutoRefresh = 0x2000000;
// QE_BITMAP_RESIZE, QE_BITMAP_RESIZE_PROP, QE_BITMAP_CENTRED and 0x80.
constexpr int kFitAttributes = 0x2092;
constexpr uint32_t kHardcopyNameSlot = 7;

bool write_whole(int id, const void* data, size_t size) {
  if (id < 0) return false;
  const bool ok = qe_write(id, data, long(size)) == long(size);
  return qe_close(id) >= 0 && ok;
}

// A BMP as a file: its header, the area up to its pixel data and the pixels; an
// 8-bit bitmap whose data sit at 1,080 loses the two bytes behind its palette.
bool write_bmp(int id, const uint8_t* data, size_t size) {
  auto bmp = parse_bmp(Bytes(data, size));
  if (!bmp) return write_whole(id, data, size);
  qe_bitmap_fileheader file = bmp->file;
  qe_bitmap_infoheader info = bmp->info;
  size_t gap = file.offset - kHeaderSize;
  if (bmp->bit_count == 8 && file.offset == kHeaderSize + kPalette8Size + 2) {
    gap = kPalette8Size;
    file.offset -= 2;
    file.size -= 2;
  }
  uint8_t head[kHeaderSize];
  write_header(head, file, info);
  const size_t pixels = bmp->line * size_t(bmp->height);
  bool ok = id >= 0 && qe_write(id, head, kHeaderSize) == long(kHeaderSize);
  ok = ok && qe_write(id, data + kHeaderSize, long(gap)) == long(gap);
  ok = ok && qe_write(id, bmp->pixels, long(pixels)) == long(pixels);
  return qe_close(id) >= 0 && ok;
}

void set_bmp_preview(int tree, int object, const std::vector<uint8_t>& data) {
  qe_set_attr(tree, object, kNoAutoRefresh, 1);
  qe_set_bitmap(tree, object, QE_IMAGE_BMP, nullptr, 0);
  int width = 0, height = 0;
  qe_get_work_area(tree, object, &width, &height);
  bool larger = false;
  const int64_t stated = stated_size(data.data(), data.size());
  if (data.size() >= kHeaderSize) {
    qe_bitmap_fileheader file;
    qe_bitmap_infoheader info;
    read_header(data.data(), file, info);
    const int64_t h = info.height < 0 ? -int64_t(info.height) : info.height;
    larger = info.width > width || h > height;
  }
  qe_set_attr(tree, object, kFitAttributes, larger ? 1 : 0);
  qe_set_attr(tree, object, kNoAutoRefresh, 0);
  if (stated == int64_t(data.size())) qe_set_bitmap(tree, object, QE_IMAGE_BMP, data.data(), long(data.size()));
}

}  // namespace
}  // namespace qe::image

using namespace qe;
using namespace qe::image;

QE_API int qe_save_bitmapW(int tree, int object, const qe_wchar* name) {
  if (!name) return -1;
  long length = 0;
  auto* bitmap = static_cast<uint8_t*>(qe_get_bitmap(tree, object, nullptr, &length));
  if (!bitmap || length <= 0) {
    qe_free(bitmap);
    return -1;
  }
  char* narrow = qe_alloc_mb_filename_from_wcs(name);
  const int type = type_of_name(narrow);
  qe_free(narrow);
  uint8_t* data = bitmap;
  long size = length;
  if (type == QE_IMAGE_PNG || type == QE_IMAGE_JPEG) {
    data = static_cast<uint8_t*>(type == QE_IMAGE_PNG ? qe_convert_bmp_to_png(bitmap, length, &size, 0)
                                                      : qe_convert_bmp_to_jpeg(bitmap, length, &size, 0));
    qe_free(bitmap);
    if (!data) return -1;
  }
  const int id = qe_creatW(name, 0x600);
  const bool ok = image_type(data, size_t(size)) == QE_IMAGE_BMP ? write_bmp(id, data, size_t(size))
                                                                 : write_whole(id, data, size_t(size));
  qe_free(data);
  return ok ? 0 : -1;
}

QE_API int qe_save_bitmapA(int tree, int object, const char* name) {
  qe_wchar* wide = qe_alloc_wcs_filename_from_mb(name);
  const int r = wide ? qe_save_bitmapW(tree, object, wide) : -1;
  qe_free(wide);
  return r;
}

QE_API int qe_bitmap_previewW(const qe_wchar* name, int spare, intptr_t resource, int tree, int object) {
  const int previous = qe_rs_name();
  qe__rs_change(resource);
  qe_change_typ(tree, object, kBitmapObject);
  const std::vector<uint8_t> data = name ? read_whole(qe_openW(name, 0x400)) : std::vector<uint8_t>{};
  char* narrow = qe_alloc_mb_filename_from_wcs(name);
  const int type = type_of_name(narrow);
  qe_free(narrow);
  if (data.empty()) {
    qe_set_bitmap(tree, object, QE_IMAGE_BMP, nullptr, 0);
  } else if (type == QE_IMAGE_PNG || type == QE_IMAGE_JPEG) {
    int width = 0, height = 0;
    qe_get_work_area(tree, object, &width, &height);
    qe_set_image_size(width, height);
    long size = 0;
    void* bmp = type == QE_IMAGE_PNG ? qe_convert_png_to_bmp(data.data(), long(data.size()), &size, 0)
                                     : qe_convert_jpeg_to_bmp(data.data(), long(data.size()), &size, 0);
    qe_set_image_size(0, 0);
    if (bmp) qe_set_bitmap(tree, object, QE_IMAGE_BMP, bmp, size);
    qe_free(bmp);
  } else if (type == QE_IMAGE_ICON_FILE) {
    long size = 0;
    int entry = -1;
    void* bmp = qe_convert_icon_to_bmp(data.data(), long(data.size()), &size, &entry, 0);
    if (bmp) qe_set_bitmap(tree, object, QE_IMAGE_BMP, bmp, size);
    qe_free(bmp);
  } else if (type == QE_IMAGE_VECTOR_OBJECT) {
    qe_set_bitmap(tree, object, QE_IMAGE_VECTOR_OBJECT, data.data(), long(data.size()));
  } else if (type == QE_IMAGE_BMP) {
    set_bmp_preview(tree, object, data);
  }
  qe__rs_change(previous);
  return 0;
}

QE_API int qe_bitmap_previewA(const char* name, int spare, intptr_t resource, int tree, int object) {
  qe_wchar* wide = qe_alloc_wcs_filename_from_mb(name);
  const int r = qe_bitmap_previewW(wide, spare, resource, tree, object);
  qe_free(wide);
  return r;
}

QE_API int qe_hardcopyA(int x, int y, int width, int height, int flags, const char* name) {
  if (!name || std::strchr(name, '>') || qe_is_task_redirected()) return -1;
  const int asked = flags & ~0xFF00;
  const int depth = asked < 8 ? 8 : asked == 8 || asked == 24 ? asked : asked == 32 ? 24 : -1;
  // Any other depth is refused before a file exists, whatever the format.
  if (depth < 0) return -1;
  const size_t length = std::strlen(name) + 1;
  qe_queue_alloc(int32_t(std::min<size_t>(4 * kHardcopyNameSlot + length, INT32_MAX)));
  auto area = current_area();
  if (!area) return -1;
  if (!put_block(*area, kHardcopyNameSlot, std::span(reinterpret_cast<const uint8_t*>(name), length))) return -1;
  const int32_t answer =
      send(QE_CMD_hardcopy, 7, x, y, width, height, slot_address(*area, kHardcopyNameSlot), -1, 0);
  if (failed(answer)) return answer;
  const int type = type_of_name(name);
  if (type == QE_IMAGE_BMP && depth > 0) {
    qe_convert_bitmapA(name, depth);
  } else if (type == QE_IMAGE_PNG || type == QE_IMAGE_JPEG) {
    const std::vector<uint8_t> bmp = read_whole(qe_openA(name, 0x400));
    const int codec_flags = (flags >> 8) & 0xFF;
    long size = 0;
    void* out = bmp.empty() ? nullptr
                : type == QE_IMAGE_PNG ? qe_convert_bmp_to_png(bmp.data(), long(bmp.size()), &size, codec_flags)
                                       : qe_convert_bmp_to_jpeg(bmp.data(), long(bmp.size()), &size, codec_flags);
    if (out) write_whole(qe_creatA(name, 0x600), out, size_t(size));
    qe_free(out);
  }
  return answer;
}

QE_API int qe_hardcopyW(int x, int y, int width, int height, int flags, const qe_wchar* name) {
  char* narrow = qe_alloc_mb_filename_from_wcs(name);
  const int r = narrow ? qe_hardcopyA(x, y, width, height, flags, narrow) : -1;
  qe_free(narrow);
  return r;
}
