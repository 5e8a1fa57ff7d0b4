// The font table's loading and edits.
#include "tools/QeShowFont/font_table.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>

#include "fontfile/qef_old_layout.h"

namespace qe::showfont {
namespace {

Metrics metrics_of(const qef_header& h) {
  return {h.cell_height & 0xffff, h.avg_width, h.max_width,     h.ascent,
          h.descent,              h.extra_advance, h.flags, h.style};
}

// A long-form record of the editor's own.
GlyphRef own_record(const qef_glyph& g) {
  auto store = std::make_shared<std::vector<uint8_t>>();
  store->reserve(5 + g.pixels.size());
  store->push_back(static_cast<uint8_t>(g.box.advance & 0xff));
  store->push_back(static_cast<uint8_t>(static_cast<int8_t>(g.box.x)));
  store->push_back(static_cast<uint8_t>(static_cast<int8_t>(g.box.y)));
  store->push_back(static_cast<uint8_t>(g.box.width));
  store->push_back(static_cast<uint8_t>(g.box.rows));
  store->insert(store->end(), g.pixels.begin(), g.pixels.end());
  GlyphRef r;
  r.size = static_cast<uint32_t>(store->size());
  r.store = std::move(store);
  return r;
}

bool pixel(const qef_glyph& g, bool grey, int c, int r, uint8_t* value) {
  const size_t k = static_cast<size_t>(r) * g.box.width + c;
  *value = grey ? g.pixels[k] : ((g.pixels[k / 8] >> (k % 8)) & 1) ? 255 : 0;
  return *value != 0;
}

void set_pixel(qef_glyph* g, bool grey, int c, int r, uint8_t value) {
  const size_t k = static_cast<size_t>(r) * g->box.width + c;
  if (grey)
    g->pixels[k] = std::max(g->pixels[k], value);
  else if (value)
    g->pixels[k / 8] |= static_cast<uint8_t>(1u << (k % 8));
}

qef_glyph widened(const qef_glyph& g, bool grey) {
  qef_glyph out;
  out.code = g.code;
  out.box = g.box;
  out.box.advance = g.box.advance + 1;
  if (g.box.width == 0 || g.box.rows == 0) return out;  // no ink to widen
  out.box.width = g.box.width + 1;
  out.pixels.assign(static_cast<size_t>(qef_pixel_bytes(grey, out.box.width, out.box.rows)), 0);
  for (int r = 0; r < g.box.rows; ++r)
    for (int c = 0; c < g.box.width; ++c) {
      uint8_t v;
      if (!pixel(g, grey, c, r, &v)) continue;
      set_pixel(&out, grey, c, r, v);
      set_pixel(&out, grey, c + 1, r, v);
    }
  return out;
}

}  // namespace

void FontTable::clear() {
  header = {};
  metrics = {};
  codes.clear();
  refs.clear();
}

bool FontTable::load(const uint8_t* data, size_t size, int32_t height) {
  clear();
  std::vector<uint8_t> image;
  if (is_qef_old_layout(data, size)) {
    qef_header h;
    std::vector<qef_glyph> glyphs;
    if (!import_qef_old_layout(data, size, &h, &glyphs)) return false;
    // The rebuilt area is an ordinary version-2 image of one-bit glyphs.
    h.style &= ~kQefGreyGlyphs;
    if (!build_qef_image(h, glyphs, kQefLongFormHeight - 1, &image)) return false;
    data = image.data();
    size = image.size();
    height = std::min(height, kQefLongFormHeight - 1);
  }
  qef_tables t;
  if (!parse_qef_tables(data, size, &t)) return false;
  header = t.header;
  metrics = metrics_of(header);
  nominal_height = height > 0 ? height : metrics.cell_height;
  const size_t n = static_cast<size_t>(header.glyph_count);
  auto area = std::make_shared<const std::vector<uint8_t>>(t.glyphs, t.glyphs + header.bitmap_size);
  for (size_t i = 0; i < n; ++i) {
    const uint32_t at = qef_offset(t, i);
    if (at >= area->size()) continue;
    qef_box box;
    const int head = decode_qef_glyph_header(area->data() + at, static_cast<int64_t>(area->size() - at),
                                             nominal_height, grey(), &box);
    if (head == 0) continue;
    const auto bytes = static_cast<uint32_t>(head + qef_pixel_bytes(grey(), box.width, box.rows));
    codes.push_back(qef_code(t, i));
    refs.push_back({area, at, bytes});
  }
  if (proportional()) compute_widths();
  return true;
}

int FontTable::find(uint32_t code) const {
  const auto it = std::lower_bound(codes.begin(), codes.end(), code);
  return it != codes.end() && *it == code ? static_cast<int>(it - codes.begin()) : -1;
}

bool FontTable::decode(size_t index, qef_glyph* out) const {
  if (index >= refs.size()) return false;
  const GlyphRef& r = refs[index];
  const int head = decode_qef_glyph_header(r.data(), r.size, nominal_height, grey(), &out->box);
  if (head == 0) return false;
  out->code = codes[index];
  out->pixels.assign(r.data() + head, r.data() + r.size);
  return true;
}

bool FontTable::glyph(uint32_t code, qef_glyph* out) const {
  const int i = find(code);
  return i >= 0 && decode(static_cast<size_t>(i), out);
}

void FontTable::insert(uint16_t code, GlyphRef ref) {
  const auto it = std::lower_bound(codes.begin(), codes.end(), code);
  const auto i = it - codes.begin();
  if (it != codes.end() && *it == code) {
    refs[static_cast<size_t>(i)] = std::move(ref);
    return;
  }
  codes.insert(it, code);
  refs.insert(refs.begin() + i, std::move(ref));
}

void FontTable::set_glyph(const qef_glyph& g) { insert(g.code, own_record(g)); }

bool FontTable::remove(uint32_t code) {
  const int i = find(code);
  if (i < 0) return false;
  codes.erase(codes.begin() + i);
  refs.erase(refs.begin() + i);
  return true;
}

bool FontTable::share(uint32_t from, uint32_t to) {
  const int i = find(from);
  if (i < 0 || to > 0xffff) return false;
  insert(static_cast<uint16_t>(to), refs[static_cast<size_t>(i)]);
  return true;
}

void FontTable::keep_only(const std::function<bool(uint16_t)>& keep) {
  size_t out = 0;
  for (size_t i = 0; i < codes.size(); ++i) {
    if (!keep(codes[i])) continue;
    codes[out] = codes[i];
    refs[out++] = std::move(refs[i]);
  }
  codes.resize(out);
  refs.resize(out);
}

void FontTable::compute_widths() {
  if (codes.empty()) return;
  int64_t sum = 0;
  int32_t widest = 0;
  for (size_t i = 0; i < codes.size(); ++i) {
    qef_glyph g;
    if (!decode(i, &g)) continue;
    sum += g.box.advance;
    widest = std::max(widest, g.box.advance);
  }
  metrics.max_width = widest;
  metrics.avg_width = static_cast<int32_t>(sum / static_cast<int64_t>(codes.size())) - 1;
}

int FontTable::remove_defaults() {
  constexpr size_t kCopies = 5;
  int removed = 0;
  auto equal = [&](size_t a, size_t b) {
    return refs[a].size == refs[b].size && std::memcmp(refs[a].data(), refs[b].data(), refs[a].size) == 0;
  };
  for (size_t i = 0; i + kCopies < codes.size();) {
    std::vector<size_t> copies;
    for (size_t j = i + 1; j < codes.size(); ++j)
      if (equal(i, j)) copies.push_back(j);
    if (copies.size() < kCopies) {
      ++i;
      continue;
    }
    copies.insert(copies.begin(), i);
    for (auto it = copies.rbegin(); it != copies.rend(); ++it) {
      codes.erase(codes.begin() + static_cast<std::ptrdiff_t>(*it));
      refs.erase(refs.begin() + static_cast<std::ptrdiff_t>(*it));
      ++removed;
    }
  }
  return removed;
}

void FontTable::make_bold() {
  // Codes that share a record keep sharing the widened one.
  std::map<std::pair<const void*, uint32_t>, GlyphRef> done;
  for (size_t i = 0; i < codes.size(); ++i) {
    const auto key = std::make_pair(static_cast<const void*>(refs[i].store.get()), refs[i].at);
    if (auto it = done.find(key); it != done.end()) {
      refs[i] = it->second;
      continue;
    }
    qef_glyph g;
    if (!decode(i, &g)) continue;
    refs[i] = own_record(widened(g, grey()));
    done.emplace(key, refs[i]);
  }
  metrics.style |= kQefStyleBold;
  header.style |= kQefStyleBold;
  for (int32_t* w : {&metrics.max_width, &metrics.avg_width, &header.max_width, &header.avg_width,
                     &header.reference_size})
    *w += 1;
}

void FontTable::vietnamese_copies() {
  share('O', 0x01A0);
  share('o', 0x01A1);
  share('U', 0x01AF);
  share('u', 0x01B0);
}

int FontTable::merge(const FontTable& other, uint32_t first, uint32_t last, bool replace) {
  int copied = 0;
  for (size_t i = 0; i < other.codes.size(); ++i) {
    const uint16_t code = other.codes[i];
    if (code < first || code > last || (!replace && find(code) >= 0)) continue;
    // Re-encoded as an own record: the other font may differ in pixel layout or nominal height.
    qef_glyph g;
    if (!other.decode(i, &g)) continue;
    if (other.grey() != grey()) continue;
    set_glyph(g);
    ++copied;
  }
  return copied;
}

bool build_save_image(const FontTable& font, const SaveNames& names, std::vector<uint8_t>* out) {
  qef_header h = font.header;
  h.version = kQefVersion;
  auto copy = [](char* field, size_t room, const std::string& text) {
    std::memset(field, 0, room);
    std::memcpy(field, text.data(), std::min(text.size(), room - 1));
  };
  copy(h.face_name, sizeof h.face_name, names.face);
  copy(h.full_name, sizeof h.full_name, names.full);
  copy(h.notice, sizeof h.notice, names.notice);
  const Metrics& m = font.metrics;
  h.cell_height = m.cell_height;
  h.ascent = m.ascent;
  h.descent = m.descent;
  h.flags = m.flags;
  h.extra_advance = m.extra_advance;
  h.weight = (m.style & kQefStyleBold) ? 700 : 400;
  h.style = (h.style & ~(kQefStyleBold | kQefStyleItalic)) | (m.style & (kQefStyleBold | kQefStyleItalic));
  h.avg_width = m.avg_width;
  h.max_width = m.max_width;
  if (!(m.flags & kQefProportional) && h.avg_width < h.max_width) h.max_width = h.avg_width;
  std::vector<qef_glyph> glyphs(font.codes.size());
  for (size_t i = 0; i < font.codes.size(); ++i)
    if (!font.decode(i, &glyphs[i])) return false;
  return build_qef_image(h, glyphs, font.nominal_height, out);
}

std::string save_font(const FontTable& font, const SaveNames& names, const std::string& path) {
  std::vector<uint8_t> image;
  if (!build_save_image(font, names, &image)) return "Can't save " + path + ": a glyph does not fit its record";
  errno = 0;
  if (!write_qef_file(path, image)) return "Can't write " + path + ": " + std::strerror(errno ? errno : EIO);
  return {};
}

}  // namespace qe::showfont
