#include "tools/QeList/list_window.h"

#include <cstring>

#include "library/Sarvint9.h"
#include "library/remote/remote.h"
#include "library/objects/choices.h"
#include "library/objects/lists.h"
#include "library/objects/object_desc.h"
#include "library/objects/plain_text.h"
#include "library/text/text_internal.h"
#include "platform/spawn.h"
#include "tools/QeList/list_clicks.h"
#include "tools/QeList/list_runner.h"
#include "tools/QeList/text_lines.h"

namespace qe {
namespace {

constexpr int kTree = 4;
constexpr int kList = 17;
constexpr int kEditorWaits = 20;

// Every list line in 8-bit form, for what a double click opens.
struct ListState {
  const ListOptions* options = nullptr;
  bool make_caption = false;
  std::vector<std::string> lines;  // raw in command mode, shown otherwise
  FileFindList find;
  size_t icon_length = 0;
  int editor_pid = -1;
  int connection = -1;  // to the station of the files, once asked for
  bool connect_tried = false;
};

// A file on a station is opened there: one connection for the whole run, and
// the command as a line for the station with the file in double quotes.
// False for a local file.
bool open_on_station(ListState& st, std::vector<std::string> argv) {
  if (argv.size() < 2) return false;
  std::string file = argv[1];
  const int prefix = qe_is_remote_nameA(file.data());
  if (prefix <= 0) return false;
  const std::string station = file.substr(0, size_t(prefix));
  argv[1] = file.substr(size_t(prefix));
  if (!st.connect_tried) {
    st.connect_tried = true;
    st.connection = qe_remote_connectA(station.c_str(), 0, 0, 0, 0);
  }
  std::string line = argv[0];
  for (size_t i = 1; i < argv.size(); ++i) line += i == 1 ? " \"" + argv[i] + "\"" : " " + argv[i];
  // A quote in the name would end the station's argument early.
  const bool quoted = argv[1].find('"') == std::string::npos;
  if (st.connection < 0 || !quoted || qe_remote_execA(line.c_str(), nullptr, 1, st.connection) < 0)
    qe::dialogbox_as_is("Can't open \n'" + file + "'", 0x8002, 9, -1, -1);
  return true;
}

void append_lines(const std::vector<std::string>& lines, int last) {
  std::vector<const char*> p;
  for (const std::string& l : lines) p.push_back(l.c_str());
  qe_catch_events(0);
  qe_change_listA(kTree, kList, 3, p.data(), int(p.size()), -1, 1000000, last);
  qe_catch_events(1);
}

void set_up_window(const std::string& caption) {
  qe_set_text_formating(0);
  std::u16string wide;
  for (unsigned char c : caption) wide.push_back(c);
  // Formatting is off: the caption goes as it is, a % in it included.
  qe_set_captionW(kTree, -1, wide.c_str());
  int sw = 0, sh = 0;
  qe_get_screen_size(&sw, &sh);
  qe_set_obj_font(kTree, kList, sw < 1024 ? 10 : 12, 0);
  int height = 0, font = 0;
  qe_get_obj_font(kTree, kList, &height, &font, nullptr, nullptr, nullptr);
  const int want_w = 6 * 84, want_h = height * 24 + 26;
  qe::Object win{};
  if (qe_get_obj_desc(kTree, -1, &win) < 0) return;
  win.width = want_w;
  win.height = want_h;
  win.attr = (win.attr & ~0x200u) | 2u;
  qe_set_obj_desc(kTree, -1, &win);
  // The list's work area is smaller than the window by its frame.
  int w = 0, h = 0;
  if (qe_get_work_area(kTree, kList, &w, &h) < 0 || w <= 0 || h <= 0) return;
  win.width = 2 * want_w - w;
  win.height = 2 * want_h - h;
  qe_set_obj_desc(kTree, -1, &win);
}

void open_for_click(ListState& st, int line) {
  if (line < 0 || size_t(line) >= st.lines.size()) return;
  const ListOptions& o = *st.options;
  std::vector<std::string> argv;
  if (o.mode == ListMode::FileFind) {
    argv = file_find_command(st.find, st.lines[size_t(line)], o.directory, st.icon_length);
  } else if (st.make_caption) {
    const auto src = make_message_source(st.lines[size_t(line)]);
    if (!src) return;
    if (st.editor_pid > 0 && qe_is_task(st.editor_pid) >= 0) {
      qe_raise_task(st.editor_pid);
      const int32_t msg = qe_alloc_message();
      const int32_t number = int32_t(src->line);
      qe_write_message(msg, &number, 0, 4);
      qe_write_message(msg, "", 4, 1);
      qe_send_task_event(st.editor_pid, msg);
      bool answered = qe_check_event() != -1;
      for (int i = 0; i < kEditorWaits && !answered && qe_is_task(st.editor_pid) >= 0; ++i) {
        qe_tsleep(0x80);
        answered = qe_check_event() != -1;
      }
      if (!answered) st.editor_pid = -1;
      qe_free_message(msg);
      return;
    }
    argv = editor_command(*src);
  } else {
    const auto a = grep_command(st.lines, size_t(line), st.icon_length, o.search);
    if (!a) return;
    argv = *a;
  }
  if (open_on_station(st, argv)) return;
  // Argument vectors only: names from the list never pass through a shell.
  const pid_t pid = platform::spawn_program(argv);
  if (st.make_caption && pid > 0) st.editor_pid = pid;
}

bool fill_from_file(ListState& st, const ListOptions& o) {
  const auto lines = read_text_file(o.path);
  if (!lines) {
    qe::dialogbox_as_is("Can't open \n'" + o.path + "'", 0x8002, 9, -1, -1);
    return false;
  }
  std::vector<std::string> narrow;
  for (const auto& l : *lines) narrow.push_back(narrow_utf8(l));
  if (o.mode == ListMode::FileFind) {
    st.find = read_file_find(narrow, st.icon_length);
    st.lines = st.find.shown;
    qe_set_line_distance(kTree, kList, -1, 4);
  } else {
    st.lines = narrow;
  }
  std::string text;
  for (const std::string& l : st.lines) text += l + "\n";
  qe_set_listA(kTree, kList, text.c_str(), -1, 0, nullptr, 1);
  return true;
}

bool fill_from_module(ListState& st, const ListOptions& o) {
  const char* view = static_cast<const char*>(qe_shared_memory_open(o.module.c_str()));
  if (!view) {
    qe::dialogbox_as_is("Can't open datamodul\n'" + o.module + "'", 0x8002, 9, -1, -1);
    return false;
  }
  const std::string text = module_text(view);
  const bool flag = !(st.make_caption && o.mode == ListMode::Plain);
  qe_set_listA(kTree, kList, text.c_str(), -1, 0, nullptr, flag ? 1 : 0);
  qe_shared_memory_delete(o.module.c_str());
  return true;
}

void run_command(ListState& st, const ListOptions& o) {
  qe_set_listA(kTree, kList, nullptr, 0, 0, nullptr, 1);
  if (o.command.command.rfind("make ", 0) == 0) qe_set_task_icon(2, -1, -3, 1);
  ListRun run;
  run.make_mode = o.command.make_mode;
  run.on_line = [&](const std::string& shown, const std::string& raw) {
    st.lines.push_back(raw);
    append_lines({shown}, 10000000);
  };
  run.poll = [] {
    const int code = qe_check_event();
    Qe_event e{};
    qe_get_event_info(&e);
    return code < 0 && code != -7 && code != -8 && code != -26 ? RunSignal::None : run_signal_of(code, e.button);
  };
  const ListRunResult r = run_list_command(o.command.command, run);
  append_lines(r.end_lines, 1000000);
}

}  // namespace

int run_list_window(const ListOptions& o, const std::string& install) {
  if (qe_rs_loadA((install + "/RSC/DeZuvu.rsc").c_str()) < 0) {
    qe::dialogbox_as_is("Can't open \n'" + install + "/RSC/DeZuvu'", 0x8002, 9, -1, -1);
    return 1;
  }
  ListState st;
  st.options = &o;
  st.icon_length = size_t(qe_make_text_iconA(nullptr, 0, 0, 0));
  const int language = qe_get_language(-1);
  const std::string caption = list_caption(o, language);
  st.make_caption = caption.rfind("make", 0) == 0 && o.mode == ListMode::Plain;
  set_up_window(caption);
  bool ok = true;
  if (!o.module.empty()) ok = fill_from_module(st, o);
  else if (o.command.command.empty()) ok = fill_from_file(st, o);
  if (!ok) {
    qe_deinit_appl();
    return 1;
  }
  qe_form_draw(kTree);
  qe_raise_task(qe_getpid());
  if (!o.command.command.empty()) run_command(st, o);
  for (;;) {
    const int code = qe_event();
    if (code == -8) break;
    if (code != kList) continue;
    int32_t src = 0, sel = 0, d1 = 0, d2 = 0, d3 = 0, d4 = 0, d5 = 0;
    // Only a double click names its line.
    qe_get_list_event(0, 0, &src, &sel, &d1, &d2, &d3, &d4, &d5);
    open_for_click(st, sel);
  }
  qe_form_redraw(-1);
  if (st.connection >= 0) qe_remote_shutdown(st.connection);
  qe_deinit_appl();
  return 0;
}

}  // namespace qe
