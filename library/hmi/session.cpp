// The runtime session: attaching (options, the project, the middlewares, the
// timing), the event loop that runs object actions and refreshes the windows
// once a period, and detaching.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "library/connection/connect.h"
#include "library/core/heap.h"
#include "library/core/signals.h"
#include "library/events/events.h"
#include "library/hmi/hmi_internal.h"
#include "library/objects/dialogs.h"
#include "library/objects/objects.h"
#include "library/objects/texts.h"
#include "library/objects/windows.h"
#include "library/resources/resources.h"
#include "library/text/text.h"
#include "library/trace/debug_channel.h"
#include "library/trace/proto_switch.h"
#include "library/trace/trace.h"
#include "library/transport/api_area.h"
#include "library/transport/transport.h"

namespace qe::hmi {

namespace {

constexpr int32_t kViewer = 0x1, kConnected = 0x8, kKeepRemembered = 0x10;
constexpr int32_t kMirror = 0x20000;
constexpr int32_t kKeyEvent = -26, kCancel = -2, kOk = -3, kClose = -8, kWindowClosed = -80;
constexpr int32_t kMouseRight = 0x8000FC, kMouseMiddle = 0x8000FD, kPassOn = 0x8000FA;
constexpr int32_t kStartTree = 5, kStartName = 26;

const char* const kUsage[] = {
    "QeVisu <resource> <options>\n",
    " -host=<...>                hostname or address\n",
    " -port=<...>                port number\n",
    " -user=<...>                string\n",
    " -password=<...>            string\n",
    " -dbg                       display debug info\n",
    "\n",
};

std::string unquoted(const char* a) {
  std::string s = *a == '"' ? a + 1 : a;
  if (!s.empty() && s.back() == '"') s.pop_back();
  return s;
}

}  // namespace

// The options of the command line, in order; the first matching row wins.
void read_options(int argc, char** argv, AttachOptions* o) {
  Runtime& rt = runtime();
  for (int i = 1; argv && i < argc; ++i) {
    const char* a = argv[i];
    if (!a) continue;
    if (!std::strcmp(a, "-s")) {
      rt.window_mirroring = 1;
    } else if (!std::strncmp(a, "-host", 5) && a[5] == '=') {
      o->host = a + 6;
    } else if (!std::strcmp(a, "-host")) {
      if (i + 1 < argc && argv[i + 1]) o->host = argv[++i];
    } else if (!std::strncmp(a, "-port", 5) && a[5] == '=') {
      o->port = std::strtol(a + 6, nullptr, 10);
    } else if (!std::strcmp(a, "-port")) {
      if (i + 1 < argc && argv[i + 1]) o->port = std::strtol(argv[++i], nullptr, 10);
    } else if (!std::strncmp(a, "-user=", 6)) {
      o->user.assign(a + 6, strnlen(a + 6, 32));
    } else if (!std::strncmp(a, "-password", 9)) {
      const size_t n = std::strlen(a);
      o->password = n > 10 ? std::string(a + 10, strnlen(a + 10, 32)) : std::string();
    } else if (!std::strcmp(a, "-?") || !std::strcmp(a, "--?")) {
      for (const char* line : kUsage) qe_dll_printf("%s", line);
    } else if (!std::strcmp(a, "-dbg")) {
      rt.debug_word |= 1;
    } else if (a[0] == '-') {
    } else if (o->project.empty()) {
      o->project = unquoted(a);
    }
  }
}

// A message box with the text as it stands: the library formats a box's text
// only while text formatting is on, so the text is passed whole and, for
// formatting, its percent signs doubled.
void message_box(const std::string& text) {
  std::string shown;
  const bool formatting = qe_text_formatingW(u"%") != 0;
  for (char c : text) {
    shown += c;
    if (c == '%' && formatting) shown += '%';
  }
  qe_dialogboxA(shown.c_str(), 0x8002, 9, -1, -1);
}

namespace {

// A start error: a message box and the end of the process while connected
// (or always for the viewer's own), else a line on the debug output.
hmi_project* attach_error(const std::string& text, bool always) {
  if (always || qe_get_task_table()) {
    message_box(text);
    qe_deinit_appl();
    std::exit(1);
  }
  qe_dll_printf("%s\n", text.c_str());
  return nullptr;
}

// The first model file of Middleware.cfg, without quotes and extension.
std::string first_model_name() {
  int32_t n = 0;
  middleware_entry* models = HMI_GetModelsFromCfg(&n);
  std::string name = models && n > 0 ? models[0].filename : "";
  if (models) qe_free(models);
  if (const size_t dot = name.rfind('.'); dot != std::string::npos && name.find('/', dot) == std::string::npos)
    name.resize(dot);
  return name;
}

// The viewer's start dialog: the name of the project to show, or empty.
std::string ask_project_name() {
  char install[2000] = {};
  if (qe_get_sarvint9_pathA(install) < 0) return {};
  const int rsc = qe_rs_loadA((std::string(install) + "/RSC/QeHMI").c_str());
  if (rsc < 0) return {};
  std::string name;
  // The window is closed by its id, not by the tree's number.
  if (const int window = qe_form_draw_ext(kStartTree, -1, 0x8000); window != -1) {
    qe_set_task_iconnameW(u"QeVisu");
    const std::string first = first_model_name();
    qe_set_text_unformatedA(kStartTree, kStartName, first.c_str(), -1);
    int code;
    do code = qe_event();
    while (code != kClose && code != kOk && code != kCancel);
    if (code == kOk) {
      char text[1000] = {};
      qe_get_textA(kStartTree, kStartName, text, -1);
      name = text;
    }
    qe_form_redraw(window);
  }
  qe_rs_free(rsc);
  return name;
}

hmi_project* load_from_cfg(const std::string& name) {
  Runtime& rt = runtime();
  int32_t n = 0;
  middleware_entry* models = HMI_GetModelsFromCfg(&n);
  if (name.empty()) {
    if (models) qe_free(models);
    return attach_error("No model specified!", false);
  }
  if (!models || n <= 0) {
    if (models) qe_free(models);
    return attach_error("No model for visualization found!", true);
  }
  for (int32_t i = 0; i < n; ++i) {
    if (!std::strstr(models[i].filename, name.c_str())) continue;
    const std::string file = models[i].filename;
    qe_free(models);
    rt.current_project = XML_ReadFileA(file.c_str());
    if (!rt.current_project) return attach_error("Error while loading \"" + file + "\"!", false);
    HMI_InitLocalVariables(rt.current_project, 1);
    return rt.current_project;
  }
  qe_free(models);
  std::string file = name;
  if (file.size() > 4 && file.compare(file.size() - 4, 4, ".rsc") == 0) file.resize(file.size() - 4);
  if (file.size() < 4 || file.compare(file.size() - 4, 4, ".xml") != 0) file += ".xml";
  rt.current_project = XML_ReadFileA(file.c_str());
  if (!rt.current_project) return attach_error("Attaching of \"" + name + "\" failed!", false);
  HMI_InitLocalVariables(rt.current_project, 1);
  return rt.current_project;
}

void attach_middleware(const AttachOptions& o) {
  hmi_project* p = runtime().current_project;
  if (p->flags & HMI_CLASS_GAMMA) {
    qe_write_protoA("\fHMI_AttachGamma()");
    if (HMI_CheckError(HMI_AttachGamma(o.host.c_str(), static_cast<int32_t>(o.port), 0), "Attach Gamma")) {
      qe_write_protoA("\x9d" "failed");
      HMI_PrepareSimulation(p, HMI_CLASS_GAMMA);
      HMI_InitLocalVariables(p, 1);
    }
    qe_write_protoA("\x9d" "done");
  }
  if (p->flags & HMI_CLASS_LOGICAD) {
    qe_write_protoA("\fHMI_AttachLogiCAD()");
    if (HMI_CheckError(HMI_AttachLogiCAD(o.host.c_str(), static_cast<int32_t>(o.port), o.user.c_str(),
                                         o.password.c_str(), 0),
                       "Attach logiCAD")) {
      qe_write_protoA("\x9d" "failed");
      HMI_PrepareSimulation(p, HMI_CLASS_LOGICAD);
      HMI_InitLocalVariables(p, 1);
    }
    qe_write_protoA("\x9d" "done");
  }
}

}  // namespace

// The project's timing: its cycle, its delay and its step of delayed displays.
void apply_timing(const hmi_project* p) {
  Runtime& rt = runtime();
  if (p->cycle > 0) rt.refresh_period_ms = p->cycle;
  if (p->flags & HMI_PROJECT_DELAY_GIVEN) rt.gauge_delay = p->delay * 1000;
  if (p->delay_interval > 0) {
    int64_t us = p->delay_interval < 1000 ? int64_t{p->delay_interval} * 1000 : p->delay_interval;
    if (us > 1000000) us = 100000;
    rt.delay_interval = static_cast<int32_t>(us);
    rt.refresh_period_ms = 20;
  }
}

}  // namespace qe::hmi

using namespace qe::hmi;

extern "C" {

QE_API hmi_project* HMI_Attach(int32_t argc, char** argv, const char* project, int32_t flags) {
  Runtime& rt = runtime();
  rt.start_flags = flags;
  AttachOptions o;
  if (project) o.project = project;
  read_options(argc, argv, &o);
  if (!(flags & kConnected)) qe_init_appl(argc, argv);
  qe_set_encoding("utf-8", 1);
  int32_t start_window = -1;
  if (flags & kViewer) {
    if (o.project.empty()) o.project = ask_project_name();
    if (o.project.empty()) return attach_error("No resource or project specified!", true);
    hmi_init_gui_variables();
    int32_t rsc = -1;
    HMI_LoadResource(o.project.c_str(), &start_window, flags | kKeepRemembered, &rsc, nullptr);
    // Every later step needs a project: a resource without one ends the start.
    if (!rt.current_project) return attach_error("Attaching of \"" + o.project + "\" failed!", false);
    HMI_SaveCfg(rt.current_project, rt.current_project->file_name, o.host.c_str(), o.user.c_str(),
                o.password.c_str(), o.port);
  } else if (!load_from_cfg(o.project)) {
    return nullptr;
  }
  attach_middleware(o);
  if (rt.config_project && !(flags & kKeepRemembered)) XML_RebuildConfig();
  apply_timing(rt.current_project);
  if (flags & kViewer) {
    qe_write_protoA("Refresh rate = %dms, Gauge delay time = %dms", rt.refresh_period_ms, rt.gauge_delay / 1000);
    if (start_window != -1 && !hmi_find_window(start_window)) HMI_OpenWindow(start_window, kMirror);
  }
  return rt.current_project;
}

QE_API int hmi_wait_dispatch(int code) {
  Qe_event ev{};
  qe_get_event_info(&ev);
  if (code == kKeyEvent) {
    if (ev.button == 27) return kCancel;
    if (ev.button == 13) return kOk;
    return -1;
  }
  int32_t n = 0;
  hmi_window_entry* s = hmi_window_stack(&n);
  for (int32_t i = n - 1; i >= 0; --i) {
    s = hmi_window_stack(&n);
    if (i >= n || !s[i].project_window) continue;
    hmi_window* w = s[i].project_window;
    if (ev.object == kClose) {
      data_node* closing = nullptr;
      for (int32_t k = 0; s[i].variables && k < s[i].variable_count && !closing; ++k)
        if (s[i].variables[k].object_id == kClose) closing = &s[i].variables[k];
      for (int32_t k = 0; s[i].variables && k < s[i].variable_count && !closing; ++k) {
        const int32_t c = s[i].variables[k].code & HMI_CODE_MASK;
        if (c == HMI_CLOSE_WINDOW || c == HMI_CLOSE_WINDOWS_ABOVE) closing = &s[i].variables[k];
      }
      if (closing && closing->name) HMI_SetVariableLong(closing, 1);
      HMI_CloseWindow(s[i].window_id, kMirror);
      hmi_window_stack(&n);
      return n > 0 ? -1 : kClose;
    }
    for (int32_t k = 0; w->objects && k < w->object_count; ++k) {
      hmi_object& o = w->objects[k];
      if (o.window_id == ev.tree && o.object_id == ev.object) XML_do_VariableAction(o.references, o.reference_count);
    }
  }
  return code;
}

QE_API int HMI_WaitForEvent(void) {
  Runtime& rt = runtime();
  for (;;) {
    const int was_on = qe_proto_enabled();
    qe_enable_proto(0);
    int code = qe_check_event();
    if (was_on) qe_enable_proto(1);
    Qe_event ev{};
    bool event = code != -1;
    if (event) {
      qe_get_event_info(&ev);
      if (ev.button == kMouseRight || ev.button == kMouseMiddle) event = false;
    }
    int32_t n = 0;
    hmi_window_entry* s = hmi_window_stack(&n);
    if (event && code == kClose && n <= 1) {
      rt.exit_flag = 1;
      return kClose;
    }
    if (event) qe_write_protoA("Received event: %d", code);
    const int32_t top = n > 0 ? s[n - 1].window_id : -1;
    const int32_t top_rsc = n > 0 ? s[n - 1].resource_id : -1;
    if (!event) {
      HMI_UpdateVariables(0);
    } else {
      if ((top != -1 && ev.tree != top) || ev.rsc != qe_rs_name() || ev.button == kPassOn) return code;
      rt.handled_object = ev.object;
      code = hmi_wait_dispatch(code);
      if (rt.action_target) rt.handled_object = -1;
      HMI_UpdateVariables(0);
      rt.action_target = nullptr;
      rt.handled_object = -1;
    }
    bool still = false;
    s = hmi_window_stack(&n);
    for (int32_t i = n - 1; i >= 0 && !still; --i) still = s[i].window_id == top && s[i].resource_id == top_rsc;
    if (!still) {
      if (n == 0) rt.exit_flag = 1;
      return kWindowClosed;
    }
    if (event) return code;
  }
}

QE_API int HMI_Detach(void) {
  int32_t n = 0;
  hmi_window_entry* s = hmi_window_stack(&n);
  while (n > 0) {
    const int32_t before = n;
    hmi_select_project_resource(s[0].resource_id);
    HMI_CloseWindow(s[0].window_id, kMirror);
    s = hmi_window_stack(&n);
    if (n == before) hmi_pop_window();  // not closable: taken off all the same
    s = hmi_window_stack(&n);
  }
  hmi_free_project_resources();
  detach_middleware();
  return qe_deinit_appl();
}

QE_API void HMI_UpdateVariables(int32_t flags) {
  const uint32_t start = qe_get_ticks();
  Runtime& rt = runtime();
  if (flags & 1) {
    int32_t n = 0;
    hmi_window_entry* s = hmi_window_stack(&n);
    for (int32_t w = 0; w < n; ++w)
      for (int32_t i = 0; s[w].variables && i < s[w].variable_count; ++i) s[w].variables[i].display_state = kStateInvalid;
  }
  if (!rt.error_guard) hmi_refresh_pass();
  qe_flush();
  const uint32_t used = qe_get_ticks() - start;
  if (used < static_cast<uint32_t>(rt.refresh_period_ms)) {
    const int was_on = qe_proto_enabled();
    qe_enable_proto(0);
    qe_tsleep(static_cast<int>(static_cast<uint32_t>(rt.refresh_period_ms) - used));
    if (was_on) qe_enable_proto(1);
  }
}

QE_API int HMI_ExitCondition(void) { return runtime().exit_flag ? 1 : 0; }

}  // extern "C"
