#include "link/serial/comm_monitor_model.h"

#include <cstdio>
#include <cstring>
#include <iterator>

#include "library/connection/connect.h"
#include "library/core/modules.h"
#include "library/core/signals.h"

namespace qe::link {

bool comm_monitor_read(const char* port, CommLinkRecord* copy, bool stop) {
  char name[QE_MODULE_NAME_MAX + 1];
  bool found = false;
  // The memory's name is not qualified by a display.
  char display[128] = {};
  qe_get_displayname(display, sizeof display - 1);
  qe_set_displayname("");
  CommLinkRecord* shared = nullptr;
  if (comm_memory_name(port, name, sizeof name)) {
    char full[QE_MODULE_NAME_MAX + 1];
    if (qe_make_modul_name(name, full, nullptr) == 0 && registered_module_size(full) == size_t(kCommMemorySize))
      shared = static_cast<CommLinkRecord*>(qe_shared_memory_open(name));
  }
  if (shared) {
    found = true;
    std::memcpy(copy, shared, sizeof *copy);
    if (copy->port_name[0] == 0 && comm_load(copy->comm_pid) == 0) {
      comm_store(copy->comm_pid, -1);
      comm_store(copy->handshake, -1);
    }
    if (stop) comm_store(shared->flags, comm_load(shared->flags) | kCommStopRequest);
    qe_shared_memory_close(name);
  } else {
    std::memset(copy, 0, sizeof *copy);
    comm_store(copy->comm_pid, -1);
    comm_store(copy->link_pid, -1);
    comm_store(copy->handshake, -1);
  }
  qe_set_displayname(display);
  // The texts are shown as they are: never beyond their fields.
  copy->status_text[std::size(copy->status_text) - 1] = 0;
  copy->dial[sizeof copy->dial - 1] = 0;
  std::memset(copy->port_name, 0, sizeof copy->port_name);
  std::strncpy(copy->port_name, port, sizeof copy->port_name - 1);
  return found;
}

bool comm_monitor_running(const CommLinkRecord& r) {
  const int32_t pid = comm_load(r.comm_pid);
  return pid != -1 && pid != 0 && qe_kill(pid, 0) != -1;
}

std::string comm_grouped(long value) {
  char digits[32];
  std::snprintf(digits, sizeof digits, "%ld", value);
  const std::string d = digits[0] == '-' ? digits + 1 : digits;
  std::string out = digits[0] == '-' ? "-" : "";
  for (size_t i = 0; i < d.size(); ++i) {
    if (i > 0 && (d.size() - i) % 3 == 0) out += ' ';
    out += d[i];
  }
  return out;
}

int32_t comm_graph_scale(int32_t baud) {
  if (baud <= 9600) return 1000;
  if (baud <= 19200) return 2000;
  if (baud <= 76800) return 4000;
  if (baud <= 153600) return 8000;
  if (baud <= 300000) return 15000;
  return 30000;
}

std::string comm_duration(uint32_t ms) {
  const uint32_t s = ms / 1000;
  char text[32];
  std::snprintf(text, sizeof text, "%d:%02d:%02d", int(s / 3600), int(s / 60 % 60), int(s % 60));
  return text;
}

std::string comm_progress(int32_t progress, int32_t state, bool status_empty) {
  if (progress < 1 || progress > 100 || (state == 0 && status_empty)) return "";
  char text[16];
  std::snprintf(text, sizeof text, "%d %%", int(progress));
  return text;
}

std::string comm_dial_digits(const char* dial) {
  std::string out;
  for (size_t i = 0; i < 128 && dial[i] && out.size() < 99; ++i)
    if (dial[i] >= '0' && dial[i] <= '9') out += dial[i];
  return out;
}

int comm_state_entry(int32_t state) {
  if (state == 0) return kStatusText;
  if (state >= 1 && state <= 5) return 12 + state;
  if (state == 6) return kHangingUpText;
  if (state >= 7 && state <= 19) return 12 + state;
  switch (state) {
    case 20: return 34;
    case 21: return 33;
    case 22: return 35;
    case 23: return 36;
    default: return kNoText;
  }
}

int comm_kind_entry(bool has_dial, int32_t handshake) {
  if (has_dial) return handshake == 0 ? 1 : handshake == 2 ? 12 : 0;
  return handshake == 0 ? 2 : handshake == 2 ? 3 : 0;
}

int comm_parity_entry(int32_t parity) { return parity == 1 ? 11 : parity == 2 ? 10 : 9; }

int comm_handshake_entry(int32_t handshake) { return handshake == 0 ? 7 : handshake == 2 ? 8 : 0; }

const char* comm_stop_bits_text(int32_t stop_bits) {
  return stop_bits == 0 ? "1" : stop_bits == 1 ? "1.5" : stop_bits == 2 ? "2" : "";
}

namespace {

vector_element element(uint8_t code, uint8_t colour, int32_t x, int32_t y) {
  vector_element e{};
  e.code = code;
  e.p1 = colour;
  e.value1 = x;
  e.value2 = y;
  return e;
}

}  // namespace

bool comm_graph_add(CommGraph& g, int32_t d, int32_t e, uint8_t a, uint8_t b) {
  int c = g.next;
  bool scrolled = false;
  if (c / 4 > 99) {
    g.phase = (g.phase + 1) % 5;
    std::memmove(g.elements, g.elements + 4, sizeof g.elements - 4 * sizeof g.elements[0]);
    for (int i = 0; i < 400; ++i) g.elements[i].value1 = i / 4;
    c = 396;
    scrolled = true;
  }
  const int32_t f = c / 4;
  if (c == 0) {
    g.elements[0] = element(0, 0, f, 0);
    g.elements[1] = element(3, a, f, -1);
    g.elements[2] = element(0, 0, f, 0);
    g.elements[3] = element(3, b, f, 0);
  } else {
    g.elements[c] = element(0, 0, f, 0);
    g.elements[c + 1] = element(3, a, f, d - 1);
    g.elements[c + 2] = element(0, 0, f, d);
    g.elements[c + 3] = element(3, b, f, d + e);
  }
  g.next = c + 4;
  return scrolled;
}

}  // namespace qe::link
