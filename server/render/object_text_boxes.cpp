// Hotkeys are marked with inline font codes, so every drawer that writes the
// text underlines the letter without knowing about hotkeys.
#include "server/render/object_text_boxes.h"

#include "server/core/standin_server.h"
#include "server/forms/draw_env.h"
#include "server/objects/lookup.h"
#include "server/objects/object.h"
#include "server/objects/trees.h"
#include "server/render/object_colors.h"
#include "server/render/text_boxes.h"
#include "server/render/visible_pieces.h"
#include "server/text/font_cache.h"

namespace qe {
namespace {

constexpr qe_wchar kEscape = 0xFFFF;
constexpr qe_wchar kIconCode = 0x0004;
constexpr int32_t kEscapeUnits = 4, kIconUnits = 8;
constexpr qe_wchar kUnchanged = u'/';  // an escape's colour word that keeps the colour

qe_wchar fold(qe_wchar c) { return c >= 'A' && c <= 'Z' ? qe_wchar(c - 'A' + 'a') : c; }

// Units of the inline code at t (0: an ordinary character); a code cut off by
// the terminator counts up to it.
int32_t code_units(const qe_wchar* t) {
  const int32_t n = t[0] == kEscape ? kEscapeUnits : t[0] == kIconCode ? kIconUnits : 0;
  for (int32_t i = 1; i < n; ++i)
    if (!t[i]) return i;
  return n;
}

bool shows_icon(const obj_rec* o) {
  const qe_wchar* t = reinterpret_cast<const qe_wchar*>(get_obj_text_ptr(o));
  if (t && t[0] == kIconCode) return true;
  return (o->attr & 0x100000) && (o->structur >= 0 || (uint16_t(o->structur) & 0xFF00) == 0x8000);
}

bool second_icon(const obj_rec* o) {
  const qe_wchar* t = reinterpret_cast<const qe_wchar*>(get_obj_text_ptr(o));
  return t && t[0] == kIconCode && code_units(t) == kIconUnits && t[kIconUnits] == kIconCode;
}

}  // namespace

const qe_wchar* mark_hotkey(const qe_wchar* text, int32_t hotkey, qe_wchar* buffer) {
  if (!text || !buffer || hotkey <= 0 || hotkey >= 256) return text;
  const qe_wchar key = fold(qe_wchar(hotkey));
  const qe_wchar type = qe_wchar('0' + font_state().type);
  int32_t out = 0;
  bool marked = false;
  auto put = [&](qe_wchar c) {
    if (out < kHotkeyBufferUnits - 1) buffer[out] = c;
    ++out;
  };
  for (int32_t i = 0; text[i];) {
    if (const int32_t n = code_units(text + i)) {  // copied whole, never matched
      for (int32_t k = 0; k < n; ++k) put(text[i + k]);
      i += n;
      continue;
    }
    const qe_wchar c = text[i++];
    if (!marked && c < 256 && fold(c) == key) {
      // The font type leads the escape, as the text drawer reads it; the
      // colours stay ("/"). With the type last it became the background.
      for (qe_wchar u : {kEscape, qe_wchar(type | 1), kUnchanged, kUnchanged}) put(u);
      put(c);
      for (qe_wchar u : {kEscape, type, kUnchanged, kUnchanged}) put(u);
      marked = true;
    } else {
      put(c);
    }
  }
  if (!marked || out >= kHotkeyBufferUnits) return text;  // nothing to mark, or no room
  buffer[out] = 0;
  return buffer;
}

int32_t calc_menu_metrics(const obj_rec* item, menu_metrics* out) {
  if (!out) return 0;
  *out = menu_metrics{};
  if (!item || item->typ == QE_END_OF_TREE) return 0;
  const bool entry = item->typ == QE_MAIN_MENU;
  const int8_t group = entry ? item->position : item->group;
  const obj_rec* first = entry ? item + 1 : tree_head(const_cast<obj_rec*>(item)) + 1;
  int32_t icons = 0, checked = 0, doubled = 0;
  for (const obj_rec* o = first; o->typ != QE_END_OF_TREE; ++o) {
    if (o->typ != QE_SUB_MENU || o->group != group || (o->attr & 0x1000000) || o->text < 0) continue;
    if (!shows_icon(o)) continue;
    ++icons;
    checked += (o->stat & 0x2) ? 1 : 0;
    doubled += second_icon(o) ? 1 : 0;
  }
  if (icons && !doubled) {
    if (checked) out->left = 36;
    else out->right = 4;
  }
  return 0;
}

text_box_frame text_box_frame_of(const frame_style& entry) {
  return {entry.kind, entry.width, {entry.color_1, entry.color_2}};
}

namespace {

constexpr int kFlagEditText = 99, kFlagOneLine = 294, kFlagStaticText = 88;
constexpr int32_t kLookFlat = 0x4;
constexpr int32_t kFlagsNoFrame = 0x10, kFlagsNotForTheBox = 0x40000;

// What an object text box changes for its drawing and puts back after.
class ObjectTextBoxScope {
 public:
  ObjectTextBoxScope()
      : ds_(drawing_state()),
        text_background_(ds_.text_background),
        clip_(ds_.clip),
        clip_on_(ds_.clip_on),
        edit_text_(test_state_flag(kFlagEditText)),
        one_line_(test_state_flag(kFlagOneLine)) {}
  ~ObjectTextBoxScope() {
    clear_state_flag(kFlagStaticText);
    ds_.text_background = text_background_;
    if (clipped_) {
      set_clip(&clip_);
      set_clip_on(clip_on_);
    }
    restore(kFlagEditText, edit_text_);
    restore(kFlagOneLine, one_line_);
  }
  ObjectTextBoxScope(const ObjectTextBoxScope&) = delete;
  ObjectTextBoxScope& operator=(const ObjectTextBoxScope&) = delete;

  // The clip cut to the box; false when nothing of it is left.
  bool clip_to(int32_t x, int32_t y, int32_t w, int32_t h) {
    QeRect box{x + ds_.origin_x, y + ds_.origin_y, w, h};  // the clip is in screen coordinates
    if (ds_.clip_on && !intersect_rects(box, ds_.clip, &box)) return false;
    clipped_ = true;
    set_clip(&box);
    set_clip_on(1);
    return true;
  }

 private:
  static void restore(int flag, int was) {
    if (was) set_state_flag(flag);
    else clear_state_flag(flag);
  }
  DrawingState& ds_;
  int32_t text_background_;
  QeRect clip_;
  int32_t clip_on_;
  int edit_text_, one_line_;
  bool clipped_ = false;
};

bool edit_like(const obj_rec* o) { return o->typ == QE_ETEXT || o->typ == QE_COMBO_BOX || o->typ == QE_SPIN_CONTROL; }

}  // namespace

void draw_object_text_box(obj_rec* o, int32_t x, int32_t y, int32_t w, int32_t h, int32_t background,
                          const qe_wchar* text, int32_t depth, const frame_style* entry, int32_t flags, uint32_t) {
  if (!o || w <= 0 || h <= 0) return;
  ObjectTextBoxScope scope;
  if (!scope.clip_to(x, y, w, h)) return;
  if (o->typ == QE_ETEXT) {
    set_state_flag(kFlagEditText);
    set_state_flag(kFlagOneLine);
    drawing_state().text_background = background;
  }
  text_box_frame frame = entry ? text_box_frame_of(*entry) : text_box_frame{0, 0, {0, 0}};
  if (flags & kFlagsNoFrame) frame.kind = 8, frame.width = 0;
  if (object_is_transparent(o)) {
    frame.kind = 8, frame.width = 0;
    background = -2;
  }
  if (o->typ == QE_TEXT) set_state_flag(kFlagStaticText);
  if (edit_like(o)) {
    const bool flat = design_looks().look_flags & kLookFlat;
    if (frame.kind == 4) depth = flat ? 0 : 1;
    else if (flat) frame.width = 0;  // the flat design draws thin rectangles instead
  }
  draw_text_box(x, y, w, h, &frame, background, text, depth, flags & ~kFlagsNotForTheBox,
                drawing_state().text_colour);
}

void draw_object_text_box_at(obj_rec* o, int32_t background, const qe_wchar* text, int32_t depth,
                             const frame_style* entry, int32_t flags, uint32_t attr) {
  if (!o) return;
  draw_object_text_box(o, o->x, o->y, o->width, o->height, background, text, depth, entry, flags, attr);
}

}  // namespace qe
