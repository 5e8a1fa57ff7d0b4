// QeLinkS's start-up: options, registration with the local server, the wait
// for other connecting stations, the TCP connection, QeLinkC's answer and
// the session.
#include "link/station/links_main.h"

#include "link/station/links_dispatch.h"

#include "library/connection/error_report.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "library/connection/connect.h"
#include "library/core/signals.h"
#include "library/objects/dialogs.h"
#include "library/objects/plain_text.h"
#include "library/resources/resources.h"
#include "library/trace/trace.h"
#include "library/transport/api_area.h"
#include "link/frames/link_log.h"
#include "link/station/links_connect.h"
#include "link/station/links_frames.h"
#include "link/station/links_options.h"
#include "link/station/links_requests.h"
#include "link/station/links_serial.h"
#include "link/station/links_session.h"
#include "link/station/links_station.h"
#include "link/station/links_tcp.h"
#include "link/station/links_status.h"
#include "platform/process.h"

namespace qe::link {
namespace {

char g_program_name[] = "QeLinkS";

// A session port outside the TCP range is no answer QeLinkC gives.
bool valid_port(uint32_t port) { return port >= 1 && port <= 65535; }

// Loads the station's resource; false without an installation directory. A
// missing or damaged resource leaves the station without windows.
bool load_resource() {
  const std::string install = find_install_dir();
  if (install.empty()) {
    qe::dialogbox_as_is("QeLinkS:    Can't open resourcefile QeLinkS\n", 0x8002, 9, 0, 0);
    return false;
  }
  links_status_load(install + "/RSC/QeLinkS");
  return true;
}

// Connects, sends the request and reads the answer, following QeLinkC to a
// session port. False when the attempt failed.
bool open_link(int argc, char** argv, ReplyResult* reply) {
  const LinksOptions& o = links_options();
  long session_port = 0;
  for (;;) {
    if (links_connect_tcp(o.host, session_port) != TcpResult::kConnected) return false;
    links_connect().port_given = o.port > 0 || session_port > 0;
    qe_write_protoA("\fsend_header()");
    send_header(argc, argv);
    qe_write_protoA("\x9d" "done");
    if (o.connect_only) {
      links_close();
      links_set_task_text("");
      links_exit(0);
      return false;
    }
    *reply = links_read_reply();
    if (reply->outcome != ReplyOutcome::kReconnect) return reply->outcome != ReplyOutcome::kRefused;
    if (!valid_port(reply->port)) {
      links_log("\x9dReceived wrong answer: port %lu", static_cast<unsigned long>(reply->port));
      return false;
    }
    session_port = long(reply->port);
  }
}

}  // namespace

int links_main(int argc, char** argv) {
  LinksStation& s = links_station();
  if (argc < 1) return 1;
  argv[0] = g_program_name;
  if (links_usage_asked(argc, argv)) {
    links_print_usage();
    return 0;
  }
  links_options().msg_time_ms = links_msg_time(argc, argv);
  // The password leaves argv before anything, the registration's protocol
  // line included, can show it.
  links_scan_options(argc, argv);
  const LinksOptions& o = links_options();
  links_connect().password = o.password;
  const int index = qe_init_appl(argc, argv);
  if (index <= 0) return 1;
  // A refused request of a proxy is the client's to show, at its own end: a
  // box here would hold the station's one thread and with it the link. The
  // callback only notes the refusal for the answer.
  qe_error_action(QE_ERROR_CALLBACK, links_note_refusal);
  s.start_ms = qe_get_ticks();
  s.own_pid = int32_t(platform::current_process_id());
  links().own_index = index;
  links().debug = o.debug;
  links_clear_request_set();
  links_wait_for_connecting(nullptr);
  links_set_connection_name("");
  links_set_task_text("connecting");
  if (!load_resource()) {
    links_set_task_text("");
    qe_deinit_appl();
    return 1;
  }
  if (o.ppid) std::memcpy(links_own_bytes() + kEntryOwner, &o.ppid, 4);
  links_log("QeLinkS %s", "Version 7.4.06 Rev 45");
  links_wait_for_connecting(&o.host);
  if (o.remote_client >= 0) links_log("remote_nfs client %d", int(o.remote_client));
  if (o.init_modem || o.init_port) links_settings_dialog_use(argc, argv);
  links_remote_exec(argc, argv, load_resource);
  // On a serial line signal 2 is left alone: the waits poll for requests.
  if (!o.serial) links_install_signal_handler();
  ReplyResult reply;
  if (!(o.serial ? links_serial_link(argc, argv, &reply) : open_link(argc, argv, &reply))) {
    links_end_attempt();
    return 1;
  }
  if (!links_session_setup(reply.outcome == ReplyOutcome::kTooOld ? reply.message : std::string())) return 1;
  links_session();
  return 0;
}

}  // namespace qe::link
