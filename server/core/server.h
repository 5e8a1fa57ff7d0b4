// Start state of the server, kept for the whole run.
#pragma once
#include <cstdint>
#include <string>

namespace qe {

inline constexpr int32_t kServerVersion = 7406;
inline constexpr const char* kVersionString = "Version 7.4.06 Rev 45";
inline constexpr const char* kBuildDate = "Nov  3 2022";
inline constexpr const char* kBuildTime = "16:28:40";

struct ServerState {
  uint32_t start_ticks = 0;
  int32_t ready_value = 0;   // what the ready word holds once the server is up (0 before)
  std::string display;       // final display name
  std::string install_dir;   // installation directory
  int32_t language = -1;
  int32_t double_click_ms = 0;
  int32_t task_slots = 32;
  int32_t event_entries = 100;
  int32_t scale = 0;         // percent, 0 = no scaling
  bool scale_flag = false;
  int32_t alloc_interval_ms = 0;
  bool no_soft_keyboard = false;  // "-ks=0"
  bool soft_keyboard = false;
  bool rd = false;
  bool draw_proto = false;        // dbg2 / dbg3
  bool mem_proto = false;         // dbg3
  bool input_proto = false;       // dbginput
  bool time_stamps = false;       // debug / dbg / dbg3
  bool command_proto = false;     // dbg: a line per executed command and program start
  bool nouser = false;
  bool hardcopy = false;
  bool api_protocol = false;      // the API trace area is up
  bool web_session = false;       // a browser session's instance ("-httpdcmd")
};

ServerState& server_state();

// Starts a program for the server; on failure with keep_running 0 the server shuts down.
int start_program(const std::string& command_line, bool keep_running);
// Writes a protocol line; with time stamps also prints it.
void write_server_proto(long value, const char* text);

// Never returns.
[[noreturn]] void server_main(int argc, char** argv);

}  // namespace qe
