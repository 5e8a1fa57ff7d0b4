#include "server/render/fields/edit_field_draw.h"

#include <algorithm>
#include <memory>
#include <string>

#include "server/core/api_area_server.h"
#include "server/core/design_colors.h"
#include "server/core/memory.h"
#include "server/core/standin_server.h"
#include "server/core/tasks.h"
#include "server/forms/draw_env.h"
#include "server/forms/focus.h"
#include "server/forms/standin_form_open.h"
#include "server/objects/object.h"
#include "server/objects/object_fonts.h"
#include "server/objects/trees.h"
#include "server/render/draw2d.h"
#include "server/render/draw_background.h"
#include "server/render/fields/value_objects.h"
#include "server/render/object_changes_redraw.h"
#include "server/render/object_colors.h"
#include "server/render/object_geometry.h"
#include "server/render/object_text_boxes.h"
#include "server/render/object_text_colors.h"
#include "server/render/redraw_state.h"
#include "server/render/fields/edit_field_geometry.h"
#include "server/render/visible_pieces.h"
#include "server/text/edit/edit_fields.h"
#include "server/text/edit/edit_state.h"
#include "server/text/font_cache.h"
#include "server/text/text_output.h"
#include "server/win32/keyboard.h"
#include "server/objects/state_flag_scope.h"

namespace qe {
namespace {

constexpr uint32_t kAttrInvisible = 0x100, kAttrSecret = 0x400, kAttrNoFrame = 0x800, kAttrTransparent = 0x1000;
constexpr uint32_t kHandleSelectable = 0x1, kHandleFocus = 0x400, kHandleUnfocusedWindow = 0x200,
                   kHandleSpinEditing = 0x20000;
constexpr uint8_t kStatReplace = 0x80;
constexpr int32_t kFlagCleared = 85, kFlagDrawingField = 70, kFlagInclusiveEnd = 31, kFlagNoBody = 141,
                  kFlagTextBox = 101;
constexpr int32_t kLookRaised = 0x2, kLookThin = 0x4, kLookFlat = 0x100;
constexpr int32_t kPassedFlags = 0x8000000;
constexpr int32_t kPenFocus = 73;
constexpr long kDisplayUnits = 10000;
constexpr uint32_t kImeReady = 0x3;
constexpr char16_t kEscape = 0xFFFF;
constexpr size_t kEscapeUnits = 4;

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

// An inline colour code: the font type stays (a blank type word), the
// height too; foreground and background as given.
std::u16string colour_code(int32_t fg, int32_t bg) {
  return {kEscape, u' ', char16_t(fg + '0'), char16_t(bg + '0')};
}

// The first `count` visible characters of `text`; inline codes do not count.
std::u16string cut_visible(const std::u16string& text, int32_t count) {
  size_t i = 0;
  for (int32_t seen = 0; i < text.size();) {
    if (text[i] == kEscape) {
      i += kEscapeUnits;
      continue;
    }
    if (seen++ == count) break;
    ++i;
  }
  return text.substr(0, std::min(i, text.size()));
}

bool composes(const obj_rec* o) { return o->typ == QE_ETEXT || o->typ == QE_COMBO_BOX; }

// The input method's composition belongs to the field with the keyboard focus.
const char16_t* composition_of(const obj_rec* o) {
  if (!composes(o) || !(o->handle & kHandleFocus)) return nullptr;
  return keyboard_state().composition.get();
}

// h_pos follows the cursor, the display text is built, a
// composition without a ready input method is dropped.
std::u16string scroll_and_build(obj_rec* o) {
  const int32_t cursor = std::max(0, etext_display_pos(o, o->v_pos, 1));
  while (cursor < o->h_pos) o->h_pos = int16_t(std::max(0, o->h_pos - 4));
  std::u16string shown = etext_build_display(o);
  if (composition_of(o) && (shown.empty() || !input_method_ready())) {
    keyboard_state().composition.reset();
    shown = etext_build_display(o);
  }
  while (cursor > o->h_pos + o->h_length && o->h_pos < cursor) {
    ++o->h_pos;
    shown = etext_build_display(o);
  }
  return shown;
}

// The selection in the shown text, between colour codes.
void mark_selection(const obj_rec* o, std::u16string& shown, int32_t text, int32_t back) {
  int32_t lo = 0, hi = 0;
  edit_selection(o, &lo, &hi);
  if (lo == hi) return;
  if (lo > hi) std::swap(lo, hi);
  lo = etext_display_pos(o, lo, 1);
  hi = etext_display_pos(o, hi, 1);
  if (!test_state_flag(kFlagInclusiveEnd)) ++hi;
  const int32_t n = int32_t(shown.size());
  lo = std::clamp(lo - o->h_pos, 0, n);
  hi = std::clamp(hi - o->h_pos, 0, n);
  if (lo >= hi) return;
  const int32_t sel_text = o->active_color == 255 ? design_state().select_text_color : o->active_color;
  const int32_t sel_back = uint8_t(o->position) == 255 ? design_state().select_color : uint8_t(o->position);
  shown.insert(size_t(hi), colour_code(text, back));
  shown.insert(size_t(lo), colour_code(sel_text, sel_back));
}

// The box, the shown text and the focus rectangle.
void draw_body(obj_rec* o, const std::u16string& shown_in, int32_t flags, char16_t* buffer) {
  const bool transparent = (o->attr & kAttrTransparent) != 0;
  if (transparent) (void)DrawBackground(o, kBackgroundArea);
  int32_t back = object_back_color(o);
  const int32_t text = object_text_color(o);
  (void)select_obj_font(o, text, -1);
  const bool focused = (o->handle & kHandleFocus) != 0;
  if (design_state().input_back_color != -1 && flags == 0 && o->color == 255 && (o->handle & kHandleSelectable) &&
      !focused)
    back = design_state().input_back_color;

  std::u16string shown = shown_in;
  const char16_t* composition = composition_of(o);
  if (composition) shown.insert(0, composition);
  if ((!composition || o->typ == QE_SPIN_CONTROL) && (focused || focus_pending_object() == o))
    mark_selection(o, shown, text, back);
  shown = cut_visible(shown, std::max<int32_t>(o->h_length, 0));
  const size_t units = std::min(shown.size(), size_t(kDisplayUnits - 1));
  std::copy_n(shown.begin(), units, buffer);
  buffer[units] = 0;

  frame_style frame{};
  (void)object_frame_style(o, &frame);
  {
    const StateFlagScope box(kFlagTextBox, StateFlagScope::Mode::set);
    const int32_t line = drawing_state().line_colour, index = drawing_state().colour_index;
    if (focused && !(o->handle & kHandleUnfocusedWindow) && frame.kind == 0) (void)set_colors(kPenFocus, index);
    draw_object_text_box(o, o->x, o->y, o->width, o->height, back, nullptr, 0, &frame, flags & kPassedFlags,
                         o->attr);
    (void)set_colors(line, index);
  }
  // The text stands where the caret and the pointer look for it.
  const EditFieldPlace place = edit_field_place(o);
  if (const ClipScope clip(place.box); !clip.empty()) {
    DrawingState& ds = drawing_state();
    const int32_t saved = ds.text_background;
    ds.text_background = back;
    (void)draw_text(place.x, place.top, reinterpret_cast<const qe_wchar*>(buffer), text);
    ds.text_background = saved;
  }
  if (o->typ != QE_SPIN_CONTROL && transparent && !(o->attr & kAttrNoFrame) && (o->handle & kHandleSelectable) &&
      focused) {
    const int32_t line = drawing_state().line_colour, index = drawing_state().colour_index;
    (void)set_colors(kPenFocus, index);
    draw_rect(o->x - 1, o->y - 1, o->width + 2, o->height + 2, -1);
    (void)set_colors(line, index);
  }
}

}  // namespace

obj_rec*& field_being_drawn() {
  static obj_rec* field = nullptr;
  return field;
}

bool input_method_ready() {
  const int32_t n = server_area().tasks();
  for (int32_t t = 1; t < n; ++t)
    if (is_ime_task(t) && (task_ime_state(t) & kImeReady) == kImeReady) return true;
  return false;
}

int32_t draw_edit_field(obj_rec* obj, int32_t flags) {
  note_form_open_call("draw_edit_field", {obj ? obj->name : -1});
  if (!obj || edit_field_drawing_locked() || value_box_state() == 2 || (obj->attr & kAttrInvisible)) return 0;
  if (value_box_state() != 0) flags = 1;
  if (obj->design == 0xFF) obj->design = 12;
  if (obj->attr & kAttrSecret) obj->font_type = 0, font_high_byte(*obj) = 0;
  if (obj->typ == QE_SPIN_CONTROL) obj->handle &= ~kHandleSpinEditing;

  const StateFlagScope cleared(kFlagCleared, StateFlagScope::Mode::clear),
      drawing(kFlagDrawingField, StateFlagScope::Mode::set);
  const std::unique_ptr<char16_t, int (*)(void*)> buffer(
      static_cast<char16_t*>(mem_alloc(kDisplayUnits * long(sizeof(char16_t)))), mem_free);
  if (!buffer) return 0;  // reported with the allocation error word
  const KeepValue<obj_rec*> editing(field_being_drawn(), obj);
  (void)object_draw_class(obj);
  const FontState saved_font = font_state();

  // Combo boxes and spin controls show their edit look for the draw.
  const std::unique_ptr<obj_rec> clone = clone_edit_object(obj);
  int32_t& look = design_looks().look_flags;
  const bool flat = (obj->typ == QE_COMBO_BOX || obj->typ == QE_SPIN_CONTROL) && (look & kLookFlat);
  const KeepValue<int32_t> looks(look, flat ? (look & ~(kLookRaised | kLookFlat)) | kLookThin : look);

  // A field without a value is an empty box where it stands.
  const std::u16string shown = etext_value(obj) ? scroll_and_build(obj) : std::u16string();
  const bool refresh = ((obj->stat & kStatReplace) && !(obj->handle & kHandleSpinEditing)) ||
                       redraw_state().window_refresh_active;
  if (refresh && (obj->handle & kHandleFocus)) {
    if (obj->h_step != -1) etext_hide_caret(obj);
    obj->h_step = -1;
  }
  if (!test_state_flag(kFlagNoBody)) draw_body(obj, shown, flags, buffer.get());
  if (obj->h_step != -1) etext_show_caret(obj);
  // The field being edited keeps a caret at its cursor.
  else if ((obj->handle & kHandleFocus) && edit_field_record().object == obj) etext_redraw(obj);

  restore_font_state(saved_font);
  if (clone) {
    obj->attr = clone->attr;
    obj->design = clone->design;
    (void)draw_value_object(obj, -1, 2);
  }
  return 1;
}

}  // namespace qe
