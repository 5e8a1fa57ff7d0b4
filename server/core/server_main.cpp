#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "api_area_server.h"
#include "command_table.h"
#include "core_tables.h"
#include "pending_press.h"
#include "pointer_pump.h"
#include "poll_input.h"
#include "library/trace/debug_channel.h"
#include "server/core/focus_rules.h"
#include "server/core/key_injection.h"
#include "server/core/modal_focus.h"
#include "server/core/window_stack.h"
#include "server/core/special_keys.h"
#include "server/win32/keyboard.h"
#include "server/forms/button_event.h"
#include "server/forms/object_event.h"
#include "server/win32/debug_window.h"
#include "server/win32/delayed_redraw.h"
#include "server/text/font_cache.h"
#include "server/objects/lookup.h"
#include "server/render/server_palette.h"
#include "server/win32/system_colors.h"
#include "server/win32/display_open.h"
#include "event_queue.h"
#include "exception_report.h"
#include "design_colors.h"
#include "design_load.h"
#include "library/core/fifo.h"
#include "library/core/heap.h"
#include "library/resources/languages.h"
#include "main_loop.h"
#include "window_stack.h"
#include "library/core/modules.h"
#include "options.h"
#include "platform/named_mutex.h"
#include "library/core/programs.h"
#include "qe_types.h"
#include "request_loop.h"
#include "server.h"
#include "server_proto.h"
#include "library/core/signals.h"
#include "standin_server.h"
#include "server/objects/language_tables.h"
#include "server/objects/resources.h"
#include "server/vector/geometry.h"
#include "server/web/web_server.h"
#include "server/web/web_state.h"
#include "server/vector/gbox/animation_list.h"
#include "standin_server_library.h"
#include "tasks.h"
#include "server/objects/text_queries.h"

namespace qe {
namespace {

constexpr int kDelayedRedrawFifo = 8000;  // 1000 records

// The display's mutex, named by the server's pid; it lives as long as the server.
std::unique_ptr<platform::NamedMutex>& display_mutex() {
  static auto* m = new std::unique_ptr<platform::NamedMutex>;
  return *m;
}

void remove_display_mutex() { platform::NamedMutex::remove(std::to_string(getpid())); }

const char* option_value(int argc, char** argv, const char* prefix) {
  const char* found = nullptr;
  size_t n = std::strlen(prefix);
  for (int i = 1; i < argc && std::strcmp(argv[i], "-e") != 0; ++i)
    if (std::strncmp(argv[i], prefix, n) == 0) found = argv[i] + n;
  return found;
}

// Display name: QEDISPLAY (set by "-display=" too), "RAM" with "-ram", "WEB:<pid>"
// or the "-host=" value for a web-display instance.
std::string choose_display(int argc, char** argv) {
  if (const char* d = option_value(argc, argv, "-display=")) setenv("QEDISPLAY", d, 1);
  const char* env = std::getenv("QEDISPLAY");
  std::string name = env && *env ? env : "home";
  if (has_option(argc, argv, "ram")) {
    name = "RAM";
    if (has_option(argc, argv, "httpdcmd")) {
      const char* host = option_value(argc, argv, "-host=");
      name = host && *host ? host : "WEB:" + std::to_string(getpid());
    }
    setenv("QEDISPLAY", name.c_str(), 1);
  }
  return name;
}

// Programs are found beside the server first: its own directory is BIN32 of
// an installation.
void set_up_paths(const std::string& install) {
  if (!install.empty() && !std::getenv("SARVINT9")) setenv("SARVINT9", install.c_str(), 1);
  char exe[4096];
  ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n <= 0) return;
  std::string dir(exe, static_cast<size_t>(n));
  dir = dir.substr(0, dir.rfind('/'));
  const char* path = std::getenv("PATH");
  std::string old = path ? path : "";
  if (old.find(dir) != std::string::npos) return;
  std::string value = old.empty() ? dir : dir + ":" + old;
  setenv("PATH", value.c_str(), 1);
}

void read_debug_flags(int argc, char** argv, ServerState& st) {
  if (has_option(argc, argv, "dbg2")) {
    st.draw_proto = true;
  } else if (has_option(argc, argv, "dbg3")) {
    st.draw_proto = st.mem_proto = st.command_proto = st.time_stamps = true;
  }
  st.input_proto = has_option(argc, argv, "dbginput") != 0;
  if (has_option(argc, argv, "debug") || has_option(argc, argv, "dbg")) st.time_stamps = true;
  if (has_option(argc, argv, "dbg")) st.command_proto = true;
  // Protocol lines reach standard error without a debug window only when asked for.
  set_debug_protocol_echo(has_option(argc, argv, "dbg") || has_option(argc, argv, "dbg2") ||
                          has_option(argc, argv, "dbg3"));
  st.nouser = has_option(argc, argv, "nouser") != 0;
}

void fill_server_version(task_entry* server) {
  server->version = static_cast<int16_t>(kServerVersion);
  char text[128];
  std::snprintf(text, sizeof text, "Version %d, %s, %s\n", kServerVersion, kBuildDate, kBuildTime);
  // Behind the short name, inside the name field (bytes 64..251).
  char* at = reinterpret_cast<char*>(server) + 64;
  std::strncpy(at, text, 252 - 64 - 1);
}

}  // namespace

ServerState& server_state() {
  static ServerState s;
  return s;
}

void write_server_proto(long value, const char* text) {
  char started[128];
  if (!text) {
    std::snprintf(started, sizeof started, "Sarvint9 %s started", kVersionString);
    text = started;
  }
  ServerState& st = server_state();
  if (st.api_protocol) write_protocol_line(text);
  if (!st.time_stamps) return;
  const char* display = std::getenv("QEDISPLAY");
  if (display && std::strcmp(display, "home") != 0) std::printf("%s ", display);
  std::printf("%ld (%ld): %s\n", static_cast<long>(qe_get_ticks() - st.start_ticks), value, text);
  std::fflush(stdout);
}

int start_program(const std::string& line, bool keep_running) {
  ServerState& st = server_state();
  if (st.command_proto) {
    std::string proto = "qe_system(\"" + line + "\")";
    write_server_proto(0, proto.c_str());
  }
  if (line.rfind("VeZU", 0) == 0) qe_dll_printf("Sarvint9: starting VeZU\n");
  int r = qe_systemA(line.c_str(), static_cast<int>(0x80000001u));
  if (r == -1) {
    qe_dll_printf("Sarvint9: qe_system(%s) failed, %s\n", line.c_str(), std::strerror(errno));
    if (!keep_running) server_shutdown();
  }
  return r;
}

// What the event writer learns from the object model; the pointer, focus and
// window-stack sources join when those parts exist.
static void connect_event_sources() {
  EventSources& e = event_sources();
  e.state_flag = state_flag;
  e.current_resource = current_rsc;
  e.wait = wait_for_event;
  e.object_type = [](int32_t tree, int32_t object) -> int32_t {
    obj_rec* o = find_obj(tree, object);
    return o ? o->typ : -1;
  };
  // The keyboard's part: the focus window, the modal refocus, the special
  // keys and the modifiers held.
  e.focus_window = []() -> int32_t {
    const window_rec* w = find_focus_window();
    return w ? w->window : -1;
  };
  e.refocus_modal_window = refocus_modal_window;
  e.handle_special_key = handle_special_key;
  e.modifiers = []() -> uint32_t {
    return (key_state(platform::vk::kMenu) ? 0x10000u : 0) | (key_state(platform::vk::kControl) ? 0x20000u : 0) |
           (key_state(platform::vk::kShift) ? 0x40000u : 0);
  };
  e.object_held = [] { return pressed_state().pending; };
  e.long_press_object = [] { return dispatch_state().long_press_object; };
  connect_key_injection(e);
}

void server_main(int argc, char** argv) {
  ServerState& st = server_state();
  InitAppl();
  // "-debug" anywhere on the line, after "-e" too, shows the diagnostics of
  // every program of the machine in the debug window and on the server's
  // standard error.
  bool debug = false;
  for (int i = 1; i < argc; ++i) debug = debug || std::strcmp(argv[i], "-debug") == 0;
  if (debug) debug_channel_open_reader(stderr);
  qe_dll_printf("Sarvint9 Server\n");
  qe_dll_printf("%s, %s, %s\n", kVersionString, kBuildDate, kBuildTime);
  st.start_ticks = qe_get_ticks();
  if (qe_get_version() != kServerVersion)
    qe_dll_printf("Sarvint9: shared library module \"qe_csl\" (V%ld) doesn't fit server version\n",
                  static_cast<long>(qe_get_version()));
  if (has_option(argc, argv, "?")) print_usage();

  const char* tasks_env = std::getenv("TASKS");
  StartOptions o = read_start_options(argc, argv, tasks_env);
  st.alloc_interval_ms = o.alloc_seconds * 1000;
  static char program_name[] = "Sarvint9";
  argv[0] = program_name;
  st.no_soft_keyboard = o.no_soft_keyboard;
  st.task_slots = o.task_slots;
  st.event_entries = o.event_entries;
  st.rd = has_option(argc, argv, "rd") != 0;
  st.web_session = has_option(argc, argv, "httpdcmd") != 0;
  read_web_options(argc, argv);

  st.display = choose_display(argc, argv);
  st.scale = o.scale;
  st.scale_flag = o.scale_flag;
  if (st.scale_flag) set_state_flag(kFlagScaleOption);
  qe_set_displayname(st.display.c_str());

  st.install_dir = get_rscpath();
  set_up_paths(st.install_dir);

  display_mutex() = platform::NamedMutex::create(std::to_string(getpid()));
  if (!display_mutex()) qe_dll_printf("CreateMutexA() failed, %s\n", std::strerror(errno));
  else std::atexit(remove_display_mutex);
  install_exception_report();
  install_termination_handler();

  create_api_area(argc, argv);
  read_debug_flags(argc, argv, st);

  if (!has_option(argc, argv, "noinfo")) {
    qe_dll_printf("DISPLAY = %s\n", st.display.c_str());
    if (!st.install_dir.empty()) qe_dll_printf("SARVINT9 = %s\n", st.install_dir.c_str());
  }
  st.hardcopy = has_option(argc, argv, "hardcopy") != 0;
  st.soft_keyboard = has_option(argc, argv, "softkeyboard") || std::getenv("USE_SOFTKEYBOARD");
  fill_server_version(server_area().entry(0));

  init_core_tables();
  make_sqrt_table();
  create_design_record();
  error_word = -1;
  load_design_file("");
  if (DesignRecord* record = design_record()) record->header.caption_height_2 = record->header.caption_height = 20;
  open_display(argc, argv);  // also puts the hidden window's record at the stack's bottom
  _InitDisplay(0, debug ? 1 : 0, nullptr);
  std::string design = find_design_file(argc, argv);
  if (design.empty())
    choose_theme();
  else
    load_design_file(design.c_str());
  apply_design_colors();
  apply_system_colors();
  change_language(st.language);
  if (const char* lang = option_value(argc, argv, "-l=")) {
    int32_t id = qe_get_lang_id(lang);
    if (id >= 0) st.language = id;
  }

  init_api_table();
  connect_event_sources();
  release_design_record();

  int32_t dt = 0;
  if (get_option(argc, argv, "dt", &dt) != QE_FAILURE) st.double_click_ms = dt;
  delayed_redraw_fifo() = qe_fifo_create(kDelayedRedrawFifo);
  main_loop_hooks().delayed_redraws = run_delayed_redraws;
  main_loop_hooks().animate = AnimateFromList;
  // Clients wait for this word: from here on requests are served.
  st.ready_value = static_cast<int32_t>(st.start_ticks ? st.start_ticks : 1);
  *server_area().ready_word() = st.ready_value;
  change_language(st.language);

  start_web_display(argc, argv);
  // While the first program starts, its registration is served.
  _qe_set_system_wait_proc(accept_all_connects);
  std::string first = first_program_line(argc, argv);
  if (!first.empty()) start_program(first, false);
  _qe_set_system_wait_proc(nullptr);

  main_loop_hooks().supervise = supervise_tasks;
  main_loop_hooks().pending_press = check_pending_press;
  connect_pointer_input();
  set_current_task(0);
  update_display_list(1, argv[0]);
  reset_fonts();
  main_loop();
}

}  // namespace qe
