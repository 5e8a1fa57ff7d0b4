#include "editors/resed/resed_start.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "editors/resed/editor_tasks.h"
#include "editors/resed/hmi_model.h"
#include "editors/resed/hmi_variables.h"
#include "editors/resed/languages.h"
#include "editors/resed/resed_files.h"
#include "editors/resed/resed_loop.h"
#include "editors/resed/resed_recent.h"
#include "editors/resed/resed_settings.h"
#include "editors/resed/resed_state.h"
#include "editors/resed/window_list.h"
#include "editors/shared/font_families.h"
#include "library/Sarvint9.h"
#include "library/objects/choices.h"
#include "library/objects/lists.h"
#include "library/objects/object_desc.h"
#include "library/objects/plain_text.h"

namespace qe::resed {
namespace {

constexpr int kMaximized = -9;
constexpr int kClose = -8;

bool is_rsc_ending(const std::string& s, size_t dot) {
  return s.compare(dot, std::string::npos, ".rsc") == 0 || s.compare(dot, std::string::npos, ".RSC") == 0;
}

std::string install_dir() {
  char buffer[2048] = {};
  if (qe_get_sarvint9_pathA(buffer) == -1) return "";
  return buffer;
}

[[noreturn]] void fail_start(int flags, const std::string& text) {
  dialogbox_as_is(text, flags, 9, -1, -1);
  qe_deinit_appl();
  std::exit(1);
}

void usage() {
  qe_dll_printf("\n\nQeResEd [path] [options]");
  qe_dll_printf("\nversion        %s", "1.0");
  qe_dll_printf("\ndate           %s", __DATE__);
  qe_dll_printf("\nfunction:      edit a resource\n");
  qe_dll_printf("\npath:          resourcepath is optional\n");
}

void prepare_window_list() {
  qe_change_typ(kMainTree, kWindowList, 6);
  qe_set_line_distance(kMainTree, kWindowList, 0, 8);
  const int32_t tabs[] = {200, -1};
  qe_set_tabs(kMainTree, kWindowList, 0, 2, tabs);
  qe_set_attr(kMainTree, kWindowList, 0x1000000, 1);
  qe_set_handling(kMainTree, kWindowList, 0x1000, 1);
}

void place_from_options(const Options& op) {
  if (!op.has_kx || !op.has_ky) return;
  Object o{};
  if (qe_get_obj_desc(kMainTree, -1, &o) < 0) return;
  o.x = static_cast<int32_t>(op.kx);
  o.y = static_cast<int32_t>(op.ky);
  o.width = static_cast<int32_t>(op.has_kw ? op.kw : -1);
  o.height = static_cast<int32_t>(op.has_kh ? op.kh : -1);
  o.attr &= ~0x222u;
  qe_set_obj_desc(kMainTree, -1, &o);
}

void load_command_resource(const Options& op) {
  Designer& d = designer();
  qe_set_expert_mode(1);
  const std::string name = strip_rsc_ending(op.path);
  const int errors = qe_error_action(QE_ERROR_NOTE, nullptr);
  const int loaded = op.path.empty() ? -1 : qe_rs_load_sharedA(name.c_str());
  qe_error_action(errors, nullptr);
  qe_set_expert_mode(0);
  if (loaded < 0) {
    d.edited_rsc_name.clear();
    d.edited_rsc = -1;
    rsc_new();
    return;
  }
  d.edited_rsc_name = name;
  for (char& c : d.edited_rsc_name)
    if (c == '\\') c = '/';
  d.edited_rsc = qe_rs_name();
  d.rsc_language = qe_get_language(d.edited_rsc);
  qe__rs_change(d.form_rsc);
  d.work_dir = directory_of(d.edited_rsc_name);
  d.hmi_xml_path = hmi_model_load(d.edited_rsc_name);
  if (d.hmi_model) {
    d.hmi_mode = 1;
    variable_list_refresh(d.hmi_model, nullptr);
  }
  d.tree_list_stale = true;
}

void prepare_main_window() {
  for (int object : {367, 157, 158, 172}) qe_set_attr(kMainTree, object, 0x100, 1);
  qe_set_pos(kMainTree, 9, 2);
  qe_set_switch(kMainTree, 436, 1);
  const std::string templ(900, '_'), classes(900, 'x');
  qe_set_etextA(43, 387, "", templ.c_str(), classes.c_str());
  qe_set_handling(kMainTree, 397, 0x8000, 1);
  qe_form_draw(kMainTree);
}

// Without a settings file: the waste bin where the server puts it, and on a
// tall screen the window 700 high at the work area's bottom.
void place_without_settings() {
  Designer& d = designer();
  char16_t title[101] = {};
  d.delete_icon = qe_install_iconW(reinterpret_cast<intptr_t>(u"QE_DELETE"), 130, 4, -1, -1,
                                   reinterpret_cast<const void*>(intptr_t(-1)), -7, 0,
                                   reinterpret_cast<intptr_t>(title), 0);
  int x = 0, y = 0, w = 0, h = 0;
  qe_get_work_area_absolut(-1, -1, &x, &y, &w, &h);
  if (h > 800) {
    int wx = 0, wy = 0, ww = 0, wh = 0;
    qe_get_size_of(kMainTree, &wx, &wy, &ww, &wh);
    qe_change_obj_size(kMainTree, -1, 0, y + h - 700, ww, 700, 0);
  }
}

// Tasks other than this one that run `name`, by process id.
std::vector<int32_t> live_tasks(const char16_t* name) {
  std::vector<int32_t> out;
  const task_entry* t = qe_get_task_table();
  const int own = qe_get_task_table_id();
  for (int i = 1; t && i < qe_get_max_tasks(); ++i) {
    if (i == own || t[i].pid == -1 || t[i].pid == 0) continue;
    if (std::u16string(reinterpret_cast<const char16_t*>(t[i].name)) == name) out.push_back(t[i].pid);
  }
  return out;
}

int other_instances() {
  char name[] = "QeResEd";
  return qe_get_task_countA(name);
}

}  // namespace

Options parse_options(int argc, char** argv) {
  Options op;
  for (int i = 0; i < argc; ++i)
    if (argv[i] && std::strcmp(argv[i], "-?") == 0) op.usage = true;
  for (int i = 1; i < argc; ++i) {
    const char* a = argv[i];
    if (!a || !*a) continue;
    const long value = std::strlen(a) > 4 ? std::atol(a + 4) : 0;
    if (std::strncmp(a, "-kx", 3) == 0) op.has_kx = true, op.kx = value;
    else if (std::strncmp(a, "-ky", 3) == 0) op.has_ky = true, op.ky = value;
    else if (std::strncmp(a, "-kw", 3) == 0) op.has_kw = true, op.kw = value;
    else if (std::strncmp(a, "-kh", 3) == 0) op.has_kh = true, op.kh = value;
    else if (a[0] != '-') op.path = a;
  }
  return op;
}

std::string command_rsc_file(const std::string& path) {
  std::string file = path;
  for (size_t i = file.size(); i-- > 0;) {
    if (file[i] == '/') break;
    if (file[i] == '.') {
      if (is_rsc_ending(file, i)) file.resize(i);
      break;
    }
  }
  return file + ".rsc";
}

int resed_write_settings() {
  Designer& d = designer();
  std::string text;
  try {
    text.reserve(kSettingsMax);
  } catch (const std::bad_alloc&) {
    return -1;
  }
  Settings s;
  s.default_path = d.default_path;
  s.source_path = d.source_path;
  // Where the waste bin cannot be asked, its place as read stays.
  int a = -1, b = -1, c = 0, e = 0;
  s.delete_x = d.delete_x, s.delete_y = d.delete_y;
  if (d.delete_icon >= 0 && qe_get_size_of(d.delete_icon, &a, &b, &c, &e) >= 0) s.delete_x = a, s.delete_y = b;
  int x = 0, y = 0, w = 0, h = 0;
  {
    CurrentRsc form(d.form_rsc);
    s.maximized = qe_get_size_of(kMainTree, &x, &y, &w, &h) == kMaximized;
  }
  s.x = x, s.y = y, s.width = w, s.height = h;
  s.grid = d.grid;
  s.screen_width = d.screen_width, s.screen_height = d.screen_height;
  for (const RecentEntry& r : d.recent.entries) s.paths.push_back(r.path);
  s.show_info = d.show_info, s.show_pools = d.show_pools;
  s.show_windows = d.show_windows, s.show_dialogs = d.show_dialogs;
  text = settings_text(s);
  const std::string file = settings_file_path();
  if (file.empty()) return 0;
  const int id = qe_creatA(file.c_str(), 0x666);
  if (id < 0) return 0;
  qe_write(id, text.data(), static_cast<int>(text.size()));
  qe_close(id);
  return 0;
}

bool resed_read_settings(const Options& op) {
  Designer& d = designer();
  const std::string file = settings_file_path();
  const int id = file.empty() ? -1 : qe_openA(file.c_str(), 0x400);
  if (id < 0) return false;
  // The whole file: recent files of long paths lie past the first 2,047 bytes.
  std::string text;
  char chunk[4096];
  for (int n; (n = qe_read(id, chunk, sizeof chunk)) > 0 && text.size() < 4 * kSettingsMax;) text.append(chunk, n);
  qe_close(id);
  const Settings s = settings_parse(text);
  CurrentRsc form(d.form_rsc);
  if ((!op.has_kw || !op.has_kh) && s.has_placement) {
    const bool placed = op.has_kx && op.has_ky;
    if (other_instances() >= 1 || placed) {
      // Only the size: the place is the other instance's or the command line's.
      Object o{};
      if (qe_get_obj_desc(kMainTree, -1, &o) >= 0) {
        o.width = static_cast<int32_t>(s.width);
        o.height = static_cast<int32_t>(s.height);
        o.attr &= ~0x20u;
        qe_set_obj_desc(kMainTree, -1, &o);
      }
    } else {
      qe_change_obj_size(kMainTree, -1, static_cast<int>(s.x), static_cast<int>(s.y), static_cast<int>(s.width),
                         static_cast<int>(s.height), s.maximized ? 64 : 0);
    }
  }
  char16_t title[101] = {};
  d.delete_icon = qe_install_iconW(reinterpret_cast<intptr_t>(u"QE_DELETE"), 130, 4, static_cast<int>(s.delete_x),
                                   static_cast<int>(s.delete_y), reinterpret_cast<const void*>(intptr_t(-1)), -7, 0,
                                   reinterpret_cast<intptr_t>(title), 0);
  d.delete_x = s.delete_x, d.delete_y = s.delete_y;
  d.screen_width = s.screen_width, d.screen_height = s.screen_height;
  d.grid = s.grid;
  d.default_path = s.default_path, d.source_path = s.source_path;
  d.show_info = s.show_info, d.show_pools = s.show_pools;
  d.show_windows = s.show_windows, d.show_dialogs = s.show_dialogs;
  for (const std::string& p : s.paths) recent_files_add(false, p);
  return true;
}

int resed_set_caption() {
  Designer& d = designer();
  CurrentRsc form(d.form_rsc);
  if (qe_text_formatingA("%s")) qe_set_captionA(kMainTree, -1, "%s", d.edited_rsc_name.c_str());
  else qe_set_captionA(kMainTree, -1, d.edited_rsc_name.c_str());
  qe_set_task_iconnameA(d.edited_rsc_name.c_str());
  return 0;
}

int desktop_report_geometry(int tree) {
  const std::vector<int32_t> desktops = live_tasks(u"ZuDiveriz");
  if (desktops.empty()) return 0;
  int x = 0, y = 0, w = 0, h = 0;
  {
    CurrentRsc form(designer().form_rsc);
    qe_get_size_of(tree, &x, &y, &w, &h);
  }
  const int32_t message = qe_alloc_message();
  if (message == -1) return 1;
  const int32_t values[] = {2, x, y, w, h};
  for (int i = 0; i < 5; ++i) qe_write_message(message, &values[i], 4 * i, 4);
  qe_send_task_event(desktops.front(), message);
  return 1;
}

bool resed_shutdown() {
  Designer& d = designer();
  if (!d.edited_rsc_name.empty()) {
    editor_tasks_close_all(30002);
    if (d.rsc_modified) {
      const int answer = qe_dialogA(d.form_rsc, kUnsavedDialog, d.edited_rsc_name.c_str());
      if (answer == kCancel) return false;
      if (answer == kYes) {
        rsc_save();
        if (d.rsc_modified) return false;
      }
    }
    editor_tasks_close_all(30002);
  }
  desktop_report_geometry(kMainTree);
  resed_write_settings();
  qe_form_redraw(-1);
  const bool last = other_instances() < 1;
  if (last) qe_shared_memory_delete("QeFontFamilies");
  if (d.delete_icon >= 0) qe_free_icon(d.delete_icon);
  d.delete_icon = -1;
  if (d.cut_paste >= 0) qe_rs_free(d.cut_paste);
  d.cut_paste = -1;
  if (last)
    for (int32_t pid : live_tasks(u"VoRovudiz")) qe_send_event(pid, kClose);
  hmi_model_drop();
  return true;
}

int resed_main(int argc, char** argv) {
  static char name[] = "QeResEd";
  if (argc > 0) argv[0] = name;
  const Options op = parse_options(argc, argv);
  if (op.usage) {
    usage();
    return 1;
  }
  qe_init_appl(argc, argv);
  Designer& d = designer();
  {
    char16_t dir[2048] = {};
    qe_get_sarvint9_pathW(dir);
    d.objects_dir = std::u16string(dir) + u"/Objects";
  }
  if (!op.path.empty()) {
    // A path longer than the resource path holds is not cut to another file.
    const std::string file = command_rsc_file(op.path);
    if (op.path.size() > kCommandPathMax || qe_accessA(file.c_str(), 0) != 0)
      fail_start(0x8002, "Can't find resource\n'" + op.path + "'!");
  }
  d.install_dir = install_dir();
  if (d.install_dir.empty()) fail_start(0x800b, "QeResEd:    Can't open resourcefile QeResEd\n");
  d.edited_rsc_name.clear();
  d.gui_clipboard = qe_rs_creat_sharedA("gui_clipboard");
  d.cut_paste = qe_rs_creat_sharedA("CutandPaste");
  if (d.cut_paste >= 0) {
    CurrentRsc cut(d.cut_paste);
    Object o{};
    if (qe_get_obj_desc(0, -1, &o) == -1) qe_obj_insert(-1, 0, 0, 0, 0, 0, 0);
  }
  language_form_load();
  d.form_rsc = qe_rs_loadA((d.install_dir + "/RSC/QeResEd").c_str());
  if (d.form_rsc < 0) fail_start(0x800b, "QeResEd:    Can't open resourcefile QeResEd\n");
  prepare_window_list();
  qe_set_task_icon(2, -1, -3, 37);
  place_from_options(op);
  language_change_follow();
  // Every task's -57, whatever resource is current: tree 255 keeps the
  // resource open too.
  qe_define_callback(1, -1, 255, -57, resed_task_event_proc, 0, nullptr, 0);
  labels_load();
  qe_set_expert_mode(1);
  d.rsc_language = qe_get_language(d.form_rsc);
  load_command_resource(op);
  resed_set_caption();
  qe__rs_change(d.form_rsc);
  if (!resed_read_settings(op)) place_without_settings();
  prepare_main_window();
  hmi_mode_set(-1);
  qe_set_handling(kMainTree, kWindowList, 1, 1);
  if (d.edited_rsc_name.size() > 5) recent_files_add(true, d.edited_rsc_name);
  if (!d.recent.entries.empty()) {
    d.default_path = d.recent.entries.front().path;
    d.work_dir = directory_of(d.default_path);
  }
  resed_update_buttons(0);
  if (d.work_dir.empty()) d.work_dir = d.default_path;
  if (d.tree_list_stale) {
    if (!d.edited_rsc_name.empty()) d.rsc_format = rsc_file_format(d.edited_rsc_name);
    tree_list_build(1, 0);
    d.tree_list_stale = false;
  }
  editors::font_families_handle* families = editors::open_font_families(1);
  resed_main_loop();
  if (families) editors::close_font_families(families);
  if (!qe_is_task_redirected()) qe_deinit_appl();
  return 0;
}

}  // namespace qe::resed
