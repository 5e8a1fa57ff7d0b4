// Preview of a vector object in a form object: the object becomes a graphic
// box that shows the drawing whole.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "library/core/heap.h"
#include "library/text/text.h"
#include "library/vectors/vector_internal.h"

namespace {

constexpr int kGraphicBox = 21;
constexpr int kImageObject = 33;
constexpr int kVectorDataKind = 6;
constexpr int kSuspendRedraw = 0x2000080;
constexpr int kRedrawSuspended = 0x2000000;
constexpr int kViewFitted = 0x400001;
constexpr int kViewAsIs = 0x402201;
constexpr long kDataSizeMark = -100;

enum class FileKind { image, vector, other };

FileKind kind_of(const qe_wchar* path) {
  const int length = unicode_len(path);
  int dot = -1;
  for (int i = 0; i < length; ++i)
    if (path[i] == u'.') dot = i;
  if (dot < 0) return FileKind::other;
  std::string ext;
  for (int i = dot + 1; i < length; ++i) ext += static_cast<char>(path[i] < 128 ? path[i] | 0x20 : '?');
  if (ext == "bmp" || ext == "png" || ext == "jpg" || ext == "jpeg" || ext == "ico") return FileKind::image;
  return ext == "qvo" ? FileKind::vector : FileKind::other;
}

int object_type(int tree, int object) {
  uint8_t desc[80] = {};
  if (qe_get_obj_desc(tree, object, desc) == -1) return -1;
  return static_cast<int16_t>(desc[0] | desc[1] << 8);
}

void clear_object(int tree, int object) {
  const int type = object_type(tree, object);
  if (type == kImageObject) qe_set_bitmap(tree, object, 0, nullptr, 0);
  if (type == kGraphicBox) qe_set_g_obj(tree, object, nullptr, 0);
}

void show(vector_object& vo, int tree, int object) {
  qe_set_attr(tree, object, kSuspendRedraw, 1);
  if (object_type(tree, object) != kGraphicBox) qe_change_typ(tree, object, kGraphicBox);
  int x = 0, y = 0, w = 0, h = 0;
  qe_get_obj_size(tree, object, &x, &y, &w, &h);
  const qe::ViewBox view = qe::preview_view(vo.box_x, vo.box_y, vo.box_width, vo.box_height, w, h);
  qe_set_g_view(tree, object, view.flags, vo.box_x, vo.box_y, vo.box_width, vo.box_height, view.x, view.y,
                view.width, view.height);
  qe_set_attr(tree, object, kRedrawSuspended, 0);

  qe::preview_trim_leading(vo);
  const long size = qe_vector_object_saveW(nullptr, &vo, 0);
  if (size <= 0) return;
  void* block = qe_alloc(-size);
  if (!block) return;
  if (qe_vector_object_saveW(block, &vo, QE_VO_SAVE_MEMORY) == size)
    qe_set_data(tree, object, kVectorDataKind, block, size);
  qe_free(block);
}

}  // namespace

namespace qe {

ViewBox preview_view(int box_x, int box_y, int box_w, int box_h, int object_w, int object_h) {
  ViewBox view{box_x, box_y, box_w, box_h, kViewAsIs};
  if (object_w <= 0 || object_h <= 0 || box_w <= 0 || box_h <= 0) return view;
  if (box_w <= object_w && box_h <= object_h) return view;
  view.flags = kViewFitted;
  const int64_t wide = static_cast<int64_t>(box_w) * object_h, tall = static_cast<int64_t>(box_h) * object_w;
  if (wide < tall) {
    // The box is relatively narrower: widen it.
    view.width = static_cast<int>(tall / object_h);
    view.x = box_x - (view.width - box_w) / 2;
  } else if (tall < wide) {
    view.height = static_cast<int>(wide / object_w);
    view.y = box_y - (view.height - box_h) / 2;
  }
  return view;
}

int preview_trim_leading(vector_object& object) {
  if (!object.lists || object.list_count < 1 || !object.lists[0].elements) return 0;
  element_list& list = object.lists[0];
  int first = -1;
  for (int i = 0; i < list.count && first < 0; ++i) {
    const uint8_t code = list.elements[i].code;
    if (code == QE_GPOS || code == QE_GPOS_POLYLINE || code == QE_GPOS_POLYGON || code == QE_GGROUP ||
        code == (QE_GPOS | QE_GSELECTED))
      first = i;
  }
  if (first <= 0) return 0;
  for (int i = 0; i < first; ++i) {
    vector_element& e = list.elements[i];
    if (is_payload_kind(element_kind(e)) && qe_vector_handle_ptr(e.value1)) {
      qe_free(qe_vector_handle_ptr(e.value1));
      qe_vector_handle_remove(e.value1);
    }
  }
  std::memmove(list.elements, list.elements + first, sizeof(vector_element) * static_cast<size_t>(list.count - first));
  list.count -= first;
  return first;
}

}  // namespace qe

extern "C" {

QE_API int qe_vector_object_previewW(const void* file_or_data, long size, int resource, int tree, int object) {
  const int saved = qe_rs_name();
  if (resource != saved) qe__rs_change(resource);
  std::vector<uint8_t> bytes;
  const uint8_t* data = nullptr;
  size_t length = 0;
  if (size < kDataSizeMark) {
    data = static_cast<const uint8_t*>(file_or_data);
    length = static_cast<size_t>(-size);
  } else if (const auto* path = static_cast<const qe_wchar*>(file_or_data); path) {
    const FileKind kind = kind_of(path);
    if (kind == FileKind::image) {
      qe_bitmap_previewW(path, 0, resource, tree, object);
    } else if (kind == FileKind::vector && qe::read_whole_file(path, bytes)) {
      data = bytes.data();
      length = bytes.size();
    }
  }
  bool shown = false;
  if (size >= kDataSizeMark && file_or_data &&
      kind_of(static_cast<const qe_wchar*>(file_or_data)) == FileKind::image) {
    shown = true;  // the bitmap preview took it
  } else if (vector_object* vo = data ? qe_vector_object_structur_get(data, static_cast<long>(length)) : nullptr) {
    show(*vo, tree, object);
    qe_vector_object_free(vo);
    shown = true;
  }
  if (!shown) clear_object(tree, object);
  if (resource != saved && saved >= 0) qe__rs_change(saved);
  return 0;
}

QE_API int qe_vector_object_previewA(const void* file_or_data, long size, int resource, int tree, int object) {
  if (size < kDataSizeMark || !file_or_data) return qe_vector_object_previewW(file_or_data, size, resource, tree, object);
  qe_wchar* path = qe_alloc_wcs_filename_from_mb(static_cast<const char*>(file_or_data));
  const int result = qe_vector_object_previewW(path, size, resource, tree, object);
  qe_free(path);
  return result;
}

}  // extern "C"
