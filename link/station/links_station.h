// The QeLinkS process: its state word, its own task entry in the local
// server's table, the log and message list, and the endings.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "library/transport/api_area.h"

namespace qe::link {

enum class StationState { kStarting, kNormal, kBusy };

// Byte offsets of the station's fields in its own task entry.
inline constexpr size_t kEntryTaskText = 128;  // UTF-16, 64 units
inline constexpr size_t kEntryConnection = 256;  // 60 bytes, 8-bit
inline constexpr size_t kEntryConnectionSize = 60;
inline constexpr size_t kEntryBaudText = 280;
inline constexpr size_t kEntryAddress = 316;
inline constexpr size_t kEntryProtoDone = 347;
inline constexpr size_t kEntryOwner = 392;
inline constexpr size_t kEntryLinkOwner = 412;

inline constexpr int kTextNotFound = 8;
inline constexpr int kTextLinkLost = 12;
inline constexpr int kTextTooOld = 15;
inline constexpr int kTextFailed = 16;
inline constexpr int kTextConnecting = 17;
inline constexpr int kTextRefused = 29;
inline constexpr int kTextCannotStart = 30;

struct LinksStation {
  StationState state = StationState::kStarting;
  uint32_t start_ms = 0;
  uint32_t attempt_ms = 0;  // when the latest connection attempt began
  int32_t own_pid = 0;
  bool session_started = false;
  bool kill_pending = false;
  bool status_closed = false;  // the user closed the status window
  bool trace_printing = false;
  bool idle_timer = false;
  bool raw_stopped = false;
  bool quiet_end = false;  // the attempt ended by the user: no status text
  bool status_shown = false;  // the failure's status text is shown already
  bool window_shown = false;
  int end_text = 16;  // 29 once a connection was refused
  int socket = -1;  // the TCP connection socket
  int path_id = -1;  // the host's remote path prefix
  uint8_t address[4] = {};
  std::vector<std::string> messages;  // the status window's message list
  std::string status_message;  // kept for the status text of a kill
  long connections = 0;  // proxy registrations of this session
  std::vector<uint8_t> answers;  // the session's answer work buffer
};

LinksStation& links_station();

// The station's own entry; a private one while it is not registered.
task_entry* links_own_entry();
uint8_t* links_own_bytes();
void links_set_task_text(const char* text);
std::string links_task_text(const task_entry& e);
void links_set_connection_name(const std::string& name);
std::string links_connection_name(const task_entry& e);
// Live QeLinkS entries other than this one.
std::vector<const task_entry*> links_other_stations();
// Waits (100 ms steps) while another station shows "connecting"; with a
// name, only one connecting to that name counts.
void links_wait_for_connecting(const std::string* name);
long links_count_clients();
long links_count_stations();

void links_log(const char* format, ...) __attribute__((format(printf, 1, 2)));
void links_log_line(const char* text);
// "<name>() failed, errno = <error>, <text>"; the text is the system's
// unless given.
void links_report_error(const char* name, int error, const char* text = nullptr);
int links_poll_user();

int32_t links_select_task(int32_t pid);
void links_close();
int links_remote_dir(char* buffer, size_t size);
// Signal 2 serves the requests of the station's programs.
void links_install_signal_handler();

int links_link_lost(int resource, int text, const char* argument);
void links_fatal(int n);
void links_end(int32_t signal);
// The end of a failed connection attempt.
void links_end_attempt();
// Ends the process after deregistering; tests in one process return instead.
void links_exit(int code);

}  // namespace qe::link
