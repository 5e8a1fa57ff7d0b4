// The settings window (tree 1): layout, size, transparency, colour and the
// docked switch; the settings file is written only when something changed.
#include <algorithm>

#include "library/objects/color_select.h"
#include "library/objects/lists.h"
#include "tools/QeKeyboard/keyboard_app.h"
#include "tools/QeKeyboard/keyboard_placement.h"

namespace qe {
namespace {

bool is_leave(int code, const Qe_event& e) {
  return code == -8 || code == 123 || code == 0 || code == 216 || (code == -26 && e.button == 0x1b);
}

void resize_to(long scaling, const Object& w) {
  KeyboardApp& a = app();
  int width = static_cast<int>(scaling * a.base_w / 100), height = static_cast<int>(scaling * a.base_h / 100);
  if (width == a.screen_w - 1) width = a.screen_w;
  const int x = std::clamp(w.x + w.width / 2 - width / 2, 0, std::max(0, a.screen_w - width));
  const int y = std::clamp(w.y + w.height / 2 - height / 2, 0, std::max(0, a.screen_h - height));
  qe_change_obj_size(0, -1, x, y, width, height, 0x20);
}

// Tree 1 over the keyboard beside its settings key, then opened as the
// keyboard's own window.
int draw_settings_form() {
  KeyboardApp& a = app();
  Object kb{}, key{}, settings{};
  qe_get_obj_desc(0, -1, &kb);
  qe_get_obj_desc(0, 125, &key);
  qe_get_obj_desc(1, -1, &settings);
  // Object y counts upwards from the window's top: -y is the key's bottom.
  const Rect key_rect{key.x, -key.y - key.height, key.width, key.height};
  const Rect r = settings_place({kb.x, kb.y, kb.width, kb.height}, key_rect, settings.width, settings.height,
                                a.screen_w, a.screen_h);
  settings.x = r.x;
  settings.y = r.y;
  settings.attr = (settings.attr & ~2u) | 0x8000000u;
  qe_set_obj_desc(1, -1, &settings);
  return qe_form_draw_ext(1, a.window, 0x1c4);
}

}  // namespace

int settings_dialog() {
  KeyboardApp& a = app();
  Object w{};
  qe_get_obj_desc(0, -1, &w);
  SettingsOutcome o;
  o.color = w.color == 255 ? -1 : w.color;
  o.scaling = a.base_w ? w.width * 100L / a.base_w : 100;
  o.vertical_scaling = a.base_h ? w.height * 100L / a.base_h : 100;
  o.transparency = a.settings.transparency;
  o.flags = a.settings.flags;
  monitor_size_at(w.x + w.width / 2, w.y + w.height / 2, a.screen_w, a.screen_h);
  qe_set_slider(1, 120, a.base_w ? a.screen_w * 100 / a.base_w - 99 : 1, static_cast<int>(o.scaling - 100));
  qe_set_pos(1, 126, static_cast<int>(o.transparency));
  qe_set_switch(1, 127, o.flags & kSettingsDocked);
  if (a.target_type == 6) qe_set_handling(1, 127, 1, 0);
  set_transparency(1, static_cast<int>(o.transparency));
  if (o.color >= 0) qe_set_color(1, -1, static_cast<int>(o.color));
  std::vector<std::u16string> names;
  std::vector<const qe_wchar*> rows;
  int current = -1;
  for (const LayoutEntry& e : a.layouts) {
    qe_wchar icon[16] = {};
    qe_make_text_iconW(icon, -1, -3, e.icon);
    names.push_back(std::u16string(icon) + u" " + e.display_name);
    if (e.path == a.layout_path) current = static_cast<int>(names.size()) - 1;
  }
  for (const std::u16string& n : names) rows.push_back(n.c_str());
  std::string selected = current >= 0 ? a.layout_path : std::string();
  qe_set_attr(0, -1, static_cast<int>(0x8000c000u), 1);
  const int window = draw_settings_form();
  qe_set_listW(1, 118, rows.data(), static_cast<int>(rows.size()), current, nullptr, 1);
  int code = 0;
  for (;;) {
    code = qe_event();
    Qe_event e{};
    qe_get_event_info(&e);
    if (code == -80) break;
    if (is_leave(code, e)) {
      qe_form_redraw(window);
      break;
    }
    if (code == 118 && e.source_pos >= 0 && e.source_pos < static_cast<int>(a.layouts.size())) {
      if (load_layout(a.layouts[e.source_pos].path) == 0) selected = a.layout_path;
    } else if (code == 120) {
      int length = 0, pos = 0;
      qe_get_slider(1, 120, &length, &pos);
      o.scaling = o.vertical_scaling = pos + 100;
      resize_to(o.scaling, w);
    } else if (code == 126) {
      o.transparency = qe_get_pos(1, 126);
      set_transparency(0, static_cast<int>(o.transparency));
      set_transparency(1, static_cast<int>(o.transparency));
    } else if (code == 127) {
      qe_form_redraw(window);
      o.flags ^= kSettingsDocked;
      set_docked(o.flags & kSettingsDocked);
      break;
    } else if (code == 129) {
      const int c = qe_select_color(1, 129, 5, static_cast<int>(o.color), -1);
      if (c >= 0) {
        o.color = c;
        o.color_chosen = true;
        qe_set_color(0, -1, c);
        qe_set_color(1, -1, c);
      }
    }
  }
  if (a.own_field >= 0) {
    qe_raise_task(qe_getpid());
    qe_set_keyboard_focus(0, a.own_field);
  }
  o.selected_layout = selected;
  if (apply_settings_outcome(a.settings, o)) write_keyboard_settings(keyboard_settings_file(), a.settings);
  return code;
}

}  // namespace qe
