#include "link/station/links_serial.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "library/connection/connect.h"
#include "library/core/fifo.h"
#include "library/core/modules.h"
#include "library/core/programs.h"
#include "library/core/signals.h"
#include "library/events/events.h"
#include "library/trace/trace.h"
#include "library/transport/messages.h"
#include "library/transport/transport.h"
#include "link/frames/link_log.h"
#include "link/station/links_comm_state.h"
#include "link/station/links_frames.h"
#include "link/station/links_options.h"
#include "link/station/links_station.h"
#include "link/station/standin_links_settings.h"
#include "link/station/links_status.h"
#include "platform/clock.h"
#include "platform/process.h"

namespace qe::link {
namespace {

constexpr int kPidSteps = 20;
constexpr uint32_t kLineWaitMs = 10000;
constexpr uint32_t kModemSettleMs = 2000;
constexpr size_t kBaudReportMax = 20;
constexpr long kUnknownModemBaud = 38400;
constexpr long kLowestBaud = 1200;
constexpr uint32_t kStopWaitMs = 5000;
constexpr int32_t kSignalTerminate = 22;
constexpr long kReplyBuffer = 2000;
constexpr size_t kReplyPhone = 100, kReplyInit = 200, kReplyDial = 300, kReplyHangUp = 400, kReplyArguments = 500;

constexpr int kTextStartFailed = 4, kTextModemTimeLimit = 5, kTextModemInit = 6, kTextOpen = 7,
              kTextBusy = 18, kTextNoCarrier = 19, kTextNoDialTone = 20, kTextError = 21, kTextInterface = 22,
              kTextLineTimeLimit = 23;

// QeComm's reports, searched in this order.
constexpr struct {
  const char* text;
  int code;
} kReports[] = {
    {"NO CARRIER", kSerialNoCarrier}, {"OPEN ERROR", kSerialOpenError},   {"ERROR", kSerialError},
    {"NO DIAL TONE", kSerialNoDialTone}, {"BUSY", kSerialBusy},         {"NO ANSWER", kSerialNoAnswer},
    {"MODEM INIT", kSerialModemInit},  {"INIT FAILED", kSerialInitFailed}, {"CONNECT", kSerialConnect},
};

void set_state(CommLinkRecord* r, int state) {
  if (r) comm_store(r->state, state);
}

// Terminates the QeComm this station started (when it still is that one).
void end_comm() {
  const int32_t pid = links_comm_pid();
  if (pid > 0) qe_kill(pid, kSignalTerminate);
}

bool monitor_runs(const std::string& port) {
  const task_entry* table = qe_get_task_table();
  const int32_t n = qe_get_max_tasks();
  for (int32_t i = 1; table && i < n; ++i) {
    const task_entry& e = table[i];
    if (e.pid <= 0 || !e.registration_tick) continue;
    static const char16_t kMonitor[] = u"QeComMonitor";
    bool named = true;
    for (size_t k = 0; k < sizeof kMonitor / 2; ++k)
      if (e.name[k] != kMonitor[k]) named = false;
    if (named && links_task_text(e).find(port) != std::string::npos) return true;
  }
  return false;
}

// The line settings: the command line's, the rest from the port's file.
CommSettings line_settings(int argc, char** argv, const std::string& port, long* baud, int handshake) {
  LinksSerial& ls = links_serial();
  const LinksOptions& o = links_options();
  CommSettings s;
  long file_baud = 38400;
  char path[1024];
  int have = read_serial_settings(port.c_str(), &file_baud, &s.parity, &s.stop_bits, &s.byte_size, &s.handshake,
                                  path, sizeof path);
  if (have < 0 && !ls.dialog_shown) {
    ls.dialog_shown = true;
    serial_settings_dialog(argc, argv, port.c_str(), nullptr, nullptr);
    have = read_serial_settings(port.c_str(), &file_baud, &s.parity, &s.stop_bits, &s.byte_size, &s.handshake,
                                path, sizeof path);
  }
  if (*baud < kLowestBaud) *baud = file_baud;
  const std::string& p = o.line_params;
  if (p.size() == 3) {
    if (p[0] >= '6' && p[0] <= '8') s.byte_size = p[0] - '0';
    const char parity = char(p[1] | 0x20);
    if (parity == 'n' || parity == 'o' || parity == 'e') s.parity = parity == 'n' ? 0 : parity == 'o' ? 1 : 2;
    if (p[2] >= '1' && p[2] <= '3') s.stop_bits = p[2] - '1';
  }
  if (handshake >= 0) s.handshake = handshake;
  s.baud_rate = int32_t(*baud);
  return s;
}

void show(int text, const char* argument = nullptr) {
  links_show_status(text, argument);
  links_station().status_shown = true;
}

// Acts on links_open_serial's result; true when the link stands.
bool take_open_result(int r, bool modem, const std::string& port) {
  CommLinkRecord* record = links_serial().record;
  switch (r) {
    case kSerialConnect: return true;
    case kSerialStands: case kSerialNoAnswer: return !modem;
    case kSerialCancelled: links_station().quiet_end = true; return false;
    case kSerialNoCarrier: show(kTextNoCarrier); return false;
    case kSerialError: show(kTextError); return false;
    case kSerialNoDialTone: show(kTextNoDialTone); return false;
    case kSerialBusy: show(kTextBusy); return false;
    case kSerialOpenError:
      links_report_error("open", record ? comm_load(record->last_error) : 0);
      show(kTextOpen, port.c_str());
      return false;
    case kSerialStartFailed: show(kTextStartFailed); return false;
    case kSerialTimeLimit: show(modem ? kTextModemTimeLimit : kTextLineTimeLimit); return false;
    case kSerialModemInit: show(kTextModemInit); return false;
    case kSerialGaveUp: links_show_comm_state(); links_station().status_shown = true; return false;
    case kSerialInitFailed:
      links_report_error("qe_interface_init", record ? comm_load(record->last_error) : 0);
      show(kTextInterface);
      return false;
    default: return false;
  }
}

// After a modem's "CONNECT": the rate QeComm reports.
long modem_rate(long baud) {
  CommLinkRecord* r = links_serial().record;
  for (uint32_t start = qe_get_ticks(); qe_get_ticks() - start < kModemSettleMs;) links_progress_step(1);
  std::string report;
  char b;
  while (report.size() < kBaudReportMax && fifo_read_bounded(comm_fifo1(r), kCommFifo1Capacity, &b, 1) == 1) {
    report += b;
    if (b == ';') break;
  }
  const long rate = links_modem_baud(report, baud);
  if (report.find('=') != std::string::npos) {
    if (rate == kUnknownModemBaud && std::atol(report.c_str() + report.rfind('=') + 1) == 0)
      links_log("Modem connected with unknown baudrate");
    else
      links_log("Modem connected with %ld baud", rate);
  }
  return rate;
}

}  // namespace

LinksSerial& links_serial() {
  static LinksSerial s;
  return s;
}

int32_t links_comm_pid() {
  LinksSerial& s = links_serial();
  if (!s.record) return -1;
  const int32_t pid = comm_load(s.record->comm_pid);
  if (pid <= 0 || s.comm_pid <= 0) return -1;
  if (pid == s.comm_pid && same_process(pid, s.comm_start)) return pid;
  return -1;
}

std::string links_comm_line(CommLinkRecord* r) {
  std::string line;
  const uint32_t start = qe_get_ticks();
  while (line.size() < kCommLineMax && qe_get_ticks() - start < kLineWaitMs) {
    char b;
    if (fifo_read_bounded(comm_fifo1(r), kCommFifo1Capacity, &b, 1) != 1) {
      if (comm_running_pid(r) == -1) break;
      platform::sleep_ms(10);
      continue;
    }
    if (b == 0) break;
    line += b;
  }
  return line;
}

int links_comm_report(const std::string& line) {
  for (const auto& r : kReports)
    if (line.find(r.text) != std::string::npos) return r.code;
  return kSerialStands;
}

long links_modem_baud(const std::string& report, long configured) {
  const size_t at = report.rfind('=');
  if (at == std::string::npos) return configured;
  const long rate = std::atol(report.c_str() + at + 1);
  return rate > 0 ? rate : kUnknownModemBaud;
}

int links_open_serial(int argc, char** argv, const std::string& port, long* baud, const std::string& init,
                      const std::string& dial, const std::string& hang_up, long limit_ms, int handshake) {
  LinksSerial& ls = links_serial();
  const LinksOptions& o = links_options();
  links_progress_step(0);
  links_connect().connection_name = port;
  CommSettings s = line_settings(argc, argv, port, baud, handshake);
  if (dial.empty() && init.empty()) {
    char rate[40];
    std::snprintf(rate, sizeof rate, ", %ld Baud", *baud);
    links_status_connection_suffix(rate);
  }
  s.port = port.c_str();
  s.modem_init = init.c_str();
  s.dial = dial.c_str();
  s.hang_up = hang_up.c_str();
  s.logging = o.api || o.debug || server_proto_mask() != 0;
  char memory[QE_MODULE_NAME_MAX + 1];
  if (!comm_memory_name(port.c_str(), memory, sizeof memory)) return kSerialGone;
  ls.memory = memory;
  links_close();
  if (ls.record) qe_shared_memory_close(memory);
  ls.record = nullptr;
  if (o.monitor && !monitor_runs(port)) qe_systemA(("QeComMonitor -s=" + port).c_str(), 3);
  CommLinkRecord* r = comm_memory_prepare(s);
  if (!r) return kSerialGone;
  ls.record = r;
  ls.comm_pid = -1;
  ls.comm_start = 0;
  set_state(r, kCommPreparing);
  links_setup(-1, -1, r);
  std::string command = "QeComm ";
  if (s.logging) command += "-log ";
  command += std::string("-fifo=") + memory;
  const int pid = qe_systemA(command.c_str(), 3);
  if (pid <= 0) {
    set_state(r, kCommStartFailed);
    return kSerialStartFailed;
  }
  ls.comm_pid = pid;
  ls.comm_start = platform::process_start_time(pid);
  for (int step = 0; links_comm_pid() <= 0; ++step) {
    // A QeComm that ended at once (a port that does not open) left its
    // report behind: it was started.
    if (fifo_used_bounded(comm_fifo1(r), kCommFifo1Capacity) > 0) break;
    if (step == kPidSteps) {
      // Started but silent: it is ours, and of no use.
      if (same_process(pid, ls.comm_start)) qe_kill(pid, kSignalTerminate);
      set_state(r, kCommStartFailed);
      return kSerialStartFailed;
    }
    links_progress_step(1);
  }
  const uint32_t start = qe_get_ticks();
  while (comm_running_pid(r) != -1 && !(comm_load(r->flags) & kCommConnected)) {
    links_show_comm_state();
    if (links_poll_user() == -2) {
      set_state(r, kCommUserCancelled);
      end_comm();
      return kSerialCancelled;
    }
    links_progress_step(1);
    if (fifo_used_bounded(comm_fifo1(r), kCommFifo1Capacity) > 0) {
      const std::string line = links_comm_line(r);
      links_log("QeComm: %s", line.c_str());
      if (const int code = links_comm_report(line); code != kSerialStands) return code;
    }
    if (limit_ms > 0 && qe_get_ticks() - start > uint32_t(limit_ms)) {
      end_comm();
      set_state(r, kCommTimeout);
      return kSerialTimeLimit;
    }
  }
  // QeComm writes its last report before it ends: a failed call, a port
  // that does not open.
  if (comm_running_pid(r) == -1 && fifo_used_bounded(comm_fifo1(r), kCommFifo1Capacity) > 0) {
    const std::string line = links_comm_line(r);
    links_log("QeComm: %s", line.c_str());
    if (const int code = links_comm_report(line); code != kSerialStands) return code;
  }
  if (comm_running_pid(r) == -1) return comm_load(r->state) == kCommDirectEnded ? kSerialGaveUp : kSerialGone;
  if (comm_load(r->state) == kCommDirectEnded) return kSerialGaveUp;
  set_state(r, 0);
  return comm_load(r->comm_pid) == -1 ? kSerialGaveUp : kSerialConnect;
}

bool links_serial_link(int argc, char** argv, ReplyResult* reply) {
  LinksOptions& o = links_options();
  LinksConnect& c = links_connect();
  for (;;) {
    if (!o.nologo && !o.nomsg && !o.monitor && !links_status_drawn()) links_show_status_window(o.phone.c_str());
    const std::string transfer = "qelinks_" + o.port_name;
    if (!qe_shared_memory_open(transfer.c_str())) qe_create_shared_memory(transfer.c_str(), 131072, 0);
    links_log("Try to connect");
    if (LinksSerial& ls = links_serial(); ls.record) comm_drop_input(ls.record);
    const bool modem = !o.modem_init.empty() || !o.modem_dial.empty();
    const long limit = o.limit_ms == 0 ? 0 : o.modem_limit_ms;
    long baud = o.baud > 0 ? o.baud : 38400;
    links_log(modem ? "Connection type: serial modem" : "Connection type: serial point to point");
    links_log("Interface: %s", o.port_name.c_str());
    links_log("Baud rate: %d", int(baud));
    if (modem) {
      links_log("Modem init string: %s", o.modem_init.c_str());
      links_log("Modem dial string: %s", o.modem_dial.c_str());
      links_log("Modem hangup string: %s", o.modem_hangup.c_str());
    }
    int handshake = -1;
    if (o.protocol == "xonxoff") handshake = 1;
    if (o.protocol == "hardware") handshake = 2;
    if (o.protocol == "no") handshake = 0;
    const int r = links_open_serial(argc, argv, o.port_name, &baud, o.modem_init, o.modem_dial, o.modem_hangup,
                                    limit, handshake);
    links().chunk = kSerialChunk;
    if (!take_open_result(r, modem, o.port_name)) return false;
    if (modem && r == kSerialConnect) baud = modem_rate(baud);
    c.baud = baud;
    c.connection_name = o.port_name;
    comm_drop_input(links_serial().record);
    qe_write_protoA("\fsend_header()");
    send_header(argc, argv);
    qe_write_protoA("\x9d" "done");
    *reply = links_read_reply();
    if (reply->outcome != ReplyOutcome::kSetUpAgain) return reply->outcome != ReplyOutcome::kRefused;
    links_log("Set up the serial link again");
    tsleep(reply->delay_ms / 10);
  }
}

void links_close_serial() {
  LinksSerial& ls = links_serial();
  LinksLink& l = links();
  CommLinkRecord* r = ls.record;
  l.comm = nullptr;
  if (!r) return;
  comm_store(r->link_pid, -1);
  comm_store(r->flags, comm_load(r->flags) | kCommStopRequest);
  // A new QeComm on the same port must find it free.
  for (const uint32_t start = qe_get_ticks(); links_comm_pid() > 0;) {
    if (qe_get_ticks() - start > kStopWaitMs) {
      end_comm();
      break;
    }
    platform::sleep_ms(20);
  }
}

void links_settings_dialog_use(int argc, char** argv) {
  const LinksOptions& o = links_options();
  std::vector<char> arguments(kReplyBuffer, 0);
  char phone[kReplyPhone] = {};
  if (o.init_modem) std::strncpy(phone, o.phone.c_str(), sizeof phone - 1);
  const int confirmed = serial_settings_dialog(argc, argv, o.port_name.c_str(), o.init_modem ? phone : nullptr,
                                               o.reply_pid ? arguments.data() : nullptr);
  if (o.reply_pid) {
    std::vector<char> reply;
    if (confirmed == 1) {
      const size_t n = strnlen(arguments.data(), arguments.size() - 1);
      reply.assign(kReplyArguments + n + 1, 0);
      auto put = [&](size_t at, const std::string& text, size_t room) {
        std::memcpy(reply.data() + at, text.data(), std::min(text.size(), room - 1));
      };
      put(0, o.port_name, kReplyPhone);
      put(kReplyPhone, phone, kReplyInit - kReplyPhone);
      put(kReplyInit, o.modem_init, kReplyDial - kReplyInit);
      put(kReplyDial, o.modem_dial, kReplyHangUp - kReplyDial);
      put(kReplyHangUp, o.modem_hangup, kReplyArguments - kReplyHangUp);
      std::memcpy(reply.data() + kReplyArguments, arguments.data(), n);
    } else {
      static const char kFailed[] = "failed";
      reply.assign(kFailed, kFailed + sizeof kFailed);
    }
    const int32_t id = qe_alloc_message();
    const int sent = id == -1 ? -1 : qe_write_message(id, reply.data(), 0, int32_t(reply.size())) < 0 ? -1
                                                                                                   : qe_send_task_event(o.reply_pid, id);
    links_log("Settings of %s to %d: %s", o.port_name.c_str(), int(o.reply_pid), sent < 0 ? "not sent" : "sent");
  }
  qe_deinit_appl();
  std::exit(0);
}

}  // namespace qe::link
