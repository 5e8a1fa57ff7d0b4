// QeLinkS's command line: its settings with their defaults, the usage text,
// and the arguments kept for a restart.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qe::link {

// The restart hands the password over here, never on a command line.
inline constexpr char kPasswordVariable[] = "QELINKS_PASSWORD";
inline constexpr int kDefaultLinkTcpPort = 29124;

struct LinksOptions {
  bool serial = false;  // "-s="
  std::string host;  // "-host=", "-connect=", or the serial port
  std::string port_name;
  long port = -1;  // -1: the service "varnok", else the default port
  bool debug = false;
  bool api = false;
  bool no_shutdown = false;  // "-p"
  bool connect_only = false;  // "-connect="
  bool noexit = false, nologo = false, nomsg = false;
  int32_t ppid = 0;  // owner of the status window, byte 392
  bool monitor = false;  // "-m"
  std::string modem_init, modem_dial, modem_hangup, phone;
  long modem_limit_ms = 60000;
  long limit_ms = 20000;  // connection time limit, 0 endless
  long idle_ms = 1000;  // the usage's "5 sec" is not what the program does
  long progress_delay_s = 2;
  long msg_time_ms = 0;
  bool new_connection = false;
  bool restart = false;
  long baud = 0;  // 0: not given
  std::string line_params, protocol;
  bool init_modem = false, init_port = false;
  int32_t reply_pid = 0;  // "-pid="
  int32_t remote_client = -1;  // "remote_nfs" + a character + this number
  std::string remote_command;  // the words after "-e", joined by blanks
  std::vector<std::string> kept;  // the arguments as given, password taken out
  std::string password;  // from "-password=" or the restart's variable
};

LinksOptions& links_options();

bool links_usage_asked(int argc, char** argv);
void links_print_usage();
// "-msg_time=" in milliseconds, read before the program registers.
long links_msg_time(int argc, char** argv);
// Scans the whole command line into links_options(), then blanks the
// password's value in argv so that other users' process lists miss it.
void links_scan_options(int argc, char** argv);

}  // namespace qe::link
