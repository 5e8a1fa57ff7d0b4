// The icon editor's model.
#include "tools/QeIconEd/icon_edit.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <cstring>

namespace qe::iconed {
namespace {

using Grid = std::array<std::array<int, kSide>, kSide>;  // [y][x]

Grid read_grid(const icon_image& icon) {
  Grid g{};
  for (int y = 0; y < kSide; y++)
    for (int x = 0; x < kSide; x++) g[y][x] = icon_get_pixel(&icon, x, y);
  return g;
}

void write_grid(icon_image& icon, const Grid& g) {
  for (int y = 0; y < kSide; y++)
    for (int x = 0; x < kSide; x++) icon_set_pixel(&icon, x, y, g[y][x]);
}

// Rebuilds every pixel from the one at from(x, y); points off the grid read transparent.
template <typename F>
void remap(icon_image& icon, F from) {
  const Grid old = read_grid(icon);
  Grid g{};
  for (int y = 0; y < kSide; y++)
    for (int x = 0; x < kSide; x++) {
      const auto [sx, sy] = from(x, y);
      g[y][x] = sx < 0 || sx >= kSide || sy < 0 || sy >= kSide ? kTransparent : old[sy][sx];
    }
  write_grid(icon, g);
}

}  // namespace

void clear_pixels(icon_image& icon) {
  std::memset(icon.colour, 0xff, sizeof icon.colour);
  std::memset(icon.mask, 0xff, sizeof icon.mask);
}

icon_image blank_icon() {
  static const uint32_t kRgb[16] = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080,
                                    0x008080, 0xC0C0C0, 0x808080, 0xFF0000, 0x00FF00, 0xFFFF00,
                                    0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
  icon_image icon{};
  auto put = [](uint8_t* p, uint32_t v, int n) {
    for (int i = 0; i < n; i++) p[i] = uint8_t(v >> (8 * i));
  };
  put(icon.directory + 2, 1, 2);
  put(icon.directory + 4, 1, 2);
  icon.entry[0] = icon.entry[1] = 32;
  icon.entry[2] = 16;
  put(icon.entry + 4, 1, 2);
  put(icon.entry + 6, 4, 2);
  put(icon.entry + 8, 744, 4);
  put(icon.entry + 12, 22, 4);
  put(icon.info, 40, 4);
  put(icon.info + 4, 32, 4);
  put(icon.info + 8, 64, 4);  // colour and mask planes
  put(icon.info + 12, 1, 2);
  put(icon.info + 14, 4, 2);
  for (int i = 0; i < 16; i++) put(icon.palette + 4 * i, kRgb[i], 3);  // blue, green, red
  clear_pixels(icon);
  return icon;
}

void shift(icon_image& icon, Shift direction) {
  const int dx = direction == Shift::Left ? 1 : direction == Shift::Right ? -1 : 0;
  // Row 0 is the bottom row: up takes each pixel from the row below.
  const int dy = direction == Shift::Up ? -1 : direction == Shift::Down ? 1 : 0;
  remap(icon, [&](int x, int y) { return std::pair{x + dx, y + dy}; });
}

void mirror_left_right(icon_image& icon) {
  remap(icon, [](int x, int y) { return std::pair{kSide - 1 - x, y}; });
}

void mirror_top_bottom(icon_image& icon) {
  remap(icon, [](int x, int y) { return std::pair{x, kSide - 1 - y}; });
}

void rotate(icon_image& icon) {
  // (x, y) goes to (y, 31 - x), so (x', y') comes from (31 - y', x').
  remap(icon, [](int x, int y) { return std::pair{kSide - 1 - y, x}; });
}

bool flood_fill(icon_image& icon, int x, int y, int colour) {
  if (x < 0 || x >= kSide || y < 0 || y >= kSide) return false;
  Grid g = read_grid(icon);
  const int old = g[y][x];
  if (old == colour) return false;
  std::vector<std::pair<int, int>> stack{{x, y}};
  while (!stack.empty()) {
    const auto [px, py] = stack.back();
    stack.pop_back();
    if (px < 0 || px >= kSide || py < 0 || py >= kSide || g[py][px] != old) continue;
    g[py][px] = colour;
    stack.insert(stack.end(), {{px + 1, py}, {px - 1, py}, {px, py + 1}, {px, py - 1}});
  }
  write_grid(icon, g);
  return true;
}

void insert_opaque(icon_image& icon, const icon_image& source) {
  for (int y = 0; y < kSide; y++)
    for (int x = 0; x < kSide; x++) {
      const int c = icon_get_pixel(&source, x, y);
      if (c != kTransparent) icon_set_pixel(&icon, x, y, c);
    }
}

void History::push(const icon_image& current) {
  if (undo_.size() == kDepth) undo_.pop_front();
  undo_.push_back(current);
  redo_.clear();
}

bool History::undo(icon_image& current) {
  if (undo_.empty()) return false;
  redo_.push_back(current);
  current = undo_.back();
  undo_.pop_back();
  return true;
}

bool History::redo(icon_image& current) {
  if (redo_.empty()) return false;
  undo_.push_back(current);
  current = redo_.back();
  redo_.pop_back();
  return true;
}

std::string with_icon_suffix(const std::string& name) {
  if (name.size() >= 5) {
    const std::string end = name.substr(name.size() - 4);
    if (end == ".ico" || end == ".ICO") return name;
  }
  return name + ".ico";
}

icon_image file_image(const icon_image& standard, const icon_image& edited, Layout layout) {
  icon_image out = standard;
  std::memcpy(out.colour, edited.colour, sizeof out.colour);
  std::memcpy(out.mask, edited.mask, sizeof out.mask);
  if (layout == Layout::Windows) qe_swap_icon_format(&out, 1);
  return out;
}

bool write_icon_file(const std::string& path, const icon_image& image) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  const ssize_t n = ::write(fd, &image, sizeof image);
  const bool closed = ::close(fd) == 0;
  return n == ssize_t(sizeof image) && closed;
}

bool save_icon_file(const std::string& path, const icon_image& standard, const icon_image& edited, Layout layout,
                    bool& modified) {
  if (!write_icon_file(path, file_image(standard, edited, layout))) return false;
  modified = false;
  return true;
}

Options parse_options(const std::vector<std::string>& args) {
  Options o;
  for (const std::string& a : args) {
    if (a == "-?") {
      o.usage = true;
    } else if (a.rfind("-dm=", 0) == 0) {
      o.module = a.substr(4);
    } else if (a == "-ns") {
      o.no_system_menu = true;
    } else if (a.rfind("-rs=", 0) == 0) {
      char* end = nullptr;
      const long v = std::strtol(a.c_str() + 4, &end, 10);
      o.notify = *end == 0 && v > 0 && v <= 0x7fffffff ? pid_t(v) : 0;
    } else if (!a.empty() && a[0] != '-' && o.path.empty()) {
      o.path = a;
    }
  }
  return o;
}

const char* usage_text() {
  return "\nfunction:          edit a icon\n"
         "\npath:              iconpath is optional"
         "\noptions:"
         "\n-dm=<modul_name>   Iconbitmap is in module"
         "\n-ns                no system menu"
         "\n-rs=<pid>          signal to <pid> when terminating\n";
}

}  // namespace qe::iconed
