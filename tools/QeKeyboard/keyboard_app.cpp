// QeKeyboard: start-up in its documented order and the event loop.
#include "tools/QeKeyboard/keyboard_app.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "library/files/dirs.h"
#include "tools/QeKeyboard/keyboard_placement.h"
#include "library/core/entry/entry.h"
#include "library/objects/caption_text.h"
#include "library/objects/plain_text.h"

extern "C" QE_API int qe_get_keyboard_layout(char* buffer) {
  buffer[0] = 0;
  qe_get_sarvint9_pathA(buffer);
  std::strcat(buffer, "/CONFIG/us.kbd");
  return 1;
}

namespace qe {
namespace {

constexpr int kEventClose = -8;
constexpr int kEventEnd = -80;

void end_keyboard(int code) {
  qe_deinit_appl();
  std::exit(code);
}

bool find_ime(int& pid) {
  const task_entry* tasks = qe_get_task_table();
  const int n = qe_get_max_tasks();
  for (int i = 1; tasks && i < n; ++i) {
    if (tasks[i].pid == -1) continue;
    if (std::u16string_view(tasks[i].name) == u"ZaRAV") {
      pid = tasks[i].pid;
      return true;
    }
  }
  return false;
}

void start_ime() {
  KeyboardApp& a = app();
  int pid = 0;
  if (!a.opt.edit && !a.opt.numeric_only && find_ime(pid)) {
    qe_send_event(pid, -78);
    return;
  }
  qe_set_attr(0, 92, 0x100, 1);
  qe_set_attr(0, 90, 0x100, 0);
}

void load_resource() {
  KeyboardApp& a = app();
  char path[2100] = {};
  qe_get_sarvint9_pathA(path);
  a.install = path;
  a.config_dir = a.install + "/CONFIG";
  const std::string rsc = a.install + "/RSC/QeKeyboard";
  a.own_rsc = qe_rs_loadA(rsc.c_str());
  if (a.own_rsc < 0) {
    qe::dialogbox_as_is("Can't open " + rsc, 9, 0x8000, 0, 0);
    end_keyboard(1);
  }
}

void build_layout_list() {
  KeyboardApp& a = app();
  const char* patterns[] = {"*.kbd"};
  std::vector<std::string> files;
  file_list_entryA* entries = nullptr;
  int n = 0;
  if (qe_get_file_listA(a.config_dir.c_str(), patterns, 1, -1, -1, nullptr, &entries, nullptr, &n, -1) == 1)
    for (int i = 0; i < n; ++i) files.push_back(entries[i].name);
  qe_free_file_list(entries, n);
  a.layouts = list_layouts(a.config_dir, files);
  for (LayoutEntry& e : a.layouts) {
    qe_wchar name[200] = {};
    qe_get_textW(-2, e.text, name, -1);
    e.display_name = name;
  }
  sort_layouts(a.layouts);
  // Attached keyboards have no layout menu.
  if (a.opt.attached || a.opt.numeric_only) return;
  qe_set_attr(0, 27, 0x100, a.layouts.empty() ? 1 : 0);
  for (LayoutEntry& e : a.layouts) {
    e.menu_object = qe_obj_insert(0, 16, 0, -1, 0, 2, -1);
    if (e.menu_object >= 0) set_plain_text(0, e.menu_object, e.display_name);
  }
}

void set_caption() {
  KeyboardApp& a = app();
  if (a.opt.attached) return;
  const LayoutEntry* e = entry_for_file(a.layouts, a.layout_path);
  qe_wchar name[200] = {};
  if (e) qe_get_textW(-2, e->text, name, -1);
  qe_wchar word[64] = {};
  qe_get_textW(-2, 18, word, -1);
  set_caption_text(0, -1, std::u16string(name) + u" " + word);
}

void start(int argc, char** argv) {
  KeyboardApp& a = app();
  a.opt = parse_keyboard_options(argc, argv);
  if (a.opt.ppid_given) {
    char env[40];
    std::snprintf(env, sizeof env, "%ld", a.opt.ppid);
    ::setenv("QEPARENT", env, 1);
  }
  a.dead_color = static_cast<int>(a.opt.dc_color);
  a.fkt_color = static_cast<int>(a.opt.fkt_color);
  if (qe_init_appl(argc, argv) < 0) std::exit(1);
  monitor_size_at(1, 1, a.screen_w, a.screen_h);
  put_small_screen_defaults(a.screen_w);
  if (a.opt.rsc_given && a.opt.tree_given) {
    qe__rs_change(a.opt.rsc);
    Object t{};
    qe_get_obj_desc(a.opt.tree, a.opt.obj, &t);
    a.target_type = t.typ;
    qe_wchar text[2001] = {};
    qe_get_textW(a.opt.tree, a.opt.obj, text, -1);
    a.target_text = text;
  }
  load_resource();
  qe_set_task_icon(2, -1, -7, a.opt.edit);
  if (!a.opt.edit && !a.opt.test) qe_set_attr(0, -1, 0x100000, 1);
  qe_set_handling(0, -1, 0x100000, 1);
  qe_set_attr(0, -1, static_cast<int>(0x80000000u), 1);
  if (a.opt.attached) {
    qe_set_elements(0, -1, -1, 0);
    for (int o : {65, 72, 27, 76}) qe_obj_delete(0, o);
    uint8_t out[256] = {};
    qe_calculate_window(0, 0, 100, 100, 0, 0, 0, out);
    int32_t top = 0, bottom = 0;
    std::memcpy(&bottom, out + 80, 4);
    std::memcpy(&top, out + 16, 4);
    a.frame = bottom - top;
    qe_set_handling(0, -1, 512, 1);
    Object w{};
    qe_get_obj_desc(0, -1, &w);
    w.ext_data[5] |= 0x0f;
    w.ext_data[4] = 128;
    w.position = 0;
    qe_set_obj_desc(0, -1, &w);
    for (int o : {1, 98, 78, 82}) qe_set_color(0, o, 254);
  }
  if (a.opt.color >= 0 && a.opt.color < 150) {
    qe_set_color(0, -1, static_cast<int>(a.opt.color));
    if (!a.opt.fkt_given) a.fkt_color = qe_get_color(-5, static_cast<int>(a.opt.color));
    a.char_color = qe_get_color(-4, static_cast<int>(a.opt.color));
  }
  if (!a.opt.attached && !a.opt.numeric_only && !a.opt.edit) qe_set_state(0, 79, 2, 1);
  build_layout_list();
  if (a.opt.attached) {
    a.settings = read_keyboard_settings(keyboard_settings_file());
    if (a.opt.numeric_only) a.settings.flags &= ~kSettingsDocked;
    if (a.settings.flags & kSettingsDocked) {
      a.opt.numblock = false;
      a.opt.numeric_only = false;
    }
    if (a.settings.transparency) set_transparency(0, static_cast<int>(a.settings.transparency));
  }
  std::string file = a.opt.file;
  if (file.empty()) file = a.settings.layout;
  if (file.empty()) {
    char def[2100] = {};
    qe_get_keyboard_layout(def);
    file = def;
  }
  if (load_layout(file) != 0) set_keyboard_type(kType101);
  set_caption();
  Object w{}, edge{};
  qe_get_obj_desc(0, -1, &w);
  a.full_w = w.width;
  qe_get_obj_desc(0, a.opt.edit ? 90 : 97, &edge);
  const int margin = [] {
    Object m{};
    qe_get_obj_desc(0, 59, &m);
    return m.x;
  }();
  if (!a.opt.numblock || a.opt.edit) {
    qe_change_obj_size(0, -1, w.x, w.y, edge.x + edge.width + margin, w.height, 0x20);
    qe_set_attr(0, 98, 0x100, 1);
  }
  qe_get_obj_desc(0, -1, &w);
  a.base_w = w.width;
  a.base_h = w.height;
  if (a.opt.numeric_only) show_numeric_block(1);
  else qe_set_attr(0, 117, 0x100, 1);
  apply_size_and_fonts(argc, argv, a.settings.scaling);
  if (a.opt.attached && (a.settings.flags & kSettingsDocked) && a.target_type != 6) set_docked(1);
  else if (a.opt.attached) place_attached();
  if (a.opt.attached && !a.opt.edit) qe_set_attr(0, -1, 0x800, 1);
  if (a.settings.color > 0) qe_set_color(0, -1, static_cast<int>(a.settings.color));
  if (a.opt.attached) draw_keyboard_form();
  else if (a.opt.edit) a.window = qe_form_draw(0);
  else a.window = qe_form_draw_ext(0, -1, 0x100);
  update_key_captions();
  if (!a.opt.edit) {
    if (!a.opt.attached) {
      qe_set_handling(0, 68, 1, 0);
      qe_set_handling(0, 69, 1, 0);
    }
    start_ime();
  }
}

void on_focus_event(const Qe_event& e) {
  KeyboardApp& a = app();
  if (e.rsc == a.own_rsc) return;
  const int next = change_focus_object(e.rsc, e.tree, 0);
  if (next == -1) end_keyboard(0);
  a.opt.obj = next;
  a.opt.rsc = e.rsc;
  a.opt.tree = e.tree;
  show_numeric_block(e.button != 0);
}

void on_real_key(const Qe_event& e) {
  KeyboardApp& a = app();
  const uint32_t key = static_cast<uint32_t>(e.button);
  if (!a.opt.attached) return;
  if (key == 13 && a.target_type != 6) a.finished = a.real_return = true;
  if (key == 0x1b || key == 0x410004) a.finished = true;
  if (key == 9 || key == 0x1d || key == 0x800008 || key == 0x80000b || key == 0x80000c || key == 0x800016) {
    a.passing_nav = true;
    deliver_key(a.opt.tree, a.opt.obj, key);
    a.passing_nav = false;
  }
}

void ime_click(const Qe_event& e) {
  int pid = 0;
  if (!find_ime(pid)) return;
  const uint32_t v = 0x80000000u + static_cast<uint32_t>(e.mouse_x) * 4096u + static_cast<uint32_t>(e.mouse_y);
  qe_send_event(pid, static_cast<int32_t>(v));
}

// One event; false ends the loop.
bool on_event(int code, const Qe_event& e) {
  KeyboardApp& a = app();
  if (code == 0 || code == 123) code = kEventClose;
  switch (code) {
    case kEventClose:
      return a.opt.edit && !may_discard_changes();
    case 71:
    case kEventEnd:
      return false;
    case -10:
      return true;
    case -26:
      on_real_key(e);
      return !a.finished;
    case -46:
      on_focus_event(e);
      return true;
    case -75:
      show_page(0);
      if (e.dest_pos != qe_getpid()) a.raise_task = e.dest_pos;
      return true;
    case QE_TASK_MESSAGE:
      return e.object != -8;
    case -37:
      if (e.object >= 0) click(e.object, e);
      return true;
    case 73:
    case 74:
    case 75:
      set_keyboard_type(code);
      update_key_captions();
      return true;
    case 77:
      qe_version_dialog("QeKeyboard", u"Version 7.4.06 Rev 45", "03. 11. 2021", -1, -1, -1);
      return true;
    case 66:
      open_layout();
      return true;
    case 68:
    case 69:
      save_layout(code == 69);
      return true;
    case 92:
      ime_click(e);
      return true;
    case 79:
      toggle_numeric_block();
      return true;
    case 125:
      return settings_dialog() != -8;
    default:
      break;
  }
  if (e.button == 13 && a.opt.edit && !may_discard_changes()) return true;
  for (const LayoutEntry& l : a.layouts) {
    if (!a.opt.attached && l.menu_object == code) {
      load_layout(l.path);
      set_caption();
      return true;
    }
  }
  if (code > 0) click(code, e);
  return true;
}

void finish() {
  KeyboardApp& a = app();
  if (a.window > 0) qe_form_redraw(a.window);
  if (a.own_field >= 0) {
    qe_wchar text[2001] = {};
    qe_get_textW(0, a.own_field, text, -1);
    const bool changed = a.target_text != std::u16string(text);
    qe__rs_change(a.opt.rsc);
    set_plain_text(a.opt.tree, a.opt.obj, text);
    qe_unget_key(a.opt.tree, a.opt.obj, 0x800002);
    if (!a.return_pressed && !a.real_return && changed) qe_unget_key(a.opt.tree, a.opt.obj, 0x8fffff);
    Object t{};
    qe_get_obj_desc(a.opt.tree, a.opt.obj, &t);
    const bool input = t.typ == 3 || t.typ == 34 || t.typ == 36;
    if (a.return_pressed && input && (t.handle & 9) == 9 && t.event_mode == 0) qe_unget_key(a.opt.tree, a.opt.obj, 13);
  }
}

}  // namespace

KeyboardApp& app() {
  static KeyboardApp a;
  return a;
}

}  // namespace qe

int program_main(int argc, char** argv) {
  static char name[] = "QeKeyboard";
  if (argc > 0) argv[0] = name;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "-?") != 0) continue;
    for (const std::string& line : qe::keyboard_usage_lines()) qe_dll_printf("%s", line.c_str());
    return 0;
  }
  qe::start(argc, argv);
  for (;;) {
    const int code = qe_event();
    Qe_event e{};
    qe_get_event_info(&e);
    if (!qe::on_event(code, e)) break;
  }
  qe::finish();
  qe_deinit_appl();
  return 0;
}
