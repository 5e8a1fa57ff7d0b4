#include "server/win32/delayed_redraw.h"

#include <vector>

#include "library/core/fifo.h"
#include "library/core/signals.h"
#include "server/core/request_loop.h"
#include "server/core/window_stack.h"
#include "server/forms/window_records.h"

namespace qe {
namespace {

constexpr long kFifoBytes = 8000;

// Window ids of the display fit 32 bits.
struct RedrawRecord {
  int32_t window;
  uint32_t tick;
};
static_assert(sizeof(RedrawRecord) == 8);

int32_t stack_index_of(int32_t window) {
  const auto& stack = window_stack();
  for (size_t i = stack.size(); i-- > 0;)
    if (stack[i].window == window) return int32_t(i);
  return -1;
}

}  // namespace

void*& delayed_redraw_fifo() {
  static void* fifo = nullptr;
  return fifo;
}

void queue_delayed_redraw(int32_t window) {
  void*& fifo = delayed_redraw_fifo();
  if (!fifo) fifo = qe_fifo_create(kFifoBytes);
  if (!fifo) return;
  const uint32_t now = qe_get_ticks();
  const long n = qe_fifo_info(fifo) / long(sizeof(RedrawRecord));
  std::vector<RedrawRecord> queued(size_t(n > 0 ? n : 0));
  if (n > 0) qe_fifo_read(fifo, queued.data(), n * long(sizeof(RedrawRecord)));
  bool found = false;
  for (RedrawRecord& r : queued)
    if (r.window == window) {
      r.tick = now;
      found = true;
    }
  if (!found) queued.push_back({window, now});
  qe_fifo_write(fifo, queued.data(), long(queued.size() * sizeof(RedrawRecord)));
}

void run_delayed_redraws() {
  void* fifo = delayed_redraw_fifo();
  if (!fifo) return;
  RedrawRecord r{};
  while (qe_fifo_info(fifo) >= long(sizeof r)) {
    qe_fifo_read(fifo, &r, sizeof r);
    if (qe_get_ticks() - r.tick < kDelayedRedrawMs) {
      // Records are in tick order: this one and the rest wait.
      qe_fifo_unget(fifo, &r, sizeof r);
      return;
    }
    const int32_t index = stack_index_of(r.window);
    if (index < 0) continue;
    const window_rec& w = window_stack()[size_t(index)];
    error_word = 0;
    regenerate_window(index, w.x, w.y, w.w, w.h);
    if (error_word) regenerate_window(index, w.x, w.y, w.w, w.h);
  }
}

}  // namespace qe
