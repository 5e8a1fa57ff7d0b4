// render_text and measure_text: a line of text walked code by code, printable
// characters gathered into runs that are drawn with one glyph-string call.
#include "server/text/text_output.h"

#include <algorithm>
#include <array>
#include <string>

#include "server/forms/draw_env.h"
#include "server/objects/lookup.h"
#include "server/render/display_rec.h"
#include "server/render/pictures/image_draw.h"
#include "server/render/pictures/object_images.h"
#include "server/render/server_palette.h"
#include "server/core/tasks.h"
#include "server/text/char_script.h"
#include "server/text/font_cache.h"
#include "server/text/text_codes.h"
#include "server/vector/glyph_strings.h"
#include "server/win32/display_open.h"
#include "server/win32/gdi_objects.h"
#include "server/win32/text_metrics.h"

namespace qe {
namespace {

constexpr int kFlagNoEscapeBackground = 86;
constexpr int32_t kWhite = 15, kBlack = 0;
constexpr qe_wchar kBoxEscape = 0x00B7;
constexpr int32_t kUnderlineDotted = 0x1F9;

// Red, green and blue of a colour value (a palette index or a packed colour).
std::array<uint32_t, 3> channels(int32_t colour) {
  if (is_palette_index(colour)) {
    const uint32_t e = palette_entry(colour);
    return {(e >> 16) & 0xff, (e >> 8) & 0xff, e & 0xff};
  }
  return {packed_red(colour), packed_green(colour), packed_blue(colour)};
}

// A background mixed 180:75 (of 256) with the highlight colour, as a packed colour.
int32_t mixed_background(int32_t bg) {
  const TextObjectFlags& f = text_object_flags();
  if (!f.mix_highlight) return bg;
  const auto a = channels(bg), b = channels(f.highlight_colour);
  uint32_t out = 0;
  for (int k = 0; k < 3; ++k) out |= ((a[k] * 180 + b[k] * 75) >> 8) << (24 - 8 * k);
  return int32_t(out);
}

bool is_space_char(qe_wchar c) { return c == 0x20 || c == 0xA0 || c == 0x3000 || c == 0x303F; }

// A colour word of an escape: -1 unchanged, values below -1 modulo 256.
int32_t escape_colour(int32_t v) { return v == -1 ? -1 : (v < -1 ? v & 0xff : v); }

// The decoded words of an inline escape {0xFFFF, type, foreground, background and height}.
struct Escape {
  bool has_type = false;
  int32_t type = 0;
  int underline = -1;   // -1 unchanged, 0 off, 1 on, or an underline kind
  int overstrike = -1;  // -1 unchanged, 0 off, 1 on
  int32_t fg = -1, bg = -1, height = -1;
};

Escape decode_escape(const qe_wchar* e) {
  Escape x;
  const qe_wchar a = e[1];
  const int32_t t = int32_t(a) - 48;
  const int32_t kind = t & 0x7F9;
  if (kind == 0x1F9 || kind == 0x2F9 || kind == 0x4F9) {
    x.underline = kind;
  } else if (kind == 0x7F9) {
    x.underline = 0, x.overstrike = 0;
  } else if (!is_space_char(a) && a != 303) {
    x.has_type = true;
    x.underline = t & 1;
    x.type = t & ~1;
    x.overstrike = 0;
    if ((t & 0xf8) == 0x80 || (t & 0xf8) == 0xA0) {
      x.type = t & 0x7E;
      x.overstrike = 1;
    } else if (text_object_flags().bold) {
      x.type |= kFontBold;
    }
  }
  x.fg = escape_colour(int32_t(e[2]) - 48);
  x.bg = test_state_flag(kFlagNoEscapeBackground) ? -1 : escape_colour(int32_t(e[3] & 0x3ff) - 48);
  const int32_t h = (int32_t(e[3]) - 48) >> 10;
  if (h >= 8 && h <= 62) {
    const int32_t zoom = text_object_flags().zoom;
    x.height = zoom > 0 ? int32_t(int64_t(h) * zoom / 10000) : h;
  }
  return x;
}

bool escape_complete(const qe_wchar* t) { return t[0] == 0xFFFF && t[1] && t[2] && t[3]; }
bool icon_complete(const qe_wchar* t) {
  for (int k = 0; k < 8; ++k)
    if (!t[k]) return false;
  return true;
}
// Printable characters gather into runs; every other code interrupts them.
bool printable(qe_wchar c) { return c > 31 && c != 0xFFFF && (c < 127 || special_char_width(c) == 0); }

// One render_text call: the line's state and the walk over its codes.
class LineWriter {
 public:
  LineWriter(int32_t x, int32_t y) : x_(x), y_(y) {
    set_text_line_top(y);
    const FontState& f = font_state();
    saved_ = f;
    saved_background_ = text_background_colour;
    type0_ = f.type;
    fg0_ = fg_ = f.text_colour;
    bg0_ = bg_ = text_background_colour;
    opaque0_ = opaque_ = text_object_flags().opaque;
    if (display_rec* d = text_target(); d && d->draw_mode == kModeAlpha) make_blend_table();
  }

  // Font, colours and background come back as they were.
  ~LineWriter() {
    restore_font_state(saved_);
    font_state().text_colour = saved_.text_colour;
    if (fg_ != fg0_) (void)set_text_color(saved_.text_colour, -1);
    text_background_colour = saved_background_;
  }
  LineWriter(const LineWriter&) = delete;
  LineWriter& operator=(const LineWriter&) = delete;

  void write(const qe_wchar* text) {
    for (size_t i = 0; text[i];) {
      const qe_wchar c = text[i];
      if (printable(c)) {
        // A stretch of plain characters joins the run at once.
        size_t end = i + 1;
        while (text[end] && printable(text[end])) ++end;
        run_.append(text + i, end - i);
        since_stop_ = true;
        i = end;
      } else if (c == 0xFFFF) {
        flush();
        if (!escape_complete(text + i)) return;  // a cut-off escape ends the line
        i += escape(text + i);
      } else if (c == 4) {
        flush();
        if (!icon_complete(text + i)) return;
        icon(text + i);
        i += 8;
      } else {
        flush();
        code(c);
        ++i;
      }
    }
    flush(Run::Last);
  }

 private:
  int32_t line_height() const { return font_state().line_height; }
  int32_t cell_height() const {
    const int32_t forced = text_object_flags().cell_height;
    return forced > 0 ? forced : line_height();
  }
  // Top row of the special-code cell, centred on the line.
  int32_t cell_top() const { return y_ + (line_height() - cell_height()) / 2; }
  bool opaque_background() const { return opaque_ && bg_ != -1 && (bg_ & 0xff) != 254; }

  enum class Run { Inner, Last };

  void flush(Run run = Run::Inner) {
    if (run_.empty()) return;
    // Nothing moves past the line's last run: its width is measured only for
    // a background or an underline.
    const bool measured = run == Run::Inner || opaque_background() || underline_ || text_object_flags().underline;
    const int32_t width = measured ? text_width(run_.c_str()) : 0;
    if (opaque_background()) text_fill(x_, y_, width, line_height(), mixed_background(bg_));
    draw_run(x_);
    underline(width);
    if (overstrike_) {
      const int32_t bg = text_background_colour;
      text_background_colour = -1;
      draw_run(x_ + 1);
      text_background_colour = bg;
    }
    x_ += width;
    run_.clear();
  }

  void draw_run(int32_t x) {
    if (engraved_) {
      FontState& f = font_state();
      f.text_colour = kWhite;
      draw_glyph_string(x - fixed_font_offset() + 1, y_ + 1, run_.c_str());
      f.text_colour = kBlack;
      draw_glyph_string(x - fixed_font_offset(), y_, run_.c_str());
      f.text_colour = fg_;
      return;
    }
    draw_glyph_string(x - fixed_font_offset(), y_, run_.c_str());
  }

  // The row under the baseline; the kinds two rows lower unless that leaves the clip.
  void underline(int32_t width) {
    const bool object = text_object_flags().underline;
    if (!underline_ && !object) return;
    const int32_t colour = font_state().text_colour;
    int32_t row = y_ + font_state().ascent;
    if (underline_ > 1) {
      row += 2;
      if (const display_rec* d = text_target()) {
        const int32_t bottom = d->clip_on ? d->clip_y1 : d->height - 1;
        if (row > bottom) row -= 1;
      }
    }
    if (underline_ == kUnderlineDotted) {
      for (int32_t k = 0; k < width; k += 2) text_fill(x_ + k, row, 1, 1, colour);
    } else if (underline_ > 1) {
      text_line(x_ + 1, row, x_ + width - 1, row, colour);
    } else {
      text_line(x_, row, x_ + width - 1, row, colour);
    }
    if (object && underline_) text_line(x_, row + 1, x_ + width - 1, row + 1, colour);
  }

  size_t escape(const qe_wchar* e) {
    const Escape x = decode_escape(e);
    if (e[1] == kBoxEscape && e[4] == u' ') return box_escape(e, x);
    if (x.underline != -1) underline_ = x.underline;
    if (x.overstrike != -1) overstrike_ = x.overstrike == 1;
    const int32_t type = x.has_type ? x.type : type0_;
    fg_ = x.fg == -1 ? fg0_ : x.fg;
    engraved_ = fg_ == 254;
    if (x.bg == -1) {
      bg_ = bg0_, opaque_ = opaque0_;
    } else {
      bg_ = x.bg, opaque_ = true;
    }
    text_background_colour = bg_;
    const int32_t colour = engraved_ ? kBlack : fg_;
    (void)set_text_color(colour, -1);
    font_state().text_colour = colour;
    const int32_t height = x.height == -1 ? font_state().height : x.height;
    if (type != font_state().type || height != font_state().height) LoadFont(std::max(8, height), nullptr, type);
    // A bitmap font drawn bold by its own bold face rather than twice.
    if (overstrike_) {
      const font_entry* e2 = font_state().entry;
      if (e2 && e2->bitmap && (e2->bitmap->flags & 0x200) && !(e2->bitmap->flags & 1)) {
        LoadFont(std::max(8, height), nullptr, type | kFontBold);
        overstrike_ = false;
      }
    }
    return 4;
  }

  // U+00B7 and spaces: a box of the line height where the spaces would stand.
  size_t box_escape(const qe_wchar* e, const Escape& x) {
    size_t n = 4;
    while (e[n] == u' ') ++n;
    const std::u16string boxed(e, e + n);
    const FontState before = font_state();
    const int32_t width = text_width(boxed.c_str());
    restore_font_state(before);
    const int32_t h = line_height();
    if (width > 0 && h > 0) {
      if (x.fg != -1) text_fill(x_, y_, width, h, x.fg);
      const int32_t line = x.bg != -1 ? x.bg : drawing_state().line_colour;
      text_line(x_, y_, x_ + width - 1, y_, line);
      text_line(x_, y_ + h - 1, x_ + width - 1, y_ + h - 1, line);
      text_line(x_, y_, x_, y_ + h - 1, line);
      text_line(x_ + width - 1, y_, x_ + width - 1, y_ + h - 1, line);
    }
    x_ += width;
    since_stop_ = true;
    return n;
  }

  void icon(const qe_wchar* at) {
    const int32_t size = std::max(16, line_height());
    if (text_target() || in_horizontal_clip(x_, size)) {
      inline_image img = text_inline_icon(at);
      if (img.kind == InlineImageKind::none) img = {InlineImageKind::task_icon, current_task(), -1, -1};
      if (opaque_background()) text_fill(x_, y_, size, line_height(), bg_);
      long bytes = 0;
      const uint8_t* data = inline_image_data(img, &bytes);
      // Window rows grow upwards from the line's top; a surface's downwards.
      const int32_t bottom = text_target() ? y_ : 2 * y_ - (y_ + size - 1);
      // Our positions already hold the drawing origin, which the image
      // drawer adds again: in a window away from the screen's corner the
      // image fell outside the clip.
      const DrawingState& ds = drawing_state();
      draw_image_at(x_ - ds.origin_x, bottom - ds.origin_y, size, data, bytes, 254, 1, 1);  // blended over the cell
    }
    x_ += size;
    since_stop_ = true;
  }

  void code(qe_wchar c) {
    if (c == 9) return tab();
    const int32_t w = special_char_width(c);
    if (w <= 0) return;  // invisible codes
    if (in_horizontal_clip(x_, w)) {
      if (opaque_background()) text_fill(x_, y_, w, line_height(), bg_);
      if (c != 0x3000 && c != 0x303F)
        draw_special_code(c, x_, cell_top(), w, cell_height(), font_state().text_colour, engraved_);
    }
    x_ += w;
    since_stop_ = true;
  }

  void tab() {
    const int32_t tab_width = font_state().char_width * text_tab_factor;
    if (tab_width <= 0) return;
    const int32_t p = since_stop_ ? x_ : x_ + 1;
    const int32_t next = tab_width * (p / tab_width + 1);
    if (opaque_background()) text_fill(x_, y_, next - x_, line_height(), bg_);
    x_ = next;
    since_stop_ = false;
  }

  int32_t x_, y_;
  FontState saved_;
  int32_t saved_background_;
  int32_t type0_, fg0_, bg0_;
  bool opaque0_;
  int32_t fg_, bg_;
  bool opaque_;
  int underline_ = 0;
  bool overstrike_ = false;
  bool engraved_ = false;
  bool since_stop_ = false;
  std::u16string run_;
};

}  // namespace

void render_text(int32_t x, int32_t y, const qe_wchar* text) {
  if (!text || !*text) return;
  WholeTextClass scope(text);
  LineWriter(x, y).write(text);
}

int32_t measure_text(const qe_wchar* text, int32_t count, int32_t escapes_counted) {
  if (!text) return 0;
  const FontState before = font_state();
  int32_t units = 0, width = 0;
  bool since_stop = false, font_changed = false;
  std::u16string run;
  auto flush = [&] {
    if (!run.empty()) width += text_width(run.c_str());
    run.clear();
  };
  const bool all = count < 0;
  for (size_t i = 0; text[i] && (all || units < count);) {
    const qe_wchar c = text[i];
    if (c == 0xFFFF && escape_complete(text + i)) {
      flush();
      const Escape x = decode_escape(text + i);
      if (x.has_type || x.height != -1) {
        const int32_t height = x.height == -1 ? font_state().height : x.height;
        LoadFont(std::max(8, height), nullptr, x.has_type ? x.type : font_state().type);
        font_changed = true;
      }
      units += escapes_counted ? 4 : 0;
      i += 4;
    } else if (c == 9) {
      flush();
      const int32_t tab_width = font_state().char_width * text_tab_factor;
      if (tab_width > 0) width = tab_width * ((since_stop ? width : width + 1) / tab_width + 1);
      since_stop = false;
      ++units, ++i;
    } else {
      size_t end = i + 1;
      while (text[end] && text[end] != 0xFFFF && text[end] != 9 && (all || units + int32_t(end - i) < count)) ++end;
      // The rest of the text as one run is measured where it lies, not copied.
      if (run.empty() && !text[end]) width += text_width(text + i);
      else run.append(text + i, end - i);
      since_stop = true;
      units += int32_t(end - i), i = end;
    }
  }
  flush();
  if (font_changed) restore_font_state(before);
  return width;
}

}  // namespace qe
