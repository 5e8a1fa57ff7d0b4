// Stand-in message box: command 160 and the wait for the box's answer. The
// dialogue passes and text formatting come later; until then no pass runs
// and the text goes to the server as given.
#include "library/objects/standin_dialogs.h"

#include "library/connection/connect.h"
#include "library/events/events.h"
#include "library/objects/object_request.h"
#include "library/objects/windows.h"
#include "library/resources/resources.h"
#include "library/transport/client_state.h"

namespace qe::objects {
namespace {

constexpr int kChangeLanguage = -79;
constexpr int kDialogClass = 17;
constexpr int kEscape = 27;

int g_last_box = 0;

bool is_answer(int code) { return code <= QE_CANCEL_BOX && code >= QE_NO_BOX; }

int button_answer(int type) {
  switch (type) {
    case kBoxCancel: return QE_CANCEL_BOX;
    case kBoxOk: return QE_OK_BOX;
    case kBoxContinue: return QE_CONTINUE_BOX;
    case kBoxYes: return QE_YES_BOX;
    case kBoxNo: return QE_NO_BOX;
    default: return 0;
  }
}

// The answer a key gives in a box with buttons b1..b3; 0 when it gives none.
int key_answer(int key, int b1, int b2, int b3) {
  switch (key) {
    case 'Y': case 'y': case 'J': case 'j': case 'O': case 'o': return QE_YES_BOX;
    case 'N': case 'n': return QE_NO_BOX;
    case kEscape: break;
    default: return 0;
  }
  if (b1 == kBoxCancel || b2 == kBoxCancel || b3 == kBoxCancel) return QE_CANCEL_BOX;
  if (b1 == kBoxNo || b2 == kBoxNo) return QE_NO_BOX;
  if (b1 != -1 && b2 == -1) return button_answer(b1);
  return 0;
}

// The next event, read with r0 current and the box's buttons kept from callbacks.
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

}  // namespace
}  // namespace qe::objects

using namespace qe::objects;

extern "C" {

QE_API int __qe_draw_dialogbox(const qe_wchar* text, int /*mode*/, int symbol, int b1, int b2, int b3,
                               va_list /*args*/) {
  qe_set_cursor_mode(QE_CURSOR_NORMAL);
  qe_flush();
  if (own_display_state() == 2) qe_raise_task(-1);
  const int box = send(QE_CMD_draw_dialogbox, 10, reinterpret_cast<intptr_t>(text), symbol, b1, b2, b3, 0, qe_get_task_table_id(), 0, -1, 0);
  if (failed(box)) return box;
  g_last_box = box;
  if (qe_catch_events(2)) qe_add_events_to_queue(-1, -1, -1, kDialogClass);
  return box;
}

QE_API int __qe_dialogbox(const qe_wchar* text, int mode, int symbol, int b1, int b2, int b3, va_list args) {
  const int r0 = qe_rs_name();
  const int box = __qe_draw_dialogbox(text, mode, symbol, b1, b2, b3, args);
  // Without a box no answer can come.
  if (failed(box)) return box;
  for (;;) {
    Qe_event event;
    int code = wait_for_event(r0, &event);
    // A language change ends a box only inside a dialogue pass, and none runs yet.
    if (code == kChangeLanguage) continue;
    if (code == KILL_TASK) {
      qe_deinit_appl();
      // Ended by another task: not a success.
      qe::fatal_exit(257);
    }
    if (code == QE_KEY) code = key_answer(event.button, b1, b2, b3);
    if (!is_answer(code)) continue;
    qe_form_redraw(box);
    if (r0 != -1) qe__rs_change(r0);
    return code;
  }
}

}  // extern "C"
