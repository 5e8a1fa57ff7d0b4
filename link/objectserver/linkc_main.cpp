// QeLinkC's start-up: the command line, the environment, and the role the
// process plays.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "library/connection/display_name.h"
#include "library/core/paths.h"
#include "library/resources/languages.h"
#include "link/frames/link_log.h"
#include "link/objectserver/linkc_frames.h"
#include "link/objectserver/linkc_program.h"
#include "link/objectserver/linkc_serial.h"
#include "link/objectserver/linkc_session.h"
#include "link/objectserver/linkc_tasks.h"
#include "platform/named_mutex.h"
#include "server/core/options.h"
#include "server/core/server.h"
#include "server/objects/lookup.h"

namespace qe::link {
namespace {

constexpr size_t kArgumentString = 255;
constexpr int kStateFlagResourcesFromDisk = 98;

bool anywhere(int argc, char** argv, const char* exact) {
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], exact) == 0) return true;
  return false;
}

// The value of the first argument before "-e" that begins with `prefix`.
const char* before_e(int argc, char** argv, const char* prefix) {
  for (int i = 1; i < argc && std::strcmp(argv[i], "-e") != 0; ++i)
    if (std::strncmp(argv[i], prefix, std::strlen(prefix)) == 0) return argv[i] + std::strlen(prefix);
  return nullptr;
}

void take_arguments(int argc, char** argv, bool session) {
  LinkcProgram& p = linkc_program();
  if (!session) std::fputs(linkc_banner().c_str(), stdout);
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "-?") == 0) {
      std::fputs(linkc_usage().c_str(), stdout);
      std::exit(1);
    }
    p.args.emplace_back(argv[i]);
    p.argument_string += argv[i];
    p.argument_string += ' ';
  }
  if (p.argument_string.size() > kArgumentString) p.argument_string.resize(kArgumentString);
}

// The listener's mutex named by its pid; a session makes its own with its area.
void make_mutex() {
  static std::unique_ptr<platform::NamedMutex> mutex;
  mutex = platform::NamedMutex::create(std::to_string(getpid()));
  if (!mutex) {
    std::printf("CreateMutexA() failed, errno=%d\n", errno);
    return;
  }
  std::atexit([] { platform::NamedMutex::remove(std::to_string(getpid())); });
}

int32_t task_slots(int argc, char** argv) {
  int32_t slots = 32;
  if (const char* env = std::getenv("TASKS"); env && std::atoi(env) > 0) slots = std::atoi(env) + 1;
  int32_t n = 0;
  if (get_option(argc, argv, "tasks", &n) != QE_FAILURE && n > 0) slots = n + 1;
  return (std::min(slots, 4096) + 3) / 4 * 4;
}

void take_display(int argc, char** argv) {
  LinkcProgram& p = linkc_program();
  ServerState& st = server_state();
  if (const char* d = before_e(argc, argv, "-display="); d && *d) {
    st.display = d;
  } else {
    st.display = p.display_at_start.empty() ? "home" : p.display_at_start;
  }
  set_display_name(st.display.c_str());
  if (p.port != -1) linkc_create_api_area(argc, argv);
}

void take_installation(bool listener) {
  LinkcProgram& p = linkc_program();
  p.install_dir = install_dir();
  if (p.install_dir.empty()) {
    linkc_log("Can't find 'SARVINT9' installation directory");
    return;
  }
  server_state().install_dir = p.install_dir;
  if (listener) linkc_log("SARVINT9 = %s", p.install_dir.c_str());
  const char* path = std::getenv("PATH");
  if (path && std::strstr(path, p.install_dir.c_str())) return;
  std::string value = p.install_dir + "/BIN32";
  if (path) value += std::string(":") + path;
  ::setenv("PATH", value.c_str(), 1);
}

void take_switches(int argc, char** argv) {
  LinkcProgram& p = linkc_program();
  for (int i = 1; i < argc && std::strcmp(argv[i], "-e") != 0; ++i) {
    if (std::strncmp(argv[i], "-l=", 3) != 0) continue;
    const int id = qe_get_lang_id(argv[i] + 3);
    if (id < 0) continue;
    p.language = id;
    p.language_option = argv[i] + 3;
  }
  if (anywhere(argc, argv, "-p")) {
    linkc_settings().no_shutdown = true;
    linkc_tasks().keep_session = true;
  }
  p.debug = anywhere(argc, argv, "-debug") || anywhere(argc, argv, "-proto_cmds");
  linkc().debug = p.debug;
  p.rd = anywhere(argc, argv, "-rd");
  if (p.rd) {
    server_state().rd = true;
    set_state_flag(kStateFlagResourcesFromDisk);
  }
  p.log = anywhere(argc, argv, "-log");
  int32_t events = 0;
  if (get_option(argc, argv, "events", &events) != QE_FAILURE) p.events = events;
}

bool serial_requested(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (std::strncmp(argv[i], "-s=", 3) == 0) return true;
  return false;
}

[[noreturn]] void run_handed_over(int argc, char** argv) {
  LinkcProgram& p = linkc_program();
  linkc_settings().role = LinkcRole::kHandedOver;
  int socket = 3;
  if (const char* v = before_e(argc, argv, "-socket=")) socket = std::atoi(v);
  linkc_log("inpuT = outpuT = %d", socket);
  linkc_setup(socket, nullptr);
  linkc().largest_transfer = kLinkcMaxSlice;
  linkc_handed_over_request(&p.request);
  if (linkc_after_request(socket, 0)) linkc_run_session(socket);
  std::exit(1);
}

}  // namespace

LinkcProgram& linkc_program() {
  static LinkcProgram p;
  return p;
}

int linkc_main(int argc, char** argv) {
  static char name[] = "QeLinkC";
  if (argc > 0) argv[0] = name;
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  std::setvbuf(stdin, nullptr, _IONBF, 0);
  LinkcProgram& p = linkc_program();
  const bool session = has_option(argc, argv, "port") != 0;
  take_arguments(argc, argv, session);
  if (const char* d = std::getenv("QEDISPLAY")) p.display_at_start = d;
  int32_t port = -1;
  if (get_option(argc, argv, "port", &port) != QE_FAILURE) p.port = port;
  const bool serial = serial_requested(argc, argv);
  // A serial session's area brings the mutex named by the pid.
  if (p.port == -1 && !serial) make_mutex();
  p.task_slots = task_slots(argc, argv);
  server_state().task_slots = p.task_slots;
  take_display(argc, argv);
  take_installation(p.port == -1 && !serial);
  take_switches(argc, argv);
  if (serial) linkc_run_serial(argc, argv);
  if (p.port == kHandedOverPort) run_handed_over(argc, argv);
  linkc_settings().role = p.port == -1 ? LinkcRole::kListener : LinkcRole::kPortSession;
  const int listen_socket = linkc_listen();
  if (listen_socket < 0) return 1;
  p.argument_string.clear();
  linkc_session().listen_socket = p.port == -1 ? -1 : listen_socket;
  const int socket = linkc_accept_loop(listen_socket);
  linkc_run_session(socket);
}

}  // namespace qe::link
