#include "editors/vecedit/vecedit_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "editors/vecedit/vecedit_canvas.h"
#include "editors/vecedit/vecedit_edit.h"
#include "editors/vecedit/vecedit_icons.h"
#include "editors/vecedit/vecedit_ops.h"
#include "editors/vecedit/vecedit_geometry.h"
#include "editors/vecedit/vecedit_payload.h"
#include "editors/vecedit/vecedit_render.h"
#include "editors/vecedit/vecedit_selectors.h"
#include "editors/vecedit/vecedit_send.h"
#include "editors/vecedit/vecedit_undo.h"
#include "editors/vecedit/vecedit_view.h"
#include "editors/vecedit/vecedit_window.h"
#include "library/Sarvint9.h"
#include "library/images/bitmap.h"
#include "library/vectors/graphic.h"

namespace qe::vecedit {

namespace {

constexpr int kMaxFile = 256 * 1024 * 1024;

bool contains(const char16_t* name, const char16_t* part) {
  return name && std::u16string_view(name).find(part) != std::u16string_view::npos;
}

// The whole file; empty when it cannot be opened or read completely.
std::string read_whole(const char16_t* name) {
  const int id = qe_openW(name, 0x400);
  if (id < 0) return {};
  const long size = qe_lseek(id, 0, 2);
  std::string data;
  if (size > 0 && size < kMaxFile && qe_lseek(id, 0, 0) == 0) {
    data.resize(static_cast<size_t>(size));
    if (qe_read(id, data.data(), static_cast<int>(size)) != size) data.clear();
  }
  qe_close(id);
  return data;
}

bool write_whole(const char16_t* name, const void* data, long size) {
  const int id = qe_creatW(name, 0x600);
  if (id < 0) return false;
  const bool ok = qe_write(id, data, static_cast<int>(size)) == size;
  const int saved = errno;
  qe_close(id);
  if (!ok) errno = saved ? saved : EIO;
  return ok;
}

// The picture as a BMP: PNG, JPEG and icons converted; null when it is none.
void* picture_as_bmp(const std::string& data, int type, long* size) {
  void* bmp = nullptr;
  long got = 0;
  if (type == QE_IMAGE_PNG) bmp = qe_convert_png_to_bmp(data.data(), static_cast<long>(data.size()), &got, 0);
  if (type == QE_IMAGE_JPEG) bmp = qe_convert_jpeg_to_bmp(data.data(), static_cast<long>(data.size()), &got, 0);
  if (type == QE_IMAGE_ICON_FILE) {
    int entry = -1;
    bmp = qe_convert_icon_to_bmp(data.data(), static_cast<long>(data.size()), &got, &entry, 0);
  }
  if (!bmp) {
    got = static_cast<long>(data.size());
    bmp = qe_malloc(got);
    if (bmp) std::memcpy(bmp, data.data(), data.size());
  }
  BitmapSize dims{};
  if (bmp && !bmp_dimensions(bmp, got, &dims)) {
    qe_free(bmp);
    return nullptr;
  }
  *size = dims.size;
  return bmp;
}

// The editor's list in the object's first record while a save runs.
struct AttachedList {
  vector_object* o;
  element_list saved{};
  AttachedList(vecedit_state& state) : o(state.object) {
    if (!o || !o->lists || o->list_count < 1) return;
    saved = o->lists[0];
    o->lists[0].elements = state.elements;
    o->lists[0].count = state.count;
  }
  ~AttachedList() {
    if (o && o->lists && o->list_count >= 1) o->lists[0] = saved;
  }
};

void ensure_records(vector_object* o) {
  if (!o->lists || o->list_count < 1) {
    if (o->lists) qe_free(o->lists);
    o->lists = static_cast<element_list*>(qe_alloc(sizeof(element_list)));
    o->list_count = o->lists ? 1 : 0;
  }
  if (!o->background) {
    o->background = static_cast<vector_background*>(qe_alloc(sizeof(vector_background)));
    if (o->background) o->background->kind = -1;
  }
}

// Takes the object's first list as the editor's own (texts copied, images
// entered in the table); the object keeps an empty record.
void take_list(vecedit_state& state, vector_object* o) {
  element_list& list = o->lists[0];
  const int n = list.elements ? std::max(list.count, 0) : 0;
  state.elements = copy_elements(list.elements, n);
  state.count = state.elements ? n : 0;
  if (state.elements) vecedit_register_images(state.elements, state.count);
  // The object's own payloads go with its list, in an object of its own.
  auto* rest = static_cast<vector_object*>(qe_alloc(sizeof(vector_object)));
  if (!rest) return;
  rest->lists = static_cast<element_list*>(qe_alloc(sizeof(element_list)));
  if (rest->lists) {
    rest->list_count = 1;
    *rest->lists = list;
    list.elements = nullptr;
    list.count = 0;
  }
  qe_vector_object_free(rest);
}

int picture_zoom(int w, int h) {
  if (w <= 32 && h <= 32) return 4;
  if (w <= 64 && h <= 64) return 3;
  if (w <= 128 && h <= 128) return 2;
  return 1;
}

bool load_picture(vecedit_state& state, vector_object* o, const char16_t* name) {
  const int type = qe_get_bitmap_formatW(name);
  if (type != QE_IMAGE_PNG && type != QE_IMAGE_JPEG && type != QE_IMAGE_BMP && type != QE_IMAGE_ICON_FILE) return false;
  const std::string data = read_whole(name);
  if (data.empty()) return false;
  if (type == QE_IMAGE_ICON_FILE)
    file_state().icon_info =
        vecedit_icon_sizes(reinterpret_cast<const uint8_t*>(data.data()), static_cast<long>(data.size()));
  long size = 0;
  void* bmp = picture_as_bmp(data, type, &size);
  BitmapSize dims{};
  if (!bmp || !bmp_dimensions(bmp, size, &dims)) {
    if (bmp) qe_free(bmp);
    return false;
  }
  o->box_x = 0, o->box_y = 1 - dims.height, o->box_width = dims.width, o->box_height = dims.height;
  vector_background* bg = o->background;
  if (bg->image) qe_free(bg->image);
  bg->width = dims.width, bg->height = dims.height, bg->value4 = 0, bg->image = bmp, bg->size = dims.size;
  o->flags |= kHasPicture | kFixedSize;
  vecedit_free_document(state);
  state.object = o;
  vecedit_set_zoom(state, picture_zoom(dims.width, dims.height));
  return true;
}

int preview(const qe_wchar* path, int32_t w3, int32_t w0, int32_t w1, int32_t w2) {
  return qe_vector_object_previewW(path, w3, w0, w1, w2);
}

}  // namespace

void* picture_file_as_bmp(const std::string& data, long* size) {
  if (data.size() < 8) return nullptr;
  return picture_as_bmp(data, qe_get_image_type(data.data()), size);
}

const char16_t* const* picture_filters() {
  static const char16_t* const filters[] = {u"(*.bmp *.jpg *.png *.ico *.qvo) Pictures", u"(*.bmp) Windows Bitmap",
                                            u"(*.jpg,*.jpeg) JPG/JPEG Format", u"(*.png) Portable network graphics",
                                            u"(*.ico) Icon", u"(*.qvo) Vector object"};
  return filters;
}

FileState& file_state() {
  static FileState s;
  return s;
}

int vecedit_is_work_file(const char16_t* name) {
  if (!name) return 0;
  qe_wchar user[1024] = {};
  if (qe_get_sarvint9_user_pathW(user) < 0 || !user[0]) return 0;
  const std::u16string prefix = std::u16string(user) + u"/temp";
  return std::u16string_view(name).substr(0, prefix.size()) == prefix ? 1 : 0;
}

void vecedit_drop_repeated_elements(vecedit_state& state) {
  if (!state.elements || state.count < 2) return;
  int out = 0;
  for (int i = 0; i < state.count; ++i) {
    if (i + 1 < state.count && std::memcmp(&state.elements[i], &state.elements[i + 1], sizeof(vector_element)) == 0) {
      payload_release(kind_of(state.elements[i]) == kBitmapMem ? 0 : state.elements[i].value1);
      continue;
    }
    state.elements[out++] = state.elements[i];
  }
  state.count = out;
}

void vecedit_free_document(vecedit_state& state) {
  if (state.object) {
    qe_vector_object_free(state.object);
    state.object = nullptr;
  }
  free_elements(state.elements, state.count);
  state.elements = nullptr;
  state.count = 0;
  clear_undo(undo_stack());
  clear_undo(redo_stack());
  image_table_clear();
}

vector_object* new_object_header(int width, int height) {
  auto* o = static_cast<vector_object*>(qe_alloc(sizeof(vector_object)));
  if (!o) return nullptr;
  o->version = 1;
  o->header_size = QE_VO_HEADER_SIZE;
  o->box_width = width, o->box_height = height, o->box_y = 1 - height;
  ensure_records(o);
  if (!o->lists || !o->background) {
    qe_vector_object_free(o);
    return nullptr;
  }
  return o;
}

long vecedit_save(const void* target, vector_object* o, int flags) {
  if (!o) return -1;
  const auto* name = static_cast<const char16_t*>(target);
  const bool memory = flags & QE_VO_SAVE_MEMORY;
  int file_flags = kFlagsWritten | kFlagsAlways | (slider_zoom() & 0xff);
  if (target && !memory && contains(name, u"/temp")) file_flags |= kFlagsWorkFile;
  if (raster_display()) file_flags |= kFlagsRaster;
  o->attributes = file_flags;
  if (!(o->flags & kFixedSize)) {
    Box box{};
    bounding_box(o, -1, box, 0);
    if (box.x1 <= box.x2 && box.y1 <= box.y2 && box.x1 != kBoxMin) {
      o->box_x = box.x1, o->box_y = box.y1;
      o->box_width = box.x2 - box.x1 + 1, o->box_height = box.y2 - box.y1 + 1;
    }
  }
  std::vector<vector_element*> aside;
  for (int i = 0; i < o->list_count; ++i) {
    element_list& l = o->lists[i];
    aside.push_back(l.elements);
    l.elements = vecedit_resolve_images(l.elements, std::max(l.count, 0));
    if (l.elements && !memory && contains(name, u".qvo") && saved_animation_values().empty())
      vecedit_clear_variable_values(l.elements, l.count);
  }
  long result = -1;
  const int type = !target || memory || !name[0] ? QE_IMAGE_VECTOR_OBJECT : qe_get_bitmap_formatW(name);
  for (;;) {
    errno = 0;
    if (type == QE_IMAGE_VECTOR_OBJECT) {
      result = qe_vector_object_saveW(target, o, flags);
    } else if (type == QE_IMAGE_BMP || type == QE_IMAGE_PNG || type == QE_IMAGE_JPEG) {
      long size = 0;
      void* bmp = vecedit_render_bitmap(kRenderTree, kRenderTarget, o, o->box_width, o->box_height, &size,
                                        type == QE_IMAGE_PNG ? 32 : 24);
      void* out = bmp;
      long out_size = size;
      if (bmp && type == QE_IMAGE_PNG) out = qe_convert_bmp_to_png(bmp, size, &out_size, 25600);
      if (bmp && type == QE_IMAGE_JPEG) out = qe_convert_bmp_to_jpeg(bmp, size, &out_size, 20480);
      result = out && write_whole(name, out, out_size) ? out_size : -1;
      if (out && out != bmp) qe_free(out);
      if (bmp) qe_free(bmp);
    } else if (type == QE_IMAGE_ICON_FILE) {
      result = vecedit_icon_export(o, name);
    } else {
      errno = EINVAL;
    }
    if (result != -1 || !target) break;
    const int error = errno ? errno : EIO;
    if (qe_dialogW(-1, kWriteFailed, name, qe_strerrorW(error)) == -2) break;
  }
  for (int i = 0; i < o->list_count; ++i) {
    if (o->lists[i].elements) qe_free(o->lists[i].elements);
    o->lists[i].elements = aside[static_cast<size_t>(i)];
  }
  return result;
}

long save_document(vecedit_state& state, const void* target, int flags) {
  AttachedList attached(state);
  return vecedit_save(target, state.object, flags);
}

void take_reference(vecedit_state& state) {
  std::string& ref = file_state().reference;
  ref.clear();
  if (!state.object) return;
  // The file's flags stay as read: the image only serves the change check.
  const int keep = state.object->attributes;
  const long size = save_document(state, nullptr, 0);
  if (size > 0) {
    ref.resize(static_cast<size_t>(size));
    if (save_document(state, ref.data(), QE_VO_SAVE_MEMORY) != size) ref.clear();
  }
  state.object->attributes = keep;
}

int object_changed(vecedit_state& state) {
  if (!state.elements || state.count <= 0 || !state.object) return 0;
  const int flags = state.object->attributes;
  const long size = save_document(state, nullptr, 0);
  const std::string& ref = file_state().reference;
  int changed = 1;
  if (!ref.empty() && size == static_cast<long>(ref.size())) {
    std::string now(static_cast<size_t>(size), '\0');
    save_document(state, now.data(), QE_VO_SAVE_MEMORY);
    // The file flags follow the view, not the drawing.
    std::memset(now.data() + 28, 0, 4);
    std::string was = ref;
    std::memset(was.data() + 28, 0, 4);
    changed = now != was;
  }
  state.object->attributes = flags;
  return changed;
}

void vecedit_apply_file_flags(vecedit_state& state) {
  if (!state.object) return;
  const int flags = state.object->attributes;
  if (flags & kFlagsWritten) {
    raster_display() = (flags & kFlagsRaster) != 0;
    qe_set_state(0, kRasterOption, kSelectedState, raster_display() ? 1 : 0);
    vecedit_set_zoom(state, static_cast<int8_t>(flags & 0xff));
  }
  if (animation_view_active()) vecedit_set_mode(state, 2);
}

int vecedit_open(vecedit_state& state, const char16_t* given, int flags) {
  FileState& fs = file_state();
  fs.icon_info = 0;
  qe_fsel_previewW(21, preview);
  std::u16string work = fs.name;
  int result = 0, vector_flag = 1;
  bool cancelled = false;
  if (given) {
    work = given;
  } else {
    std::vector<qe_wchar> chosen(4096, 0);
    const std::u16string start = vecedit_is_work_file(fs.name.c_str()) ? fs.permanent : fs.name;
    std::copy(start.begin(), start.begin() + std::min<size_t>(start.size(), 1000), chosen.begin());
    char16_t filter[256] = {};
    qe_get_textW(-2, image_kind_text(fs.name.c_str()), filter, 0);
    const int r = qe_fselW(nullptr, chosen.data(), filter, 1, chosen.data(), 0x821);
    if (r == -1 || r == 0) cancelled = true;
    else work = chosen.data();
  }
  if (!cancelled) {
    vector_object* o = nullptr;
    int read_elements = -1;  // of a vector object read from the file
    if (work.empty()) {
      o = state.object;
    } else if ((o = qe_vector_object_getW(work.c_str()))) {
      if ((flags & 1) && contains(work.c_str(), u"/temp") && !(o->attributes & kFlagsWorkFile)) {
        qe_vector_object_free(o);
        return 0;
      }
      o->attributes &= ~kFlagsWorkFile;
      ensure_records(o);
      vecedit_free_document(state);
      take_list(state, o);
      vecedit_drop_repeated_elements(state);
      read_elements = state.count;
      if (fs.suspended && !vecedit_is_work_file(work.c_str())) {
        fs.permanent = work;
        qe_menu_memory_objW(4, work.data(), -1, -1, -1);
      }
    } else {
      vector_flag = contains(work.c_str(), u"/temp") && contains(work.c_str(), u".qvo") ? 1 : 0;
      o = vecedit_new_dialog();
      if (!o) o = new_object_header(0, 0);
      if (o && !(o->flags & kFixedSize)) o->box_x = 0, o->box_y = -1999, o->box_width = 2000, o->box_height = 2000;
    }
    if (o) {
      ensure_records(o);
      // An icon file that carries a vector object with elements opens as that
      // object; its sizes are still taken from the file.
      const bool no_elements = read_elements >= 0 ? read_elements == 0 : o->lists[0].count == 0;
      if (no_elements && !work.empty() && load_picture(state, o, work.c_str())) {
        vector_flag = 0;
      } else if (read_elements > 0 && fs.icon_info == 0 &&
                 qe_get_bitmap_formatW(work.c_str()) == QE_IMAGE_ICON_FILE) {
        const std::string data = read_whole(work.c_str());
        const auto* bytes = reinterpret_cast<const uint8_t*>(data.data());
        fs.icon_info = vecedit_icon_sizes(bytes, static_cast<long>(data.size()));
      }
      state.object = o;
      vecedit_save_animation_values(state.elements, state.count);
      result = 1;
    }
  }
  state.current = -1;
  enable_selectors(vector_flag);
  vecedit_set_grid(state, vector_flag);
  if (!fs.suspended && !work.empty() && !cancelled) fs.name = work;
  qe_fsel_previewW(0, nullptr);
  if (!state.elements) {
    state.elements = vecedit_alloc_elements(1);
    state.count = 0;
  }
  vecedit_animations_first(state);
  if (!state.object) fs.reference.clear();
  else if (fs.reference.empty() || !fs.suspended) take_reference(state);
  return result;
}

}  // namespace qe::vecedit
