#include "server/win32/popup_menu.h"

#include <algorithm>
#include <cstring>

#include "server/core/api_area_server.h"
#include "server/core/event_queue.h"
#include "server/core/main_loop.h"
#include "server/core/handlers.h"
#include "server/core/pointer_input.h"
#include "server/core/request_loop.h"
#include "server/core/tasks.h"
#include "server/core/window_stack.h"
#include "server/objects/client_args.h"
#include "server/objects/object.h"
#include "server/objects/resources.h"
#include "server/text/caret.h"
#include "server/win32/display_open.h"
#include "server/win32/menu_objects.h"
#include "server/win32/window_order.h"
#include "server/win32/window_proc.h"
#include "platform/message_port.h"
#include "platform/process.h"

namespace qe {

namespace {

namespace mf = platform::menu_flag;

constexpr int32_t kPopupEvent = -56;
constexpr int kPendingRounds = 10;

// One popup at a time, from its build step to its clean-up. The platform's
// item ids are indexes into the copy, so any 32-bit value comes back whole.
struct PopupState {
  platform::MenuId menu = platform::kNoMenu;
  bool tracking = false;
  int32_t result = -1;
  int32_t x = 0, y = 0;
  std::vector<PopupCopy> items;
  // A tree head, one SUB_MENU per entry and the end: what measuring and
  // drawing read; the texts through a table of their own.
  std::vector<obj_rec> tree;
  std::vector<char16_t*> texts;
};

PopupState& state() {
  static PopupState s;
  return s;
}

platform::Display* display() { return screen_state().display.get(); }

bool shown(const PopupCopy& c) {
  return !(c.state & kPopupHidden) && ((c.state & kPopupSeparator) || !c.text.empty());
}

void make_tree(PopupState& s) {
  const size_t n = s.items.size();
  s.tree.assign(n + 2, obj_rec{});
  s.texts.assign(n, nullptr);
  s.tree[0].typ = QE_FIRSTOBJECT;
  s.tree[0].handle = int32_t(kMenuNoMnemonics);  // the entries bring no mnemonics
  for (size_t i = 0; i < n; ++i) {
    PopupCopy& c = s.items[i];
    obj_rec& o = s.tree[i + 1];
    o.typ = QE_SUB_MENU;
    o.name = int16_t(c.value);
    o.position = int8_t(i);
    o.handle = c.state & kPopupEnabled;
    o.stat = int16_t(c.state & kPopupChecked);
    if (c.state & kPopupHidden) o.attr |= kMenuHidden;
    if ((c.state & kPopupSeparator) || c.text.empty()) o.attr |= kMenuSeparator;
    o.text = int16_t(i);
    s.texts[i] = c.text.data();
  }
  s.tree[n + 1].typ = QE_END_OF_TREE;
}

void build(popup_entry* entries, int32_t count) {
  PopupState& s = state();
  platform::Display* d = display();
  s.items.clear();
  for (int32_t i = 0; i < count; ++i) {
    const popup_entry& e = entries[i];
    PopupCopy c;
    c.state = e.state;
    c.value = e.value;
    if (e.text && !(e.state & kPopupSeparator)) c.text = e.text;
    s.items.push_back(std::move(c));
  }
  make_tree(s);
  s.result = -1;
  if (!d) return;
  ensure_menu_client();
  s.menu = d->menus().create_popup();
  for (size_t i = 0; i < s.items.size(); ++i) {
    const PopupCopy& c = s.items[i];
    if (!shown(c)) continue;
    uint32_t flags = mf::kOwnerDraw;
    if (c.state & kPopupSeparator) {
      flags |= mf::kSeparator;
    } else {
      if (!(c.state & kPopupEnabled)) flags |= mf::kGrayed;
      if (c.state & kPopupChecked) flags |= mf::kChecked;
    }
    (void)d->menus().append(s.menu, {flags, uint32_t(i), platform::kNoMenu});
  }
}

// Clients wake the server only while it says it sleeps: after each event the
// popup's wait serves what waits and then says so, looking at the fifos once
// more so that no request is missed.
void serve_then_sleep() {
  ServerArea& a = server_area();
  int32_t* asleep = a.attached() ? a.asleep_word() : nullptr;
  if (!asleep) return;
  const GuardedPump pump;
  // The request loop may hold requests it took from the fifo before the
  // popup's command ran: their clients sent their wake-ups already.
  auto waiting = [] { return requests_waiting() || take_pending_requests(nullptr) > 0; };
  int served = 0;
  for (int round = 0; round < 2; ++round) {
    while (waiting() && serve_requests_now()) ++served;
    if (round == 0) {
      __atomic_store_n(asleep, 1, __ATOMIC_SEQ_CST);
      __atomic_thread_fence(__ATOMIC_SEQ_CST);
    }
  }
  if (served > 0 && waiting()) {
    // The round's share is used: the next round comes by a wake of our own.
    __atomic_store_n(asleep, 0, __ATOMIC_SEQ_CST);
    platform::Message wake;
    wake.message = kRequestPending;
    (void)platform::post_message(platform::current_process_id(), wake);
  }
}

class PopupPump final : public platform::EventSink {
 public:
  void on_event(const platform::Event& e) override {
    window_proc().on_event(e);
    serve_then_sleep();
  }
};

platform::WindowId owner_window() {
  const window_rec* top = topmost_window([](const window_rec& w) { return w.window > 0; });
  return top ? platform::WindowId(top->window) : platform::kNoWindow;
}

int32_t track(PopupState& s) {
  if (popup_hooks().track) {
    const int32_t chosen = popup_hooks().track(s.items);
    s.result = chosen;
    return chosen;
  }
  platform::Display* d = display();
  if (!d || s.menu == platform::kNoMenu) return -1;
  s.tracking = true;
  // A pointer never seen lies off every screen: the popup stays on it.
  const ScreenState& screen = screen_state();
  const platform::Point at{std::clamp(s.x, 0, screen.width_1), screen.height_1 - std::clamp(s.y, 0, screen.height_1)};
  PopupPump pump;
  serve_then_sleep();
  const bool tracked = d->menus().track_popup(s.menu, at, owner_window(), pump);
  if (ServerArea& a = server_area(); a.attached()) __atomic_store_n(a.asleep_word(), 0, __ATOMIC_SEQ_CST);
  if (tracked) {
    // The command normally arrives before the tracking returns; a few rounds
    // of what is pending let a late one in.
    static bool pumping = false;
    for (int i = 0; i < kPendingRounds && s.result == -1 && !pumping && d->events_pending(); ++i) {
      pumping = true;
      d->deliver_events(window_proc());
      pumping = false;
    }
  }
  s.tracking = false;
  return s.result;
}

void clean_up(PopupState& s) {
  if (platform::Display* d = display(); d && s.menu != platform::kNoMenu) (void)d->menus().destroy(s.menu);
  s.menu = platform::kNoMenu;
  s.items.clear();
  s.tree.clear();
  s.texts.clear();
  pointer_button_word() = 0;
  pointer_state().button_code = 0;
}

}  // namespace

PopupHooks& popup_hooks() {
  static PopupHooks h;
  return h;
}

platform::MenuId held_popup() { return state().menu; }

bool popup_command(uint32_t id) {
  PopupState& s = state();
  if (!s.tracking) return false;
  if (id < s.items.size()) s.result = s.items[id].value;
  return true;
}

int32_t popup_menu(popup_entry* entries, int32_t count, int32_t x, int32_t y, int32_t, int32_t mode) {
  PopupState& s = state();
  const bool async = (mode & kPopupAsync) != 0;
  if (!async || mode == -1 || mode >= 0) {
    s.x = x, s.y = y;
    (void)cursor_blink(nullptr, kCaretStop);
    // One popup at a time: one built and not yet shown is held too.
    if (count <= 0 || !entries || s.tracking || !s.items.empty()) return -1;
    build(entries, count);
    if (async && mode >= 0) return 1;
  } else {
    // The built popup opens where the pointer is now; not over one open.
    if (s.tracking) return -1;
    s.x = x, s.y = y;
  }
  const int32_t result = track(s);
  clean_up(s);
  if (async && mode < 0 && mode != -1)
    (void)post_task_event(current_task(), -1, kPopupEvent, 0, -1, -1, -1, result, -1, -1, -1);
  return result;
}

PopupItemObject::PopupItemObject(platform::MenuId menu, uint32_t id) {
  PopupState& s = state();
  if (menu == platform::kNoMenu || menu != s.menu || id >= s.items.size()) return;
  RscGlobals& r = rsc();
  saved_texts_ = r.texts;
  saved_count_ = r.text_count;
  r.texts = s.texts.data();
  r.text_count = int32_t(s.texts.size());
  object_ = &s.tree[id + 1];
}

PopupItemObject::~PopupItemObject() {
  if (!object_) return;
  RscGlobals& r = rsc();
  r.texts = saved_texts_;
  r.text_count = saved_count_;
}

namespace handlers {

// The entries lie in the client's own module, their texts too; anything
// else refuses the request before a word is read.
int32_t popup_menu(Call& c) {
  const int32_t count = c.arg[1];
  std::vector<popup_entry> entries;
  std::vector<std::u16string> texts;
  if (count > 0) {
    const auto* raw = static_cast<const uint8_t*>(c.resolve(c.arg[0], size_t(count) * kClientPopupEntryBytes));
    if (!raw) return fail_request(kWrongAddress, __LINE__);
    entries.resize(size_t(count));
    texts.resize(size_t(count));
    for (size_t i = 0; i < entries.size(); ++i) {
      int32_t words[7];
      std::memcpy(words, raw + i * kClientPopupEntryBytes, sizeof words);
      if (words[0] != 0 && !client_wide(c, words[0], &texts[i])) return fail_request(kWrongAddress, __LINE__);
      entries[i] = {words[0] ? texts[i].c_str() : nullptr, uint32_t(words[1]), words[3], words[4]};
    }
  }
  // The client's mode comes in the fifth word.
  return qe::popup_menu(entries.data(), count, c.arg[2], c.arg[3], c.arg[5], c.arg[4]);
}

}  // namespace handlers

}  // namespace qe
