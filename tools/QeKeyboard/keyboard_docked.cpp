// Docked mode: the keyboard at the top of the screen with its own one-line
// copy of the target field (122), written back when the keyboard closes.
#include <algorithm>

#include "tools/QeKeyboard/keyboard_app.h"

namespace qe {
namespace {

constexpr int kHidden = 0x100;
constexpr uint32_t kScaleBits = 0xc000;
constexpr int kTextUnits = 2001;

Object desc(int object) {
  Object o{};
  qe_get_obj_desc(0, object, &o);
  return o;
}

// The form is laid out undocked; the strip holds field 122 with its own gap
// above and below it.
int strip_height() {
  const Object field = desc(122);
  const int top = -field.y - field.height;
  return 2 * top + field.height;
}

// Window attribute bits 0xc000 scale the keys with the window; the strip is
// added and taken away unscaled.
uint32_t take_scale_bits() {
  Object w = desc(-1);
  const uint32_t kept = w.attr & kScaleBits;
  w.attr &= ~kScaleBits;
  qe_set_obj_desc(0, -1, &w);
  return kept;
}

void restore_scale_bits(uint32_t kept) {
  Object w = desc(-1);
  w.attr = (w.attr & ~kScaleBits) | kept;
  qe_set_obj_desc(0, -1, &w);
}

// The key area moves by `dy` pixels, downwards when positive.
void move_key_area(int dy) {
  const Object area = desc(1);
  qe_change_obj_size(0, 1, area.x, area.y - dy, -1, -1, 0x10);
}

// Validation classes the target's template uses, copied once each.
void copy_valid_classes(const std::u16string& classes) {
  KeyboardApp& a = app();
  bool done[10] = {};
  for (char16_t c : classes) {
    if (c < 0x60 || c > 0x69 || done[c - 0x60]) continue;
    done[c - 0x60] = true;
    qe_wchar chars[257] = {};
    qe__rs_change(a.opt.rsc);
    const int got = qe_get_etext_validW(c, chars);
    qe__rs_change(a.own_rsc);
    if (got >= 0) qe_set_etext_validW(c, chars);
  }
}

void copy_target_into_field() {
  KeyboardApp& a = app();
  if (!a.opt.tree_given) return;
  qe_wchar text[kTextUnits] = {}, templ[kTextUnits] = {}, classes[kTextUnits] = {};
  qe__rs_change(a.opt.rsc);
  qe_get_etextW(static_cast<int>(a.opt.tree), static_cast<int>(a.opt.obj), text, templ, classes);
  const int attr = qe_get_attr(static_cast<int>(a.opt.tree), static_cast<int>(a.opt.obj));
  qe__rs_change(a.own_rsc);
  copy_valid_classes(classes);
  qe_set_etextW(0, 122, text, templ, classes);
  qe_set_attr(0, 122, 0x400, attr >= 0 && (attr & 0x400) ? 1 : 0);
  qe_set_handling(0, 122, 9, 1);
}

void dock(int strip) {
  KeyboardApp& a = app();
  const Object before = desc(-1);
  if (a.base_w > 0) qe_change_obj_size(0, -1, a.screen_w / 2 - a.base_w / 2, 0, a.base_w, a.base_h, 0x30);
  const uint32_t kept = take_scale_bits();
  const Object w = desc(-1);
  qe_change_obj_size(0, -1, w.x, w.y, w.width, w.height + strip, 0x30);
  move_key_area(strip);
  restore_scale_bits(kept);
  if (a.base_w > 0 && a.base_h > 0) {
    const int height = before.height + strip * before.height / a.base_h;
    qe_change_obj_size(0, -1, std::max(0, a.screen_w / 2 - before.width / 2), 0, before.width, height, 0x20);
  }
  a.own_field = 122;
  copy_target_into_field();
}

void undock(int strip) {
  KeyboardApp& a = app();
  const Object before = desc(-1);
  const bool scaled = a.base_w > 0 && a.base_h > 0;
  if (scaled) qe_change_obj_size(0, -1, before.x, before.y, a.base_w, a.base_h + strip, 0x30);
  const uint32_t kept = take_scale_bits();
  const Object w = desc(-1);
  qe_change_obj_size(0, -1, w.x, w.y, w.width, w.height - strip, 0x30);
  move_key_area(-strip);
  restore_scale_bits(kept);
  if (scaled) {
    const int height = before.height * a.base_h / (a.base_h + strip);
    qe_change_obj_size(0, -1, before.x, before.y, before.width, height, 0x20);
  }
  a.own_field = -1;
  if (a.opt.attached) place_attached();
}

}  // namespace

int draw_keyboard_form() {
  KeyboardApp& a = app();
  int flags = a.opt.pass_once ? 0x102 : 0x182;
  if (a.docked) flags = 0x80;
  if (a.opt.pass_once && !a.docked) qe_set_handling(0, -1, 0x200, 0);
  a.window = qe_form_draw_ext(0, a.docked ? -1 : static_cast<int>(a.opt.window), flags);
  qe_set_handling(0, -1, 0x40000, 1);
  if (a.docked) qe_set_keyboard_focus(0, 122);
  return a.window;
}

void set_docked(int docked) {
  KeyboardApp& a = app();
  if ((docked != 0) == a.docked) return;
  const bool was_open = a.window > 0;
  if (was_open) qe_form_redraw(a.window);
  a.window = -1;
  if (a.strip == 0) a.strip = strip_height();
  // Docked, object 0 closes the keyboard from the strip.
  qe_set_attr(0, 0, kHidden, !docked);
  qe_set_attr(0, 122, kHidden, !docked);
  if (docked) dock(a.strip);
  else undock(a.strip);
  a.docked = docked != 0;
  if (was_open) draw_keyboard_form();
}

}  // namespace qe
