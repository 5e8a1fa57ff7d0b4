// QeEvents: every event the server hands to the other tasks of the display,
// one block of rows per event in a list.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "library/Sarvint9.h"
#include "library/objects/lists.h"
#include "tools/QeEvents/event_block.h"
#include "tools/QeEvents/icon_cache.h"
#include "tools/QeEvents/monitor_loop.h"
#include "library/core/entry/entry.h"

extern "C" long qe_rs_load_from_lib(char* name);  // the compiled-in form

namespace {

constexpr int kRows = 40;
constexpr int kList = 0;

void print_usage() {
  std::printf(
      "\n\nQeEvents"
      "\nmaker             Sarvint9"
      "\n                  operator panel tools"
      "\nversion           %s"
      "\ndate              %s"
      "\nfunction:         report events"
      "\noptions:"
      "\n-all              report all events\n",
      "Version 7.4.06 Rev 45", "03. 11. 2021");
}

const task_entry* task_table(int* count) {
  *count = qe_get_max_tasks();
  return qe_get_task_table();
}

// Another monitor of this display gets raised instead of a second one.
bool raise_running_monitor() {
  char name[] = "QeEvents";
  if (qe_get_task_countA(name) < 1) return false;
  int count = 0;
  const task_entry* tasks = task_table(&count);
  for (int i = 1; tasks && i < count; ++i) {
    if (tasks[i].pid == -1 || tasks[i].pid == qe_getpid()) continue;
    if (qe::entry_text(tasks[i], 0) != u"QeEvents") continue;
    qe_raise_task(tasks[i].pid);
    break;
  }
  return true;
}

void load_form() {
  char path[2100] = "";
  if (qe_get_sarvint9_pathA(path) == 0) {
    std::strcat(path, "/RSC/QeEvents");
    if (qe_rs_loadA(path) != -1) return;
  }
  char name[] = "QeEvents";
  qe_rs_load_from_lib(name);
}

// The list calls through the server, rows in buffers allocated once.
class ServerList : public qe::ListSink {
 public:
  ServerList() {
    for (auto& row : rows_) row.assign(qe::kRowUnits + 1, 0);
  }
  void hold_redraw() override { qe_set_attr(0, kList, 0x2000000, 1); }
  void append(const qe::RowList& rows, int first) override {
    std::vector<qe_wchar*> lines;
    for (size_t i = 0; i < rows.size() && i < kRows; ++i) {
      std::fill(rows_[i].begin(), rows_[i].end(), 0);
      std::copy(rows[i].begin(), rows[i].end(), rows_[i].begin());
      lines.push_back(rows_[i].data());
    }
    qe_change_listW(0, kList, 3, lines.data(), int(lines.size()), -1, first, first);
  }
  void delete_oldest(int count, int first) override {
    qe_change_listW(0, kList, 4, nullptr, count, 0, first, first);
  }
  void redraw() override { qe_obj_draw(0, kList); }

 private:
  std::vector<qe_wchar> rows_[kRows];
};

std::u16string rsc_file(int rsc) {
  char buffer[2100] = "";
  if (qe_get_rsc_string(rsc, buffer) < 0) return u"";
  std::u16string out;
  for (const char* p = buffer; *p; ++p) out += static_cast<unsigned char>(*p);
  return out;
}

int run(bool all_tasks) {
  char name[] = "QeEvents";
  qe_set_task_icon(2, -1, -7, 0);
  const int32_t tabs[] = {75, -1};
  qe_set_tabs(0, kList, 75, 2, tabs);
  const int window = qe_form_draw(0);

  qe_wchar control[32] = {};
  qe_make_text_ctrlW(control, 58, -1, 0, 15);
  qe::IconCache icons;
  qe::BlockContext context;
  context.control = control;
  context.rsc_file = rsc_file;
  context.icon_number = [&](int task) {
    int count = 0;
    const task_entry* tasks = task_table(&count);
    return tasks && task >= 0 && task < count ? icons.number(tasks[task], task) : -1;
  };
  context.icon_inline = [](int icon) {
    qe_wchar sequence[32] = {};
    qe_make_text_iconW(sequence, -1, -3, icon);
    return std::u16string(sequence);
  };

  ServerList list;
  qe::MonitorHooks hooks;
  hooks.block = [&](const Qe_event& e, int task, bool all) {
    context.tasks = task_table(&context.task_count);
    return qe::build_block(e, task, all, context);
  };
  hooks.task_name = [](int task) {
    int count = 0;
    const task_entry* tasks = task_table(&count);
    return tasks && task >= 0 && task < count ? qe::entry_text(tasks[task], 0) : u"";
  };
  hooks.read_copy = [](Qe_event& e) {
    qe_event();
    return qe_get_event_info(&e) >= 0;
  };
  qe::MonitorLoop loop(all_tasks, list, hooks);
  for (;;) {
    const int code = qe_event();
    Qe_event event{};
    qe_get_event_info(&event);
    if (!loop.on_event(code, event)) break;
  }
  (void)name;
  qe_form_redraw(window);
  return 0;
}

}  // namespace

int program_main(int argc, char** argv) {
  for (int i = 0; i < argc; ++i)
    if (std::strcmp(argv[i], "-?") == 0) {
      print_usage();
      return 0;
    }
  bool all_tasks = false;
  for (int i = 1; i < argc; ++i) all_tasks = all_tasks || std::strcmp(argv[i], "-all") == 0;
  static char name[] = "QeEvents";
  argv[0] = name;
  if (qe_init_appl(argc, argv) < 0) return 1;
  qe_error_action(1, nullptr);
  if (raise_running_monitor()) {
    qe_deinit_appl();
    return 0;
  }
  load_form();
  const int status = run(all_tasks);
  qe_deinit_appl();
  return status;
}
