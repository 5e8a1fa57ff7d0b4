// Stand-ins for functions of the transport, the resource calls, the image
// module and the object and graphic calls that the vector module uses, until
// their owners provide them. Each does the least its callers need: nothing is
// connected, so requests fail or do nothing.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "vector_internal.h"

extern "C" {

QE_API int qe_set_data(int tree, int object, int kind, const void* data, long size) { return -1; }
QE_API int qe_set_bitmap(int tree, int object, int kind, const void* data, long size) { return -1; }
QE_API int qe_set_g_obj(int tree, int object, const vector_element* elements, int count) { return -1; }
QE_API int qe_bitmap_previewW(const qe_wchar* path, int spare, int resource, int tree, int object) { return 0; }
QE_API int qe_get_obj_desc(int tree, int object, void* desc) { return -1; }
QE_API int qe_get_obj_size(int tree, int object, int* x, int* y, int* width, int* height) {
  *x = *y = *width = *height = 0;
  return -1;
}
QE_API int qe_change_typ(int tree, int object, int type) { return -1; }
QE_API int qe_set_attr(int tree, int object, int flags, int on) { return -1; }
QE_API int qe_set_g_view(int tree, int object, int type, int whole_x, int whole_y, int whole_w, int whole_h,
                         int view_x, int view_y, int view_w, int view_h) {
  return -1;
}

// The image sizes the vector writer needs for images without a stored size:
// BMP from its file header, icon files from their directory, vector objects.
QE_API long qe_get_image_size(const void* image) {
  if (!image) return 0;
  const auto* p = static_cast<const uint8_t*>(image);
  if ((p[0] | 0x20) == 'b' && (p[1] | 0x20) == 'm') return qe::load_le32(p + 2);
  if (qe::looks_like_icon_file(p, 19)) {
    long end = 0;
    for (int i = 0; i < static_cast<int8_t>(p[4]); ++i) {
      const uint8_t* entry = p + 6 + 16 * i;
      end = std::max<long>(end, static_cast<long>(qe::load_le32(entry + 12)) + qe::load_le32(entry + 8));
    }
    return end;
  }
  return vector_object_size(const_cast<void*>(image), -1);
}

}  // extern "C"
