// Message boxes and resource dialogues: the text formatted here, the box drawn
// by the server (command 160), the answer awaited in the library's own loop.
#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <string>
#include <vector>

#include "library/connection/connect.h"
#include "library/core/heap.h"
#include "library/events/events.h"
#include "library/objects/box_buttons.h"
#include "library/objects/dialog_state.h"
#include "library/objects/dialogs.h"
#include "library/objects/object_request.h"
#include "library/objects/texts.h"
#include "library/objects/windows.h"
#include "library/resources/resources.h"
#include "library/text/text.h"
#include "library/text/text_internal.h"
#include "library/trace/trace.h"
#include "library/transport/api_area.h"
#include "library/transport/bulk.h"
#include "library/transport/client_state.h"

namespace qe {
namespace {

constexpr int kDialogClass = 17;
constexpr int kEscape = 27, kReturn = 13;
constexpr size_t kFormatRoom = 4000;
// Texts longer than this come in memory-list pages after the first reply.
constexpr int32_t kFirstPage = 1850;
constexpr int kPageKind = 8;
constexpr int kTextSlot = 35;
constexpr size_t kLayoutBytes = 108;

struct DialogState {
  int passes = 0;        // the running dialogue pass, 0 outside one
  int last_box = 0;      // window id of the last box drawn
  bool language_changed = false;
};

DialogState& state() {
  static DialogState s;
  return s;
}

bool is_answer(int code) { return code <= QE_CANCEL && code >= QE_NO; }

int button_answer(int type) {
  switch (type) {
    case QE_BOX_CANCEL: return QE_CANCEL;
    case QE_BOX_OK: return QE_OK;
    case QE_BOX_CONTINUE: return QE_CONTINUE;
    case QE_BOX_YES: return QE_YES;
    case QE_BOX_NO: return QE_NO;
    default: return 0;
  }
}

// The answer a key gives in a box with buttons b1..b3; 0 when it gives none.
int key_answer(int key, int b1, int b2, int b3) {
  switch (key) {
    case 'Y': case 'y': case 'J': case 'j': case 'O': case 'o': return QE_YES;
    case 'N': case 'n': return QE_NO;
    // The box's own window answers Return with its default button; Return
    // reported for another window of the task (the X focus stayed on it)
    // must answer the same, or the key is lost while the box waits.
    case kReturn: return button_answer(default_dialog_button(b1, b2, b3));
    case kEscape: break;
    default: return 0;
  }
  if (b1 == QE_BOX_CANCEL || b2 == QE_BOX_CANCEL || b3 == QE_BOX_CANCEL) return QE_CANCEL;
  if (b1 == QE_BOX_NO || b2 == QE_BOX_NO) return QE_NO;
  if (b1 != -1 && b2 == -1) return button_answer(b1);
  return 0;
}

size_t units_of(const qe_wchar* text) { return std::char_traits<qe_wchar>::length(text); }

// The text a box shows. A format is measured before it is expanded: its
// expansion may well exceed the format's length plus the usual spare room.
std::vector<qe_wchar> box_text(const qe_wchar* text, int mode, va_list args) {
  const size_t length = units_of(text);
  if (!qe_text_formatingW(text)) {
    std::vector<qe_wchar> copy(text, text + length);
    copy.push_back(0);
    return copy;
  }
  qe_wchar probe[1];
  const int needed = format_units(probe, 0, mode, text, args);
  const size_t room = std::max(length + kFormatRoom, size_t(std::max(needed, 0)));
  std::vector<qe_wchar> out(room + 1, 0);
  (void)format_units(out.data(), room, mode, text, args);
  const std::u16string_view shown(out.data());
  // A run of four '%' that came through the format keeps three.
  if (const size_t at = shown.find(u"%%%%"); at != shown.npos)
    std::memmove(&out[at + 1], &out[at + 2], (shown.size() - at - 1) * sizeof(qe_wchar));
  return out;
}

// The next event, read with r0 current; the box's buttons are kept from callbacks.
int wait_for_event(int r0, Qe_event* event) {
  const int r = qe_rs_name();
  if (r0 != -1) qe__rs_change(r0);
  qe_catch_events(1001);
  const int code = qe_event();
  qe_catch_events(1002);
  if (r != -1) qe__rs_change(r);
  qe_get_event_info(event);
  return code;
}

// One pass of a dialogue: its text shown in a box; -1 without text.
int dialogue_pass(int rsc, int dialogue, int mode, va_list args) {
  int symbol = -1, b1 = -1, b2 = -1, b3 = -1, extra = 0;
  int answer = -1;
  if (qe_wchar* text = qe_get_dialog_info(rsc, dialogue, &symbol, &b1, &b2, &b3, &extra)) {
    va_list ap;
    va_copy(ap, args);
    answer = __qe_dialogbox(text, mode, symbol, b1, b2, b3, ap);
    va_end(ap);
    qe_free(text);
  }
  state().language_changed = false;
  return answer;
}

// Pages of a long dialogue text from unit kFirstPage on, into `text` of n + 1 units.
void fetch_pages(int dialogue, qe_wchar* text, int32_t n) {
  for (int32_t start = kFirstPage; start < n;) {
    void* data = nullptr;
    const int32_t h = qe_get_memlist(kPageKind, dialogue, -1, start, &data);
    if (h <= 0 || objects::failed(h) || !data) break;
    const auto area = objects::current_area();
    const size_t room = area && area->bytes.size() > 20 ? (area->bytes.size() - 20) / 2 : 0;
    const size_t take = std::min({size_t(h), size_t(n - start), room});
    std::memcpy(text + start, data, take * sizeof(qe_wchar));
    start += h;
  }
  text[n] = 0;
}

}  // namespace

bool dialog_language_change_pending() { return state().language_changed && state().passes != 0; }

void note_dialog_language_change() {
  if (state().passes != 0) state().language_changed = true;
}

}  // namespace qe

using namespace qe;
using qe::objects::failed;
using qe::objects::send;

extern "C" {

QE_API int __qe_draw_dialogbox(const qe_wchar* text, int mode, int symbol, int b1, int b2, int b3, va_list args) {
  qe_set_cursor_mode(QE_CURSOR_NORMAL);
  qe_flush();
  // A text id carries no text of the client's: the box gets an empty one.
  const bool given = is_pointer(reinterpret_cast<intptr_t>(text));
  const std::vector<qe_wchar> shown = box_text(given ? text : u"", mode, args);
  DialogState& s = state();
  if (s.passes < 2 && objects::own_display_state() == 2) qe_raise_task(qe_getpid());
  const int reuse = s.passes >= 2 ? s.last_box : 0;
  const int box = send(QE_CMD_draw_dialogbox, 10, reinterpret_cast<intptr_t>(shown.data()), symbol, b1, b2, b3, 0,
                       qe_get_task_table_id(), 0, -1, reuse);
  if (failed(box)) return box;
  s.last_box = box;
  if (qe_catch_events(2)) qe_add_events_to_queue(-1, -1, -1, kDialogClass);
  return box;
}

QE_API int qe_draw_dialogboxW(const qe_wchar* format, int symbol, int b1, int b2, int b3, ...) {
  va_list ap;
  va_start(ap, b3);
  const int r = __qe_draw_dialogbox(format, QE_DIALOG_ARGS_16BIT, symbol, b1, b2, b3, ap);
  va_end(ap);
  return r;
}

QE_API int qe_draw_dialogboxA(const char* format, int symbol, int b1, int b2, int b3, ...) {
  qe_wchar* wide = alloc_wcs_from_ansi(format ? format : "");
  va_list ap;
  va_start(ap, b3);
  const int r = __qe_draw_dialogbox(wide, QE_DIALOG_ARGS_8BIT, symbol, b1, b2, b3, ap);
  va_end(ap);
  qe_free(wide);
  return r;
}

QE_API int __qe_dialogbox(const qe_wchar* text, int mode, int symbol, int b1, int b2, int b3, va_list args) {
  const int r0 = qe_rs_name();
  const int box = __qe_draw_dialogbox(text, mode, symbol, b1, b2, b3, args);
  // Without a box no answer can come.
  if (failed(box)) return box;
  for (;;) {
    Qe_event event;
    int code = wait_for_event(r0, &event);
    if (code == QE_CHANGE_LANGUAGE) {
      if (state().passes == 0) continue;
      if (r0 != -1) qe__rs_change(r0);
      return code;
    }
    if (code == QE_KILL_TASK) {
      qe_deinit_appl();
      // Ended by another task: not a success.
      fatal_exit(257);
    }
    if (code == QE_KEY) code = key_answer(event.button, b1, b2, b3);
    if (!is_answer(code)) continue;
    qe_form_redraw(box);
    if (r0 != -1) qe__rs_change(r0);
    return code;
  }
}

QE_API int qe_dialogboxW(const qe_wchar* format, int symbol, int b1, int b2, int b3, ...) {
  va_list ap;
  va_start(ap, b3);
  const int r = __qe_dialogbox(format, QE_DIALOG_ARGS_16BIT, symbol, b1, b2, b3, ap);
  va_end(ap);
  return r;
}

QE_API int qe_dialogboxA(const char* format, int symbol, int b1, int b2, int b3, ...) {
  qe_wchar* wide = alloc_wcs_from_ansi(format ? format : "");
  va_list ap;
  va_start(ap, b3);
  const int r = __qe_dialogbox(wide, QE_DIALOG_ARGS_8BIT, symbol, b1, b2, b3, ap);
  va_end(ap);
  qe_free(wide);
  return r;
}

QE_API int __qe_dialog(int rsc, int dialogue, int mode, va_list args) {
  qe_write_protoA("\x0c" "qe_dialog(%d,%d)", rsc, dialogue);
  const int r0 = qe_rs_name();
  if (rsc != -1) qe__rs_change(rsc);
  const int shown_rsc = rsc != -1 ? rsc : r0;
  DialogState& s = state();
  int answer;
  for (;;) {
    s.passes += 1;
    answer = dialogue_pass(shown_rsc, dialogue, mode, args);
    if (answer != QE_CHANGE_LANGUAGE) break;
    // The next pass draws the box again, in the language the event names.
    Qe_event event;
    qe_get_event_info(&event);
    qe_change_language(event.mode);
  }
  s.passes = 0;
  if (r0 != -1) qe__rs_change(r0);
  qe_write_protoA("\x9d" "return = %d", answer);
  return answer;
}

QE_API int qe_dialogW(int rsc, int dialogue, ...) {
  va_list ap;
  va_start(ap, dialogue);
  const int r = __qe_dialog(rsc, dialogue, QE_DIALOG_ARGS_16BIT, ap);
  va_end(ap);
  return r;
}

QE_API int qe_dialogA(int rsc, int dialogue, ...) {
  va_list ap;
  va_start(ap, dialogue);
  const int r = __qe_dialog(rsc, dialogue, QE_DIALOG_ARGS_8BIT, ap);
  va_end(ap);
  return r;
}

QE_API qe_wchar* qe_get_dialog_info(int rsc, int dialogue, int* symbol, int* b1, int* b2, int* b3, int* extra) {
  const int32_t data = qe_sizeof_data();
  const int32_t units = (data - 150) / 2;
  if (units <= 0) return nullptr;
  auto* text = static_cast<qe_wchar*>(qe_malloc(size_t(data) * sizeof(qe_wchar)));
  if (!text) return nullptr;
  qe_flush();
  auto area = objects::current_area();
  if (!area) {
    qe_free(text);
    return nullptr;
  }
  auto at = [&](uint32_t slot) { return slot_address(*area, slot); };
  const int32_t n = send(QE_CMD_get_dialog_info, 11, rsc, dialogue, at(kTextSlot), units, at(4), at(5), at(6), at(7),
                         at(8), qe_get_task_table_id(), qe_set_expert_mode(-1));
  int* outs[5] = {symbol, b1, b2, b3, extra};
  for (uint32_t k = 0; k < 5; ++k) objects::store_reply(outs[k], *area, 4 + k);
  if (n <= 0 || failed(n)) {
    qe_free(text);
    return nullptr;
  }
  const size_t got = objects::copy_reply(*area, kTextSlot, text, size_t(units) * sizeof(qe_wchar)) / 2;
  text[std::min(got, size_t(units - 1))] = 0;
  if (n <= kFirstPage) return text;
  auto* whole = static_cast<qe_wchar*>(qe_malloc((size_t(n) + 1) * sizeof(qe_wchar)));
  if (!whole) return text;
  std::memset(whole, 0, (size_t(n) + 1) * sizeof(qe_wchar));
  std::memcpy(whole, text, std::min(units_of(text) + 1, size_t(n) + 1) * sizeof(qe_wchar));
  qe_free(text);
  // The pages read the current resource's dialogue texts.
  const int r = qe_rs_name();
  if (rsc != -1) qe__rs_change(rsc);
  fetch_pages(dialogue, whole, n);
  if (rsc != -1 && r != -1) qe__rs_change(r);
  return whole;
}

QE_API int qe_set_dialog_text(int rsc, int dialogue, const qe_wchar* text) {
  qe_flush();
  return send(QE_CMD_set_dialog_text, 4, rsc, dialogue, reinterpret_cast<intptr_t>(text), 0);
}

QE_API int qe_calculate_dialogbox(const qe_wchar* text, int symbol, int buttons, int32_t* out) {
  auto area = objects::current_area();
  if (!area) return -1;
  const int r = send(QE_CMD_calculate_dialogbox, 6, reinterpret_cast<intptr_t>(text), symbol, buttons,
                     slot_address(*area, 5), -1, -1);
  if (out && !failed(r)) objects::copy_reply(*area, 5, out, kLayoutBytes);
  return r;
}

}  // extern "C"
