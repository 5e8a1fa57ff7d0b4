// The editor's start-up in its order, and its end.
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "library/Sarvint9.h"
#include "library/objects/lists.h"
#include "library/objects/object_desc.h"
#include "library/text/text_internal.h"
#include "tools/QeWrite/data_module.h"
#include "tools/QeWrite/dialog_asker.h"
#include "tools/QeWrite/editor_text.h"
#include "tools/QeWrite/encodings.h"
#include "tools/QeWrite/colouring.h"
#include "tools/QeWrite/search.h"
#include "tools/QeWrite/write_input.h"
#include "tools/QeWrite/write_program.h"

namespace qe::write {
namespace {

constexpr int kBoxSymbol = 0x8002;
constexpr int kLanguageChange = -79;
constexpr uint32_t kWindowHandle = 0x8000000, kWindowAttr = 2, kTextHandle = 0x4000000;
constexpr int kLineElements = 0xe00;
constexpr int kInsertState = 2;
constexpr int kListAll = 3;
constexpr int kRecentAttach = 1, kRecentStore = 2, kRecentAdd = 4;
constexpr int kOpenRead = 0x400;
constexpr int kServerColours = -2, kServerTextColour = 285, kServerBackground = 275;
constexpr int kDefaultBackground = 15;

// A box with `text` as it is: a '%' in a name stands for itself.
void message_box(const std::string& text) {
  const int flags = qe_set_text_formating(-1);
  qe_set_text_formating(0);
  qe_dialogboxA(text.c_str(), kBoxSymbol, QE_BOX_CANCEL, -1, -1);
  if (flags & 1) qe_set_text_formating(1);
}

int language_changed(Qe_event* event, intptr_t user, void*, int32_t) {
  auto& p = *reinterpret_cast<Program*>(user);
  qe_default_language_proc(event);
  build_context_texts(p);
  if (p.own_rsc >= 0 && p.o.notify_pid < 0) {
    char install[2048] = {};
    if (qe_get_sarvint9_pathA(install) == 0 && build_encoding_list(install, p.s.encodings))
      show_encoding_list(p.s.encodings, current_encoding(p.format));
  }
  show_encoding_name(p);
  return 0;
}

// Steps 4 and 5: the caller's resource and objects, or the own ones.
bool take_objects(Program& p, const std::string& install) {
  const CallerObjects& c = p.o.objects;
  if (p.o.embedded_resource) {
    qe__rs_change(c.resource);
    p.objects.insert = c.insert;
    p.objects.line = c.line;
    p.objects.column = c.column;
    p.objects.encoding = c.encoding;
  } else {
    const std::string resource = install + "/RSC/QeWrite.rsc";
    // A missing resource is told by our own box, not by the failing load's error dialog.
    if (::access(resource.c_str(), R_OK) != 0 || (p.own_rsc = qe_rs_loadA(resource.c_str())) < 0) return false;
    p.objects = {6, 53, 72, 8, 14, 79, 76, 78};
  }
  p.rsc = qe_rs_name();
  p.s.own_rsc = p.own_rsc >= 0 ? p.own_rsc : p.rsc;
  p.s.window = c.window;
  p.ask = resource_asker(&p.s.own_rsc);
  return true;
}

// Step 11: colours of the window and the text object.
void set_colours(Program& p) {
  const int window = p.o.objects.window, text = p.o.objects.text;
  int fore = p.o.text_colour >= 0 ? p.o.text_colour : qe_get_color(kServerColours, kServerTextColour);
  int back = p.o.background >= 0 ? p.o.background : qe_get_color(kServerColours, kServerBackground);
  if (fore < 0) fore = 0;
  if (back < 0) back = kDefaultBackground;
  Object d{};
  if (p.own_rsc >= 0 && qe_get_obj_desc(window, -1, &d) >= 0) {
    d.handle |= kWindowHandle;
    d.attr |= kWindowAttr;
    qe_set_obj_desc(window, -1, &d);
  }
  if (qe_get_obj_desc(window, text, &d) >= 0) {
    d.handle |= kTextHandle;
    d.font_fcolor = uint8_t(fore);
    d.color = uint8_t(back);
    qe_set_obj_desc(window, text, &d);
  }
}

// Step 18: the file, or an empty text under its name.
void load_start_file(Program& p) {
  const std::string path = session_path(p.s);
  const bool recent = path.find("SARVINT9/TMP/ARCHIVE") == std::string::npos && p.o.notify_pid < 0;
  if (recent && p.objects.recent >= 0)
    qe_menu_memory_objW(kRecentAttach, nullptr, -1, p.o.objects.window, p.objects.recent);
  p.e.colours.on = colouring_before_load(p.s, p.format);
  const int id = qe_openA(path.c_str(), kOpenRead);
  std::vector<Text> lines;
  if (id >= 0) {
    qe_close(id);
    if (recent) {
      qe_menu_memory_objA(kRecentAdd, const_cast<char*>(path.c_str()), -1, -1, -1);
    }
    if (!load_file(path, p.format, p.ask, lines)) lines.clear();
  } else {
    message_box("Can't open \n'" + path + "'");
  }
  replace_text(p.e, lines);
  hand_over_lines(p.e);
}

// Step 19: the caller's module.
void load_start_module(Program& p) {
  char display[256] = {};
  qe_get_displayname(display, sizeof display);
  if (p.o.mode == Mode::plain_module) qe_set_displayname("");
  std::vector<Text> lines;
  if (!qe_shared_memory_open(p.o.module.c_str())) {
    message_box("Can't open datamodul\n'" + p.o.module + "'");
  } else {
    qe_shared_memory_close(p.o.module.c_str());
    if (!load_module(p.o.module, p.format, p.ask, lines)) lines.clear();
  }
  if (p.o.mode == Mode::plain_module) qe_set_displayname(display);
  replace_text(p.e, lines);
  p.e.colours.on = false;
  hand_over_lines(p.e);
}

// Step 21: the embedding task hears the line count (the margin first gets its lines).
void report_lines(Program& p) {
  if (p.o.notify_pid < 0) return;
  const int margin = p.o.objects.margin;
  if (margin >= 0) {
    const int window = p.o.objects.window;
    set_object_lines(window, margin, std::vector<Text>(size_t(p.e.table.count)));
    // The margin starts scrolled as the text.
    Object text{}, side{};
    if (qe_get_obj_desc(window, p.o.objects.text, &text) >= 0 && qe_get_obj_desc(window, margin, &side) >= 0) {
      side.v_pos = text.v_pos;
      qe_set_obj_desc(window, margin, &side);
    }
  }
  qe_send_event(p.o.notify_pid, p.e.table.count);
}

}  // namespace

bool start_program(Program& p, int argc, char** argv) {
  if (qe_init_appl(argc, argv) < 0) return false;
  char install[2048] = {};
  if (qe_get_sarvint9_pathA(install) < 0 || !install[0] || !take_objects(p, install)) {
    qe_dialogboxA("QeWrite:    Can't open resourcefile QeWrite", 0x800b, 9, -1, -1);
    end_program(p);
    return false;
  }
  const int window = p.o.objects.window, text = p.o.objects.text;
  editor_init(p.e);
  p.e.target = {window, text, p.o.objects.margin};
  qe_define_callback(1, -1, -1, kLanguageChange, language_changed, reinterpret_cast<intptr_t>(&p), nullptr, 0);
  const bool module = p.o.mode != Mode::file;
  p.s.data_module = module;
  p.s.pid_given = p.o.notify_pid >= 0;
  if (module && p.objects.save >= 0) qe_set_handling(window, p.objects.save, 1, 0);
  if (!module) {
    const SplitPath split = split_path(p.o.path);
    qe_set_encoding("", 0);
    p.s.directory = split.directory;
    p.s.name = split.name;
  }
  if (p.o.icon >= 0) qe_set_task_icon(2, -1, -3, p.o.icon);
  else qe_set_task_icon(2, -1, -7, 0);
  (void)read_settings(p);
  set_colours(p);
  if (!module) show_file_name(p.s);
  qe_set_elements(window, text, kLineElements, 1);
  if (p.objects.indicator >= 0) qe_set_state(window, p.objects.indicator, kInsertState, 1);
  object_set_insert_mode(p.e, true);
  qe_set_linfo(window, text, p.objects.line, p.objects.column, p.objects.insert);
  qe_set_listW(window, text, nullptr, 0, 0, nullptr, kListAll);
  std::string cwd;
  if (char buffer[4096]; ::getcwd(buffer, sizeof buffer)) cwd = buffer;
  // The current directory whole: a cut one would save elsewhere.
  if (!module && p.s.directory.empty()) p.s.directory = cwd;
  if (p.own_rsc >= 0) {
    qe_form_draw(window);
    p.drawn = true;
  }
  // Keys may come as soon as the window shows: they are for the text (an
  // arrow on another object would move the focus, Return press it) and wait
  // in the queue until the editor stands at its line.
  qe_set_keyboard_focus(window, text);
  if (p.own_rsc >= 0 && p.o.notify_pid < 0 && build_encoding_list(install, p.s.encodings))
    show_encoding_list(p.s.encodings, current_encoding(p.format));
  show_encoding_name(p);
  if (p.o.objects.margin < 0 && p.o.font_height > 0) qe_set_obj_font(window, text, p.o.font_height, 0);
  read_text_info(p);
  switch_groups(p);
  if (!module) {
    const std::string fixed = fix_letter_case(session_path(p.s), cwd);
    const SplitPath split = split_path(fixed);
    p.s.name = split.name;
    if (!split.directory.empty()) p.s.directory = split.directory;
    load_start_file(p);
  } else {
    load_start_module(p);
  }
  if (p.o.goto_line > 0) {
    const int32_t line = std::min(p.o.goto_line, p.e.table.count) - 1;
    object_set_cursor(p.e, std::max(line, 0), 0);
  }
  if (p.o.have_search) start_search(p, p.o.search);
  report_lines(p);
  if (!module && p.s.name.empty()) p.s.name = "unnamed";
  build_context_texts(p);
  // Unknown: the first key reads where the object stands.
  p.e.cursor = {-1, -1};
  return true;
}

void end_program(Program& p) {
  if (p.drawn) qe_form_redraw(-1);
  if (p.rsc >= 0 && p.o.mode == Mode::file && p.o.notify_pid < 0) qe_menu_memory_objW(kRecentStore, nullptr, -1, -1, -1);
  if (p.o.notify_pid > 0)
    qe_send_event(p.o.notify_pid, -7);
  else if (p.o.end_pid > 0)
    qe_send_task_event(p.o.end_pid, -7);
  editor_finish(p.e);
  qe_deinit_appl();
}

}  // namespace qe::write
