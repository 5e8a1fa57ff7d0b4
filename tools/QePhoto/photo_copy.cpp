#include "tools/QePhoto/photo_copy.h"

#include <cstdint>
#include <cstring>
#include <vector>

#include "library/Sarvint9.h"
#include "library/images/bitmap.h"
#include "library/objects/object_desc.h"

namespace qe {
namespace {

constexpr int kMaxWindows = 100;
constexpr int kQuality = 80;

struct StackWindow {
  int32_t x, y, width, height, tree, window, resource;
};

std::vector<StackWindow> window_stack() {
  std::vector<qe_window_stack_rec> recs(kMaxWindows);
  const int n = qe_get_window_stack(recs.data(), kMaxWindows, 0);
  std::vector<StackWindow> out;
  // Topmost first.
  for (int i = n - 1; i >= 0; --i) {
    const int32_t* w = recs[size_t(i)].word;
    out.push_back({w[0], w[1], w[2], w[3], w[5], w[6], w[9]});
  }
  return out;
}

const StackWindow* find_window(const std::vector<StackWindow>& stack, int window) {
  for (const StackWindow& w : stack)
    if (w.window == window) return &w;
  return nullptr;
}

bool write_file(const std::string& name, const void* data, long size) {
  const int fd = qe_creatA(name.c_str(), 0x600);
  if (fd < 0) return false;
  const bool ok = qe_write(fd, data, int(size)) == int(size);
  qe_close(fd);
  return ok;
}

// A station's file is written here first and then copied over in blocks;
// a short read or write is told, never passed over.
bool copy_to_station(const std::string& local, const std::string& name) {
  constexpr int kBlock = 100000;
  const int in = qe_openA(local.c_str(), 0x400);
  const int out = in < 0 ? -1 : qe_creatA(name.c_str(), 0x600);
  bool ok = in >= 0 && out >= 0;
  std::vector<char> block(kBlock);
  for (int n; ok && (n = qe_read(in, block.data(), kBlock)) != 0;) ok = n > 0 && qe_write(out, block.data(), n) == n;
  if (in >= 0) qe_close(in);
  if (out >= 0) qe_close(out);
  if (!ok) qe_dll_printf("QePhoto: can't copy '%s' to '%s'\n", local.c_str(), name.c_str());
  return ok;
}

bool hardcopy_to_station(const PhotoRect& r, int32_t mode, const std::string& name, int format) {
  char dir[1024] = {};
  if (qe_get_sarvint9_user_pathA(dir) < 0) return false;
  const std::string local = std::string(dir) + "/" + std::to_string(qe_getpid()) + photo_extension(format);
  bool ok = qe_hardcopyA(r.x, r.y, r.width, r.height, mode, local.c_str()) == 0;
  ok = ok && copy_to_station(local, name);
  qe_unlinkA(local.c_str());
  return ok;
}

}  // namespace

bool copy_screen_area(std::string name, PhotoRect r, int depth, int quality) {
  int format = photo_format_of(name);
  if (format < 0) {
    format = 11;
    name += photo_extension(format);
  }
  int w = 0, h = 0;
  qe_get_screen_size(&w, &h);
  const auto clipped = clip_to_screen(r, w, h);
  if (!clipped || name.empty()) return false;
  if (is_station_name(name)) return hardcopy_to_station(*clipped, photo_mode(depth, quality), name, format);
  return qe_hardcopyA(clipped->x, clipped->y, clipped->width, clipped->height, photo_mode(depth, quality),
                      name.c_str()) == 0;
}

int copy_window(const std::string& name, int window, int quality) {
  const auto stack = window_stack();
  const StackWindow* w = find_window(stack, window);
  if (!w) return -1;
  const int current = qe_rs_name();
  qe__rs_change(w->resource);
  long size = 0;
  void* image = qe_get_bitmap(w->tree, -1, nullptr, &size);
  qe__rs_change(current);
  if (!image || size <= 0) return 0;
  std::vector<uint8_t> bytes(static_cast<uint8_t*>(image), static_cast<uint8_t*>(image) + size);
  qe_free(image);
  const int format = photo_format_of(name);
  if (format == 10 || format == 11) {
    long out = 0;
    const int mode = photo_mode(0, quality) & 0xff00;
    void* converted = format == 10 ? qe_convert_bmp_to_png(bytes.data(), long(bytes.size()), &out, mode)
                                   : qe_convert_bmp_to_jpeg(bytes.data(), long(bytes.size()), &out, mode);
    if (!converted) return 0;
    bytes.assign(static_cast<uint8_t*>(converted), static_cast<uint8_t*>(converted) + out);
    qe_free(converted);
  } else {
    (void)bmp32_to_24(bytes);
  }
  return write_file(name, bytes.data(), long(bytes.size())) ? 1 : 0;
}

void move_window_by(int resource, int tree, int dx, int dy) {
  const int current = qe_rs_name();
  qe__rs_change(resource);
  qe::Object o{};
  if (qe_get_obj_desc(tree, -1, &o) >= 0) {
    o.x += dx;
    o.y += dy;
    qe_set_obj_desc(tree, -1, &o);
  }
  qe__rs_change(current);
}

int direct_copy(const PhotoOptions& o) {
  if (o.file.empty()) {
    qe_dll_printf("Error: no file name specified. Use option \"-f=\"\n");
    return 1;
  }
  int sw = 0, sh = 0;
  qe_get_screen_size(&sw, &sh);
  if (o.window || o.window_invalid) {
    const auto stack = window_stack();
    const StackWindow* w = o.window ? find_window(stack, int(*o.window)) : nullptr;
    if (!w) {
      qe_dll_printf("Error: invalid window-ID\n");
      return 1;
    }
    const int dx = shift_onto_screen(w->x, w->width, sw), dy = shift_onto_screen(w->y, w->height, sh);
    qe_raise_task(w->window);
    if (dx || dy) move_window_by(w->resource, w->tree, dx, dy);
    const int r = copy_window(o.file, w->window, kQuality);
    if (dx || dy) move_window_by(w->resource, w->tree, -dx, -dy);
    return r == 1 ? 0 : 1;
  }
  return copy_screen_area(o.file, direct_rectangle(o, sw, sh), o.depth, kQuality) ? 0 : 1;
}

}  // namespace qe
