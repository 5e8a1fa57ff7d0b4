#include "web_pictures.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "library/trace/debug_channel.h"
#include "server/core/server.h"
#include "server/core/window_stack.h"
#include "server/objects/lookup.h"
#include "server/win32/display_open.h"
#include "server/win32/screen_pixels.h"
#include "web_clients.h"
#include "web_commands.h"
#include "web_encode.h"
#include "web_state.h"
#include "websocket.h"

namespace qe {
namespace {

constexpr int kFlagCapturing = 246;
constexpr long kJpegAbove = 1000000;
constexpr int32_t kMergeAtLeastColumns = 11;

bool debug_print() { return server_state().draw_proto; }

void proto(const std::string& line) { write_server_proto(0, line.c_str()); }

void append_run(std::string* list, size_t kept_index, size_t run) {
  if (run > 1) *list += std::to_string(kept_index) + ":" + std::to_string(run) + ";";
}

// The encoded bytes to the current connection while a browser is greeted,
// else to every ready browser.
void send_binary(const uint8_t* data, size_t n) {
  if (web_state().client_init) {
    ws_send_frame(kWsBinary, data, n);
    return;
  }
  std::vector<int> ready;
  for (const WebClient& c : web_clients())
    if (c.ready) ready.push_back(c.fd);
  for (int fd : ready) {
    if (!find_web_client(fd)) continue;
    current_connection() = fd;
    ws_send_frame(kWsBinary, data, n);
  }
  current_connection() = -1;
}

}  // namespace

picture_info& last_picture() {
  static picture_info info;
  return info;
}
std::string& picture_row_list() {
  static std::string list;
  return list;
}
std::string& picture_column_list() {
  static std::string list;
  return list;
}
void clear_picture() {
  last_picture() = picture_info{};
  picture_row_list().clear();
  picture_column_list().clear();
}

int32_t next_picture_id() {
  static int32_t id = 0;
  id = id >= 999 ? 1 : id + 1;
  return id;
}

std::vector<int32_t> merge_rows(const std::vector<const uint8_t*>& rows, int32_t width, std::string* list) {
  std::vector<int32_t> kept;
  const size_t bytes = size_t(width) * 4;
  size_t run = 0;
  for (size_t i = 0; i < rows.size(); ++i) {
    if (!kept.empty() && std::memcmp(rows[size_t(kept.back())], rows[i], bytes) == 0) {
      ++run;
      continue;
    }
    if (!kept.empty()) append_run(list, kept.size() - 1, run);
    kept.push_back(int32_t(i));
    run = 1;
  }
  if (!kept.empty()) append_run(list, kept.size() - 1, run);
  return kept;
}

std::vector<int32_t> merge_columns(const std::vector<const uint8_t*>& rows, int32_t width, std::string* list) {
  auto same = [&](int32_t a, int32_t b) {
    for (const uint8_t* r : rows)
      if (std::memcmp(r + size_t(a) * 4, r + size_t(b) * 4, 4) != 0) return false;
    return true;
  };
  std::vector<int32_t> kept;
  std::string runs;
  size_t run = 0;
  for (int32_t x = 0; x < width; ++x) {
    if (!kept.empty() && same(kept.back(), x)) {
      ++run;
      continue;
    }
    if (!kept.empty()) append_run(&runs, kept.size() - 1, run);
    kept.push_back(x);
    run = 1;
  }
  if (!kept.empty()) append_run(&runs, kept.size() - 1, run);
  if (width - int32_t(kept.size()) < kMergeAtLeastColumns) {
    kept.resize(size_t(width));
    for (int32_t x = 0; x < width; ++x) kept[size_t(x)] = x;
    return kept;
  }
  *list = runs;
  return kept;
}

bool picture_is_jpeg(const Picture& p, int32_t object_type) {
  if (!p.tiles.empty()) return false;
  if (long(p.width) * p.height * 4 + 1000 <= kJpegAbove) return false;
  if (object_type != kPictureNoObject && object_type != kPictureBitmapType) return false;
  for (int32_t y = 0; y < p.height; ++y) {
    const uint8_t* row = p.pixels + size_t(y) * size_t(p.bytes_per_row);
    for (int32_t x = 0; x < p.width; ++x)
      if (row[size_t(x) * 4 + 3] < 248) return false;
  }
  return true;
}

long write_picture(const Picture& p, int32_t object_type, int32_t id) {
  if (!p.pixels || p.width < 1 || p.height < 1) return 0;
  if (debug_print()) {
    char line[80];
    std::snprintf(line, sizeof line, "\x0cwrite_picture(id=%d,w=%d,h=%d)", id, p.width, p.height);
    proto(line);
  }
  const bool jpeg = picture_is_jpeg(p, object_type);
  // The browser's top row first.
  std::vector<const uint8_t*> rows(size_t(p.height));
  for (int32_t y = 0; y < p.height; ++y)
    rows[size_t(y)] = p.pixels + size_t(p.height - 1 - y) * size_t(p.bytes_per_row);
  std::string row_list, column_list;
  std::vector<int32_t> kept_rows, kept_columns;
  const bool merge = p.tiles.size() < 2 && p.height > 4 && p.width > 4 && !(p.flags & kPictureNoMerge) &&
                     !test_state_flag(kFlagWebNoRowMerge);
  if (merge) {
    kept_rows = merge_rows(rows, p.width, &row_list);
    if (debug_print()) proto("Vertical: " + std::to_string(p.height - int32_t(kept_rows.size())));
    std::vector<const uint8_t*> left;
    for (int32_t r : kept_rows) left.push_back(rows[size_t(r)]);
    rows.swap(left);
    kept_columns = merge_columns(rows, p.width, &column_list);
    if (debug_print() && !column_list.empty())
      proto("Horizontal: " + std::to_string(p.width - int32_t(kept_columns.size())));
  }
  const int32_t width = kept_columns.empty() ? p.width : int32_t(kept_columns.size());
  const int32_t height = int32_t(rows.size());
  // Columns merged: the rows are copied with the kept columns only.
  std::vector<uint8_t> narrowed;
  std::vector<uint8_t*> table(rows.size());
  if (width != p.width) {
    narrowed.resize(size_t(width) * 4 * rows.size());
    for (size_t r = 0; r < rows.size(); ++r) {
      uint8_t* out = narrowed.data() + r * size_t(width) * 4;
      for (size_t c = 0; c < kept_columns.size(); ++c) std::memcpy(out + c * 4, rows[r] + size_t(kept_columns[c]) * 4, 4);
      table[r] = out;
    }
  } else {
    for (size_t r = 0; r < rows.size(); ++r) table[r] = const_cast<uint8_t*>(rows[r]);
  }
  const long capacity = long(p.width) * p.height * 4 + 1000;
  // Left uncleared: the encoder writes a small part of it.
  std::unique_ptr<uint8_t[]> out(new (std::nothrow) uint8_t[size_t(capacity)]);
  if (!out) {
    qe_dll_printf("Sarvint9: calloc(size=%ld) failed\n", capacity);
    return 0;
  }
  const long size = encode_picture(table.data(), width, height, jpeg, out.get(), capacity);
  if (size <= 0) return 0;
  picture_info& info = last_picture();
  info = picture_info{};
  info.id = id;
  info.x = p.x;
  info.y = p.y;
  info.w = p.width;
  info.h = p.height;
  info.size = int32_t(size);
  info.jpeg = jpeg;
  if (p.flags & kPictureWindowList) {
    info.flags = 2;
    for (const window_rec& w : window_stack())
      if (info.windows.size() < 100) info.windows.push_back(w.window);
  } else if (!p.tiles.empty()) {
    info.flags = 1;
    info.tiles = p.tiles;
  }
  picture_row_list() = row_list;
  picture_column_list() = column_list;
  send_binary(out.get(), size_t(size));
  if (debug_print()) proto("\x9dsize=" + std::to_string(size));
  return size;
}

int32_t httpd_capture_area(const CaptureArea& area, int32_t object_type, uint32_t flags) {
  const DisplaySize d = display_size();
  // Only what the display holds is read.
  const int32_t x0 = std::max(area.x, 0), y0 = std::max(area.y, 0);
  const int32_t x1 = std::min(area.x + area.w, d.max_x + 1), y1 = std::min(area.y + area.h, d.max_y + 1);
  if (x1 <= x0 || y1 <= y0) return 0;
  const int32_t w = x1 - x0, h = y1 - y0;
  const int saved = state_flag(kFlagCapturing, 1);
  const int32_t id = next_picture_id();
  std::vector<uint8_t> pixels;
  try {
    pixels.resize(size_t(w) * size_t(h) * 4);
  } catch (const std::bad_alloc&) {
    qe_dll_printf("Sarvint9: calloc(size=%ld) failed\n", long(w) * h * 4);
    state_flag(kFlagCapturing, saved);
    return 0;
  }
  long sent = 0;
  if (read_screen_pixels(x0, y0, w, h, pixels.data(), 32)) {
    for (size_t i = 3; i < pixels.size(); i += 4) pixels[i] = 255;
    Picture p;
    p.pixels = pixels.data();
    p.width = w;
    p.height = h;
    p.bytes_per_row = w * 4;
    p.x = x0;
    p.y = y0;
    p.flags = flags;
    sent = write_picture(p, object_type, id);
  }
  state_flag(kFlagCapturing, saved);
  return sent > 0 ? id : 0;
}

int32_t httpd_capture_tiles(const std::vector<QeRect>& parts, int32_t object_type) {
  const DisplaySize d = display_size();
  std::vector<QeRect> cut;
  std::vector<picture_tile> tiles;
  for (const QeRect& r : parts) {
    QeRect c{};
    if (!intersect_rects(r, QeRect{0, 0, d.max_x + 1, d.max_y + 1}, &c)) continue;
    cut.push_back(c);
    tiles.push_back({c.x, d.max_y + 1 - (c.y + c.h), c.w, c.h, 0, 0});
  }
  if (tiles.empty()) return 0;
  int32_t w = 0, h = 0;
  pack_tiles(tiles, &w, &h);
  const int saved = state_flag(kFlagCapturing, 1);
  const int32_t id = next_picture_id();
  std::vector<uint8_t> pixels, part;
  try {
    pixels.assign(size_t(w) * size_t(h) * 4, 0);
  } catch (const std::bad_alloc&) {
    qe_dll_printf("Sarvint9: calloc(size=%ld) failed\n", long(w) * h * 4);
    state_flag(kFlagCapturing, saved);
    return 0;
  }
  for (size_t i = 0; i < cut.size(); ++i) {
    const QeRect& c = cut[i];
    part.assign(size_t(c.w) * size_t(c.h) * 4, 0);
    if (!read_screen_pixels(c.x, c.y, c.w, c.h, part.data(), 32)) continue;
    // Rows bottom-up in both: the tile's top row lands on its place from the top.
    for (int32_t k = 0; k < c.h; ++k) {
      uint8_t* to = pixels.data() + (size_t(h - tiles[i].py - c.h + k) * size_t(w) + size_t(tiles[i].px)) * 4;
      std::memcpy(to, part.data() + size_t(k) * size_t(c.w) * 4, size_t(c.w) * 4);
      for (int32_t x = 0; x < c.w; ++x) to[size_t(x) * 4 + 3] = 255;
    }
  }
  Picture p;
  p.pixels = pixels.data();
  p.width = w;
  p.height = h;
  p.bytes_per_row = w * 4;
  p.tiles = tiles;
  const long sent = write_picture(p, object_type, id);
  state_flag(kFlagCapturing, saved);
  return sent > 0 ? id : 0;
}

}  // namespace qe
