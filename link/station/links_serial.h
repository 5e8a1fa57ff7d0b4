// The station's serial link: QeComm started on the port's memory, the wait
// for the line with QeComm's reports, the modem's rate, and the settings
// dialog run for another program.
#pragma once

#include <cstdint>
#include <string>

#include "link/serial/comm_memory.h"
#include "link/station/links_connect.h"

namespace qe::link {

// What links_open_serial returns.
enum SerialOpen : int {
  kSerialCancelled = -2,
  kSerialGone = -1,
  kSerialStands = 0,
  kSerialConnect = 1,
  kSerialNoCarrier = 2,
  kSerialError = 3,
  kSerialNoDialTone = 4,
  kSerialBusy = 5,
  kSerialNoAnswer = 6,
  kSerialOpenError = 7,
  kSerialStartFailed = 8,
  kSerialTimeLimit = 9,
  kSerialModemInit = 10,
  kSerialGaveUp = 11,
  kSerialInitFailed = 12,
};

inline constexpr long kSerialChunk = 200;
inline constexpr size_t kCommLineMax = 200;  // a longer report is cut here

struct LinksSerial {
  std::string memory;  // "QeComm.<port>"
  CommLinkRecord* record = nullptr;
  // The QeComm this station started: only it is signalled or terminated.
  int32_t comm_pid = -1;
  uint64_t comm_start = 0;
  bool dialog_shown = false;
};
LinksSerial& links_serial();

// QeComm's pid when the record holds the process this station started and
// it runs; else -1.
int32_t links_comm_pid();

// Opens the serial link on `port`; a SerialOpen code.
int links_open_serial(int argc, char** argv, const std::string& port, long* baud, const std::string& init,
                      const std::string& dial, const std::string& hang_up, long limit_ms, int handshake);

// Reads one report of QeComm from fifo 1 (up to its zero byte, at most
// 10,000 ms); a report longer than kCommLineMax is cut there.
std::string links_comm_line(CommLinkRecord* record);
// The SerialOpen code of a report, kSerialStands when it names none.
int links_comm_report(const std::string& line);
// The rate a modem's "BAUDRATE=%ld;" report names: `configured` without
// a report, 38400 for a report without a number.
long links_modem_baud(const std::string& report, long configured);

// The serial connection up to an accepted answer (with the serial
// retries); false when the attempt ended.
bool links_serial_link(int argc, char** argv, ReplyResult* reply);

// Ends the serial link: the record forgets the station, QeComm is asked to
// stop and given time to.
void links_close_serial();

// "-init_modem"/"-init_port": the settings dialog for the program of
// "-pid=", which gets the result as a message. Ends the process.
[[noreturn]] void links_settings_dialog_use(int argc, char** argv);

}  // namespace qe::link
