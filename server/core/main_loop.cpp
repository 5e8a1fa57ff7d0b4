#include "main_loop.h"

#include "api_area_server.h"
#include "library/trace/debug_channel.h"
#include "library/core/fifo.h"
#include "platform/clock.h"
#include "platform/futex.h"
#include "platform/message_port.h"
#include "request_loop.h"
#include "library/core/signals.h"

namespace qe {
namespace {

constexpr uint32_t kShortWait = 0x80000003u;  // 3 units of 4 ms: the 12 ms idle wait
constexpr uint32_t kStreakMs = 20;
constexpr uint32_t kBlinkMs = 50;
constexpr uint32_t kSuperviseMs = 99;
constexpr uint64_t kFollowSpinUs = 100;
constexpr uint64_t kPortLookUs = 5;

// The loop looks at the clock once a pass: a pass that serves a request
// takes microseconds, and every look costs as much as a short request.
struct Clocks {
  uint32_t streak = 0;  // when the current serving streak began
  bool streak_restarts = false;  // it begins at the next pass
  uint32_t blink = 0;
  uint32_t supervise = 0;
  bool waiting = false;
  bool served = false;  // the last pass served a request
  uint32_t pass_ms = 0;  // the time the last pass took for its own
  bool reused = false;   // it was the time of the pass before
};

Clocks& clocks() {
  static Clocks c;
  return c;
}

// Clients wake the server only while it says it sleeps (the word is set
// before the fifos are looked at a last time, so no request is missed).
void sleep_until_woken() {
  ServerArea& a = server_area();
  int32_t* asleep = a.attached() ? a.asleep_word() : nullptr;
  if (asleep) {
    __atomic_store_n(asleep, 1, __ATOMIC_SEQ_CST);
    __atomic_thread_fence(__ATOMIC_SEQ_CST);
    if (requests_waiting()) {
      __atomic_store_n(asleep, 0, __ATOMIC_SEQ_CST);
      // A wait that does not serve them (a drag in progress) still takes
      // the display's input, or a waiting client would hide the release.
      letWindowsWork();
      return;
    }
  }
  _qe_tsleep_untold(kShortWait);
  if (asleep) __atomic_store_n(asleep, 0, __ATOMIC_SEQ_CST);
}

// Right after a request was served, a busy client's next one usually follows
// within microseconds: it is looked for a little while before the loop
// sleeps, as the sleep and its wake-up cost more. A message ends the look,
// so the wait that takes messages runs as before.
bool request_follows() {
  // Only where the client can run meanwhile: on a processor the two share,
  // spinning would only keep it from sending.
  int32_t client = last_answered_process();
  if (client <= 0 || last_answered_shares_cpu() || !platform::peer_runs_beside(client)) return false;
  platform::Spin spin(platform::ticks_us() + kFollowSpinUs);
  uint64_t port_looked = 0;
  while (spin.step()) {
    if (requests_waiting()) return true;
    // The port costs a system call: it is looked at every few microseconds only.
    if (spin.now() - port_looked >= kPortLookUs) {
      if (platform::message_waiting()) return false;
      port_looked = spin.now();
    }
  }
  return false;
}

}  // namespace

bool requests_waiting() {
  ServerArea& a = server_area();
  return a.attached() && (fifo_used_bounded(a.request_fifo(), a.request_fifo_capacity()) >= 4 ||
                          fifo_used_bounded(a.new_task_fifo(), a.new_task_fifo_capacity()) >=
                              static_cast<long>(sizeof(registration_record)));
}

MainLoopHooks& main_loop_hooks() {
  static MainLoopHooks h;
  return h;
}

void wait_for_event(int32_t n) {
  if (n > 0) {
    uint32_t start = qe_get_uticks();
    while (qe_get_uticks() - start < static_cast<uint32_t>(n) * 1000u) wait_for_event(-1);
    return;
  }
  Clocks& c = clocks();
  MainLoopHooks& h = main_loop_hooks();
  bool was_waiting = c.waiting;
  c.waiting = true;
  if (h.animate) h.animate();
  bool served = false;
  if (n == -1) served = serve_next_client() != 0;
  // The library's sleep ends on the timer, an answer message, signal 1 or any
  // other message but pointer motion; signal 257 ends the process.
  if (!served && n != 0) sleep_until_woken();
  c.waiting = was_waiting;
}

int sleep_pumping(uint32_t microseconds) {
  uint32_t ms = microseconds / 1000;
  if (ms == 0) ms = 1;
  uint32_t start = qe_get_ticks();
  int slept = tsleep(0x80000000u | ((ms + 3) / 4));
  if (slept == 0) return 0;
  uint32_t passed = qe_get_ticks() - start;
  return passed ? static_cast<int>(passed) : static_cast<int>(ms);
}

void main_loop_pass() {
  Clocks& c = clocks();
  MainLoopHooks& h = main_loop_hooks();
  ServingStates& s = serving_states();
  // A pass right after one that served takes that pass's time (a request
  // takes microseconds; a long one makes the timed duties run a pass late),
  // but never two passes in a row.
  const bool reuse = c.served && !c.reused;
  const uint32_t now = reuse ? c.pass_ms : qe_get_ticks();
  c.pass_ms = now;
  c.reused = reuse;
  if (c.streak_restarts) {
    c.streak = now;
    c.streak_restarts = false;
  }
  if (h.pending_press) h.pending_press();
  if (h.animate) h.animate();
  if (h.web_display) h.web_display();
  if (now - c.blink > kBlinkMs) {
    debug_channel_drain();  // the clients' diagnostics, shown with "-debug"
    if (h.caret_and_tooltip) h.caret_and_tooltip();
    c.blink = now;
  }
  if (now - c.supervise > kSuperviseMs) {
    if (h.supervise) h.supervise();
    c.supervise = now;
  }
  if (h.delayed_redraws) h.delayed_redraws();

  s.executing = false;
  bool step = s.serving_step;
  s.serving_step = true;
  int served = serve_next_client();
  s.serving_step = step;
  // A busy client gets back-to-back service for about 20 ms before input is polled.
  if (served && now - c.streak <= kStreakMs) {
    c.served = true;
    return;
  }
  // Within a streak of several clients the fifo is empty for a moment while
  // the answered ones send again: looking for their requests first keeps the
  // streak, where polling the input would cost more than the requests.
  if (!served && c.served && now - c.streak <= kStreakMs && request_follows()) return;
  const bool follow = served || c.served;
  c.served = false;
  c.streak_restarts = true;
  if (h.poll_input && h.poll_input()) return;
  if (!requests_waiting() && !(follow && request_follows())) wait_for_event(-2);
}

void main_loop() {
  clocks().streak_restarts = true;
  for (;;) main_loop_pass();
}

}  // namespace qe
