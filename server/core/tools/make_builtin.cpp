// Build-time generator of the server's built-in files: draws the pointer shapes and the
// logo, builds the small vector objects and writes the default design, compresses each
// into a gzip member and emits a C++ source with the stored bytes and the file table.
//
//   make_builtin <output.cpp>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "library/resources/design_file.h"
#include "library/resources/design_file_internal.h"
#include "library/compression/gzip.h"
#include "library/core/heap.h"
#include "library/vectors/vector.h"

namespace {

using Bytes = std::vector<uint8_t>;

// ---- 32 x 32 icons of 16 colours ------------------------------------------------------

constexpr int kBlack = 0;
constexpr int kWhite = 15;
constexpr int kRed = 9;
constexpr int kBlue = 12;
constexpr int kClear = -1;

// Pixels top-down as drawn; written bottom-up with a transparency mask.
struct Canvas {
  int px[32][32];
  Canvas() {
    for (auto& row : px)
      for (int& p : row) p = kClear;
  }
  void dot(int x, int y, int c) {
    if (x >= 0 && x < 32 && y >= 0 && y < 32) px[y][x] = c;
  }
  void line(int x0, int y0, int x1, int y1, int c, int width = 1) {
    int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
    int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1, err = dx + dy;
    for (;;) {
      for (int a = 0; a < width; ++a)
        for (int b = 0; b < width; ++b) dot(x0 + a, y0 + b, c);
      if (x0 == x1 && y0 == y1) break;
      int e2 = 2 * err;
      if (e2 >= dy) err += dy, x0 += sx;
      if (e2 <= dx) err += dx, y0 += sy;
    }
  }
  void box(int x0, int y0, int x1, int y1, int c) {
    line(x0, y0, x1, y0, c);
    line(x1, y0, x1, y1, c);
    line(x1, y1, x0, y1, c);
    line(x0, y1, x0, y0, c);
  }
  void fill(int x0, int y0, int x1, int y1, int c) {
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) dot(x, y, c);
  }
  void circle(int cx, int cy, int r, int c, int width = 1) {
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 32; ++x) {
        double d = std::hypot(x - cx, y - cy);
        if (d <= r && d > r - width) dot(x, y, c);
      }
  }
  // A line with a head of two strokes at its end (x1, y1).
  void arrow(int x0, int y0, int x1, int y1, int c, int head = 5) {
    line(x0, y0, x1, y1, c, 2);
    double a = std::atan2(y0 - y1, x0 - x1);
    for (double turn : {-0.7, 0.7})
      line(x1, y1, x1 + int(std::lround(head * std::cos(a + turn))),
           y1 + int(std::lround(head * std::sin(a + turn))), c, 2);
  }
  // The classic pointer: an outlined triangle with a tail, tip at (x, y).
  void pointer(int x, int y) {
    for (int r = 0; r < 17; ++r)
      for (int k = 0; k <= r * 2 / 3; ++k) dot(x + k, y + r, k == 0 || k == r * 2 / 3 || r == 16 ? kBlack : kWhite);
    line(x + 5, y + 16, x + 9, y + 24, kBlack, 2);
  }

  Bytes icon() const {
    Bytes out(QE_DESIGN_ICON_SIZE, 0);
    qe::design::default_icon_header(out.data());
    uint8_t* colours = out.data() + QE_DESIGN_ICON_HEADER_SIZE;
    uint8_t* mask = colours + 512;
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 32; ++x) {
        int i = (31 - y) * 32 + x;
        int c = px[y][x];
        if (c == kClear) {
          mask[i / 8] |= uint8_t(0x80 >> (i % 8));
          continue;
        }
        colours[i / 2] |= uint8_t(i % 2 ? c : c << 4);
      }
    return out;
  }
};

Bytes draw(const std::function<void(Canvas&)>& f) {
  Canvas c;
  f(c);
  return c.icon();
}

Bytes size_arrow(int dx, int dy) {
  return draw([&](Canvas& c) { c.arrow(16 - 9 * dx, 16 - 9 * dy, 16 + 11 * dx, 16 + 11 * dy, kBlack, 7); });
}

Bytes double_arrow(bool horizontal) {
  return draw([&](Canvas& c) {
    if (horizontal) {
      c.arrow(16, 16, 3, 16, kBlack);
      c.arrow(16, 16, 28, 16, kBlack);
    } else {
      c.arrow(16, 16, 16, 3, kBlack);
      c.arrow(16, 16, 16, 28, kBlack);
    }
  });
}

Bytes four_way(bool with_box) {
  return draw([&](Canvas& c) {
    c.arrow(16, 16, 3, 16, kBlack);
    c.arrow(16, 16, 28, 16, kBlack);
    c.arrow(16, 16, 16, 3, kBlack);
    c.arrow(16, 16, 16, 28, kBlack);
    if (with_box) {
      c.fill(12, 12, 20, 20, kWhite);
      c.box(12, 12, 20, 20, kBlack);
    }
  });
}

// ---- vector objects ---------------------------------------------------------------------

struct Element {
  uint8_t kind;
  int32_t a, b;
};

// One list of plain elements in a w x h box, as a file holds it.
Bytes plain_vector_object(int w, int h, const std::vector<Element>& elements) {
  const size_t size = 52 + 48 + elements.size() * 12;
  Bytes out(size, 0);
  const int32_t header[11] = {2, 52, 0, 1 - h, w, h, 0, 0, int32_t(size), 0, 1};
  for (int i = 0; i < 11; ++i) qe::design::store_le32(out.data() + i * 4, uint32_t(header[i]));
  qe::design::store_le32(out.data() + 52 + 40, uint32_t(elements.size()));
  uint8_t* e = out.data() + 100;
  for (const Element& el : elements) {
    e[0] = el.kind;
    qe::design::store_le32(e + 4, uint32_t(el.a));
    qe::design::store_le32(e + 8, uint32_t(el.b));
    e += 12;
  }
  return out;
}

constexpr uint8_t kPos = 0, kLine = 1, kRect = 2, kFilledRect = 3;
constexpr uint8_t kEllipse = QE_GELLIPSE, kFilledEllipse = QE_GFELLIPSE, kName = QE_GNAME;

// One element of a figure written by the library's writer: a name element
// carries its text instead of coordinates.
struct Figure {
  uint8_t kind;
  int32_t a = 0, b = 0;
  const char* name = nullptr;
  uint8_t p1 = 0, p2 = 0, p3 = 0;
  Figure(uint8_t k, int32_t x, int32_t y) : kind(k), a(x), b(y) {}
  Figure(uint8_t k, const char* text) : kind(k), name(text) {}
  Figure(uint8_t k, uint8_t small1, uint8_t small3, int32_t x, int32_t y)
      : kind(k), a(x), b(y), p1(small1), p3(small3) {}
};

constexpr uint8_t kReference = 38, kKeyFrame = 39, kFillTransparency = 12, kLineTransparency = 13;

// The figure before it shows only while the named value `number` is 1: fill and
// line transparency key frames for each value (255, none), then the reference of
// the value's range 0..1.
std::vector<Figure> shown_at_one(uint8_t number, const char* name) {
  return {{kKeyFrame, kFillTransparency, number, 255, 0}, {kKeyFrame, kFillTransparency, number, 0, 1},
          {kKeyFrame, kLineTransparency, number, 255, 0}, {kKeyFrame, kLineTransparency, number, 0, 1},
          {kReference, 0, number, 1, 0}, {kName, name}};
}
// The start of a figure that follows key frames.
Figure animated_pos(int32_t x, int32_t y) {
  Figure f(kPos, x, y);
  f.p2 = 0x80;
  return f;
}
std::vector<Figure> joined(std::initializer_list<std::vector<Figure>> parts) {
  std::vector<Figure> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// A vector object of one element list, as the library writes it.
Bytes written_vector_object(int w, int h, const std::vector<Figure>& figures) {
  std::vector<vector_element> elements;
  std::vector<char*> names;
  for (const Figure& f : figures) {
    vector_element e{};
    e.code = f.kind;
    e.p1 = f.p1, e.p2 = f.p2, e.p3 = f.p3;
    if (f.name) {
      char* text = static_cast<char*>(qe_alloc(long(std::strlen(f.name) + 1)));
      if (!text) return {};
      std::memcpy(text, f.name, std::strlen(f.name) + 1);
      names.push_back(text);
      e.value1 = qe_vector_handle_add(text);
    } else {
      e.value1 = f.a, e.value2 = f.b;
    }
    elements.push_back(e);
  }
  element_list list{};
  list.count = int32_t(elements.size());
  list.elements = elements.data();
  ::vector_object object{};
  object.version = 2, object.header_size = QE_VO_HEADER_SIZE;
  object.box_x = 0, object.box_y = 1 - h, object.box_width = w, object.box_height = h;
  object.list_count = 1;
  object.lists = &list;
  const long size = qe_vector_object_saveW(nullptr, &object, QE_VO_SAVE_MEMORY);
  Bytes out(size > 0 ? size_t(size) : 0);
  if (size > 0 && qe_vector_object_saveW(out.data(), &object, QE_VO_SAVE_MEMORY) != size) out.clear();
  for (const vector_element& e : elements)
    if (e.code == kName) (void)qe_vector_handle_remove(e.value1);
  for (char* n : names) qe_free(n);
  return out;
}

// ---- the design ---------------------------------------------------------------------------

Bytes default_design() {
  qe_design* d = qe_design_create_default();
  if (!d) return {};
  long size = 0;
  qe_design_status status{};
  void* data = qe_design_write(d, QE_DESIGN_VERSION, &size, &status);
  qe_design_destroy(d);
  if (!data) {
    std::fprintf(stderr, "make_builtin: %s\n", status.message);
    return {};
  }
  Bytes out(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
  qe_free(data);
  return out;
}

// ---- output -------------------------------------------------------------------------------

Bytes gzip(const Bytes& in) {
  gzip_ctrl(GZIP_ALLOC, 9);
  Bytes out(in.size() + in.size() / 100 + 64);
  long status = 0;
  long n = gzip_compress(&status, long(in.size()), in.data(), long(in.size()), out.data(), long(out.size()));
  gzip_ctrl(GZIP_FREE, -1);
  if (n <= 0 || !(status & GZIP_DONE)) return {};
  out.resize(size_t(n));
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_builtin <output.cpp>\n");
    return 2;
  }
  const std::string cursor = "X:/SARVINT9/ICON/CURSOR/";
  const std::string lib = "X:/SARVINT9/RSC/LIB/SARVINT9/";
  std::vector<std::string> paths;
  std::vector<Bytes> files;
  auto add = [&](const std::string& path, Bytes data) {
    paths.push_back(path);
    files.push_back(std::move(data));
  };

  add(cursor + "arrow.ico", draw([](Canvas& c) { c.pointer(2, 1); }));
  add(cursor + "busy.ico", draw([](Canvas& c) {
        c.fill(8, 2, 24, 4, kBlack);
        c.fill(8, 27, 24, 29, kBlack);
        for (int y = 5; y <= 26; ++y) {
          int half = std::abs(y - 16) * 7 / 11;
          c.line(16 - half, y, 16 + half, y, y < 16 ? kWhite : kBlue);
          c.dot(15 - half, y, kBlack);
          c.dot(17 + half, y, kBlack);
        }
      }));
  add(cursor + "crosshair.ico", draw([](Canvas& c) {
        c.line(16, 1, 16, 12, kBlack);
        c.line(16, 20, 16, 31, kBlack);
        c.line(1, 16, 12, 16, kBlack);
        c.line(20, 16, 31, 16, kBlack);
      }));
  add(cursor + "edit.ico", draw([](Canvas& c) {
        c.line(16, 4, 16, 28, kBlack);
        c.line(12, 3, 15, 3, kBlack);
        c.line(17, 3, 20, 3, kBlack);
        c.line(12, 29, 15, 29, kBlack);
        c.line(17, 29, 20, 29, kBlack);
      }));
  add(cursor + "graphic.ico", draw([](Canvas& c) {
        c.line(4, 27, 24, 7, kBlack, 3);
        c.line(2, 29, 4, 27, kRed, 2);
        c.box(22, 2, 29, 9, kBlack);
      }));
  add(cursor + "hand.ico", draw([](Canvas& c) {
        c.fill(9, 14, 24, 28, kWhite);
        c.box(9, 14, 24, 28, kBlack);
        for (int f = 0; f < 4; ++f) {
          int x = 10 + f * 4;
          c.fill(x, 6 + (f == 0 ? 0 : 3), x + 2, 14, kWhite);
          c.box(x, 6 + (f == 0 ? 0 : 3), x + 3, 14, kBlack);
        }
        c.line(4, 16, 9, 21, kBlack, 2);
      }));
  add(cursor + "move.ico", four_way(false));
  add(cursor + "move1.ico", four_way(true));
  add(cursor + "size_d.ico", size_arrow(0, 1));
  add(cursor + "size_l.ico", size_arrow(-1, 0));
  add(cursor + "size_lb.ico", size_arrow(-1, 1));
  add(cursor + "size_lt.ico", size_arrow(-1, -1));
  add(cursor + "size_r.ico", size_arrow(1, 0));
  add(cursor + "size_rb.ico", size_arrow(1, 1));
  add(cursor + "size_rt.ico", size_arrow(1, -1));
  add(cursor + "size_u.ico", size_arrow(0, -1));
  add(cursor + "stop.ico", draw([](Canvas& c) {
        c.circle(16, 16, 13, kRed, 3);
        c.line(7, 7, 25, 25, kRed, 3);
      }));
  add("X:/SARVINT9/CONFIG/qe.conf", default_design());
  add(cursor + "move_horizontal.ico", double_arrow(true));
  add("X:/Sarvint9/ICON/CURSOR/move_vertical.ico", double_arrow(false));  // stored in this case
  add(lib + "Varnok.ico", draw([](Canvas& c) {
        c.fill(1, 1, 30, 30, kBlue);
        c.box(1, 1, 30, 30, kBlack);
        c.line(7, 6, 16, 26, kWhite, 3);
        c.line(16, 26, 25, 6, kWhite, 3);
      }));
  add(lib + "Varnok.qvo", plain_vector_object(64, 64, {{kPos, 0, -63}, {kFilledRect, 64, 64}, {kPos, 12, -12},
                                                       {kLine, 32, -52}, {kLine, 52, -12}}));
  // The switch figures: "STATUS", "MOUSE_OVER" and "DISABLED" name the parts
  // whose look the server switches. Boxes and ellipses end at their far corner.
  add(lib + "SwitchBox.qvo",
      written_vector_object(24, 24, joined({{{kPos, 0, -23}, {kEllipse, 23, 0}},
                                            {animated_pos(6, -17), {kFilledEllipse, 17, -6}}, shown_at_one(0, "STATUS"),
                                            {animated_pos(1, -22), {kEllipse, 22, -1}}, shown_at_one(1, "MOUSE_OVER"),
                                            {animated_pos(0, -23), {kFilledEllipse, 23, 0}}, shown_at_one(2, "DISABLED")})));
  add(lib + "CheckBox.qvo",
      written_vector_object(24, 24, joined({{{kPos, 0, -23}, {kRect, 23, 0}},
                                            {animated_pos(5, -12), {kLine, 10, -18}, {kLine, 19, -5}}, shown_at_one(0, "STATUS"),
                                            {animated_pos(1, -22), {kRect, 22, -1}}, shown_at_one(1, "MOUSE_OVER"),
                                            {animated_pos(2, -21), {kFilledRect, 21, -2}}, shown_at_one(2, "DISABLED")})));
  add(lib + "LineObject.qvo", plain_vector_object(32, 32, {{kPos, 0, -31}, {kLine, 31, 0}}));

  if (files.size() != 25) {
    std::fprintf(stderr, "make_builtin: %zu files instead of 25\n", files.size());
    return 1;
  }
  // Written beside the target and renamed, so a failed run leaves no half file.
  const std::string temp = std::string(argv[1]) + ".tmp";
  std::FILE* out = std::fopen(temp.c_str(), "w");
  if (!out) {
    std::perror(temp.c_str());
    return 1;
  }
  std::fprintf(out, "// Generated by make_builtin at build time; do not edit.\n");
  std::fprintf(out, "#include \"server/core/builtin_files.h\"\n\nnamespace qe {\nnamespace {\n\n");
  std::vector<size_t> stored(files.size());
  for (size_t i = 0; i < files.size(); ++i) {
    const Bytes& raw = files[i];
    // Each file must read back as what it is: the design through the server's reader,
    // every other file as an image exactly as long as its own header says.
    bool valid = !raw.empty() &&
                 (paths[i].ends_with("/qe.conf")
                      ? qe_design_check(raw.data(), long(raw.size()), QE_DESIGN_READ_SERVER, nullptr) == QE_DESIGN_OK
                      : qe_design_image_size(raw.data(), long(raw.size())) == long(raw.size()));
    if (!valid) {
      std::fprintf(stderr, "make_builtin: %s does not read back\n", paths[i].c_str());
      return 1;
    }
    Bytes packed = gzip(raw);
    if (packed.empty()) {
      std::fprintf(stderr, "make_builtin: compressing %s failed\n", paths[i].c_str());
      return 1;
    }
    stored[i] = packed.size();
    std::fprintf(out, "constexpr uint8_t kData%zu[] = {", i);
    for (size_t k = 0; k < packed.size(); ++k)
      std::fprintf(out, "%s%u,", k % 24 == 0 ? "\n    " : "", unsigned(packed[k]));
    std::fprintf(out, "\n};\n");
  }
  std::fprintf(out, "\n}  // namespace\n\nconst BuiltinFile builtin_files[kBuiltinFileCount] = {\n");
  for (size_t i = 0; i < files.size(); ++i)
    std::fprintf(out, "    {\"%s\", 1, %zu, %zu, kData%zu},\n", paths[i].c_str(), files[i].size(), stored[i],
                 i);
  std::fprintf(out, "};\n\n}  // namespace qe\n");
  bool ok = std::ferror(out) == 0;
  if (std::fclose(out) != 0 || !ok || std::rename(temp.c_str(), argv[1]) != 0) {
    std::fprintf(stderr, "make_builtin: writing %s failed\n", argv[1]);
    std::remove(temp.c_str());
    return 1;
  }
  return 0;
}
