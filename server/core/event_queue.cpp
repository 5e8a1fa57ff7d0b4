#include "event_queue.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

#include "api_area_server.h"
#include "core_tables.h"
#include "library/trace/debug_channel.h"
#include "server_proto.h"
#include "library/events/events.h"
#include "library/core/fifo.h"
#include "handlers.h"
#include "main_loop.h"
#include "library/core/signals.h"
#include "tasks.h"
#include "standin_server.h"
#include "tasks.h"

namespace qe {
namespace {

constexpr int32_t kEntry = 48;
constexpr int32_t kFloodLimit = 5;        // queued entries a held button still adds to a busy task
constexpr int32_t kMaxYields = 2;
constexpr int32_t kCtrlEscape = 0x2001b;
constexpr int32_t kCoalescedMark = 0x100;
constexpr uint32_t kButtonBits = 0xf000;
constexpr int32_t kCoordMax = 0xfff;      // word 10 holds 12 bits per coordinate
constexpr int kTraceQueued = 11;
constexpr int32_t kModalQueryWait = 64;
constexpr int32_t kTakesText = 0x8000;    // source position of an edit field's text
constexpr int32_t kTakesTextReplace = 0xc000;
constexpr int32_t kListType = 6;
constexpr int32_t kGraphicBoxType = 21;

// Server state flags the writer reads.
enum : int {
  kFlagPointerQuery = 4,
  kFlagModal = 8,
  kFlagNoRefocus = 15,
  kFlagReplaceText = 31,
  kFlagLongPressRight = 250,
  kFlagNoYield = 267,
  kFlagEditRun = 266,
  kFlagEditInput = 276,
  kFlagTouchCancelled = 289,
  kFlagCoalesce = 304,
};

struct Injection {
  bool active = false;
  int32_t tree = -1, object = -1, key = -1;
};

struct WriterState {
  EventPosition position;
  EventSources sources;
  Injection injection;
  int handing_back = 0;  // nested unget_etext_event runs
  bool mirroring = false;
  std::u16string kept_text;
};

WriterState& w() {
  static auto* s = new WriterState;
  return *s;
}

bool flag(int n) {
  auto f = w().sources.state_flag;
  return f && f(n, 5) != 0;
}
void set_flag(int n, bool on) {
  if (auto f = w().sources.state_flag) f(n, on ? 1 : 0);
}

void pointer(int32_t* x, int32_t* y) {
  *x = *y = 0;
  if (auto f = w().sources.pointer) f(x, y);
}
uint32_t buttons() { return w().sources.buttons ? w().sources.buttons() : 0; }
int32_t pointer_mode() { return w().sources.pointer_mode ? w().sources.pointer_mode() : 1; }
bool object_held() { return w().sources.object_held && w().sources.object_held(); }
int32_t ask(int32_t (*f)(), int32_t none = -1) { return f ? f() : none; }

void wait_once(int32_t n) {
  if (auto f = w().sources.wait)
    f(n);
  else
    wait_for_event(n);
}

bool task_running(const task_entry& e) { return e.pid != -1 && e.pid != 0 && qe_kill(e.pid, QE_SIG_ALIVE) != -1; }

// The first running task of slots 1..T-1 named `name`; local ones only when asked.
int32_t running_task_named(const char* name, bool local_only) {
  ServerArea& a = server_area();
  for (int32_t i = 1; a.attached() && i < a.tasks(); ++i) {
    task_entry* e = a.entry(i);
    if (local_only && e->link_owner != -1) continue;
    if (entry_name_is(*e, name) && task_running(*e)) return i;
  }
  return -1;
}

int32_t magnitude(int32_t v) { return std::min<int64_t>(v < 0 ? -int64_t{v} : v, kCoordMax); }

// Word 10: pointer y in bits 0-11, buttons in 13-15, x in 16-27, signs in 28 and 29.
// Coordinates are kept to their 12 bits, so a large x cannot reach the sign bits.
int32_t flags_word() {
  int32_t x, y;
  pointer(&x, &y);
  uint32_t b = buttons();
  uint32_t f = static_cast<uint32_t>(magnitude(y)) | static_cast<uint32_t>(magnitude(x)) << 16;
  if (b & kButtonRight) f |= 1u << 13;
  if (b & kButtonMiddle) f |= 1u << 14;
  if (b & kButtonLeft) f |= 1u << 15;
  if (y < 0) f |= 1u << 28;
  if (x < 0) f |= 1u << 29;
  return static_cast<int32_t>(f);
}

bool dropped(int32_t tree, int32_t code, int32_t key) {
  if (flag(kFlagTouchCancelled) && code != QE_POPUP && code != QE_WINDOW_CLOSED) return true;
  const Injection& in = w().injection;
  if (in.active && (code == QE_KEY || (tree == in.tree && code == in.object && key == in.key))) return true;
  if (flag(kFlagLongPressRight) && code == ask(w().sources.long_press_object, INT32_MIN)) return true;
  return false;
}

// Step 3: who gets the event, and the key with its modifier bits.
void route(int32_t* task, int32_t code, int32_t* key) {
  EventSources& src = w().sources;
  if (code == QE_KEY && *key == kCtrlEscape) {
    int32_t desk = running_task_named("ZuDiveriz", false);
    if (desk > 0) *task = desk;
  } else if (*key >= QE_MOUSE_TOUCH && *key <= QE_MOUSE_L) {
    if (pointer_mode() == 2) *key = src.long_press && src.long_press() ? QE_MOUSE_R : QE_MOUSE_TOUCH;
    if (src.modifiers) *key += static_cast<int32_t>(src.modifiers() & (QE_ALT | QE_CTRL | QE_SHIFT));
  }
  if (code <= -100 && code >= -949 && src.icon_slot_name) {
    const char* name = src.icon_slot_name(-code - 100);
    if (name && std::strcmp(name, "QE_DELETE") == 0) {
      int32_t desk = running_task_named("ZuDiveriz", false);
      if (desk > 0) *task = desk;
    }
  }
}

raw_event entry_at(const FifoAccess& f, int32_t i) { return raw_event_load(f.data() + i * kEntry); }
void put_entry(const FifoAccess& f, int32_t i, const raw_event& e) { raw_event_store(e, f.data() + i * kEntry); }

struct Args {
  int32_t tree, code, key, dest, dest_rsc, dest_tree, dest_name, dest_pos, source_pos, doubleclick;
};

// Step 9: a size request, scroll event or -95 updates a last entry of the same
// code with tree 0. The merged words come from the arguments, not from the new
// entry: which words hold them depends on the form the entry was built in.
bool merge_into_last(const FifoAccess& f, int32_t d, const Args& a, int32_t flags) {
  const int32_t code = a.code;
  if (code != QE_SIZE_REQUEST && code != QE_SCROLL_EVENT && code != QE_LIST_SELECT) return false;
  raw_event last = entry_at(f, d - 1);
  if (static_cast<uint32_t>(last.w[0]) != (static_cast<uint32_t>(code) & 0xffff)) return false;
  last.w[10] = flags;
  if (code == QE_SCROLL_EVENT) {
    last.w[3] = a.source_pos;
    last.w[4] = a.dest_pos;
  } else if (code == QE_LIST_SELECT) {
    const EventPosition& p = w().position;
    last.w[2] = a.dest_name;
    last.w[3] = a.source_pos;
    last.w[4] = p.x1;
    last.w[5] = p.y1;
    last.w[8] = p.x2;
    last.w[9] = p.y2;
  }
  put_entry(f, d - 1, last);
  return true;
}

// Step 14: the index of an entry the new one coalesces into, -1 none.
int32_t coalesce_target(const FifoAccess& f, int32_t d, const raw_event& n) {
  for (int32_t i = d - 1; i >= 0; --i) {
    raw_event e = entry_at(f, i);
    if (std::equal(e.w, e.w + 8, n.w) &&
        (static_cast<uint32_t>(e.w[10]) & kButtonBits) == (static_cast<uint32_t>(n.w[10]) & kButtonBits))
      return i;
  }
  return -1;
}

int32_t window_word(int32_t code) {
  EventSources& src = w().sources;
  if (code == QE_SIZE_REQUEST) return ask(src.top_window);
  if (code == QE_KEY || pointer_mode() == 0) return ask(src.focus_window);
  return ask(src.window_at_pointer);
}

// Steps 12 and 13: the entry as written, and whether it names a destination task.
raw_event build_entry(const Args& a, int32_t served, int32_t flags, bool* has_dest) {
  ServerArea& area = server_area();
  const EventPosition& p = w().position;
  raw_event e{};
  e.w[0] = static_cast<int32_t>((static_cast<uint32_t>(a.tree) & 0x7fff) << 16 |
                                (static_cast<uint32_t>(a.code) & 0xffff));
  e.w[1] = static_cast<int32_t>((static_cast<uint32_t>(p.resource) & 0xff) << 24 |
                                (a.doubleclick != -1 && a.doubleclick != 0 ? 1u : 0u));
  e.w[10] = flags;
  *has_dest = false;
  int32_t dest_index = -1;
  if (a.dest == -1 || a.code == QE_LIST_SELECT) {
    e.w[3] = a.dest;
  } else if ((a.dest & 0xffffff) < area.tasks()) {
    dest_index = a.dest & 0xffffff;
    task_entry* d = area.entry(dest_index);
    uint32_t pid = static_cast<uint32_t>(d->pid);
    if (a.dest < 0) pid |= static_cast<uint32_t>(a.dest) & 0xff000000u;
    task_entry* s = area.entry(served);
    if (s && d->link_owner == s->link_owner && a.code != QE_WINDOW_CHANGES) pid &= 0xffffff;
    e.w[3] = static_cast<int32_t>(pid);
    *has_dest = true;
  } else {
    e.w[3] = -1;
  }
  e.w[2] = a.dest_name;
  e.w[4] = event_pair(a.dest_rsc, a.dest_tree);
  e.w[5] = event_pair(p.x1, p.y1);
  e.w[6] = a.key;
  e.w[7] = window_word(a.code);
  e.w[8] = event_pair(a.dest_pos, a.source_pos);
  const bool second = !(p.x2 == -1 && p.y2 == -1);
  if (second && (a.dest_name == -1 || a.code == QE_LIST_SELECT) && !*has_dest) {
    if (a.code != QE_LIST_SELECT) e.w[2] = QE_RAW_LONG_FORM;
    e.w[3] = a.source_pos;
    e.w[4] = p.x1;
    e.w[5] = p.y1;
    e.w[8] = p.x2;
    e.w[9] = p.y2;
  } else if (a.code == QE_SCROLL_EVENT) {
    e.w[3] = a.source_pos;
    e.w[4] = a.dest_pos;
  } else if (second) {
    e.w[9] = event_pair(p.x2, p.y2);
  } else {
    int32_t x, y, ox = 0, oy = 0;
    pointer(&x, &y);
    EventSources& src = w().sources;
    if (*has_dest) {
      if (src.task_window_origin) src.task_window_origin(dest_index, &ox, &oy);
    } else if (a.dest_tree >= 0) {
      if (src.drawing_origin) src.drawing_origin(&ox, &oy);
    }
    e.w[9] = event_pair(x - ox, y - oy);
  }
  return e;
}

// Steps 4 to 16 for one task's queue; the result of post_task_event.
// `reached` tells whether the event got past the flood guard and code -1.
int32_t write_queue(int32_t target, int32_t served, const Args& a, bool* reached) {
  ServerArea& area = server_area();
  task_module* m = area.module(target);
  task_entry* entry = area.entry(target);
  event_block* b = &m->events;
  int32_t* status = area.event_status();
  __atomic_store_n(&b->flag, 1, __ATOMIC_RELEASE);
  // A held button may not bury a task that is busy with a request.
  if (object_held() && target > 0 && area.busy()[target] != 0 && b->count > kFloodLimit) return 0;
  // Code -1 only marks the queue: shutdown relies on the flag staying 1.
  if (a.code == -1) return 0;

  EventPosition& p = w().position;
  // The event resource, when none was chosen, is the current resource at the
  // first write (0 when no source tells it).
  auto latch_resource = [&] {
    if (p.resource == -1) p.resource = ask(w().sources.current_resource, 0);
  };
  std::optional<FifoAccess> lock;
  lock.emplace(&b->fifo, area.event_size());
  if (!lock->consistent()) return 0;
  *reached = true;
  auto used = [&] { return __atomic_load_n(&b->fifo.used, __ATOMIC_ACQUIRE); };
  int32_t d = used() / kEntry;
  latch_resource();
  __atomic_store_n(status, 1, __ATOMIC_RELEASE);
  int32_t flags = flags_word();

  bool has_dest = false;
  raw_event e = build_entry(a, served, flags, &has_dest);
  int32_t result = 0;
  bool done = false;
  if (d > 0 && merge_into_last(*lock, d, a, flags)) {
    result = d - 1;
    done = true;
  }
  if (!done && d > 0) {
    // Give the client a chance to drain a filling queue.
    for (int yields = 0; yields < kMaxYields && !flag(kFlagNoYield) &&
                         (object_held() || used() > b->fifo.capacity / 2);
         ++yields) {
      lock.reset();
      __atomic_store_n(&b->flag, 0, __ATOMIC_RELEASE);
      __atomic_store_n(status, 0, __ATOMIC_RELEASE);
      int32_t before = d;
      wait_once(-1);
      __atomic_store_n(&b->flag, 1, __ATOMIC_RELEASE);
      __atomic_store_n(status, 1, __ATOMIC_RELEASE);
      lock.emplace(&b->fifo, area.event_size());
      if (!lock->consistent()) return 0;
      d = used() / kEntry;
      latch_resource();
      if (d != before) break;
    }
    e = build_entry(a, served, flags, &has_dest);
  }
  if (!done && used() + kEntry > b->fifo.capacity) {
    char name[130];
    entry_name(*entry, name, sizeof name);
    qe_dll_printf("Sarvint9: event queue of \"%s\" (%ld) full\n", name, static_cast<long>(entry->pid));
    result = -1;
    done = true;
  }
  if (!done) {
    int32_t mark = 0;
    int32_t at = flag(kFlagCoalesce) ? coalesce_target(*lock, d, e) : -1;
    if (at >= 0) {
      raw_event old = entry_at(*lock, at);
      old.w[8] = e.w[8];
      old.w[9] = e.w[9];
      old.w[10] = e.w[10];
      put_entry(*lock, at, old);
      d = at;
      mark = kCoalescedMark;
    } else {
      put_entry(*lock, d, e);
    }
    write_task_proto_ctrl(kTraceQueued, target, a.code, a.key, (b->capacity << 16) | d | mark);
    if (!mark) __atomic_store_n(&b->fifo.used, used() + kEntry, __ATOMIC_RELEASE);
    result = d + 1;
  }
  __atomic_store_n(&b->count, used() / kEntry, __ATOMIC_RELEASE);
  __atomic_store_n(&b->flag, 0, __ATOMIC_RELEASE);
  return result;
}

}  // namespace

EventPosition& event_position() { return w().position; }
EventSources& event_sources() { return w().sources; }
const std::u16string& kept_input_text() { return w().kept_text; }

std::u16string take_kept_input_text() { return std::exchange(w().kept_text, std::u16string()); }

int32_t post_task_event(int32_t task, int32_t tree, int32_t code, int32_t key, int32_t dest, int32_t dest_rsc,
                        int32_t dest_tree, int32_t dest_name, int32_t dest_pos, int32_t source_pos,
                        int32_t doubleclick) {
  ServerArea& area = server_area();
  if (!area.attached()) return 0;
  if (source_pos == -1) {
    if (code <= QE_BUTTON1_PRESS && code >= QE_BUTTON3_PRESS) source_pos = 1;
    if (code <= QE_BUTTON1_RELEASE && code >= QE_BUTTON3_RELEASE) source_pos = 0;
  }
  if (dropped(tree, code, key)) return 0;
  route(&task, code, &key);
  const int32_t served = current_task();
  const int32_t target = task == -1 ? served : task;
  task_entry* entry = area.entry(target);
  // A slot without a task has no reader: nothing is queued there.
  if (!entry || entry->pid == -1) return 0;

  const Args args{tree, code, key, dest, dest_rsc, dest_tree, dest_name, dest_pos, source_pos, doubleclick};
  bool reached = false;
  int32_t result = write_queue(target, served, args, &reached);
  // Dropped by the flood guard, or code -1: the queue flag stays set, nothing else happens.
  if (!reached) return 0;

  EventSources& src = w().sources;
  if (flag(kFlagModal) && !flag(kFlagNoRefocus) && code != QE_TIMER_MSG && code != QE_WINDOW_CHANGES &&
      code != QE_BUTTON3_RELEASE && code != QE_IME && !w().mirroring && src.task_has_modal_window &&
      src.task_has_modal_window(target) && src.refocus_modal_window)
    src.refocus_modal_window();

  // The status word is cleared before the wake: a task woken on another
  // processor would otherwise find it still set and sleep out a poll.
  __atomic_store_n(area.event_status(), 0, __ATOMIC_RELEASE);
  if (task != -1 && result == 1) {
    task_module* m = area.module(target);
    int32_t status = __atomic_load_n(&m->header.status, __ATOMIC_ACQUIRE);
    bool remote = entry->link_owner != -1;
    if ((status == 0 || status == 6 || remote) && area.busy()[target] == 0) wake_task(target, 2);
  }

  if (flag(kFlagPointerQuery)) {
    set_flag(kFlagPointerQuery, false);
    wait_once(kModalQueryWait);
    for (int i = 0; i < 3 && src.pump_pointer; ++i) src.pump_pointer();
  }

  if (!w().mirroring) {
    int32_t monitor = running_task_named("QeEvents", true);
    if (monitor > 0) {
      w().mirroring = true;
      post_task_event(monitor, target, QE_EVENT_REPORT, -1, -1, -1, -1, -1, -1, -1, -1);
      post_task_event(monitor, tree, code, key, dest, dest_rsc, dest_tree, dest_name, dest_pos, source_pos,
                      doubleclick != -1 && doubleclick != 0 ? 1 : 0);
      w().mirroring = false;
    }
  }
  return result;
}

namespace {

// An input record {code, pointer x, pointer y} at the head or the tail of the input fifo.
enum class InputEnd { head, tail };
void put_input_record(int32_t code, InputEnd end) {
  void* fifo = core_tables().input_fifo;
  if (!fifo) return;
  int32_t x, y;
  pointer(&x, &y);
  int32_t record[3] = {code, x, y};
  if (end == InputEnd::head)
    qe_fifo_unget(fifo, record, sizeof record);
  else
    qe_fifo_write(fifo, record, sizeof record);
}

}  // namespace

void unget_input_record(int32_t code) { put_input_record(code, InputEnd::head); }

int32_t post_text_input(const char16_t* text, int32_t window) {
  EventSources& src = w().sources;
  TextInputTarget t;
  if (!text || !src.text_input_target || !src.text_input_target(window, &t) || t.tree < 0) return 0;
  const bool list = t.object_type == kListType;
  if (!t.window_takes_text && !t.object_takes_text) return 0;
  EventPosition& p = w().position;
  const EventPosition saved = p;
  p.resource = t.resource;
  int32_t source_pos;
  if (list) {
    source_pos = t.list_position;
    p.x1 = t.list_position;
    p.y1 = t.list_line;
  } else {
    source_pos = (flag(kFlagReplaceText) ? kTakesTextReplace : kTakesText) + t.edit_position;
  }
  int32_t code = t.window_takes_text || list ? QE_KEY : t.object;
  post_task_event(t.task, t.tree, code, QE_TEXT_INPUT, -1, -1, -1, t.object, -1, source_pos, -1);
  p = saved;
  if (text != w().kept_text.c_str()) w().kept_text = text;
  return 1;
}

void post_list_select_event(const ListSelectSource& obj) {
  if (obj.type != kListType && obj.type != kGraphicBoxType) return;
  EventPosition& p = w().position;
  const EventPosition saved = p;
  if (obj.type == kGraphicBoxType) {
    p.x1 = obj.x;
    p.y1 = obj.y;
    p.x2 = obj.x + obj.w - 1;
    p.y2 = obj.y + obj.h - 1;
  }
  post_task_event(-1, obj.tree, QE_LIST_SELECT, ask(w().sources.last_input_code), -1, -1, -1, obj.number, -1,
                  obj.zoom, 0);
  if (obj.type == kGraphicBoxType) {
    p.x1 = saved.x1;
    p.y1 = saved.y1;
    p.x2 = saved.x2;
    p.y2 = saved.y2;
  }
}

namespace {

int32_t object_type(int32_t tree, int32_t object) {
  auto f = w().sources.object_type;
  return f ? f(tree, object) : -1;
}

void special_key(int32_t key) {
  if (auto f = w().sources.handle_special_key) {
    f(key);
    return;
  }
  put_input_record(key, InputEnd::tail);
}

bool served_by_input_helper() {
  task_entry* e = server_area().entry(current_task());
  return e && (entry_name_is(*e, "ZaRAV") || entry_name_is(*e, "QeKeyboard"));
}

}  // namespace

int32_t unget_etext_event(int32_t tree, int32_t object, int32_t key) {
  if (object_type(tree, object) < 0) return -1;
  const bool old_input_flag = flag(kFlagEditInput);
  set_flag(kFlagEditRun, true);
  set_flag(kFlagEditInput, true);
  Injection& in = w().injection;
  if (key != 0 && key != -1) {
    unget_input_record(key);
    if (!served_by_input_helper()) in = Injection{true, tree, object, key};
  }
  const int32_t served = current_task();
  auto run = w().sources.window_stack_input;
  ++w().handing_back;
  int32_t result = run ? run(tree, object) : -1;
  --w().handing_back;
  if (current_task() != served) set_current_task(served);
  in = Injection{};
  set_flag(kFlagEditInput, old_input_flag);
  set_flag(kFlagEditRun, false);
  return result;
}

int32_t unget_keys(int32_t tree, int32_t object, const int32_t* keys, int32_t count) {
  if (count < 0 || (count > 0 && !keys)) return -1;
  auto as_text = [&] {
    std::u16string t;
    for (int32_t i = 0; i < count; ++i) t.push_back(static_cast<char16_t>(keys[i] & 0xffff));
    return t;
  };
  if (tree == -1) {
    if (object == QE_TEXT_INPUT) {
      std::u16string t = as_text();
      if (post_text_input(t.c_str(), -1)) return count;
    }
    for (int32_t i = 0; i < count; ++i) special_key(keys[i]);
    return count;
  }
  if (object_type(tree, object) < 0) return -1;
  task_entry* served = server_area().entry(current_task());
  if (served && entry_name_is(*served, "ZaRAV")) {
    if (void* fifo = core_tables().input_fifo) {
      unsigned char drain[256];
      while (qe_fifo_read(fifo, drain, sizeof drain) > 0) {
      }
    }
    w().kept_text = as_text();
    int32_t window = ask(w().sources.active_input_window);
    if (post_text_input(w().kept_text.c_str(), window)) return count;
  }
  // Keys for an object on the screen go to it wherever the focus is.
  auto object_window = w().sources.object_window;
  if (ask(w().sources.active_input_window) != -1 || (object_window && object_window(tree, object) != -1)) {
    for (int32_t i = 0; i < count; ++i) unget_etext_event(tree, object, keys[i]);
  } else {
    for (int32_t i = 0; i < count; ++i) special_key(keys[i]);
  }
  return count;
}

bool handed_back_key_running() { return w().handing_back > 0; }

namespace handlers {

int32_t unget_etext_event(Call& call) { return qe::unget_etext_event(call.arg[0], call.arg[1], call.arg[2]); }

int32_t unget_keys(Call& call) {
  int32_t count = call.arg[3];
  if (count < 0) return -1;
  // The keys lie in the client's own argument area; anything else is refused.
  auto* keys = static_cast<const int32_t*>(call.resolve(call.arg[2], static_cast<size_t>(count) * 4));
  if (count > 0 && !keys) return -1;
  std::vector<int32_t> copy(keys, keys + count);
  return qe::unget_keys(call.arg[0], call.arg[1], copy.data(), count);
}

}  // namespace handlers
}  // namespace qe
