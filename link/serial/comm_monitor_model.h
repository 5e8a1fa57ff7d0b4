// What QeComMonitor shows of a serial link, apart from the server: the
// record as the monitor reads it, the texts of its numbers, the choice of
// pool texts and the traffic graph.
#pragma once

#include <cstdint>
#include <string>

#include "link/serial/comm_memory.h"
#include "library/vectors/vector.h"

namespace qe::link {

// Reads the record of the port's memory into `copy` (the port name written
// into it); with `stop`, sets the stop request in the shared record. True
// when the memory exists. A missing memory shows QeComm and the link program
// as not running.
bool comm_monitor_read(const char* port, CommLinkRecord* copy, bool stop);
// QeComm's process lives.
bool comm_monitor_running(const CommLinkRecord& r);

// "%ld" with a blank between groups of three digits: "1 234 567".
std::string comm_grouped(long value);
// The graph's largest value for a baud rate.
int32_t comm_graph_scale(int32_t baud);
// "%d:%02d:%02d" of milliseconds.
std::string comm_duration(uint32_t ms);
// "%d %%" for a progress of 1 to 100 while something happens, else "".
std::string comm_progress(int32_t progress, int32_t state, bool status_empty);
// The decimal digits of a dial command, at most 99.
std::string comm_dial_digits(const char* dial);

// Pool entries (tree -2). A state's text: an entry, or kStatusText (the
// record's own text), kHangingUpText (object 11's text, ", " and entry 18),
// kNoText.
inline constexpr int kStatusText = -1, kHangingUpText = -2, kNoText = -3;
int comm_state_entry(int32_t state);
int comm_kind_entry(bool has_dial, int32_t handshake);
int comm_parity_entry(int32_t parity);
int comm_handshake_entry(int32_t handshake);
const char* comm_stop_bits_text(int32_t stop_bits);

// The bar graph: 100 points of four elements each, scrolled one point a pass
// once full; the grid moves with it and comes back every 5 points.
struct CommGraph {
  vector_element elements[400] = {};
  int next = 0;   // element position of the next point, a multiple of 4
  int phase = 0;  // 0..4
};
// Adds one point: lower stroke d in colour a, upper stroke e in colour b.
// True when the graph scrolled for it.
bool comm_graph_add(CommGraph& g, int32_t d, int32_t e, uint8_t a, uint8_t b);

}  // namespace qe::link
