// The .qef writer: whole images built in memory, then written as a new file.
#include <cstdio>
#include <cstring>

#include "fontfile/qef_format.h"

namespace qe {
namespace {

void put16(std::vector<uint8_t>* b, uint32_t v) {
  b->push_back(static_cast<uint8_t>(v));
  b->push_back(static_cast<uint8_t>(v >> 8));
}
void put32(std::vector<uint8_t>* b, uint32_t v) {
  put16(b, v);
  put16(b, v >> 16);
}

bool fits_short_form(const qef_box& m, int32_t nominal_height) {
  return nominal_height < kQefLongFormHeight && m.advance >= 0 && m.advance <= 63 && m.y >= -15 && m.y <= 15 &&
         m.x >= 0 && m.x <= 15 && m.width >= 1 && m.width <= 16 && m.rows >= 1 && m.rows <= 16;
}

// The header's bytes, little-endian whatever the host.
void put_header(std::vector<uint8_t>* b, const qef_header& h) {
  const auto* raw = reinterpret_cast<const uint8_t*>(&h);
  put32(b, static_cast<uint32_t>(h.version));
  b->insert(b->end(), raw + 4, raw + offsetof(qef_header, reserved1));
  for (size_t at = offsetof(qef_header, reserved1); at < sizeof h; at += 4) {
    int32_t word;
    std::memcpy(&word, raw + at, 4);
    put32(b, static_cast<uint32_t>(word));
  }
}

}  // namespace

int encode_qef_glyph_header(const qef_box& m, int32_t nominal_height, uint8_t out[5]) {
  if (fits_short_form(m, nominal_height)) {
    out[0] = static_cast<uint8_t>(0x80 + m.advance + (m.y < 0 ? 0x40 : 0));
    out[1] = static_cast<uint8_t>(m.x * 16 + (m.y < 0 ? -m.y : m.y));
    out[2] = static_cast<uint8_t>((m.width - 1) * 16 + (m.rows - 1));
    return 3;
  }
  out[0] = static_cast<uint8_t>(m.advance & 0xff);
  out[1] = static_cast<uint8_t>(static_cast<int8_t>(m.x));
  out[2] = static_cast<uint8_t>(static_cast<int8_t>(m.y));
  out[3] = static_cast<uint8_t>(m.width);
  out[4] = static_cast<uint8_t>(m.rows);
  return 5;
}

bool build_qef_image(const qef_header& header, const std::vector<qef_glyph>& glyphs, int32_t nominal_height,
                     std::vector<uint8_t>* out) {
  out->clear();
  const bool grey = header.style & kQefGreyGlyphs;
  std::vector<uint8_t> area;
  std::vector<uint32_t> offsets;
  for (size_t i = 0; i < glyphs.size(); ++i) {
    const qef_glyph& g = glyphs[i];
    if (i > 0 && glyphs[i - 1].code >= g.code) return false;
    if (static_cast<int64_t>(g.pixels.size()) != qef_pixel_bytes(grey, g.box.width, g.box.rows)) return false;
    offsets.push_back(static_cast<uint32_t>(area.size()));
    uint8_t head[5];
    const int n = encode_qef_glyph_header(g.box, nominal_height, head);
    area.insert(area.end(), head, head + n);
    area.insert(area.end(), g.pixels.begin(), g.pixels.end());
  }
  qef_header h = header;
  h.version = kQefVersion;
  h.glyph_count = static_cast<int32_t>(glyphs.size());
  h.bitmap_size = static_cast<int32_t>(area.size());
  put_header(out, h);
  for (const qef_glyph& g : glyphs) put16(out, g.code);
  for (uint32_t o : offsets) put32(out, o);
  out->insert(out->end(), area.begin(), area.end());
  return true;
}

bool write_qef_file(const std::string& path, const std::vector<uint8_t>& image) {
  // "wb" truncates: the file is made anew, never patched.
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool written = std::fwrite(image.data(), 1, image.size(), f) == image.size();
  return std::fclose(f) == 0 && written;
}

std::string qef_file_name(std::string_view face, int32_t style, int height) {
  std::string name;
  for (char c : face)
    if (c != ' ') name += c;
  if (style & kQefStyleBold) name += 'B';
  if (style & kQefStyleItalic) name += 'I';
  char digits[16];
  std::snprintf(digits, sizeof digits, "%02d", height);
  return name + digits + ".qef";
}

}  // namespace qe
