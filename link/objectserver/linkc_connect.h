// QeLinkC's side of a station's connection request: reading and checking it,
// naming the display, and the answer.
#pragma once

#include <cstdint>
#include <string>

#include "link/frames/connect_messages.h"

namespace qe::link {

enum class LinkcRole { kListener, kPortSession, kHandedOver, kSerial };

// The process's settings that the request fills.
struct LinkcSettings {
  LinkcRole role = LinkcRole::kListener;
  std::string serial_port;  // serial mode
  uint32_t answer_version = kOldAnswerVersion;
  uint32_t flags = 0;  // the request's flags, masked
  int forwarder_mode = 2;
  bool no_shutdown = false;
  bool hosts_table_used = true;  // tests can keep the table out
};

LinkcSettings& linkc_settings();

// The values of one accepted request.
struct ConnectRequest {
  uint32_t version = 0;
  uint32_t baud = 0;
  uint32_t flags = 0;  // as sent
  int32_t language = -1;
  std::string language_code;
  std::string host;  // cut at its first "."
  std::string display;
  std::string user, password, command;
};

// Reads the request from the link (socket, or the serial fifo for -1); the
// version, or -1 when it is refused (the caller logs the attack).
long linkc_read_connect_request(int socket, ConnectRequest* request, const char* peer);

// Keeps the request's flags and settings and writes its protocol lines.
void linkc_take_request_settings(const ConnectRequest& request);

// The display name for a station's host text; false when the host cannot
// name a display.
bool linkc_display_name(const std::string& host_text, std::string* host, std::string* display);

// Sends the answer to an accepted request.
long linkc_send_accept(int socket, uint32_t session_port, bool login_due);

}  // namespace qe::link
