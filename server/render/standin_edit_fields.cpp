// Stand-in until value fields and edit fields are drawn whole.
#include "server/render/standin_edit_fields.h"

#include <algorithm>
#include <string>

#include "library/objects/objects.h"
#include "server/forms/draw_env.h"
#include "server/forms/standin_form_open.h"
#include "server/objects/object.h"
#include "server/objects/object_fonts.h"
#include "server/objects/trees.h"
#include "server/render/draw2d.h"
#include "server/render/object_colors.h"
#include "server/render/object_text_boxes.h"
#include "server/render/object_text_colors.h"
#include "server/render/text_boxes.h"
#include "server/render/visible_pieces.h"
#include "server/text/font_cache.h"
#include "server/text/edit/edit_fields.h"
#include "server/text/edit/edit_state.h"
#include "server/text/text_output.h"

namespace qe {
namespace {

constexpr uint32_t kAttrInvisible = 0x100;
constexpr int32_t kFlagInsertMode = 31;
constexpr int32_t kPassedFlags = 0x8000000;
constexpr int16_t kNoCaret = -1;

int32_t width_of(const std::u16string& text, size_t from, size_t count) {
  if (count == 0 || from >= text.size()) return 0;
  return measure_text(text.c_str() + from, int32_t(std::min(count, text.size() - from)), 0);
}

// The clip cut to a rectangle (window coordinates) for the scope; empty when
// nothing of it is left.
class ClipScope {
 public:
  explicit ClipScope(const QeRect& r) : ds_(drawing_state()), clip_(ds_.clip), on_(ds_.clip_on) {
    QeRect box{r.x + ds_.origin_x, r.y + ds_.origin_y, r.w, r.h};
    empty_ = r.w <= 0 || r.h <= 0 || (ds_.clip_on && !intersect_rects(box, ds_.clip, &box));
    if (empty_) return;
    set_clip(&box);
    set_clip_on(1);
  }
  ~ClipScope() {
    if (empty_) return;
    set_clip(&clip_);
    set_clip_on(on_);
  }
  ClipScope(const ClipScope&) = delete;
  ClipScope& operator=(const ClipScope&) = delete;
  bool empty() const { return empty_; }

 private:
  DrawingState& ds_;
  QeRect clip_;
  int32_t on_;
  bool empty_ = false;
};

// Characters from `first` on that fit `room` pixels.
int32_t fitting(const std::u16string& display, int32_t first, int32_t room) {
  int32_t shown = 0;
  while (size_t(first + shown) < display.size() && width_of(display, size_t(first), size_t(shown + 1)) <= room)
    ++shown;
  return shown;
}

// The part of the display text that fits the text rectangle, starting left of
// the cursor far enough that the cursor shows: a cursor left of it moves the
// start back 4 characters at a time, one right of it brings the start just
// close enough.
void scroll_to_cursor(obj_rec* obj, const std::u16string& display, int32_t cursor, int32_t room) {
  int32_t first = std::clamp<int32_t>(obj->h_pos, 0, int32_t(display.size()));
  while (cursor < first) first = std::max(0, first - 4);
  int32_t shown = fitting(display, first, room);
  if (cursor > first + shown) {
    first = cursor;
    while (first > 0 && width_of(display, size_t(first - 1), size_t(cursor - first + 1)) <= room) --first;
    shown = fitting(display, first, room);
  }
  obj->h_pos = int16_t(first);
  obj->h_length = int16_t(shown);
}

// A block over the character at the cursor (the character shows through in
// the field's colour), or a thin bar in insert mode.
void draw_caret_block(obj_rec* obj, const EditFieldText& place, const std::u16string& display, int32_t cursor,
                      int32_t text, int32_t back) {
  const FontState& f = font_state();
  const int32_t line = std::max(f.line_height, 1);
  const int32_t x = place.x + width_of(display, size_t(obj->h_pos), size_t(cursor - obj->h_pos));
  const int32_t height = std::max(1, std::min(line, obj->height - 2));
  const int32_t bottom = obj->y + (obj->height - height) / 2;
  const bool under = cursor < int32_t(display.size());
  int32_t width = test_state_flag(kFlagInsertMode)
                      ? line / 10
                      : (under ? width_of(display, size_t(cursor), 1) : f.char_width);
  if (width > 1 && !test_state_flag(kFlagInsertMode)) ++width;
  width = std::max(width, 1);
  const QeRect caret{x, bottom, width, height};
  QeRect shown{};
  if (!intersect_rects(caret, place.box, &shown)) return;
  fill_area_rec(shown, text);
  obj->h_step = int16_t(x);
  obj->v_step = int16_t(obj->y);
  if (!under || test_state_flag(kFlagInsertMode)) return;
  const ClipScope clip(shown);
  if (!clip.empty()) (void)draw_text(x, place.top, display.substr(size_t(cursor), 1).c_str(), back);
}

}  // namespace

EditFieldText edit_field_text_place(const obj_rec* obj) {
  EditFieldText p;
  if (!obj) return p;
  frame_style frame{};
  (void)object_frame_style(const_cast<obj_rec*>(obj), &frame);
  int32_t rings = frame.kind == 4 ? 2 : frame.width & 0xFFFF;
  if (object_is_transparent(obj)) rings = 0;
  rings = std::clamp(rings, 0, std::min(obj->width, obj->height) / 2);
  // The text box keeps one more pixel inside a frame.
  const int32_t inset = rings + (rings > 0 ? 1 : 0);
  p.box = {obj->x + inset, obj->y + inset, obj->width - 2 * inset, obj->height - 2 * inset};
  p.x = p.box.x + design_text_margin + 1;
  p.top = p.box.y + (p.box.h + font_state().line_height) / 2 - 1;
  return p;
}

int32_t draw_edit_field(obj_rec* obj, int32_t flags) {
  note_form_open_call("draw_edit_field", {obj ? obj->name : -1});
  if (!obj || (obj->attr & kAttrInvisible) || edit_field_drawing_locked()) return 0;
  if (obj->design == 0xFF) obj->design = 12;
  const int32_t back = object_back_color(obj), text = object_text_color(obj);
  (void)select_obj_font(obj, text, -1);
  frame_style frame{};
  (void)object_frame_style(obj, &frame);
  draw_object_text_box(obj, obj->x, obj->y, obj->width, obj->height, back, nullptr, 0, &frame, flags & kPassedFlags,
                       obj->attr);

  const char16_t* value = etext_value(obj);
  if (!value) return 1;  // a field without a value record is an empty box
  const std::u16string display = etext_merge_template(value, etext_template(obj), obj->attr);
  const int32_t cursor = std::clamp(etext_display_pos(obj, obj->v_pos, 1), 0, int32_t(display.size()));
  const EditFieldText place = edit_field_text_place(obj);
  // Room for the caret behind the last character.
  const int32_t room = place.box.w - 2 * (place.x - place.box.x) - font_state().char_width;
  scroll_to_cursor(obj, display, cursor, std::max(room, 1));
  obj->h_step = obj->v_step = kNoCaret;

  const ClipScope clip(place.box);
  if (clip.empty()) return 1;
  DrawingState& ds = drawing_state();
  const int32_t saved_background = ds.text_background;
  ds.text_background = back;
  const std::u16string shown = display.substr(size_t(obj->h_pos), size_t(obj->h_length));
  (void)draw_text(place.x, place.top, shown.c_str(), text);
  if (obj->handle & QE_KEYBOARD_FOCUS) draw_caret_block(obj, place, display, cursor, text, back);
  ds.text_background = saved_background;
  return 1;
}

}  // namespace qe
