// The station's session: its set-up after QeLinkC accepted, the loop that
// takes command records off the link, batches run inside a request, and the
// choice of the library's current task.
#include "link/station/links_session.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <cstdio>

#include "library/core/modules.h"
#include "library/events/events.h"
#include "library/text/text_internal.h"
#include "library/trace/trace.h"
#include "library/transport/transport.h"
#include "link/station/links_connect.h"
#include "link/station/links_dispatch.h"
#include "link/station/links_frames.h"
#include "link/station/links_options.h"
#include "link/station/links_station.h"
#include "link/station/links_proxy.h"
#include "link/station/links_status.h"

namespace qe::link {
namespace {

constexpr long kAnswerBuffer = 100000;
constexpr long kTransferMemory = 131072;
constexpr int32_t kTooOldMode = 0x50101;
constexpr int32_t kNextRecord = 0x101;
constexpr int32_t kFirstCommandGone = 174;
constexpr int32_t kSetTaskName = 173;
constexpr int kProtoStationIndex = 47;
constexpr int32_t kBatchBelow = 240;

// Text formatting stays off while a record executes: its texts arrive as sent.
class FormattingOff {
 public:
  FormattingOff() : saved_(qe_set_text_formating(-1)) { qe_set_text_formating(0); }
  ~FormattingOff() { qe_set_text_formating(saved_); }

 private:
  int saved_;
};

void end_on_kill() {
  if (links_station().kill_pending) links_end(257);
}

}  // namespace

bool links_session_setup(const std::string& version_message) {
  LinksStation& s = links_station();
  LinksLink& l = links();
  LinksConnect& c = links_connect();
  s.state = StationState::kNormal;
  if (!version_message.empty()) {
    const std::u16string line = links_status_text_of(kTextTooOld, nullptr);
    links_status_connection_text(line + std::u16string(version_message.begin(), version_message.end()));
    links_show_status(kTextTooOld, version_message.c_str());
    links_kill(kTooOldMode);
    links_exit(links_failure_mode(kTooOldMode) ? 1 : 0);
    return false;
  }
  links_set_connection_name(c.connection_name);
  // Behind the connection name's 60 bytes, which clear it.
  if (l.comm) {
    const long baud = c.baud < 1200 ? 9600 : c.baud;
    std::snprintf(links_own_entry()->redirect, sizeof links_own_entry()->redirect, "%ld", baud);
  }
  if (!qe_shared_memory_open(("qelinks_" + c.connection_name).c_str()) && !qe_create_shared_memory(("qelinks_" + c.connection_name).c_str(), kTransferMemory, 0))
    links_log("qelinks_%s not created", c.connection_name.c_str());
  if (l.recv_socket != -1) {
    const int on = 1;
    ::setsockopt(l.recv_socket, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on);
    ::setsockopt(l.recv_socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  }
  if (c.login_due && links_login() != 1) {
    links_log("login failed");
    links_end_attempt();
    return false;
  }
  return true;
}

void links_session() {
  LinksStation& s = links_station();
  LinksLink& l = links();
  s.answers.assign(kAnswerBuffer, 0);
  qe_catch_events(0);
  links_show_status(0, "");
  links_set_task_text("connected");
  if (links_count_clients() > 0) links_hide_status_window();
  s.session_started = true;
  bool very_first = true;
  bool frame_start = true;
  while (!l.shutting_down) {
    if (request_header* own = _qe_get_modul_addr()) {
      own->status = 0;
      reinterpret_cast<task_module*>(own)->events.flag = 6;
    }
    if (l.in.left() < 4) {
      qe_flush();
      uint8_t* done = links_own_bytes() + kEntryProtoDone;
      if (*done != 255) {
        const int32_t index = l.own_index;
        qe_write_proto_ctrl(kProtoStationIndex, &index, nullptr, 0);
        *done = 255;
      }
      frame_start = true;
    }
    // Every record of a frame is its sender's.
    int32_t task_word = l.last_sender;
    const int32_t command = links_next_command(&task_word, kNextRecord);
    if (command == -1) continue;
    if (very_first && command == kFirstCommandGone)
      links_link_lost(0, kTextCannotStart, links_options().remote_command.c_str());
    very_first = false;
    {
      FormattingOff off;
      links_dispatch_request(command, task_word, command == kSetTaskName ? 0 : frame_start ? 1 : 0);
      frame_start = false;
    }
    end_on_kill();
  }
}

void links_run_batch(int32_t command, int32_t task_word) {
  LinksLink& l = links();
  FormattingOff off;
  const FrameBuilder saved = l.out;
  l.out.clear();
  for (;;) {
    links_dispatch_request(command, task_word, -1);
    if (l.in.left() < 4 || l.shutting_down || links_peek_u32() >= kBatchBelow) break;
    command = links_next_command(&task_word, kNextRecord);
  }
  l.out = saved;
  end_on_kill();
}

int32_t links_select_task(int32_t pid) {
  const task_entry* table = qe_get_task_table();
  LinksLink& l = links();
  if (!table || l.own_index <= 0) return -1;
  if (pid == links_station().own_pid) {
    links_use_task(l.own_index);
    return pid;
  }
  const int32_t t = links_find_proxy(pid);
  links_use_task(t > 0 ? t : l.own_index);
  return t > 0 ? pid : -1;
}

}  // namespace qe::link
