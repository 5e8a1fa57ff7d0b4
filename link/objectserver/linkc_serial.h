// QeLinkC's serial session: the start of the role, the station's request
// read from QeComm's fifo, the raw send into fifo 2, the watch of QeComm and
// its stop at the end of the session.
#pragma once

#include <cstdint>
#include <string>

namespace qe::link {

inline constexpr char kLinkcModemInit[] = "ATM1X1E0&T0S0=1";
inline constexpr char kLinkcModemHangUp[] = "~~~+++~~~ATH0";
inline constexpr long kLinkcSerialTransfer = 200;
inline constexpr long kLinkcSerialInput = 11000;

// Shutdown reasons of the serial link (bit 0: no farewell can travel).
inline constexpr int kReasonCommGoneWaiting = 0x100001;
inline constexpr int kReasonCommGoneWritten = 0x110001;
inline constexpr int kReasonCommEnded = 0x1000001;

struct LinkcSerial {
  std::string port;  // "-s="
  bool modem = false;  // "-mi", "-mi=" or "-mh="
  std::string modem_init = kLinkcModemInit;
  std::string modem_hang_up = kLinkcModemHangUp;
  // The QeComm this process started: only it is signalled or terminated.
  int32_t comm_pid = -1;
  uint64_t comm_start = 0;
};
LinkcSerial& linkc_serial();

// The serial role from "-s=" on; never returns.
[[noreturn]] void linkc_run_serial(int argc, char** argv);

// Notes the QeComm just started (its start time is taken now).
void linkc_note_comm(int32_t pid);
// QeComm's pid from the record when it is the process this session started
// and still runs; else -1 (a stale or foreign id in the record becomes -1).
int32_t linkc_comm_pid();
// 1 without a serial link to watch or while QeComm runs, else 0.
int linkc_comm_alive();

// Appends the bytes to fifo 2 and wakes QeComm; the length, -1 without fifo.
long linkc_serial_send(const void* data, long n);
// Asks QeComm to end and waits until it has (at most 5,000 ms).
void linkc_serial_stop();
// Starts the session again with the same arguments unless it was started
// for one command with "-e" (and neither "-restart" nor a modem).
void linkc_serial_restart();

}  // namespace qe::link
