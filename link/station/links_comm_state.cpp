#include "link/station/links_comm_state.h"

#include <cstring>

#include "link/station/links_connect.h"
#include "link/station/links_frames.h"
#include "link/station/links_options.h"
#include "link/station/links_station.h"
#include "link/station/standin_links_status.h"

namespace qe::link {
namespace {

constexpr long kSmallTransfer = 10;
constexpr int kStateUnseen = -1;

struct Transfer {
  long size = 0;
  long counted = 0;
  bool showed_window = false;
  int shown_state = kStateUnseen;
};

Transfer& transfer() {
  static Transfer t;
  return t;
}

void clear_status_text(CommLinkRecord* r) { std::memset(r->status_text, 0, sizeof r->status_text); }

}  // namespace

int links_comm_state_text(int state) {
  if (state == 10) return 22;
  if (state >= 1 && state <= 19) return 12 + state;
  if (state == 20) return 34;
  if (state == 21 || state == 22) return 33;
  if (state == 23) return 36;
  return 0;
}

void links_set_comm_state(int state) {
  CommLinkRecord* r = links().comm;
  if (!r) return;
  comm_store(r->state, state);
  if (state == 0) clear_status_text(r);
  links_show_comm_state();
}

void links_show_comm_state() {
  CommLinkRecord* r = links().comm;
  Transfer& t = transfer();
  if (!r || !links_station().window_shown) return;
  const int state = comm_load(r->state);
  if (state == t.shown_state) return;
  t.shown_state = state;
  // The monitor's resource brings the wording; the code stands for it.
  links_log("Serial link state %d (text %d)", state, links_comm_state_text(state));
}

void links_transfer_begin(long size, const char16_t* text) {
  CommLinkRecord* r = links().comm;
  Transfer& t = transfer();
  if (!r) return;
  LinksStation& s = links_station();
  const long baud = links_connect().baud > 0 ? links_connect().baud : 9600;
  const long delay = links_options().progress_delay_s;
  t.showed_window = false;
  if (!s.window_shown && delay != 0 && delay < size * 10 / baud) {
    links_show_status_window("");
    s.window_shown = t.showed_window = true;
  }
  comm_store(r->transfer_size, int32_t(size));
  comm_store(r->transfer_progress, 0);
  comm_store(r->state, 0);
  clear_status_text(r);
  for (size_t i = 0; text && text[i] && i + 1 < sizeof r->status_text / 2; ++i) r->status_text[i] = text[i];
  t.size = size;
  t.counted = 0;
}

void links_transfer_progress(long bytes) {
  CommLinkRecord* r = links().comm;
  Transfer& t = transfer();
  if (!r || t.size <= kSmallTransfer) return;
  t.counted += bytes;
  long percent = t.counted * 100 / t.size;
  if (percent < 1) percent = 1;
  // More than was announced: not yet done.
  if (t.counted > t.size) percent = 99;
  comm_store(r->transfer_progress, int32_t(percent));
}

void links_transfer_end() {
  CommLinkRecord* r = links().comm;
  Transfer& t = transfer();
  t.size = t.counted = 0;
  if (!r) return;
  comm_store(r->transfer_size, 0);
  comm_store(r->transfer_progress, 0);
  if (comm_load(r->state) == 0) clear_status_text(r);
  if (t.showed_window) {
    links_hide_status_window();
    links_station().window_shown = false;
    t.showed_window = false;
  }
}

}  // namespace qe::link
