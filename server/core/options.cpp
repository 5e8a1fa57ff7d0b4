#include "options.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "library/trace/debug_channel.h"
#include "qe_types.h"
#include "standin_server.h"

namespace qe {
namespace {

// Number of arguments that options are read from: up to the first "-e".
int option_end(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (argv[i] && std::strcmp(argv[i], "-e") == 0) return i;
  return argc;
}

// The text after "-name"/"/name" in argument `arg`, or null.
const char* after_name(const char* arg, const char* name) {
  if (!arg || (arg[0] != '-' && arg[0] != '/')) return nullptr;
  size_t n = std::strlen(name);
  if (std::strncmp(arg + 1, name, n) != 0) return nullptr;
  return arg + 1 + n;
}

// Task slots rounded up to a multiple of 4, as a row of 8-bit pixels is to whole words.
int32_t round_to_words(int32_t n) { return (n + 3) / 4 * 4; }

// A TASKS value: decimal digits only.
bool parse_count(const char* s, int32_t* out) {
  if (!s || !std::isdigit(static_cast<unsigned char>(*s))) return false;
  *out = static_cast<int32_t>(std::strtol(s, nullptr, 10));
  return true;
}

}  // namespace

int has_option(int argc, char** argv, const char* name) {
  int end = option_end(argc, argv);
  for (int i = 1; i < end; ++i) {
    const char* rest = after_name(argv[i], name);
    if (rest && (*rest == 0 || *rest == '=')) return i;
  }
  return 0;
}

int32_t get_option(int argc, char** argv, const char* name, int32_t* out) {
  int end = option_end(argc, argv);
  for (int i = 1; i < end; ++i) {
    const char* rest = after_name(argv[i], name);
    if (!rest || (*rest != '=' && *rest != ' ')) continue;
    const char* v = rest + 1;
    int32_t value;
    if (std::isdigit(static_cast<unsigned char>(*v)))
      value = static_cast<int32_t>(std::strtol(v, nullptr, 10));
    else if (std::strcmp(v, "off") == 0)
      value = 0;
    else if (std::strcmp(v, "on") == 0)
      value = 1;
    else
      return QE_FAILURE;
    if (out) *out = value;
    return value;
  }
  return QE_FAILURE;
}

const ServerOption kServerOptions[] = {
    {"alloc", nullptr}, {"dbg", nullptr}, {"dbg2", nullptr}, {"dbg3", nullptr}, {"dbginput", nullptr},
    {"display", nullptr}, {"dt", nullptr}, {"design", nullptr}, {"e", nullptr}, {"events", nullptr},
    {"hardcopy", nullptr}, {"ime", nullptr}, {"l", nullptr}, {"pci", nullptr}, {"tasks", nullptr},
    {"?", "-?                     this text"},
    {"debug", "-debug                 diagnostics of every program in the debug window and on stderr"},
    {"host", "-host=<address>        web display instance: the browser's address"},
    {"httpd", "-httpd=<[addr:]port>   serve the web display on this address"},
    {"httpd_idle", "-httpd_idle=<seconds>  web display: end idle sessions after this time"},
    {"httpd_output", "-httpd_output=<KB>     web display: bound of a session's waiting output"},
    {"httpd_per_address", "-httpd_per_address=<n> web display: sessions per address before sign-in"},
    {"httpd_whitelist", "-httpd_whitelist=<f>   web display: file of addresses let in (WebVisu/WhiteList.txt)"},
    {"httpdcmd", "-httpdcmd              run as one web display session (started by -httpd)"},
    {"ks", "-ks=off                no soft keyboard"},
    {"log", "-log                   record the API calls for the log program"},
    {"noinfo", "-noinfo                print no DISPLAY and SARVINT9 lines at start"},
    {"nouser", "-nouser                read no user directory's design and settings"},
    {"proto", "-proto                 record the API calls (as -log)"},
    {"protoall", "-protoall              protocol of every window message"},
    {"ram", "-ram                   display in memory (display name RAM)"},
    {"rd", "-rd                    remote display session"},
    {"scale", "-scale[ <percent>]     scale forms (150 % without a value)"},
    {"showall", "-showall               trace every window message as it is handled"},
    {"softkeyboard", "-softkeyboard          soft keyboard (as USE_SOFTKEYBOARD)"},
    {"stdout", "-stdout=<window>       output window of a starting program"},
    {"vga", "-vga=<width>x<height>  size of the display in memory"},
};
const int kServerOptionCount = static_cast<int>(std::size(kServerOptions));

std::string usage_text() {
  std::string t =
      "Sarvint9 [options]"
      "\n-alloc=<seconds>       memory allocation protocol"
      "\n-dbg                   print time stamps of API functions"
      "\n-dbg2                  protocol of drawing functions"
      "\n-dbg3                  protocol of memory allocation"
      "\n-dbginput              protocol linux input devices"
      "\n-display=<DISPLAY>     Display variable, overwrites DISPLAY environment"
      "\n-dt=<milliseconds>     doubleclicktime"
      "\n-design=<design file>  path to a design file of type *.conf"
      "\n-e [args]              arguments to start a program"
      "\n-events=<max. entries>default == 25"
      "\n-hardcopy              enable hardcopy with <CTRL>+<P>"
      "\n-ime=<progname>        start an input method editor"
      "\n-l=<de><fr><en><jp>... language of the country"
      "\n-pci                   graphics hardware addressed via PCI-bus"
      "\n-tasks=<max tasks>     default == 32 or setenv TASKS=<max tasks>\n"
      "\nenvironment variables:";
  const char* install = std::getenv("SARVINT9");
  t += "\n  SARVINT9=";
  t += install ? install : "(e.g. C:\\SARVINT9)";
  if (const char* path = std::getenv("PATH")) t += std::string("\n  PATH=") + path;
  const char* display = std::getenv("QEDISPLAY");
  t += "\n  DISPLAY=";
  t += display ? display : "home";
  t += "\n  ICONGRADIENT=off     Disable gradient algorithm for icons";
  t += "\n  USER_PATH=" + user_directory();
  t +=
      "\n  USE_SOFTKEYBOARD"
      "\n  Following variables allows to start a program by function key"
      "\n  QE_PRINT"
      "\n  QE_F1       ... QE_F15"
      "\n  QE_SHIFT_F1 ... QE_SHIFT_F15"
      "\n  QE_CTRL_F1  ... QE_CTRL_F15"
      "\n  e.g. export QE_F1=QeManual launches QeManual by <F1>-key\n";
  t += "\nfurther options:";
  for (const ServerOption& o : kServerOptions)
    if (o.usage) t += std::string("\n") + o.usage;
  return t + "\n";
}

void print_usage() {
  // The original waited five seconds so its output window could be read; our
  // output goes to a stream that outlives the process.
  qe_dll_printf("%s", usage_text().c_str());
  std::exit(1);
}

StartOptions read_start_options(int argc, char** argv, const char* tasks_env) {
  StartOptions o;
  int32_t v = 0;
  if (get_option(argc, argv, "alloc", &v) != QE_FAILURE) o.alloc_seconds = v;
  if (get_option(argc, argv, "ks", &v) == 0) o.no_soft_keyboard = true;

  int32_t slots = 32;
  if (parse_count(tasks_env, &v)) slots = v + 1;
  if (get_option(argc, argv, "tasks", &v) != QE_FAILURE) slots = v + 1;
  o.task_slots = round_to_words(slots);

  if (get_option(argc, argv, "events", &v) != QE_FAILURE) o.event_entries = v < 5 ? 5 : v;

  // "-scale" and "-scale=n" both give 150 %; only "-scale n" in one argument names a value.
  if (has_option(argc, argv, "scale")) {
    o.scale = 150;
    o.scale_flag = true;
  } else if (get_option(argc, argv, "scale", &v) != QE_FAILURE) {
    o.scale = v < 100 ? 0 : v;
  }
  return o;
}

std::string first_program_line(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (!argv[i] || std::strcmp(argv[i], "-e") != 0) continue;
    if (i + 1 >= argc || !argv[i + 1]) return {};
    std::string first = argv[i + 1], line;
    if (first.find_first_of("\" \t\r\n") != std::string::npos) return {};
    if (first == "demo" || first == "DeDovu")
      line = "DeDovu";
    else if (first == "DeZuvu" || first == "cmd")
      line = "DeZuvu -m";
    else
      line = first;
    // The line is split again when the program starts: an argument with blanks
    // is quoted, and one with a double quote cannot be carried at all.
    for (int k = i + 2; k < argc; ++k) {
      std::string a = argv[k] ? argv[k] : "";
      if (a.find('"') != std::string::npos) return {};
      bool blank = a.empty() || a.find_first_of(" \t\r\n") != std::string::npos;
      line += blank ? " \"" + a + "\"" : " " + a;
    }
    return line;
  }
  return {};
}

}  // namespace qe
