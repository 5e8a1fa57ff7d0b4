// The station's side of opening a link: sending the connection request and
// reading QeLinkC's answer, and the login line.
#pragma once

#include <cstdint>
#include <string>

namespace qe::link {

// What the station knows about the link it opens and keeps from the answers.
struct LinksConnect {
  std::string connection_name;  // the host it connects to; byte 256 of its task entry
  long baud = 38400;  // serial link
  bool port_given = false;  // "-port=": connected straight to a session
  bool killed_once = false;  // the kill marker went out after a wrong answer
  bool login_due = false;  // the answer was "ol"
  bool new_layout = false;  // the executors' current field layout
  uint32_t settings = 0;  // reply flags, only ever switched on
  int32_t link_version = 0;
  std::string user = "anonymous", password;
  std::string command;  // without trailing blanks
};

LinksConnect& links_connect();

// Composes the connection request from the station's arguments (argv[0] is
// the program) and sends it raw on the current link.
void send_header(int argc, const char* const* argv);

enum class ReplyOutcome {
  kAccepted,  // the session set-up follows
  kReconnect,  // connect again to `port`
  kTooOld,  // link version below 5000: `message` is the version message
  kRefused,  // wrong answer, timeout or failed read: the attempt ends
  kSetUpAgain,  // serial: set the link up again after `delay_ms`
};

struct ReplyResult {
  ReplyOutcome outcome = ReplyOutcome::kRefused;
  uint32_t port = 0;
  uint32_t delay_ms = 0;
  std::string message;
};

// Reads and acts on QeLinkC's answer to the request just sent.
ReplyResult links_read_reply();

// Sends the login line and reads the answer: 1 "ok", 0 "ol", -1 anything
// else or a failed read.
int links_send_login(const std::string& user, const std::string& password);

}  // namespace qe::link
