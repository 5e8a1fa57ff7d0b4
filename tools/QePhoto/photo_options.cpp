#include "tools/QePhoto/photo_options.h"

#include <algorithm>
#include <cstring>
#include <strings.h>

#include "library/remote/remote.h"

namespace qe {
namespace {

constexpr size_t kMaxDigits = 9;  // numbers of more digits count as too large

bool starts_with(const std::string& s, const char* p) { return s.rfind(p, 0) == 0; }

bool ends_with(const std::string& s, const std::string& e) {
  return s.size() >= e.size() && s.compare(s.size() - e.size(), e.size(), e) == 0;
}

// Decimal number of at most kMaxDigits digits; anything longer saturates.
long bounded_number(const std::string& s, size_t from, size_t to) {
  long v = 0;
  for (size_t i = from; i < to; ++i) {
    if (i - from >= kMaxDigits) return 999999999;
    v = v * 10 + (s[i] - '0');
  }
  return v;
}

std::vector<long> digit_runs(const std::string& s, size_t max) {
  std::vector<long> out;
  size_t i = 0;
  while (i < s.size() && out.size() < max) {
    if (s[i] < '0' || s[i] > '9') {
      ++i;
      continue;
    }
    size_t e = i;
    while (e < s.size() && s[e] >= '0' && s[e] <= '9') ++e;
    out.push_back(bounded_number(s, i, e));
    i = e;
  }
  return out;
}

uint32_t le32(const std::vector<uint8_t>& b, size_t at) {
  return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}
void put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(v >> (8 * i));
}

}  // namespace

PhotoOptions parse_photo_options(const std::vector<std::string>& args) {
  PhotoOptions o;
  for (const std::string& a : args) {
    if (a.find("-?") != std::string::npos) o.usage = true;
    if (starts_with(a, "-bpp=")) {
      const auto n = digit_runs(a.substr(5, a.find_first_not_of("0123456789", 5) - 5), 1);
      o.depth = n.empty() ? 0 : int(n[0]);
    } else if (starts_with(a, "-f=")) {
      o.file = a.substr(3);
      if (o.file.size() >= 2 && o.file.front() == '"' && o.file.back() == '"') o.file = o.file.substr(1, o.file.size() - 2);
      if (photo_format_of(o.file) == 10) o.depth = 32;
    } else if (a == "-all") {
      o.all = true;
    } else if (a == "-exit") {
      o.exit_after_copy = true;
    } else if (starts_with(a, "-w=")) {
      const std::string v = a.substr(3);
      const bool digits = !v.empty() && v.size() <= kMaxDigits && v.find_first_not_of("0123456789") == std::string::npos;
      o.window_invalid = !digits;
      o.window = digits ? std::optional<long>(std::stol(v)) : std::nullopt;
    } else if (starts_with(a, "-size=")) {
      o.size_given = true;
      const auto n = digit_runs(a.substr(6), 4);
      o.x = n.size() > 0 ? int32_t(n[0]) : -1;
      o.y = n.size() > 1 ? int32_t(n[1]) : -1;
      o.width = n.size() > 2 ? int32_t(n[2]) : -1;
      o.height = n.size() > 3 ? int32_t(n[3]) : -1;
    }
  }
  return o;
}

int photo_format_of(const std::string& name) {
  const size_t dot = name.rfind('.');
  if (dot == std::string::npos || name.find('/', dot) != std::string::npos) return -1;
  const char* e = name.c_str() + dot;
  if (!strcasecmp(e, ".bmp")) return 0;
  if (!strcasecmp(e, ".png")) return 10;
  if (!strcasecmp(e, ".jpg") || !strcasecmp(e, ".jpeg")) return 11;
  return -1;
}

const char* photo_extension(int format) {
  return format == 0 ? ".bmp" : format == 10 ? ".png" : ".jpg";
}

std::string fix_extension(const std::string& name, const std::string& ext) {
  if (ext != ".bmp" && ext != ".jpg" && ext != ".png") return name;
  if (name.size() <= 4) return name + ext;
  if (ends_with(name, ext)) return name;
  if (ext == ".jpg") {
    // The whole ".jpeg" goes, so no second dot is left.
    if (ends_with(name, ".jpeg") || ends_with(name, ".JPEG")) return name.substr(0, name.size() - 5) + ext;
    if (ends_with(name, ".JPG")) return name.substr(0, name.size() - 4) + ext;
  }
  if (ext == ".png" && ends_with(name, ".PNG")) return name.substr(0, name.size() - 4) + ext;
  if (ext == ".bmp" && ends_with(name, ".BMP")) return name.substr(0, name.size() - 4) + ext;
  return name + ext;
}

PhotoRect direct_rectangle(const PhotoOptions& o, int32_t w, int32_t h) {
  const bool on_screen = o.x >= 0 && o.y >= 0 && o.x < w && o.y < h && o.width <= w - o.x && o.height <= h - o.y;
  if (o.size_given && on_screen) return {o.x, o.y, o.width, o.height};
  return {0, 0, w, h};
}

std::optional<PhotoRect> clip_to_screen(PhotoRect r, int32_t w, int32_t h) {
  if (r.x < 0) {
    r.width += r.x;
    r.x = 0;
  }
  if (r.y < 0) {
    r.height += r.y;
    r.y = 0;
  }
  if (r.width > w - r.x) r.width = w - r.x;
  if (r.height > h - r.y) r.height = h - r.y;
  if (r.width <= 0 || r.height <= 0) return std::nullopt;
  return r;
}

int32_t photo_mode(int depth, int quality) {
  if (quality <= 0) quality = 1;
  if (quality > 255) quality = 255;
  return int32_t(depth) | int32_t(quality) << 8;
}

int32_t shift_onto_screen(int32_t pos, int32_t size, int32_t limit) {
  if (pos + size > limit) return limit - size - pos;
  if (pos < 0) return -pos;
  return 0;
}

std::string quality_text(long quality) { return std::to_string(quality) + "%"; }

SelectedFormat selected_format(int entry) {
  switch (entry) {
    case 0: return {8, 0, ".bmp"};
    case 2: return {24, 11, ".jpg"};
    case 3: return {24, 10, ".png"};
    default: return {24, 0, ".bmp"};
  }
}

std::string replace_extension(const std::string& name, const std::string& extension) {
  if (photo_format_of(name) < 0) return name;
  return name.substr(0, name.rfind('.')) + extension;
}

std::string chosen_name(const std::string& name, const std::string& extension) {
  return name.size() <= 4 || photo_format_of(name) < 0 ? name + extension : name;
}

bool is_station_name(const std::string& name) {
  std::string copy = name;  // the library turns back slashes round in place
  return qe_is_remote_nameA(copy.data()) > 0;
}

bool bmp32_to_24(std::vector<uint8_t>& b) {
  if (b.size() < 54 || b[0] != 'B' || b[1] != 'M' || le32(b, 14) != 40) return false;
  if ((b[28] | b[29] << 8) != 32 || le32(b, 30) != 0) return false;
  const uint32_t offset = le32(b, 10);
  const int32_t width = int32_t(le32(b, 18));
  const int32_t raw_height = int32_t(le32(b, 22));
  if (width <= 0 || raw_height == 0 || raw_height == INT32_MIN || offset < 54) return false;
  const uint64_t height = uint64_t(raw_height < 0 ? -int64_t(raw_height) : raw_height);
  const uint64_t in_row = uint64_t(width) * 4, out_row = (uint64_t(width) * 3 + 3) / 4 * 4;
  if (offset + in_row * height > b.size()) return false;
  for (uint64_t y = 0; y < height; ++y) {
    uint8_t* out = b.data() + offset + y * out_row;
    const uint8_t* in = b.data() + offset + y * in_row;
    for (int32_t x = 0; x < width; ++x) std::memmove(out + x * 3, in + x * 4, 3);
    std::memset(out + width * 3, 0, out_row - uint64_t(width) * 3);
  }
  const uint32_t image = uint32_t(out_row * height);
  b.resize(offset + image);
  b[28] = 24;
  b[29] = 0;
  put32(b, 34, image);
  put32(b, 2, offset + image);
  return true;
}

}  // namespace qe
