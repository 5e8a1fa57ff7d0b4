#include "link/station/links_comm_state.h"

#include <cstring>

#include "link/station/links_connect.h"
#include "link/station/links_frames.h"
#include "link/station/links_options.h"
#include "link/station/links_station.h"
#include "link/station/links_status.h"

namespace qe::link {
namespace {

constexpr long kSmallTransfer = 10;
constexpr int kStateUnseen = -1;
constexpr intptr_t kTextList = 16, kTextDrawing = 17;  // of tree 3: awaited half as long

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
  links_log("Serial link state %d (text %d)", state, links_comm_state_text(state));
  links_show_monitor_text(links_comm_state_text(state));
}

void links_transfer_begin(long size, const char16_t* text) {
  CommLinkRecord* r = links().comm;
  Transfer& t = transfer();
  if (!r) return;
  const long baud = links_connect().baud > 0 ? links_connect().baud : 9600;
  const long delay = links_options().progress_delay_s;
  const auto number = reinterpret_cast<intptr_t>(text);
  const bool list_or_drawing = number == kTextList || number == kTextDrawing;
  const long expected = size * 10 / baud / (list_or_drawing ? 2 : 1);
  t.showed_window = false;
  if (links_status_drawn()) {
    links_show_progress_bar(true);
  } else if (delay != 0 && delay < expected) {
    links_show_status_window("");
    t.showed_window = links_status_drawn();
    links_show_progress_bar(true);
  }
  comm_store(r->transfer_size, int32_t(size));
  if (comm_load(r->transfer_progress) != 0) links_set_progress_bar(0);
  comm_store(r->transfer_progress, 0);
  comm_store(r->state, 0);
  clear_status_text(r);
  // A text object's number stands in the record as its text.
  const std::u16string label = number > 0 && number < 0x10000 ? links_status_transfer_label(int(number))
                                                              : std::u16string(text ? text : u"");
  for (size_t i = 0; i < label.size() && i + 1 < sizeof r->status_text / 2; ++i) r->status_text[i] = label[i];
  t.size = size;
  t.counted = 0;
  links_status_transfer_text(label.c_str());
}

void links_transfer_show(long size, int text) {
  const std::u16string label = links_status_transfer_label(text);
  if (links_status_drawn() && !label.empty()) links_status_transfer_text(label.c_str());
  links_transfer_begin(size, reinterpret_cast<const char16_t*>(intptr_t(text)));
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
  if (links_status().bar_shown) links_set_progress_bar(int(percent));
}

void links_transfer_end() {
  CommLinkRecord* r = links().comm;
  Transfer& t = transfer();
  t.size = t.counted = 0;
  if (!r) return;
  comm_store(r->transfer_size, 0);
  comm_store(r->transfer_progress, 0);
  if (comm_load(r->state) == 0) clear_status_text(r);
  if (t.showed_window) links_hide_status_window();
  links_show_progress_bar(false);
  t.showed_window = false;
}

}  // namespace qe::link
