// What an edit field shows of its value: the slice that keeps the cursor in
// view, the display text and the caret.
#include <algorithm>
#include <memory>

#include "server/core/window_stack.h"
#include "server/forms/draw_env.h"
#include "server/objects/lookup.h"
#include "server/objects/object.h"
#include "server/objects/object_fonts.h"
#include "server/objects/resources.h"
#include "server/objects/trees.h"
#include "server/render/object_text_colors.h"
#include "server/render/server_palette.h"
#include "server/render/fields/edit_field_geometry.h"
#include "server/text/bidi.h"
#include "server/text/caret.h"
#include "server/text/caret_draw.h"
#include "server/text/char_script.h"
#include "server/text/edit/edit_fields.h"
#include "server/text/font_cache.h"
#include "server/text/text_output.h"

namespace qe {
namespace {

constexpr int32_t kFlagInsertMode = 31;
constexpr uint8_t kStatReplace = 0x80;
constexpr uint32_t kHandleFocus = 0x400;
// The editor's work block: 20,000 bytes of UTF-16.
constexpr size_t kWorkUnits = 10000;
// Caret positions beyond this are no position in the block.
constexpr int32_t kLastCaretPos = 8999;

int32_t width_of(const std::u16string& text, int32_t from, int32_t count) {
  if (count <= 0 || from < 0 || size_t(from) >= text.size()) return 0;
  return measure_text(text.c_str() + from, std::min<int32_t>(count, int32_t(text.size()) - from), 0);
}

std::u16string merged(const obj_rec* f) {
  return etext_merge_template(etext_value(f), etext_template(f), etext_merge_flags(f));
}

int32_t cursor_display_pos(const obj_rec* f, const std::u16string& display) {
  return std::clamp(etext_display_pos(f, f->v_pos, 1), 0, int32_t(display.size()));
}

// The field's font for the scope, the one before afterwards.
class FontScope {
 public:
  explicit FontScope(const obj_rec* f) : saved_(font_state()) { (void)select_obj_font(f, -1, -1); }
  ~FontScope() { restore_font_state(saved_); }
  FontScope(const FontScope&) = delete;
  FontScope& operator=(const FontScope&) = delete;

 private:
  FontState saved_;
};

bool darker_than(int32_t colour, uint32_t level) {
  const uint32_t c = palette_entry(colour) & 0xFFFFFF;
  return ((c & 0xFF) + ((c >> 8) & 0xFF) + (c >> 16)) / 3 < level;
}

}  // namespace

void etext_visible_text(std::u16string* out, obj_rec* f) {
  if (!f) return;
  if (etext_is_decimal(etext_template(f), etext_class_mask(f))) {
    std::u16string value = etext_value(f) ? etext_value(f) : u"";
    if (etext_normalize_decimal(etext_template(f), value, &f->v_pos)) (void)etext_store_value(f, value);
  }
  const FontScope font(f);
  const std::u16string display = merged(f);
  const int32_t room = edit_field_place(f).box.w + 4;
  const int32_t n = int32_t(display.size());
  int32_t cursor = cursor_display_pos(f, display);
  int32_t first = std::clamp<int32_t>(f->h_pos, 0, std::min(n, cursor)), end = n;
  while (end - first > 1 && width_of(display, first, end - first) > room) {
    if (end - 1 > cursor) --end;
    else ++first;
  }
  while (first > 0 && width_of(display, first - 1, end - first + 1) <= room) --first;
  f->h_pos = first;
  f->h_length = end - first;
  while (cursor > end && f->v_pos > 0) {
    --f->v_pos;
    cursor = cursor_display_pos(f, display);
  }
  if (out) *out = display.substr(size_t(first), size_t(end - first));
}

std::u16string etext_build_display(obj_rec* f) {
  if (!f) return {};
  const FontScope font(f);
  const std::u16string display = merged(f);
  const EditFieldPlace place = edit_field_place(f);
  const int32_t room = place.box.w - 2 * (place.x - place.box.x);
  const int32_t first = std::clamp<int32_t>(f->h_pos, 0, int32_t(display.size()));
  int32_t shown = int32_t(display.size()) - first;
  while (shown > 0 && width_of(display, first, shown) > room) --shown;
  f->h_length = shown;
  return display.substr(size_t(first), size_t(shown));
}

void etext_redraw(obj_rec* f) {
  if (!f || etext_keys_follow() || !find_window_of_obj(f)) return;
  const std::u16string shown = etext_build_display(f);
  // A bounded copy: the block holds at most its units less the terminator.
  const auto block = std::make_unique<char16_t[]>(kWorkUnits);
  const size_t units = std::min(shown.size(), kWorkUnits - 1);
  std::copy_n(shown.data(), units, block.get());
  block[units] = 0;
  const WholeTextClass script(block.get());  // the CJK vote reads it
  caret_set_colors(f);
  const int32_t line_colour = drawing_state().line_colour;
  if (f->h_step != -1) etext_draw_caret(f, f->h_step, 0);
  const FontScope font(f);
  const EditFieldPlace place = edit_field_place(f);
  CaretRecord& caret = caret_record();
  checked_free(caret.line);
  caret.line = mem_wcsdup(block.get());
  caret.line_x = place.x, caret.line_y = place.top;
  caret.font_height = font_state().height, caret.font_type = font_state().type;
  (void)to_display_order(block.get(), nullptr, nullptr, kShapeArabic);
  const std::u16string display = merged(f);
  int32_t cut = cursor_display_pos(f, display) - f->h_pos;
  if (cut > kLastCaretPos || cut < 0) cut = 0;
  cut = std::min<int32_t>(cut, int32_t(units));
  block[size_t(cut)] = 0;
  const int32_t x = place.x + measure_text(block.get(), cut, 0);
  etext_draw_caret(f, x, 1);
  f->h_step = x;
  f->v_step = f->y;
  drawing_state().line_colour = line_colour;
}

void etext_draw_caret(obj_rec* f, int32_t x, int32_t mode) {
  if (!f || x < f->x || x >= f->x + f->width) return;
  const FontState& font = font_state();
  const int32_t line = std::max(font.line_height, 1);
  const int32_t height = std::max(1, std::min(line, f->height - 2));
  int32_t width = line / 10;
  if (!test_state_flag(kFlagInsertMode)) {
    const std::u16string display = merged(f);
    const int32_t at = cursor_display_pos(f, display);
    width = size_t(at) < display.size() ? width_of(display, at, 1) : font.char_width;
    if (width > 1) ++width;
  }
  const QeRect rect{x, f->y + (f->height - height) / 2, std::max(width, 1), height};
  const int32_t text = object_text_color(f);
  const int32_t colour = darker_than(text, 50) ? object_back_color(f) : text;
  draw_caret(f, &rect, colour, mode ? 1 : 0, nullptr);
  (void)cursor_blink(f, mode ? kCaretStart : kCaretStop, &rect, colour);
}

void etext_hide_caret(obj_rec* f) {
  if (!f) return;
  if ((f->h_step != -1 || (f->stat & kStatReplace)) && find_window_of_obj(f)) {
    caret_set_colors(f);
    if (f->h_step != -1) etext_draw_caret(f, f->h_step, 0);
  }
  f->h_step = f->v_step = -1;
}

void etext_show_caret(obj_rec* f) {
  if (!f || !find_window_of_obj(f)) return;
  if (f->h_step == -1 || !(f->handle & kHandleFocus)) {
    etext_hide_caret(f);
    return;
  }
  caret_set_colors(f);
  etext_draw_caret(f, f->h_step, 1);
}

}  // namespace qe
