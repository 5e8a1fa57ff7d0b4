// Build step: the server's bitmap faces "DeReded<h>" and "DeRededB<h>" as a
// Windows .fon file, made from the X11 misc-fixed fonts (public domain) of
// Debian's xfonts-base, and, given a directory, as one .qef file per face there
// (the same glyphs, so both draw alike). Bold faces the package lacks are the
// regular glyphs drawn twice, one pixel apart, in a wider cell.
//
// make_sarvint9_fon <output.fon> <directory of the misc fonts> [<.qef directory>]
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "fontfile/qef_format.h"

namespace {

using Bytes = std::vector<uint8_t>;

bool read_gz(const std::string& path, Bytes* out) {
  gzFile f = gzopen(path.c_str(), "rb");
  if (!f) return false;
  uint8_t buf[65536];
  int n;
  while ((n = gzread(f, buf, sizeof buf)) > 0) out->insert(out->end(), buf, buf + n);
  gzclose(f);
  return n == 0;
}

// A fixed-cell font: one row bit set per lit pixel, bit 0 the leftmost.
struct CellFont {
  int width = 0, height = 0, ascent = 0;
  std::vector<std::vector<uint32_t>> rows = std::vector<std::vector<uint32_t>>(256);  // per code
};

class Pcf {
 public:
  explicit Pcf(Bytes b) : b_(std::move(b)) {}
  bool load(CellFont* font);

 private:
  struct Table {
    uint32_t type, format, size, offset;
  };
  uint32_t u32(size_t at, bool msb) const {
    if (at + 4 > b_.size()) throw 0;
    return msb ? uint32_t(b_[at]) << 24 | uint32_t(b_[at + 1]) << 16 | uint32_t(b_[at + 2]) << 8 | b_[at + 3]
               : uint32_t(b_[at + 3]) << 24 | uint32_t(b_[at + 2]) << 16 | uint32_t(b_[at + 1]) << 8 | b_[at];
  }
  uint16_t u16(size_t at, bool msb) const {
    if (at + 2 > b_.size()) throw 0;
    return msb ? uint16_t(b_[at] << 8 | b_[at + 1]) : uint16_t(b_[at + 1] << 8 | b_[at]);
  }
  const Table* table(uint32_t type) const {
    for (const Table& t : tables_)
      if (t.type == type) return &t;
    return nullptr;
  }
  Bytes b_;
  std::vector<Table> tables_;
};

struct Metric {
  int left, right, width, ascent, descent;
};

bool Pcf::load(CellFont* font) try {
  if (b_.size() < 8 || std::memcmp(b_.data(), "\1fcp", 4) != 0) return false;
  const uint32_t count = u32(4, false);
  for (uint32_t i = 0; i < count && i < 64; ++i)
    tables_.push_back({u32(8 + 16 * i, false), u32(12 + 16 * i, false), u32(16 + 16 * i, false),
                       u32(20 + 16 * i, false)});
  const Table* acc = table(1 << 8) ? table(1 << 8) : table(1 << 1);
  const Table* met = table(1 << 2);
  const Table* bmp = table(1 << 3);
  const Table* enc = table(1 << 5);
  if (!acc || !met || !bmp || !enc) return false;
  // Accelerators: the font's ascent and descent.
  {
    const bool msb = u32(acc->offset, false) & 4;
    font->ascent = int32_t(u32(acc->offset + 12, msb));
    font->height = font->ascent + int32_t(u32(acc->offset + 16, msb));
  }
  std::vector<Metric> metrics;
  {
    const uint32_t format = u32(met->offset, false);
    const bool msb = format & 4;
    if (format & 0x100) {
      const uint16_t n = u16(met->offset + 4, msb);
      for (uint16_t i = 0; i < n; ++i) {
        const size_t at = met->offset + 6 + 5 * size_t(i);
        if (at + 5 > b_.size()) return false;
        metrics.push_back({b_[at] - 128, b_[at + 1] - 128, b_[at + 2] - 128, b_[at + 3] - 128, b_[at + 4] - 128});
      }
    } else {
      const uint32_t n = u32(met->offset + 4, msb);
      for (uint32_t i = 0; i < n && i < 65536; ++i) {
        const size_t at = met->offset + 8 + 12 * size_t(i);
        auto s16 = [&](size_t k) { return int(int16_t(u16(at + k, msb))); };
        metrics.push_back({s16(0), s16(2), s16(4), s16(6), s16(8)});
      }
    }
  }
  for (const Metric& m : metrics) font->width = std::max(font->width, m.width);
  const uint32_t bformat = u32(bmp->offset, false);
  const bool bmsb = bformat & 4, bit_msb = bformat & 8;
  const int pad = 1 << (bformat & 3);
  const uint32_t glyphs = u32(bmp->offset + 4, bmsb);
  const size_t offsets = bmp->offset + 8;
  const size_t data = offsets + 4 * size_t(glyphs) + 16;
  const uint32_t eformat = u32(enc->offset, false);
  const bool emsb = eformat & 4;
  const int min2 = u16(enc->offset + 4, emsb), max2 = u16(enc->offset + 6, emsb);
  const int min1 = u16(enc->offset + 8, emsb), max1 = u16(enc->offset + 10, emsb);
  if (min1 != 0 || max1 != 0) return false;  // one-byte encodings only
  for (int code = std::max(min2, 0); code <= std::min(max2, 255); ++code) {
    const uint16_t index = u16(enc->offset + 14 + 2 * size_t(code - min2), emsb);
    if (index == 0xFFFF || index >= metrics.size() || index >= glyphs) continue;
    const Metric& m = metrics[index];
    const int w = m.right - m.left, h = m.ascent + m.descent;
    const int stride = ((w + 7) / 8 + pad - 1) / pad * pad;
    const size_t at = data + u32(offsets + 4 * size_t(index), bmsb);
    std::vector<uint32_t>& rows = font->rows[size_t(code)];
    rows.assign(size_t(font->height), 0);
    for (int y = 0; y < h; ++y) {
      const int row = font->ascent - m.ascent + y;
      if (row < 0 || row >= font->height) continue;
      for (int x = 0; x < w; ++x) {
        const size_t byte = at + size_t(y) * size_t(stride) + size_t(x / 8);
        if (byte >= b_.size()) return false;
        const int bit = bit_msb ? 7 - x % 8 : x % 8;
        const int col = m.left + x;
        if ((b_[byte] >> bit & 1) && col >= 0 && col < 32) rows[size_t(row)] |= 1u << col;
      }
    }
  }
  return font->width > 0 && font->height > 0;
} catch (int) {
  return false;
}

// Regular glyphs drawn twice, one pixel apart, in a cell `width` wide.
CellFont embolden(const CellFont& f, int width) {
  CellFont b = f;
  b.width = width;
  for (auto& rows : b.rows)
    for (uint32_t& r : rows) r |= r << 1;
  return b;
}

struct Face {
  std::string name;
  CellFont font;
  int weight;
  int height;
};

void le16(Bytes& b, uint32_t v) { b.push_back(uint8_t(v)), b.push_back(uint8_t(v >> 8)); }
void le32(Bytes& b, uint32_t v) { le16(b, v), le16(b, v >> 16); }

// A version 2 FNT of the codes 0x20..0xFF.
Bytes fnt(const Face& face) {
  const CellFont& f = face.font;
  const int first = 0x20, last = 0xFF, n = last - first + 1;
  const int columns = (f.width + 7) / 8;
  const uint32_t table = 118, bits = table + 4 * uint32_t(n + 1);
  const uint32_t glyph_bytes = uint32_t(columns * f.height);
  const uint32_t face_at = bits + uint32_t(n) * glyph_bytes;
  Bytes b;
  le16(b, 0x200);
  le32(b, face_at + uint32_t(face.name.size()) + 1);
  char copyright[60] = "misc-fixed, public domain";
  b.insert(b.end(), copyright, copyright + 60);
  le16(b, 0), le16(b, 9), le16(b, 96), le16(b, 96);
  le16(b, uint32_t(f.ascent)), le16(b, 0), le16(b, 0);
  b.push_back(0), b.push_back(0), b.push_back(0);
  le16(b, uint32_t(face.weight));
  b.push_back(0);  // ANSI
  le16(b, uint32_t(f.width)), le16(b, uint32_t(f.height));
  b.push_back(0x30);  // fixed pitch, modern
  le16(b, uint32_t(f.width)), le16(b, uint32_t(f.width));
  b.push_back(uint8_t(first)), b.push_back(uint8_t(last)), b.push_back('?' - first), b.push_back(' ' - first);
  le16(b, 0), le32(b, 0), le32(b, face_at), le32(b, 0), le32(b, bits);
  b.push_back(0);
  for (int i = 0; i <= n; ++i) {
    le16(b, i < n ? uint32_t(f.width) : 0);
    le16(b, bits + uint32_t(std::min(i, n - 1)) * glyph_bytes);
  }
  for (int code = first; code <= last; ++code) {
    const std::vector<uint32_t>& rows = f.rows[size_t(code)];
    for (int c = 0; c < columns; ++c)
      for (int y = 0; y < f.height; ++y) {
        uint8_t v = 0;
        const uint32_t r = rows.empty() ? 0 : rows[size_t(y)];
        for (int x = 0; x < 8; ++x)
          if (r >> (c * 8 + x) & 1) v |= uint8_t(0x80 >> x);
        b.push_back(v);
      }
  }
  b.insert(b.end(), face.name.begin(), face.name.end());
  b.push_back(0);
  return b;
}

// An NE executable holding the faces as font resources.
Bytes fon(const std::vector<Face>& faces) {
  std::vector<Bytes> fnts;
  for (const Face& f : faces) fnts.push_back(fnt(f));
  const uint32_t ne = 64, resources = 64;
  const uint32_t table_size = 2 + 8 + 12 * uint32_t(fnts.size()) + 2;
  uint32_t at = (ne + resources + table_size + 16 + 15) & ~15u;
  Bytes b;
  le16(b, 0x5A4D);
  b.resize(0x3C, 0);
  le32(b, ne);
  le16(b, 0x454E);
  b.resize(ne + 0x24, 0);
  le16(b, resources);
  le16(b, resources + table_size);
  b.resize(ne + resources, 0);
  le16(b, 4);
  le16(b, 0x8008), le16(b, uint32_t(fnts.size())), le32(b, 0);
  std::vector<uint32_t> offsets;
  for (size_t i = 0; i < fnts.size(); ++i) {
    offsets.push_back(at);
    const uint32_t units = uint32_t((fnts[i].size() + 15) / 16);
    le16(b, at / 16), le16(b, units), le16(b, 0x1C30), le16(b, 0x8001 + uint32_t(i)), le32(b, 0);
    at += units * 16;
  }
  le16(b, 0);
  for (size_t i = 0; i < fnts.size(); ++i) {
    b.resize(offsets[i], 0);
    b.insert(b.end(), fnts[i].begin(), fnts[i].end());
  }
  b.resize((b.size() + 15) & ~size_t(15), 0);
  return b;
}

// The smallest box around a cell glyph's ink; an empty glyph keeps a 0 x 0 box.
qe::qef_glyph qef_glyph_of(const CellFont& f, int code) {
  qe::qef_glyph g;
  g.code = static_cast<uint16_t>(code);
  g.box.advance = f.width;
  const std::vector<uint32_t>& rows = f.rows[size_t(code)];
  int top = -1, bottom = -1, left = 32, right = -1;
  for (int y = 0; y < int(rows.size()); ++y) {
    if (!rows[size_t(y)]) continue;
    if (top < 0) top = y;
    bottom = y;
    for (int x = 0; x < 32; ++x)
      if (rows[size_t(y)] >> x & 1) left = std::min(left, x), right = std::max(right, x);
  }
  if (top < 0) return g;
  g.box = {f.width, left, f.ascent - 1 - bottom, right - left + 1, bottom - top + 1};
  g.pixels.assign(size_t(qe::qef_pixel_bytes(false, g.box.width, g.box.rows)), 0);
  for (int y = top, k = 0; y <= bottom; ++y)
    for (int x = left; x <= right; ++x, ++k)
      if (rows[size_t(y)] >> x & 1) g.pixels[size_t(k / 8)] |= uint8_t(1 << (k % 8));
  return g;
}

// The face as a fixed-pitch .qef of the codes 0x20..0xFF (those without a glyph
// are blank cells, as in the .fon).
bool write_qef(const Face& face, const std::string& dir) {
  const CellFont& f = face.font;
  const bool bold = face.weight >= 700;
  qe::qef_header h{};
  std::snprintf(h.full_name, sizeof h.full_name, "DeReded-%d%s", face.height, bold ? "-Bold" : "");
  std::snprintf(h.face_name, sizeof h.face_name, "DeReded");
  std::snprintf(h.notice, sizeof h.notice, "misc-fixed, public domain");
  h.reference_size = f.width;
  h.cell_height = f.height;
  h.avg_width = h.max_width = f.width;
  h.ascent = f.ascent;
  h.descent = f.height - f.ascent;
  h.style = bold ? qe::kQefStyleBold : 0;
  h.weight = face.weight;
  std::vector<qe::qef_glyph> glyphs;
  for (int code = 0x20; code <= 0xFF; ++code) glyphs.push_back(qef_glyph_of(f, code));
  std::vector<uint8_t> image;
  const std::string path = dir + "/" + qe::qef_file_name("DeReded", h.style, face.height);
  if (qe::build_qef_image(h, glyphs, face.height, &image) && qe::write_qef_file(path, image)) return true;
  std::fprintf(stderr, "make_sarvint9_fon: can't write %s\n", path.c_str());
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) {
    std::fprintf(stderr, "usage: make_sarvint9_fon output.fon font-directory [qef-directory]\n");
    return 2;
  }
  const std::string dir = argv[2];
  // Height, regular file, bold file (empty: emboldened), bold cell width.
  const struct {
    int height;
    const char* regular;
    const char* bold;
    int bold_width;
  } kSizes[] = {
      {8, "5x8-ISO8859-1", "", 6},          {10, "6x10-ISO8859-1", "", 7},
      {12, "6x12-ISO8859-1", "", 8},        {14, "7x14-ISO8859-1", "7x14B-ISO8859-1", 0},
      {16, "8x16", "", 9},                  {20, "10x20-ISO8859-1", "", 13},
  };
  std::vector<Face> faces;
  auto load = [&](const char* name, CellFont* f) {
    Bytes b;
    const std::string path = dir + "/" + name + ".pcf.gz";
    if (!read_gz(path, &b) || !Pcf(std::move(b)).load(f)) {
      std::fprintf(stderr, "make_sarvint9_fon: can't read %s\n", path.c_str());
      return false;
    }
    return true;
  };
  for (const auto& s : kSizes) {
    CellFont regular, bold;
    if (!load(s.regular, &regular)) return 1;
    if (*s.bold) {
      if (!load(s.bold, &bold)) return 1;
    } else {
      bold = embolden(regular, std::max(s.bold_width, regular.width + 1));
    }
    faces.push_back({"DeReded" + std::to_string(s.height), regular, 400, s.height});
    faces.push_back({"DeRededB" + std::to_string(s.height), bold, 700, s.height});
  }
  const Bytes out = fon(faces);
  FILE* f = std::fopen(argv[1], "wb");
  if (!f || std::fwrite(out.data(), 1, out.size(), f) != out.size() || std::fclose(f) != 0) {
    std::fprintf(stderr, "make_sarvint9_fon: can't write %s\n", argv[1]);
    return 1;
  }
  if (argc == 4)
    for (const Face& face : faces)
      if (!write_qef(face, argv[3])) return 1;
  return 0;
}
