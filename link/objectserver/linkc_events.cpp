#include "link/objectserver/linkc_events.h"

#include <cstdlib>
#include <vector>

#include "library/core/fifo.h"
#include "library/core/signals.h"
#include "library/events/events.h"
#include "library/trace/trace.h"
#include "link/frames/link_log.h"
#include "link/objectserver/linkc_frames.h"
#include "link/objectserver/linkc_tables.h"
#include "link/objectserver/linkc_tasks.h"
#include "server/core/api_area_server.h"
#include "server/core/command_table.h"
#include "server/core/handlers.h"
#include "server/core/server_proto.h"

namespace qe::link {
namespace {

constexpr int32_t kKeyEvent = -26;
constexpr int32_t kKeyText = 0x8000ff;
constexpr int32_t kLanguageEvent = -79;
constexpr int32_t kTimerEvent = -45;
constexpr int32_t kSignalEvent = int32_t(0x80000001u);
constexpr int kCtrlQueued = 11;

void server_language_change(int32_t language) {
  Call call;
  call.arg[0] = -1;
  call.arg[1] = language;
  call.arg[2] = 2;
  handlers::set_language(call);
}

int32_t pair(int32_t high, int32_t low) { return int32_t((uint32_t(high) << 16) | (uint32_t(low) & 0xffff)); }

// Word 10: 12 bits of each coordinate's magnitude, their signs in bits 29 and 28.
int32_t pointer_word(int32_t x, int32_t y) {
  const uint32_t ax = uint32_t(std::abs(x)) & 0xfff, ay = uint32_t(std::abs(y)) & 0xfff;
  return int32_t((ax << 16) | ay | (x < 0 ? 1u << 29 : 0) | (y < 0 ? 1u << 28 : 0));
}

void pack(const StationEvent& ev, raw_event* r) {
  r->w[0] = ev.rsc == -1 ? ev.code
                         : int32_t((uint32_t(ev.code) & 0x8000ffffu) | ((uint32_t(ev.tree) & 0x7fff) << 16));
  r->w[1] = int32_t((uint32_t(ev.rsc) << 24) | (uint32_t(ev.doubleclick) & 0xffff));
  r->w[2] = ev.dest_name;
  r->w[3] = ev.dest_id;
  r->w[4] = pair(ev.dest_rsc, ev.dest_tree);
  r->w[5] = pair(ev.cursor_x1, ev.cursor_y1);
  r->w[6] = ev.button;
  r->w[7] = ev.window_id;
  r->w[8] = pair(ev.dest_pos, ev.source_pos);
  r->w[9] = pair(ev.cursor_x2, ev.cursor_y2);
  r->w[10] = pointer_word(ev.mouse_x, ev.mouse_y);
  // Positions that do not fit 16 bits travel whole when no destination needs the words.
  if ((ev.cursor_x2 != -1 || ev.cursor_y2 != -1) && ev.dest_name == -1 && ev.dest_id == -1 && ev.dest_tree == -1) {
    r->w[2] = QE_RAW_LONG_FORM;
    r->w[3] = ev.source_pos;
    r->w[4] = ev.cursor_x1;
    r->w[5] = ev.cursor_y1;
    r->w[8] = ev.cursor_x2;
    r->w[9] = ev.cursor_y2;
  }
}

// A byte field whose 255 stands for "none".
int32_t byte_or_none(int32_t v) { return v == 255 ? -1 : v; }

StationEvent read_event(FrameCursor& in) {
  StationEvent ev;
  ev.code = int32_t(in.get_u32());
  ev.rsc = rs_map_local(byte_or_none(in.get_u8()));
  ev.tree = in.get_u16();
  ev.cursor_x1 = int32_t(in.get_u32());
  ev.cursor_y1 = int32_t(in.get_u32());
  ev.cursor_x2 = int32_t(in.get_u32());
  ev.cursor_y2 = int32_t(in.get_u32());
  ev.button = int32_t(in.get_u32());
  ev.dest_id = int32_t(in.get_u32());
  ev.dest_rsc = rs_map_local(byte_or_none(in.get_u8()));
  ev.dest_tree = byte_or_none(in.get_u8());
  ev.dest_name = in.get_u16();
  ev.dest_pos = in.get_u16();
  ev.source_pos = in.get_u16();
  ev.doubleclick = in.get_u8();
  ev.window_id = int32_t(in.get_u32());
  ev.mouse_x = in.get_u16();
  ev.mouse_y = in.get_u16();
  return ev;
}

void wake_if_idle(int32_t task) {
  if (server_area().busy()[task] == 0) linkc_wake_task(task, kSignalEvent);
}

}  // namespace

LinkcEventState& linkc_event_state() {
  static LinkcEventState s{{}, server_language_change};
  return s;
}

int32_t linkc_send_event(const StationEvent& ev) {
  LinkcTasks& t = linkc_tasks();
  ServerArea& a = server_area();
  task_entry* e = a.entry(t.current);
  if (!e) return -1;
  if (ev.code == kLanguageEvent && is_remote_nfs_task(*e)) return 0;
  char name[130];
  entry_name(*e, name, sizeof name);
  const LinkcLink& l = linkc();
  if (l.debug)
    link_log("%ld: QeLinkC: send event %ld to %s\n", long(qe_get_ticks() - l.start_ms), long(ev.code), name);
  event_block* b = &a.module(t.current)->events;
  const int32_t capacity = a.event_size() / kEventRecord;
  int32_t* status = a.event_status();
  if (server_protocol_on())
    write_task_proto_ctrl(kCtrlQueued, t.current, ev.code, ev.button, (capacity << 16) | b->count);
  int32_t n = 0;
  {
    FifoAccess lock(&b->fifo, a.event_size());
    if (!lock.consistent()) return -1;
    __atomic_store_n(&b->flag, 1, __ATOMIC_RELEASE);
    n = __atomic_load_n(&b->fifo.used, __ATOMIC_ACQUIRE) / kEventRecord;
    if (n >= capacity) {
      n = -1;
    } else {
      __atomic_store_n(status, 1, __ATOMIC_RELEASE);
      unsigned char* at = lock.data() + n * kEventRecord;
      raw_event r = raw_event_load(at);
      pack(ev, &r);
      raw_event_store(r, at);
      __atomic_store_n(&b->count, n + 1, __ATOMIC_RELEASE);
      // A task of another task's process: its owner reads the queue too.
      if (uint32_t(e->pid) >> 24) {
        for (int32_t i = 0; i < a.tasks(); ++i) {
          if (a.entry(i)->pid != e->link_owner) continue;
          event_block* owner = &a.module(i)->events;
          __atomic_add_fetch(&owner->count, 1, __ATOMIC_ACQ_REL);
          __atomic_store_n(&owner->flag, 0, __ATOMIC_RELEASE);
          break;
        }
      }
      const int32_t used = __atomic_add_fetch(&b->fifo.used, kEventRecord, __ATOMIC_ACQ_REL);
      __atomic_store_n(&b->count, used / kEventRecord, __ATOMIC_RELEASE);
    }
  }
  __atomic_store_n(&b->flag, 0, __ATOMIC_RELEASE);
  __atomic_store_n(status, 0, __ATOMIC_RELEASE);
  if (n < 0) {
    link_log("QeLinkC: event queue of \"%s\" (%ld) full\n", name, long(e->pid));
    return -1;
  }
  if (ev.code == kLanguageEvent || ev.code == kTimerEvent) wake_if_idle(t.current);
  return n;
}

int linkc_receive_events(int32_t pid) {
  LinkcTasks& t = linkc_tasks();
  ServerArea& a = server_area();
  FrameCursor& in = linkc().in;
  const int32_t previous = t.current;
  int32_t slot = -1;
  for (int32_t i = 0; pid != -1 && i < a.tasks() && slot < 0; ++i)
    if (a.entry(i)->pid == pid) slot = i;
  if (slot >= 0) t.current = slot;
  int32_t none = 0;
  int32_t* status = a.attached() ? a.event_status() : &none;
  __atomic_store_n(status, 1, __ATOMIC_RELEASE);
  // The count is believed only as far as whole records follow it.
  const int32_t count = int32_t(in.get_u32());
  for (int32_t k = 0; k < count && in.left() >= kStationEventBytes; ++k) {
    const StationEvent ev = read_event(in);
    if (ev.code == kKeyEvent && ev.button == kKeyText) {
      std::u16string text(size_t(in.left() / 2 + 1), u'\0');
      text.resize(size_t(std::max(link_get_text16(text.data(), long(text.size())) - 1, 0L)));
      linkc_event_state().key_text = std::move(text);
    }
    // A language change reaches every task; any other event needs its client.
    if (ev.code == kLanguageEvent) {
      if (linkc_event_state().change_language) linkc_event_state().change_language(ev.source_pos);
    } else if (slot >= 0 && linkc_send_event(ev) >= 0) {
      wake_if_idle(slot);
    }
  }
  t.current = previous;
  __atomic_store_n(status, 0, __ATOMIC_RELEASE);
  return 1;
}

}  // namespace qe::link
