// Pictures named by file and the icons of tasks: set_bitmap_name (36),
// set_task_icon (77) and set_task_iconname (94).
#include <array>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>

#include "client_args.h"
#include "image_setters.h"
#include "library/files/files.h"
#include "lookup.h"
#include "set_handlers.h"
#include "server/core/api_area_server.h"
#include "server/core/handlers.h"
#include "server/core/memory.h"
#include "server/core/request_loop.h"
#include "server/render/object_draw.h"
#include "server/render/object_redraw.h"
#include "server/render/pictures/bitmap_files.h"
#include "server/render/pictures/bitmap_objects.h"
#include "server/render/pictures/vector_images.h"
#include "server/win32/window_icons.h"
#include "task_registration.h"

namespace qe {
namespace {

constexpr size_t kIconNameUnits = 64;
constexpr long kTaskIconFileMax = 4096;  // enough to tell a 766-byte file from others

int32_t fail(int32_t word) {
  error_word = word;
  return -1;
}

std::unordered_map<int32_t, std::array<char16_t, kIconNameUnits>>& icon_names() {
  static std::unordered_map<int32_t, std::array<char16_t, kIconNameUnits>> names;
  return names;
}

// Whether the task runs on another machine behind a display link.
bool redirected(int32_t task) {
  const task_entry* e = server_area().entry(task);
  return e && e->link_owner > 0;
}

// A remote task may name only a picture of the installation, never a path.
bool remote_name_allowed(const std::string& name) {
  return name.find('/') == std::string::npos && name.find('\\') == std::string::npos &&
         name.find("..") == std::string::npos;
}

// The bytes of a file of at most `limit` bytes; empty when missing or larger.
std::string read_small_file(const char* path, long limit) {
  std::FILE* f = std::fopen(path, "rb");
  if (!f) return {};
  std::string data(size_t(limit) + 1, '\0');
  const size_t n = std::fread(data.data(), 1, data.size(), f);
  std::fclose(f);
  data.resize(n);
  return data;
}

}  // namespace

const char16_t* task_icon_name(int32_t task) {
  auto it = icon_names().find(task);
  return it == icon_names().end() ? u"" : it->second.data();
}

namespace handlers {

int32_t set_bitmap_name(Call& c) {
  obj_rec* o = find_obj_writable(c.arg[0], c.arg[1]);
  if (!o) return -1;
  if (o->typ != QE_BITMAP) return fail(kErrNotBitmapObject);
  std::string name;
  if (!client_text(c, c.arg[2], &name) || name.empty()) return fail(kErrBitmapName);
  if (redirected(c.task) && !remote_name_allowed(name)) return fail(kErrBitmapFile);
  const int32_t file = open_bitmap_file(name.c_str());
  if (file < 0) return fail(kErrBitmapFile);
  qe_bitmap_fileheader head{};
  qe_bitmap_infoheader info{};
  const long read = qe_read_bitmap_structur(file, &head, &info);
  qe_close(file);
  if (read < 0) return fail(kErrBitmapFile);
  if (qe::set_bitmap(c.arg[0], c.arg[1], 0, nullptr, 0) != 0) return -1;
  image_rec* r = bitmap_object_record(o);
  if (!r) return -1;
  // Zoom bytes of 0 would draw nothing.
  auto* zoom = reinterpret_cast<uint8_t*>(&o->v_pos);
  if (zoom[2] == 0) zoom[2] = 1;
  if (zoom[3] == 0) zoom[3] = 1;
  r->width = uint16_t(info.width);
  r->height = uint16_t(info.height < 0 ? -info.height : info.height);
  r->file_name = mem_strdup(name.c_str());
  if (object_is_visible(o) && !obj_hidden(o)) (void)redraw_obj(o);
  return 0;
}

int32_t set_task_icon(Call& c) {
  const int32_t kind = c.arg[0], data = c.arg[1];
  const int32_t task = server_area().entry(c.arg[4]) ? c.arg[4] : c.task;
  if (kind < 0 || kind > 2) return fail(kErrTaskIconKind);
  if (kind < 2 && (data == 0 || data == -1)) return fail(kErrTaskIconData);
  free_task_icon(task);
  renew_icon_key(task);  // whatever follows, the icon is no longer the one before
  if (kind == 0) {
    std::string path;
    if (!client_text(c, data, &path)) return fail(kErrTaskIconData);
    // A remote task's path means nothing on this machine.
    if (!redirected(c.task)) {
      const std::string bytes = read_small_file(path.c_str(), kTaskIconFileMax);
      if (bytes.size() == kIconImageSize)
        (void)store_task_icon(task, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    }
  } else if (kind == 1) {
    const auto* icon = static_cast<const uint8_t*>(c.resolve(data, kIconImageSize));
    if (!icon) return fail_request(kWrongAddress, __LINE__);
    (void)store_task_icon(task, icon, kIconImageSize);
  } else {
    const int32_t tree = c.arg[2] > 0 ? int32_t(int16_t(c.arg[2])) : c.arg[2];
    long n = 0;
    // Nothing to copy leaves the task without an icon, as a file of the wrong
    // size does: no error for the caller.
    const int32_t before = error_word;
    uint8_t* image = copy_object_image(tree, c.arg[3], &n);
    if (!image) error_word = before;
    if (image && n > 0) (void)store_task_icon(task, image, size_t(n));
    mem_free(image);
  }
  (void)set_task_window_icon(task);
  return 0;
}

int32_t set_task_iconname(Call& c) {
  std::u16string text;
  if (c.arg[0] != 0 && !client_wide(c, c.arg[0], &text)) return fail_request(kWrongAddress, __LINE__);
  std::array<char16_t, kIconNameUnits> name{};
  std::memcpy(name.data(), text.data(), std::min(text.size(), kIconNameUnits - 1) * 2);
  icon_names()[c.task] = name;
  return 1;
}

}  // namespace handlers
}  // namespace qe
