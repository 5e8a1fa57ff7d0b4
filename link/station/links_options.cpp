#include "link/station/links_options.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "library/trace/debug_channel.h"

namespace qe::link {
namespace {

constexpr const char* kUsage[] = {
    "\nQeLinkS",
    "\nFunction: display redirection and remote file access (Client)",
    "\n\nOptions:",
    "\n-api                    activates API protocol for QeComm",
    "\n-debug",
    "\n-c=[on,off]             switch data compression on/off",
    "\n-e                      remote command line separator",
    "\n                        all following args will be used as remote command string",
    "\n-noexit                 disable cancel and close buttons",
    "\n-nologo                 don't draw initial window",
    "\n-nomsg                  don't draw message window",
    "\n-msg_time=[s]           hide error message and terminate after 's' seconds",
    "\n-p                      don't shutdown connection automatically",
    "\n-restart                restart if connection is broken",
    "\n                        only in combination with -t=0",
    "\n-sp=[s]                 show progress window after n seconds (serial connection)",
    "\n-st=[s]                 shutdown timeout, default == 5 sec",
    "\n-t=[s]                  timeout in seconds, 0 means endless",
    "\n-user=[user]            user name",
    "\n-password=[password]    password",
    "\n\nOptions for serial connections:",
    "\n-baud=[baudrate]        default is 38400",
    "\n-mi=[init string]       Modem init string",
    "\n-md=[dial string]       Modem dial string",
    "\n-mh=[hangup string]     Modem hangup string",
    "\n-mt=[s]                 modem timeout, default == 60 sec",
    "\n-p=[parameter block]    3 parameters, each a character",
    "\n                        1. Byte size: 8, 7, 6",
    "\n                        2. Parity: n, o, e",
    "\n                        3. Stopbits: 1, 2 (1.5 Bit), 3 (2 Bit)",
    "\n-protocol=[type]        no, hardware, xonxoff",
    "\n                        default == no\n",
    "\n-s=[serial port]",
    "\n\nOptions for TCP/IP connections:",
    "\n-host=[hostname]        IP address or name\n",
};

bool is(const char* a, const char* name) { return std::strcmp(a, name) == 0; }

// The value behind `prefix`, or null when `a` does not begin with it.
const char* value(const char* a, const char* prefix) {
  const size_t n = std::strlen(prefix);
  return std::strncmp(a, prefix, n) == 0 ? a + n : nullptr;
}

long number(const char* v) { return std::strtol(v, nullptr, 10); }

// Modem strings given in double quotes lose them.
std::string unquoted(const char* v) {
  std::string s = v;
  if (!s.empty() && s[0] == '"') s = s.size() >= 2 ? s.substr(1, s.size() - 2) : std::string();
  return s;
}

void scan_one(LinksOptions& o, const char* a) {
  const char* v = nullptr;
  if ((v = value(a, "-host="))) o.host = v;
  else if ((v = value(a, "-connect="))) o.host = v, o.connect_only = true;
  else if ((v = value(a, "-port="))) o.port = number(v);
  else if ((v = value(a, "-s="))) o.serial = true, o.port_name = o.host = v;
  else if (is(a, "-debug") || is(a, "-proto_cmds")) o.debug = true;
  else if (is(a, "-api")) o.api = true;
  else if (is(a, "-p")) o.no_shutdown = true;
  else if (is(a, "-noexit")) o.noexit = true;
  else if (is(a, "-nologo")) o.nologo = true;
  else if (is(a, "-nomsg")) o.nomsg = true;
  else if ((v = value(a, "-ppid="))) o.ppid = int32_t(number(v));
  else if (is(a, "-m")) o.monitor = true;
  else if ((v = value(a, "-mi="))) o.modem_init = unquoted(v);
  else if ((v = value(a, "-md="))) o.modem_dial = unquoted(v);
  else if ((v = value(a, "-mh="))) o.modem_hangup = unquoted(v);
  else if ((v = value(a, "-dial="))) o.phone = std::string(v).substr(0, 99);
  else if ((v = value(a, "-mt="))) o.modem_limit_ms = number(v) * 1000;
  else if ((v = value(a, "-t="))) o.limit_ms = number(v) * 1000;
  else if ((v = value(a, "-st="))) o.idle_ms = number(v) * 1000;
  else if ((v = value(a, "-sp="))) o.progress_delay_s = number(v);
  else if ((v = value(a, "-msg_time="))) o.msg_time_ms = number(v) * 1000;
  else if (is(a, "-new_connection")) o.new_connection = true;
  else if ((v = value(a, "-baud="))) o.baud = number(v);
  else if ((v = value(a, "-p="))) o.line_params = v;
  else if ((v = value(a, "-protocol="))) o.protocol = v;
  else if ((v = value(a, "remote_nfs")) && *v && std::isdigit(uint8_t(v[1]))) o.remote_client = int32_t(number(v + 1));
}

}  // namespace

LinksOptions& links_options() {
  static LinksOptions o;
  return o;
}

bool links_usage_asked(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (is(argv[i], "-?")) return true;
  return false;
}

void links_print_usage() {
  qe_dll_printf("%s", kUsage[0]);
  qe_dll_printf("\nVersion: %s, %s", "Version 7.4.06 Rev 45", "2022/11/03");
  for (size_t i = 1; i < sizeof kUsage / sizeof kUsage[0]; ++i) qe_dll_printf("%s", kUsage[i]);
}

long links_msg_time(int argc, char** argv) {
  long ms = 0;
  for (int i = 1; i < argc && !is(argv[i], "-e"); ++i)
    if (const char* v = value(argv[i], "-msg_time=")) ms = number(v) * 1000;
  return ms;
}

void links_scan_options(int argc, char** argv) {
  LinksOptions& o = links_options();
  int i = 1;
  for (; i < argc && !is(argv[i], "-e"); ++i) scan_one(o, argv[i]);
  for (int k = i + 1; k < argc; ++k) o.remote_command += (k > i + 1 ? " " : "") + std::string(argv[k]);
  for (int k = 1; k < argc; ++k) {
    const char* a = argv[k];
    if (is(a, "-init_modem")) o.init_modem = true;
    if (is(a, "-init_port")) o.init_port = true;
    if (const char* v = value(a, "-pid=")) o.reply_pid = int32_t(number(v));
    if (is(a, "-restart")) o.restart = true, o.limit_ms = 0;
  }
  if (!o.modem_dial.empty()) {
    if (o.modem_init.empty()) o.modem_init = "ATM1X4E0&T0";
    if (o.modem_hangup.empty()) o.modem_hangup = "~~~+++~~~ATH0";
    o.phone.clear();
    for (char c : o.modem_dial)
      if (std::isdigit(uint8_t(c)) && o.phone.size() < 99) o.phone += c;
  }
  if (const char* env = std::getenv(kPasswordVariable)) {
    o.password = env;
    ::unsetenv(kPasswordVariable);
  }
  o.kept.clear();
  for (int k = 1; k < argc; ++k) {
    char* v = value(argv[k], "-password=") ? argv[k] + 10 : nullptr;
    if (v && k < i) {
      o.password = v;
      std::memset(v, 0, std::strlen(v));
      continue;
    }
    o.kept.emplace_back(argv[k]);
  }
}

}  // namespace qe::link
