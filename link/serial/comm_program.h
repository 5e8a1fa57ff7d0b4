// QeComm: the program that owns one serial port of the display link. Its
// modem commands and answers, the liveness of the link program, the start,
// the relay loop and the end.
#pragma once

#include <cstdint>

namespace qe::link {

struct CommEngine;

// Longest modem answer line kept; the rest of a longer line is dropped.
inline constexpr int kCommAnswerMax = 199;
inline constexpr int kCommAnswerBuffer = 200;

// Writes a Hayes command unframed, "~" a pause of 512 ms, then CR; the
// characters written before the CR, or -1 when a write failed.
int comm_modem_command(CommEngine& e, const char* text);
// Reads one answer line into `buffer` (kCommAnswerBuffer bytes). A negative
// limit counts only a line with "OK"; 0 means no limit. 1, or -1 when the
// limit passed, the link program is gone or the link is to stop.
int comm_modem_answer(CommEngine& e, char* buffer, int32_t link_pid, int limit_ms);
// State 6 and the hang-up command (the default one when empty).
void comm_hang_up(CommEngine& e, const char* command);
// Hands held bytes on; -1 when the link program is gone, else the id.
int32_t comm_check_alive(CommEngine& e, int32_t pid);
// "%ld, %s" of errno, or "%ld" when it is 0.
const char* comm_error_text();
// wait >= 0: sleeps max(2, wait / 10) × 10 ms. wait < 0: up to 20 ms for
// input, then moves what waits into the receive queue (at most `limit` bytes
// queued when limit > 0).
void comm_poll(CommEngine& e, int wait, int limit);

// The program: always 0 (its results are in the record and fifo 1).
int comm_main(int argc, char** argv);

}  // namespace qe::link
