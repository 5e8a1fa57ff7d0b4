// QeComMonitor: shows one serial link's record and lets the user end the
// link. It only reads the memory "QeComm.<port>", but for the stop request.
#include <cstdio>
#include <cstring>
#include <string>

#include "form_headers/QeComMonitor.h"
#include "library/Sarvint9.h"
#include "library/core/entry/entry.h"
#include "library/objects/object_desc.h"
#include "library/text/text_internal.h"
#include "library/vectors/graphic.h"
#include "link/serial/comm_monitor_model.h"

namespace {

using namespace qe::link;

constexpr int kTree = 0;
constexpr int kPassMs = 490;
constexpr int kGreyed = 0x10;
constexpr int kGraphBusy = 0x2000000;
constexpr int kHangUpObject = 1;
constexpr int kClosed = -8;
constexpr int kColourObjects[4] = {50, 51, 55, 56};
static_assert(HANG_UP_BUTTON == kHangUpObject && COMM_STATUS == 10 && STATE_TEXT == 11 && TRAFFIC_GRAPH == 38 &&
              PROGRESS == 57 && NO_PORT_DIALOG == 2 && TXT_CAPTION == 32 && TXT_AWAITING_CALL == 36);

struct Monitor {
  std::string port;
  int rsc = -1;
  CommLinkRecord copy{}, kept{};
  bool running = false;
  // Nothing here reports the window's value 2 before the first window
  // event: the graph is drawn from the start.
  bool draw = true;
  bool full_pass = false;
  bool second_image = false;
  int32_t scale = 1000;
  uint8_t colours[4] = {};  // of objects 50, 51, 55, 56
  CommGraph graph;
};

int32_t w32(const int32_t& word) { return comm_load(word); }

void text(int object, const std::string& t) { qe_set_textA(kTree, object, "%s", 0, t.c_str()); }
void pool_text(int object, int entry) {
  if (entry < 0)
    text(object, "");
  else
    qe_set_text_from(kTree, object, -1, -2, entry);
}
std::string pool(int entry) {
  char buffer[512] = {};
  if (qe_get_textA(-2, entry, buffer, 0) < 0) return "";
  return buffer;
}

void show_state(Monitor& m) {
  const int entry = comm_state_entry(w32(m.copy.state));
  if (entry == kStatusText) {
    qe_set_textW(kTree, STATE_TEXT, reinterpret_cast<const qe_wchar*>(u"%s"), 0,
                 reinterpret_cast<const qe_wchar*>(m.copy.status_text));
  } else if (entry == kHangingUpText) {
    char shown[512] = {};
    qe_get_textA(kTree, STATE_TEXT, shown, 0);
    std::string t = shown;
    if (!t.empty()) t += ", ";
    text(STATE_TEXT, t + pool(TXT_HANGING_UP));
  } else {
    pool_text(STATE_TEXT, entry == kNoText ? -1 : entry);
  }
}

void show_kind(Monitor& m) {
  pool_text(CONNECTION_KIND, comm_kind_entry(m.copy.dial[0] != 0, w32(m.copy.handshake)));
}

void show_settings(Monitor& m, bool empty) {
  if (empty) {
    for (int o : {BAUD_RATE, PARITY, STOP_BITS, BYTE_SIZE, HANDSHAKE}) text(o, "");
    return;
  }
  text(BAUD_RATE, comm_grouped(w32(m.copy.baud_rate)));
  pool_text(PARITY, comm_parity_entry(w32(m.copy.parity)));
  text(STOP_BITS, comm_stop_bits_text(w32(m.copy.stop_bits)));
  text(BYTE_SIZE, std::to_string(w32(m.copy.byte_size)));
  pool_text(HANDSHAKE, comm_handshake_entry(w32(m.copy.handshake)));
}

void show_rate(Monitor& m) { text(TRANSFER_RATE, comm_grouped(w32(m.copy.transfer_rate)) + " " + pool(TXT_BYTES_PER_S)); }

void set_scale(Monitor& m) {
  m.scale = comm_graph_scale(w32(m.copy.baud_rate));
  qe_set_g_view(kTree, TRAFFIC_GRAPH, 0, 0, 0, 100, m.scale, 0, 0, 100, m.scale);
  qe_set_obj_grid(kTree, TRAFFIC_GRAPH, 3, 2, 0, 0, 0, 5, m.scale / 5);
  text(GRAPH_SCALE, comm_grouped(m.scale));
}

void show_time(Monitor& m) {
  text(CONNECTION_TIME, comm_duration(qe_get_ticks() - uint32_t(w32(m.copy.connection_start))));
}

void set_running_look(Monitor& m, bool running) {
  qe_set_attr(kTree, CONNECTION_TIME, kGreyed, running ? 0 : 1);
  qe_set_attr(kTree, TRANSFER_RATE, kGreyed, running ? 0 : 1);
  qe_set_handling(kTree, kHangUpObject, 1, running ? 1 : 0);
  pool_text(COMM_STATUS, running ? TXT_RUNNING : TXT_NOT_RUNNING);
  if (!running) text(CONNECTION_TIME, "00:00:00");
}

void add_point(Monitor& m) {
  const bool bad = w32(m.copy.bad_blocks) != w32(m.kept.bad_blocks);
  const bool repeat = w32(m.copy.repeats) != w32(m.kept.repeats);
  int32_t d = 0, e = 0;
  uint8_t a = m.colours[3], b = m.colours[3];
  if (!bad && !repeat) {
    d = w32(m.copy.bytes_sent) - w32(m.kept.bytes_sent);
    e = w32(m.copy.bytes_received) - w32(m.kept.bytes_received);
    a = m.colours[1], b = m.colours[0];
    comm_store(m.copy.transfer_rate, d + e < 0 ? 0 : d + e);
    show_rate(m);
  } else if (repeat && !bad) {
    d = m.scale;
  } else {
    d = repeat ? m.scale : 0;
    e = m.scale;
    b = m.colours[2];
  }
  const bool scrolled = comm_graph_add(m.graph, d, e, a, b);
  if (!m.draw) return;
  if (scrolled) {
    qe_set_attr(kTree, TRAFFIC_GRAPH, kGraphBusy, 1);
    qe_set_obj_grid(kTree, TRAFFIC_GRAPH, 3, 2, 0, -m.graph.phase, 0, 5, m.scale / 5);
  }
  qe_set_attr(kTree, TRAFFIC_GRAPH, kGraphBusy, 0);
  qe_set_g_obj(kTree, TRAFFIC_GRAPH, m.graph.elements, m.graph.next);
}

void task_icon(Monitor& m, bool running) {
  const int32_t state = w32(m.copy.state);
  if (running && state != kCommHandshake && state != kCommAwaitingCall) {
    m.second_image = !m.second_image;
  } else if (!m.second_image) {
    return;
  } else {
    m.second_image = false;
  }
  qe_set_task_icon(2, m.rsc, -3, m.second_image ? 1 : 0);
}

void show_counters(Monitor& m) {
  struct Counter {
    int object;
    int32_t CommLinkRecord::*field;
  };
  static const Counter counters[] = {{BYTES_SENT, &CommLinkRecord::bytes_sent},
                                     {BYTES_RECEIVED, &CommLinkRecord::bytes_received},
                                     {BLOCKS_ACKED, &CommLinkRecord::blocks_acked},
                                     {BLOCKS_RECEIVED, &CommLinkRecord::blocks_received},
                                     {BAD_BLOCKS, &CommLinkRecord::bad_blocks},
                                     {REPEATS, &CommLinkRecord::repeats},
                                     {SHORT_BLOCK_MS, &CommLinkRecord::short_block_ms}};
  for (const Counter& c : counters)
    if (w32(m.copy.*c.field) != w32(m.kept.*c.field)) text(c.object, comm_grouped(w32(m.copy.*c.field)));
  if (w32(m.copy.write_failures) != w32(m.kept.write_failures) || w32(m.copy.read_failures) != w32(m.kept.read_failures))
    text(LINE_FAILURES, comm_grouped(long(w32(m.copy.write_failures)) + w32(m.copy.read_failures)));
  // The legend beside the graph repeats four of them.
  const int legend[][2] = {{SENT_LEGEND, BYTES_SENT}, {RECEIVED_LEGEND, BYTES_RECEIVED},
                           {BAD_LEGEND, BAD_BLOCKS}, {REPEAT_LEGEND, REPEATS}};
  for (const auto& l : legend) qe_set_text_from(kTree, l[0], -1, kTree, l[1]);
}

void pass(Monitor& m) {
  comm_monitor_read(m.port.c_str(), &m.copy, false);
  const uint32_t start = qe_get_ticks();
  if (w32(m.copy.state) != w32(m.kept.state) ||
      std::memcmp(m.copy.status_text, m.kept.status_text, sizeof m.copy.status_text) != 0)
    show_state(m);
  if (w32(m.copy.transfer_progress) != w32(m.kept.transfer_progress))
    text(PROGRESS, comm_progress(w32(m.copy.transfer_progress), w32(m.copy.state), m.copy.status_text[0] == 0));
  m.full_pass = !m.full_pass;
  if (m.full_pass) {
    show_counters(m);
    if (m.running) {
      if (w32(m.copy.baud_rate) != w32(m.kept.baud_rate)) set_scale(m);
      add_point(m);
      if (std::memcmp(m.copy.dial, m.kept.dial, sizeof m.copy.dial) != 0)
        text(DIAL_NUMBER, comm_dial_digits(m.copy.dial));
      else if (w32(m.copy.handshake) != w32(m.kept.handshake))
        show_kind(m);
    }
    m.kept = m.copy;
    const bool alive = comm_monitor_running(m.copy);
    if (!m.running && alive) {
      m.running = comm_monitor_read(m.port.c_str(), &m.copy, false);
      set_running_look(m, true);
      text(DIAL_NUMBER, comm_dial_digits(m.copy.dial));
      show_kind(m);
      show_settings(m, false);
      set_scale(m);
      m.graph = CommGraph{};
      if (m.running) task_icon(m, true);
    } else if (m.running && alive) {
      show_time(m);
      task_icon(m, true);
    } else if (m.running) {
      m.running = false;
      set_running_look(m, false);
      text(CONNECTION_KIND, "");
      show_settings(m, true);
      task_icon(m, false);
    } else {
      task_icon(m, false);
    }
  }
  const uint32_t used = qe_get_ticks() - start;
  if (used + 100 < uint32_t(kPassMs)) qe_tsleep(int(kPassMs - used));
}

// The window touches the work area's top right corner.
void place_window() {
  int ax = 0, ay = 0, aw = 0, ah = 0;
  qe_get_work_area_absolut(-1, -1, &ax, &ay, &aw, &ah);
  qe::Object d{};
  if (qe_get_obj_desc(kTree, -1, &d) < 0) return;
  if (aw > 0) {
    d.x = ax + aw - d.width;
    d.y = ay;
  }
  d.handle &= ~2u;
  qe_set_obj_desc(kTree, -1, &d);
}

}  // namespace

int program_main(int argc, char** argv) {
  static char name[] = "QeComMonitor";
  argv[0] = name;
  if (qe_init_appl(argc, argv) < 0) return 1;
  // Every text below is set through a format ("%s", "%d:%02d:%02d"): without
  // formatting the form would show the formats themselves.
  qe_set_text_formating(1);
  char install[2100] = {};
  if (qe_get_sarvint9_pathA(install) < 0 || !install[0]) {
    qe_dialogboxA("Can't find installation directory", 0x800b, 9, 0, 0);
    qe_deinit_appl();
    return 1;
  }
  Monitor m;
  const std::string path = std::string(install) + "/RSC/QeComMonitor";
  m.rsc = qe_rs_loadA(path.c_str());
  if (m.rsc < 0) {
    qe_dialogboxA("Can't open %s", 0x800b, 9, 0, 0, path.c_str());
    qe_deinit_appl();
    return 1;
  }
  qe_set_task_icon(2, m.rsc, -3, 0);
  for (int i = 1; i < argc; ++i)
    if (std::strncmp(argv[i], "-s=", 3) == 0) {
      m.port = argv[i] + 3;
      break;
    }
  if (m.port.empty()) {
    qe_dialogA(-1, NO_PORT_DIALOG);
    qe_rs_free(m.rsc);
    qe_deinit_appl();
    return 0;
  }

  comm_monitor_read(m.port.c_str(), &m.copy, false);
  text(PORT_NAME, m.port);
  text(DIAL_NUMBER, comm_dial_digits(m.copy.dial));
  show_kind(m);
  m.running = comm_monitor_running(m.copy);
  set_running_look(m, m.running);
  if (m.running) show_time(m);
  show_rate(m);
  m.kept = m.copy;
  for (int32_t* w : {&m.kept.bytes_sent, &m.kept.bytes_received, &m.kept.blocks_acked, &m.kept.blocks_received,
                     &m.kept.bad_blocks, &m.kept.repeats, &m.kept.write_failures, &m.kept.read_failures,
                     &m.kept.short_block_ms})
    comm_store(*w, -1);
  qe_set_captionA(kTree, -1, "%s %s", pool(TXT_CAPTION).c_str(), m.port.c_str());
  place_window();
  qe_set_pos(kTree, 0, 0);
  const int window = qe_form_draw(kTree);
  show_state(m);
  show_settings(m, !m.running);
  set_scale(m);
  for (int i = 0; i < 4; ++i) {
    int c = qe_get_color(kTree, kColourObjects[i]);
    if (c >= 1 && c <= 6) c += 8;
    m.colours[i] = uint8_t(c);
  }

  for (;;) {
    const int event = qe_check_event();
    if (event == kClosed) {
      qe_form_redraw(window);
      qe_rs_free(m.rsc);
      qe_deinit_appl();
      return 0;
    }
    if (event == 0) {
      m.draw = qe_get_pos(kTree, 0) == 2;
      continue;
    }
    if (event == kHangUpObject) {
      comm_monitor_read(m.port.c_str(), &m.copy, true);
      continue;
    }
    pass(m);
  }
}
