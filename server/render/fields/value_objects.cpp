#include "server/render/fields/value_objects.h"

#include <algorithm>
#include <string>

#include "server/core/core_tables.h"
#include "server/core/design_colors.h"
#include "server/core/memory.h"
#include "server/core/request_loop.h"
#include "server/core/standin_server.h"
#include "server/forms/draw_env.h"
#include "server/forms/focus.h"
#include "server/forms/standin_form_open.h"
#include "server/forms/theme_styles.h"
#include "server/objects/object.h"
#include "server/objects/object_fonts.h"
#include "server/objects/resources.h"
#include "server/objects/trees.h"
#include "server/objects/value_queries.h"
#include "server/render/button_draw.h"
#include "server/render/draw2d.h"
#include "server/render/icon_draw.h"
#include "server/render/object_colors.h"
#include "server/render/object_redraw.h"
#include "server/render/object_text_boxes.h"
#include "server/render/sliders/scroll_bars.h"
#include "server/render/state_colors.h"
#include "server/render/text_boxes.h"
#include "server/text/edit/edit_fields.h"
#include "server/text/edit/edit_state.h"
#include "server/text/font_cache.h"
#include "server/vector/value_format.h"

namespace qe {
namespace {

constexpr int32_t kLookRaised = 0x2, kLookThin = 0x4, kLookFlat = 0x100, kLookDesignSymbol = 0x4000;
constexpr int32_t kFlagDisabledSymbol = 26, kFlagSymbolKind14 = 105, kFlagValueBox = 99;
constexpr uint8_t kStatReplace = 0x80;
constexpr uint32_t kHandleSelectable = 0x1, kHandleFocus = 0x400;
constexpr int32_t kPenFocus = 73, kAccentFlat = 38, kAccentFlatSpin = 25;
constexpr long kSpinTextBytes = 2048;
constexpr int32_t kSpinTextErrorWord = 0x07070201;
// System symbols of the buttons.
constexpr int32_t kSymbolLeft = 6, kSymbolRight = 7, kSymbolUp = 8, kSymbolDown = 9;

// A value-box style as the design's text-style record holds it: the
// drop-down button's symbol (word 0: system symbol, 0 the down arrow; words
// 1 and 2 its frame kind and width; word 3 its colour), the number of state
// colours (word 6), the text box frame (14/15) and the list frame (10/11).
struct ValueStyle {
  int32_t number = 0;
  int32_t symbol[4] = {};
  int32_t state_colours = 0;
  frame_style box{}, list{};
};

ValueStyle value_style(const obj_rec* o) {
  ValueStyle s;
  s.number = o->design > 9 ? 8 : o->design;
  const control_style* t = core_tables().text_styles;
  if (!t) return s;
  // Spin controls: style 8 with the button and frame words of style 2.
  const control_style& own = t[o->typ == QE_SPIN_CONTROL ? 8 : s.number];
  const control_style& words = o->typ == QE_SPIN_CONTROL ? t[2] : own;
  if (o->typ == QE_SPIN_CONTROL) s.number = 8;
  std::copy_n(words.word, 4, s.symbol);
  s.state_colours = own.word[6];
  s.box = {words.word[14], words.word[15], 0, 0};
  s.list = {words.word[10], words.word[11], 0, 0};
  if (s.box.width < 1 && s.box.kind != 4) s.box.width = 1;
  return s;
}

std::u16string without_trailing_line_feed(std::u16string t) {
  if (!t.empty() && t.back() == u'\n') t.pop_back();
  return t;
}

// The spin control's text: its own text, else its position printed plainly
// or through its value format. False when no room for it could be had.
bool spin_text(obj_rec* o, std::u16string* out) {
  auto* room = static_cast<char16_t*>(mem_alloc(kSpinTextBytes));
  if (!room) {
    error_word = kSpinTextErrorWord;
    return false;
  }
  std::u16string t;
  const auto* s = static_cast<const spin_rec*>(o->ext_rec);
  const int32_t pos = obj_position(o);
  if (const char16_t* own = o->text >= 0 ? get_obj_text_ptr(o) : nullptr; own && *own) {
    t = own;
    std::replace(t.begin(), t.end(), u'\f', u'\t');
  } else if (pos < 0) {
    if (const char16_t* v = etext_value(o)) t = v;
  } else if (!s || !s->format || !*s->format) {
    const std::string n = std::to_string(long(pos));
    t.assign(n.begin(), n.end());
  } else {
    const ValueFormat f = parse_value_format(s->format);
    const std::string n = format_value(f.format, pos * f.factor + f.offset);
    t.assign(n.begin(), n.end());
  }
  // The text is bounded by the block it was once printed into.
  const size_t units = std::min(t.size(), size_t(kSpinTextBytes / 2 - 1));
  std::copy_n(t.begin(), units, room);
  room[units] = 0;
  *out = without_trailing_line_feed(room);
  (void)mem_free(room);
  return true;
}

// A changed spin text replaces the edit text and starts editing afresh.
void store_spin_text(obj_rec* o, const std::u16string& text) {
  const char16_t* now = etext_value(o);
  if (now && text == now && value_box_state() == 0) return;
  if (!etext_store_value(o, text)) return;
  o->stat |= kStatReplace;
  o->v_length = o->v_pos = int32_t(text.size());
  o->h_step = o->v_step = -1;
  if (edit_field_record().object == o) edit_clear_selection();
}

// The current item of a value box, without the inline codes lists lead with.
std::u16string list_item_text(const obj_rec* o) {
  const int32_t current = obj_position(o);
  char16_t** e = current >= 0 ? get_entry_text(o, current) : nullptr;
  const char16_t* t = e ? *e : nullptr;
  if (!t) return {};
  while (*t >= 0x10 && *t <= 0x1F) ++t;
  return t;
}

void item_count_and_current(const obj_rec* o, int32_t* count, int32_t* current) {
  *current = obj_position(o);
  *count = 0;
  if (o->typ == QE_SPIN_CONTROL) {
    if (const auto* s = static_cast<const spin_rec*>(o->ext_rec)) *count = s->value[0];
  } else if (o->structur >= 0 && o->structur < rsc().state_desc_count && rsc().state_descs) {
    *count = rsc().state_descs[o->structur].count;
  }
}

bool focused_in_focused_window(const obj_rec* o) {
  return (o->handle & kHandleFocus) && !(o->handle & 0x200);
}

QeRect rect_of(const int32_t* w) { return {w[0], w[1], w[2], w[3]}; }

void draw_symbols(obj_rec* o, const ValueStyle& s, const int32_t* box, int32_t colour, int32_t look) {
  int32_t symbol_colour = colour;
  if (s.state_colours > 0) {
    symbol_colour = object_state_color(o);
    if (symbol_colour < 240) symbol_colour = 32;
  }
  if (look & kLookDesignSymbol) symbol_colour = s.symbol[3];
  const int32_t kind = s.symbol[0];
  if (!(o->handle & kHandleSelectable) && kind == 4) set_state_flag(kFlagDisabledSymbol);
  if (kind == 14) set_state_flag(kFlagSymbolKind14);
  const frame_style frame{s.symbol[1], s.symbol[2], 0, 0};
  const uint32_t handle = o->handle & ~uint32_t(kHandleFocus);
  const int32_t pressed = value_box_state() == 1 ? 1 : 0;
  if (s.number == 2 || s.number == 5) {
    if (value_box_state() == 0) symbol_colour = int32_t(uint32_t(symbol_colour) | 0x80000000u);
  } else if ((look & kLookFlat) && (o->typ == QE_P_BOX || o->typ == QE_SELECTION_BOX) &&
             (s.number == 3 || s.number == 8)) {
    symbol_colour = s.number == 8 ? kAccentFlatSpin : kAccentFlat;
  }
  auto draw = [&](const int32_t* r, int32_t symbol) {
    if (r[0] == -1 || r[2] <= 0 || r[3] <= 0) return;
    (void)draw_icon(rect_of(r), &system_symbols[symbol][3], nullptr, symbol_colour, pressed, &frame, int32_t(o->attr),
                    int32_t(handle));
  };
  // Spin controls step up and down; styles 2 and 5 have only the drop-down
  // button; the others step left and right.
  const bool spin = s.number == 8 || s.number == 9;
  const bool drop_down = s.number == 2 || s.number == 5;
  const int32_t own = kind > 0 && kind < kSystemSymbols ? kind : kSymbolDown;
  if (!drop_down) draw(box, spin ? kSymbolUp : kSymbolLeft);
  draw(box + 4, spin ? kSymbolDown : drop_down ? own : kSymbolRight);
}

}  // namespace

int32_t& value_box_state() {
  static int32_t state = 0;
  return state;
}

void draw_value_text_box(obj_rec* obj, const QeRect& r, const frame_style& entry, int32_t colour,
                         const char16_t* text, int32_t alignment, uint32_t, int32_t look) {
  if (!obj || r.w <= 0 || r.h <= 0) return;
  const bool flag_was = test_state_flag(kFlagValueBox);
  set_state_flag(kFlagValueBox);
  text_box_frame f = text_box_frame_of(entry);
  int32_t rings = 0;
  if (f.kind == 4 || (look & kLookThin)) {
    rings = f.width & 0xFFFF;
    f.width = 0;
  }
  draw_text_box_rec(r, &f, colour, reinterpret_cast<const qe_wchar*>(text), 0, alignment, font_state().text_colour);
  if (f.width == 0 && (look & kLookRaised)) {
    // Thin rectangles inward from the box, the first one its outer edge.
    const int32_t line = drawing_state().line_colour, index = drawing_state().colour_index;
    (void)set_colors(entry.color_1 > 0 ? entry.color_1 : kPenFocus, index);
    for (int32_t i = 0; i < std::max(rings, 1) && 2 * i < std::min(r.w, r.h); ++i)
      draw_rect(r.x + i, r.y + i, r.w - 2 * i, r.h - 2 * i, -1);
    (void)set_colors(line, index);
  }
  if (!flag_was) clear_state_flag(kFlagValueBox);
}

int32_t draw_value_object(obj_rec* obj, int32_t colour, int32_t active) {
  if (!obj) return 0;
  ValueStyle s = value_style(obj);
  int32_t look = design_looks().look_flags;
  // Frame number 5 takes its flags from design style 9.
  if (obj->design == 5 && core_tables().design_styles) look = core_tables().design_styles[9].word[28];

  std::u16string text;
  if (obj->typ == QE_SPIN_CONTROL) {
    if (!spin_text(obj, &text)) return 0;
    store_spin_text(obj, text);
  } else {
    text = list_item_text(obj);
  }

  if (colour == -1) colour = object_color(obj);
  const bool edit_like = obj->typ == QE_COMBO_BOX || obj->typ == QE_SPIN_CONTROL;
  if (active == 1 && !edit_like)
    colour = obj->active_color == 255 ? design_state().select_color : obj->active_color;

  const FontState saved_font = font_state();
  (void)select_obj_font(obj, -1, -1);
  const QeRect whole{obj->x, obj->y, obj->width, obj->height};
  // The buttons lie inside the frame, where the presses look for them.
  const frame_style* outer = get_frame_style(obj, obj->design);
  const int32_t inset = outer ? std::clamp(outer->width & 0xffff, 0, std::min(obj->width, obj->height) / 2) : 0;
  const QeRect inner{whole.x + inset, whole.y + inset, whole.w - 2 * inset, whole.h - 2 * inset};
  if (look & kLookFlat) {
    if (!edit_like) {
      value_box_state() = 0;
      const int32_t c = s.state_colours == 0 && focused_in_focused_window(obj) ? kPenFocus : colour;
      draw_value_text_box(obj, whole, s.box, c, nullptr, 0, obj->handle, look);
    }
    look = (look & ~(kLookFlat | kLookRaised)) | kLookThin;
  }

  int32_t box[16];
  std::fill(std::begin(box), std::end(box), -1);
  if (get_text_box(obj, inner.x, inner.y, inner.w, inner.h, 0, 0, s.number, box) < 0)
    std::copy_n(&inner.x, 4, box + 8);
  if (!edit_like) {
    frame_style f = s.box;
    if (look & kLookThin) f.width = 0, f.kind = f.kind == 4 ? 1 : f.kind;
    draw_value_text_box(obj, rect_of(box + 8), f, colour, text.c_str(), 0, obj->handle, look);
  }
  if (active != 2) {
    draw_symbols(obj, s, box, colour, look);
    if (s.number == 1 || s.number == 4 || s.number == 6 || s.number == 7) {
      int32_t count = 0, current = -1;
      item_count_and_current(obj, &count, &current);
      if (box[12] != -1) (void)draw_scroll_bar(obj, rect_of(box + 12), count, current, &scroll_design_of(obj), kBarHorizontal);
    }
  }
  restore_font_state(saved_font);
  clear_state_flag(kFlagSymbolKind14);
  clear_state_flag(kFlagDisabledSymbol);
  return 0;
}

void draw_active_input(obj_rec* obj, int32_t active) {
  note_form_open_call("draw_active_input", {obj ? obj->name : -1, active});
  if (!obj) return;
  obj_rec*& activated = focus_pending_object();
  obj_rec* const before = activated;
  activated = obj;
  switch (obj->typ) {
    case QE_P_BOX:
    case QE_SELECTION_BOX:
    case QE_COMBO_BOX: (void)draw_value_object(obj, obj->color, active); break;
    default: _obj_draw(obj); break;  // sliders through their own drawer
  }
  activated = before;
}

}  // namespace qe
