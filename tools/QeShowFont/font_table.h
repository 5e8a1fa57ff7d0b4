// QeShowFont's font in memory: the file's header kept whole, the ascending
// code table and one glyph reference per code, and the edits on them.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "fontfile/qef_format.h"

namespace qe::showfont {

// A glyph record (header and pixel data) in a shared store: the glyph area read
// from the file or a record of the editor's own. Dropping the last reference
// frees an own record; the loaded area lives as long as any glyph points into it.
struct GlyphRef {
  std::shared_ptr<const std::vector<uint8_t>> store;
  uint32_t at = 0;
  uint32_t size = 0;
  const uint8_t* data() const { return store->data() + at; }
  bool same_record(const GlyphRef& o) const { return store == o.store && at == o.at; }
};

// The metrics the editor works with, copied from the header.
struct Metrics {
  int32_t cell_height = 0, avg_width = 0, max_width = 0, ascent = 0, descent = 0;
  int32_t extra_advance = 0, flags = 0, style = 0;
};

class FontTable {
 public:
  qef_header header{};
  int32_t nominal_height = 0;
  Metrics metrics;
  std::vector<uint16_t> codes;
  std::vector<GlyphRef> refs;

  // A version-2 file in either byte order, or the older layout. A glyph whose
  // record lies outside the glyph area is left out. False (table empty) when
  // the file is not a font. `nominal_height` 0: the line height.
  bool load(const uint8_t* data, size_t size, int32_t nominal_height);
  void clear();

  bool grey() const { return metrics.style & kQefGreyGlyphs; }
  bool proportional() const { return metrics.flags & kQefProportional; }
  int find(uint32_t code) const;
  bool decode(size_t index, qef_glyph* out) const;
  bool glyph(uint32_t code, qef_glyph* out) const;

  // Stores `g` as a record of the editor's own (long form), replacing the
  // code's glyph or inserting it in code order.
  void set_glyph(const qef_glyph& g);
  bool remove(uint32_t code);
  // `to` refers to the record of `from`; false when `from` has no glyph.
  bool share(uint32_t from, uint32_t to);
  void keep_only(const std::function<bool(uint16_t)>& keep);

  // The largest advance and sum ÷ count − 1, for a proportional font.
  void compute_widths();
  // Removes every glyph that has five byte-identical later copies, with them.
  int remove_defaults();
  // Each ink pixel also inks its right neighbour; boxes and advances grow by one.
  void make_bold();
  // U+01A0, U+01A1, U+01AF, U+01B0 take the records of O, o, U, u.
  void vietnamese_copies();
  // Copies the codes first..last that `other` has; existing ones only with `replace`.
  int merge(const FontTable& other, uint32_t first, uint32_t last, bool replace);

 private:
  void insert(uint16_t code, GlyphRef ref);
};

// The names the save dialog gives the file.
struct SaveNames {
  std::string face, full, notice;
};
// The file image the editor writes: the header kept, the names and the
// metrics filled in, every glyph re-encoded (short form where it fits).
bool build_save_image(const FontTable& font, const SaveNames& names, std::vector<uint8_t>* out);
// Writes the font as a new file; empty, or the failure with the path and errno's text.
std::string save_font(const FontTable& font, const SaveNames& names, const std::string& path);

}  // namespace qe::showfont
