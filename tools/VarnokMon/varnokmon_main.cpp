// VarnokMon: the system monitor (CPU load and memory as texts and a chart of
// the last hundred seconds) or, with -core, the core meter's three gauges.
#include <cstdlib>
#include <cstring>
#include <string>

#include "library/Sarvint9.h"
#include "library/core/entry/entry.h"
#include "library/objects/object_desc.h"
#include "library/vectors/graphic.h"
#include "tools/QeClock/position_file.h"
#include "tools/VarnokMon/monitor_model.h"
#include "form_headers/VarnokMon.h"

using namespace qe::monitor;

namespace {

constexpr int kCpuColourObject = 0, kPageColourObject = 1, kChart = 2, kCpuText = 3, kHiddenMark = 5, kMemoryText = 6;
constexpr int kCoreTree = 1, kCoreLabel = 20, kCoreEnd = 165;
constexpr int kClose = -8, kTimer = -45, kVideoModeChanged = -85;
constexpr int kMaximised = -9;

// The form must carry the numbers used here.
static_assert(CPU_LEGEND == kCpuColourObject && PAGE_LEGEND == kPageColourObject && CHART == kChart);
static_assert(CPU_TEXT == kCpuText && MEMORY_TEXT == kMemoryText && SEPARATOR == kHiddenMark);
static_assert(CORE_WINDOW == kCoreTree && CPU_GAUGE == kCpuGauge && PAGE_GAUGE == kPageGauge &&
              SWAP_GAUGE == kSwapGauge && GAUGE_LABEL == kCoreLabel && CORE_END == kCoreEnd);
static_assert(TASK_ICON == 1);

struct MonitorState {
  int resource = -1;
  int window = 0;
  Curve cpu, page;
  int normal_colour = 64, low_colour = 62;
};

// The format is expanded only while the library's formatting is on.
void show_message(const std::string& text) {
  if (qe_text_formatingA("%s")) qe_dialogboxA("%s", 0x800b, 9, -1, -1, text.c_str());
  else qe_dialogboxA(text.c_str(), 0x800b, 9, -1, -1);
}

void set_object_text(int object, const std::string& text) {
  if (qe_text_formatingA("%s")) qe_set_textA(0, object, "%s", -1, text.c_str());
  else qe_set_textA(0, object, text.c_str(), -1);
}

int load_resource() {
  char install[4096] = {};
  if (qe_get_sarvint9_pathA(install) == -1 || !install[0]) {
    show_message("Can't find installation directory");
    return -1;
  }
  const std::string path = std::string(install) + "/RSC/VarnokMon";
  const int resource = qe_rs_loadA(path.c_str());
  if (resource == -1) show_message("Can't open " + path);
  return resource;
}

std::string cfg_path(const char* name) {
  char user[4096] = {};
  if (qe_get_sarvint9_user_pathA(user) == -1 || !user[0]) return {};
  return std::string(user) + "/" + name + ".cfg";
}

int tree_of(const char* name) { return std::strcmp(name, "QeCoreMeter") == 0 ? kCoreTree : 0; }

void geometry_restore(const char* name) {
  const int tree = tree_of(name);
  const std::string path = cfg_path(name);
  std::string text;
  if (path.empty() || !qe::clock::read_settings_text(path, &text, 999)) return;
  int x = 0, y = 0, w = 0, h = 0;
  qe_get_obj_size(tree, -1, &x, &y, &w, &h);
  const Placement p = geometry_placement(text, w, h);
  qe_change_obj_size(tree, -1, int(p.left), int(p.bottom), -1, -1, p.flags);
}

void geometry_save(const char* name) {
  const int tree = tree_of(name);
  int left = 0, bottom = 0, w = 0, h = 0;
  const int state = qe_get_size_of(tree, &left, &bottom, &w, &h);
  const std::string path = cfg_path(name);
  if (path.empty()) return;
  const std::string text = geometry_text(left, bottom, w, h, state == kMaximised);
  const int file = qe_creatA(path.c_str(), 0x600);
  if (file < 0) return;  // a file that cannot be made is not reported
  qe_write(file, text.data(), int(text.size()));
  qe_close(file);
}

// Byte 4 of the description's ext_data takes `value`, bit 0 of byte 5 is set.
void set_ext_flags(int tree, int object, int value) {
  qe::Object d{};
  if (qe_get_obj_desc(tree, object, &d) < 0) return;
  d.ext_data[4] = uint8_t(value);
  d.ext_data[5] |= 1;
  qe_set_obj_desc(tree, object, &d);
}

int screen_depth() {
  int w = 0, h = 0;
  return qe_get_screen_size(&w, &h);
}

void monitor_apply_depth(MonitorState* s) {
  if (screen_depth() > 8) {
    qe_set_color(0, -1, s->normal_colour);
    qe_set_attr(0, -1, 0x1000, 1);
  } else {
    qe_set_color(0, -1, s->low_colour);
    qe_set_attr(0, -1, 0x1000, 0);
    set_ext_flags(0, -1, 0);
  }
}

void monitor_send_curves(MonitorState* s) {
  std::vector<vector_element> both(s->cpu.elements.begin(), s->cpu.elements.begin() + s->cpu.count);
  both.insert(both.end(), s->page.elements.begin(), s->page.elements.begin() + s->page.count);
  qe_set_g_obj(0, kChart, both.data(), int(both.size()));
}

int monitor_on_timer(Qe_event*, intptr_t user, void*, int32_t) {
  auto* s = reinterpret_cast<MonitorState*>(user);
  // Library timers are one-shot: the next one first, so that a slow tick does not stop the clock.
  qe_timer(-1, 1000, 0);
  int load = qe_get_cpu_usage(-1);
  if (load == -1) load = 0;
  long total_page = 0, free_page = 0, total_phys = 0, free_phys = 0;
  const int page = mfree(&total_page, &free_page, &total_phys, &free_phys);
  set_object_text(kCpuText, std::to_string(load) + "%");
  set_object_text(kMemoryText, size_text(total_phys) + " / " + size_text(total_phys - free_phys));
  curve_add_sample(s->cpu, load, s->cpu.colour);
  curve_add_sample(s->page, page, s->page.colour);
  monitor_send_curves(s);
  return 0;
}

int monitor_on_video_mode(Qe_event*, intptr_t user, void*, int32_t) {
  monitor_apply_depth(reinterpret_cast<MonitorState*>(user));
  qe_diff_draw(0);
  return 0;
}

// Timers and display changes belong to no resource or tree: the library's wildcard is 255.
constexpr int kAny = 255;

MonitorState* monitor_setup() {
  auto* s = new MonitorState;
  s->resource = load_resource();
  if (s->resource == -1) {
    delete s;
    return nullptr;
  }
  geometry_restore("VarnokMon");
  qe_set_task_icon(2, s->resource, -7, TASK_ICON);
  qe_define_callback(1, kAny, kAny, kTimer, monitor_on_timer, reinterpret_cast<intptr_t>(s), nullptr, 0);
  qe_define_callback(1, kAny, kAny, kVideoModeChanged, monitor_on_video_mode, reinterpret_cast<intptr_t>(s), nullptr, 0);
  qe_set_g_view(0, kChart, 0x400000, 0, 0, 100, 100, 0, 0, 100, 100);
  qe_set_obj_grid(0, kChart, 3, 2, 2, 0, 0, 5, 10);
  qe::Object d{};
  s->cpu.colour = qe_get_obj_desc(0, kCpuColourObject, &d) >= 0 ? d.font_fcolor : 0;
  s->page.colour = qe_get_obj_desc(0, kPageColourObject, &d) >= 0 ? d.font_fcolor : 0;
  qe_set_attr(0, kHiddenMark, 0x100, 1);
  if (qe_get_obj_desc(0, -1, &d) >= 0) {
    s->normal_colour = d.color;
    s->low_colour = d.ext_data[2];
  }
  if (screen_depth() <= 8) qe_set_attr(0, -1, 0x800, 0);
  set_ext_flags(0, kChart, 0);
  monitor_apply_depth(s);
  s->window = qe_form_draw(0);
  qe_timer(-1, 1000, 0);
  return s;
}

void monitor_close(MonitorState* s) {
  geometry_save("VarnokMon");
  qe_form_redraw(s->window);
  qe_rs_free(s->resource);
  delete s;
}

// The library answers for the whole machine only: with one answer no
// per-core gauges are added.
int coremeter_count_cores() {
  int cores = 0;
  while (cores < 20 && qe_get_cpu_usage(cores) != -1) ++cores;
  return cores;
}

int coremeter_run() {
  const int resource = load_resource();
  if (resource == -1) {
    qe_deinit_appl();
    return 1;
  }
  qe_set_task_icon(2, resource, -7, TASK_ICON);
  qe_set_captionA(kCoreTree, -1, "Core meter");
  coremeter_count_cores();
  geometry_restore("QeCoreMeter");
  const int window = qe_form_draw(kCoreTree);
  GaugeState gauges;
  for (;;) {
    const int e = qe_check_event();
    if (e == kClose || e == kCoreEnd) break;
    Readings r{};
    r.cpu = qe_get_cpu_usage(-1);
    r.page_percent = mfree(&r.total_page, &r.free_page, &r.total_phys, &r.free_phys);
    for (const GaugeValue& g : coremeter_pass(gauges, r))
      qe_vector_property_animate(kCoreTree, g.object, "VALUE", g.value);
    qe_tsleep(500);
  }
  geometry_save("QeCoreMeter");
  qe_form_redraw(window);
  qe_rs_free(resource);
  qe_deinit_appl();
  // A normal end is a success.
  return 0;
}

void print_usage() {
  qe_dll_printf("\n\nVarnokMon [opts]\nmaker        the Sarvint9 project, graphics server for operator panels\n");
  qe_dll_printf("options: -core        displays the CPU cores\n");
}

}  // namespace

int program_main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "-?") == 0) {
      print_usage();
      return 1;
    }
  if (qe_init_appl(argc, argv) < 0) return 1;
  if (argc == 2 && std::strncmp(argv[1], "-c", 2) == 0) return coremeter_run();
  MonitorState* s = monitor_setup();
  if (!s) {
    qe_deinit_appl();
    return 1;
  }
  while (qe_event() != kClose) {
  }
  monitor_close(s);
  qe_deinit_appl();
  return 0;
}
