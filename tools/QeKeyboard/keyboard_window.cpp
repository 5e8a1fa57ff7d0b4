// The keyboard window: captions from the current level, the key geometry of
// the three keyboard types, the numeric block, size and placement.
#include <cstdlib>
#include <cstring>

#include "library/objects/plain_text.h"
#include "tools/QeKeyboard/keyboard_app.h"
#include "tools/QeKeyboard/keyboard_placement.h"
#include "tools/QeKeyboard/layout_file.h"

namespace qe {
namespace {

constexpr int kHidden = 0x100;

Object desc(int object) {
  Object o{};
  qe_get_obj_desc(0, object, &o);
  return o;
}

void put(int object, const Object& o) { qe_set_obj_desc(0, object, &o); }
void hide(int object, bool hidden) { qe_set_attr(0, object, kHidden, hidden ? 1 : 0); }
int right(const Object& o) { return o.x + o.width; }
int margin() { return desc(59).x; }

int current_level() {
  ModifierState m;
  m.shift = qe_get_switch(0, 55) > 0 || qe_get_switch(0, 58) > 0;
  m.caps = qe_get_switch(0, 53) > 0;
  m.altgr = qe_get_switch(0, 88) > 0;
  m.ctrl = qe_get_switch(0, 59) > 0 || qe_get_switch(0, 90) > 0;
  return current_key_table(m, app().sender.kana_mode());
}

}  // namespace

void set_plain_text(int tree, int object, const std::u16string& text) {
  std::u16string sent;
  const bool format = qe_text_formatingW(text.c_str()) == 1;
  for (char16_t c : text) {
    sent += c;
    if (format && c == u'%') sent += c;
  }
  qe_set_textW(tree, object, sent.c_str(), -1);
}

void update_key_captions() {
  KeyboardApp& a = app();
  const KeyTable& t = a.layout.tables[current_level()];
  const bool type106 = a.layout.type_object == kType106;
  for (int scan = 0; scan < kScanCount; ++scan) {
    const int object = key_object_for_scan(scan);
    if (object == kNoKeyObject || (object == 2 && type106)) continue;
    const char16_t v = t[scan];
    const bool dead = is_dead_marked(v);
    if (dead) a.sender.add_dead_char(dead_char_of(v));
    const int colour = dead ? a.dead_color : a.char_color;
    if (a.colour_cache[scan] != colour) {
      if (!a.opt.attached && (a.colour_cache[scan] == a.dead_color || dead)) qe_set_color(0, object, colour);
      a.colour_cache[scan] = static_cast<unsigned char>(colour);
    }
    const std::u16string caption = key_caption(v, a.sender.kana_mode());
    set_plain_text(0, object, caption);
    if (!a.opt.tree_given && !caption.empty())
      qe::set_help_as_is(0, object, qe::printed("0x%04x", static_cast<int>(caption[0])));
  }
  if (type106) qe_set_text_from(0, 2, -1, -2, 22);
}

void set_keyboard_type(int type) {
  KeyboardApp& a = app();
  const int old = a.layout.type_object;
  if (type == old) {
    if (type == kType106) hide(88, true);
    return;
  }
  if (!a.opt.attached) {
    qe_set_state(0, old, 2, 0);
    qe_set_state(0, type, 2, 1);
  }
  Object k15 = desc(15), back = desc(16);
  if (old == kType106) {
    hide(15, true);
    back.width += back.x - k15.x;
    back.x = k15.x;
    hide(88, false);
  } else if (type == kType106) {
    back.x += k15.width;
    back.width -= k15.width;
    hide(15, false);
  }
  put(16, back);
  Object lshift = desc(55), k54 = desc(54);
  if (type == kType102) lshift.width = k54.x - lshift.x;
  else lshift.width = right(k54) - lshift.x;
  put(55, lshift);
  hide(54, type != kType102);
  Object rshift = desc(58), k57 = desc(57);
  const int rshift_right = right(rshift);
  rshift.x = type == kType106 ? right(k57) : k57.x;
  rshift.width = rshift_right - rshift.x;
  put(58, rshift);
  hide(57, type != kType106);
  Object space = desc(62);
  if (type == kType106) {
    space.x = right(desc(61));
    space.width = desc(63).x - space.x;
    for (int o : {61, 63, 64}) hide(o, false);
    hide(88, true);
    if (!a.opt.attached) qe_set_color(0, 2, a.fkt_color);
  } else if (old == kType106) {
    space.x = right(desc(60));
    space.width = desc(88).x - space.x;
    for (int o : {61, 63, 64}) hide(o, true);
    if (!a.opt.attached) qe_set_color(0, 2, 8);
    hide(88, false);
  }
  put(62, space);
  a.layout.type_object = type;
  a.sender.reset_kana();
}

void show_numeric_block(int on) {
  static int last = -1;
  if (on == last) return;
  last = on;
  KeyboardApp& a = app();
  if (a.opt.attached || a.opt.numeric_only) {
    qe_set_attr(0, 93, kHidden, on);
    qe_set_attr(0, 1, 0xcc000, 0);
  }
  hide(78, on != 0);
  hide(98, on == 0);
  const int m = margin();
  Object block = desc(82);
  block.x = (on ? desc(98).width : desc(78).width) + 2 * m;
  put(82, block);
  Object w{};
  qe_get_obj_desc(0, -1, &w);
  const int width = right(block) + m;
  int x = w.x;
  int sw = 0, sh = 0;
  monitor_size_at(w.x + 1, w.y + 1, sw, sh);
  if (!on && x + width > sw) x = sw - width;
  qe_change_obj_size(0, -1, x, w.y, width, w.height, 0xb0);
  qe_set_attr(0, 125, kHidden, on);
  qe_set_attr(0, 117, kHidden, !on);
}

void monitor_size_at(int x, int y, int& width, int& height) {
  std::vector<Rect> monitors;
  int w = 0, h = 0;
  const int count = qe_get_work_area(-1, -1, &w, &h);
  for (int i = 0; i < count && i < QE_MAX_MONITORS; ++i) {
    Rect r;
    if (qe_get_work_area_absolut(-2, i, &r.x, &r.y, &r.w, &r.h) < 0) break;
    monitors.push_back(r);
  }
  const int i = monitor_index_at(monitors, x, y);
  width = height = 0;
  if (i >= 0) width = monitors[i].w, height = monitors[i].h;
  if (width == 0 || height == 0) qe_get_screen_size(&width, &height);
}

void apply_size_and_fonts(int, char**, long stored_scaling) {
  KeyboardApp& a = app();
  qe_set_attr(0, -1, 0xc000, 1);
  SizeRequest r;
  r.env_width = std::getenv("KEYBOARD_WIDTH");
  r.env_height = std::getenv("KEYBOARD_HEIGHT");
  r.opt_width = a.opt.width;
  r.opt_height = a.opt.height;
  r.stored_scaling = stored_scaling;
  Object w{};
  qe_get_obj_desc(0, -1, &w);
  const SizeResult s = compute_size(r, w.width, w.height, a.screen_w, a.screen_h);
  if (s.env_given) {
    Object settings{};
    qe_get_obj_desc(1, -1, &settings);
    settings.height = 236;
    qe_set_obj_desc(1, -1, &settings);
  }
  if (s.resize) {
    if (w.attr & 0x800) qe_set_elements(0, -1, 0xffff, 0);
    qe_change_obj_size(0, -1, w.x, w.y, s.width, s.height, 0x20);
  }
  FontRequest f;
  f.fh = a.opt.fh;
  f.ft = a.opt.ft;
  f.env_height = std::getenv("KEYBOARD_FONTHEIGHT");
  f.env_type = std::getenv("KEYBOARD_FONTTYPE");
  f.opt_height = a.opt.fontheight;
  f.opt_type = a.opt.fonttype;
  const FontChoice c = choose_fonts(f);
  if (!c.apply || (c.height < 0 && c.type < 0)) return;
  Object o{};
  int last = -1;
  for (int guard = 0; qe_get_next_obj(0, last, &o) == 1 && o.name != last && guard < 1000; ++guard) {
    last = o.name;
    if (o.typ != 1 && o.typ != 2 && o.typ != 10) continue;
    qe_set_obj_font(0, o.name, c.height >= 0 ? c.height : o.font_height, c.type >= 0 ? c.type : o.font_type);
  }
}

void set_transparency(int tree, int level) {
  Object w{};
  if (qe_get_obj_desc(tree, -1, &w) != 1) return;
  if (level == 0) {
    w.attr &= ~0x1000u;
    w.ext_data[5] &= 0xfe;
  } else {
    w.attr |= 0x1000;
    w.ext_data[5] |= 1;
    w.ext_data[4] = static_cast<uint8_t>(tree == 1 ? level / 2 : level);
    w.position = static_cast<int8_t>(tree == 1 || level < 65 ? 0 : (level - 64) / 4);
  }
  qe_set_obj_desc(tree, -1, &w);
}

void toggle_numeric_block() {
  KeyboardApp& a = app();
  Object w{}, edge{};
  qe_get_obj_desc(0, -1, &w);
  qe_get_obj_desc(0, 90, &edge);
  const bool shown = (qe_get_state(0, 79) & 2) != 0;
  const int width = shown ? edge.x + edge.width + desc(59).x : a.full_w;
  qe_change_obj_size(0, -1, w.x, w.y, width, w.height, 0x30);
  qe_set_state(0, 79, 2, shown ? 0 : 1);
}

void place_attached() {
  KeyboardApp& a = app();
  Object w{};
  qe_get_obj_desc(0, -1, &w);
  const bool list_box = a.target_type == 6;
  const AttachedPlace p =
      place_attached(a.opt.x, a.opt.y, a.opt.h, w.width, w.height, a.frame, a.screen_w, a.screen_h, list_box);
  w.elements = static_cast<int16_t>(w.elements & ~0x2000);
  w.attr = (w.attr & ~2u) | 0x20;
  if (p.below) w.handle |= 0x200;
  if (p.top_of_screen) {
    w.attr = (w.attr & ~0x802u) | 0x20;
    w.elements = 0x12;
  }
  qe_set_obj_desc(0, -1, &w);
  qe_change_obj_size(0, -1, p.left, p.top, w.width, w.height, 0x20);
}

int load_layout(const std::string& name) {
  KeyboardApp& a = app();
  std::string path = name;
  if (path.find('/') == std::string::npos) path = a.config_dir + "/" + name + ".kbd";
  KeyboardLayout read = a.layout;
  a.sender.clear_dead_chars();
  a.sender.reset_kana();
  if (read_keyboard_layout(path.c_str(), read) != 0) return -1;
  const int type = read.type_object;
  read.type_object = a.layout.type_object;
  a.layout = read;
  set_keyboard_type(type);
  for (int o : {53, 55, 59, 60, 88, 90, 58}) qe_set_switch(0, o, 0);
  set_plain_text(0, 115, decimal_key_text(path.c_str()));
  update_key_captions();
  a.layout_path = path;
  return 0;
}

}  // namespace qe
