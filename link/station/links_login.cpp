// The login dialog: user and password for an object server that answered
// "ol". The password goes into the login line and nowhere else: no log
// line, list entry or debug output names it.
#include <string>

#include "form_headers/QeLinkS.h"
#include "library/core/signals.h"
#include "library/events/events.h"
#include "library/objects/dialogs.h"
#include "library/objects/objects.h"
#include "library/objects/texts.h"
#include "library/resources/resources.h"
#include "link/frames/connect_messages.h"
#include "link/station/links_comm_state.h"
#include "link/station/links_connect.h"
#include "link/station/links_frames.h"
#include "link/station/links_station.h"
#include "link/station/links_status.h"

namespace qe::link {
namespace {

constexpr int kKeyReturn = 13, kKeyEscape = 27;
constexpr int kEventClose = -8;
constexpr int kCommLogin = 15;
constexpr size_t kFieldChars = kCredentialField - 1;

enum class Outcome { kWaiting, kAccepted, kRefused, kCancelled };

std::string field_text(int object) {
  qe_wchar buffer[kCredentialField * 4] = {};
  qe_get_textW(LOGIN_DIALOG, object, buffer, -1);
  buffer[sizeof buffer / sizeof buffer[0] - 1] = 0;
  std::string text;
  for (const qe_wchar* p = buffer; *p; ++p) text += *p < 0x100 ? char(*p) : '?';
  return text.substr(0, kFieldChars);
}

void empty_field(int object) { qe_set_text_unformatedA(LOGIN_DIALOG, object, "", -1); }

// The refusal: the password field emptied, the user field takes the keys.
void refused_again() {
  qe_dialogW(-1, LOGIN_REFUSED_DIALOG, "");
  empty_field(PASSWORD_FIELD);
  qe_set_keyboard_focus(LOGIN_DIALOG, USER_FIELD);
}

Outcome try_login() {
  const std::string user = field_text(USER_FIELD), password = field_text(PASSWORD_FIELD);
  // The line cannot carry these: the rest would reach the object server as
  // link data.
  if (user.find_first_of(",;") != std::string::npos || password.find(';') != std::string::npos) {
    links_log("the login line cannot carry the name or the password");
    refused_again();
    return Outcome::kWaiting;
  }
  switch (links_send_login(user, password)) {
    case 1: return Outcome::kAccepted;
    case 0:
      links_log("login refused");
      refused_again();
      return Outcome::kWaiting;
    default: return Outcome::kRefused;
  }
}

// RETURN with an empty field: from a filled user field on to the password.
void return_on_empty() {
  if (field_text(USER_FIELD).empty() || !(qe_get_handling(LOGIN_DIALOG, USER_FIELD) & QE_KEYBOARD_FOCUS)) return;
  qe_set_keyboard_focus(LOGIN_DIALOG, PASSWORD_FIELD);
  qe_set_default_obj(LOGIN_DIALOG, QE_OK_BOX);
}

Outcome run_dialog() {
  empty_field(USER_FIELD);
  empty_field(PASSWORD_FIELD);
  const int window = qe_form_draw(LOGIN_DIALOG);
  if (window <= 0) return Outcome::kCancelled;
  qe_set_keyboard_focus(LOGIN_DIALOG, USER_FIELD);
  Outcome outcome = Outcome::kWaiting;
  while (outcome == Outcome::kWaiting && !links().shutting_down) {
    const int code = qe_event();
    const int key = current_event().button;
    const bool field = code == USER_FIELD || code == PASSWORD_FIELD;
    if (code == QE_OK_BOX) {
      outcome = try_login();
    } else if ((field || code == QE_KEY) && key == kKeyReturn) {
      if (field_text(USER_FIELD).empty() || field_text(PASSWORD_FIELD).empty())
        return_on_empty();
      else
        outcome = try_login();
    } else if (code == QE_CANCEL_BOX || code == kEventClose || code == QE_WINDOW_CLOSED ||
               (code == QE_KEY && key == kKeyEscape)) {
      outcome = Outcome::kCancelled;
    }
  }
  qe_form_redraw(window);
  return outcome == Outcome::kWaiting ? Outcome::kCancelled : outcome;
}

}  // namespace

int links_login() {
  LinksStation& s = links_station();
  LinksLink& l = links();
  links_log("Try to login");
  links_set_task_text("Login");
  links_set_comm_state(kCommLogin);
  s.state = StationState::kBusy;
  Outcome outcome = Outcome::kCancelled;
  const int rsc = links_status().rsc;
  const LinksConnect& c = links_connect();
  // A password given to the program is tried first; the dialog follows
  // only when the object server refuses it.
  const int given = c.password.empty() ? 0 : links_send_login(c.user, c.password);
  if (given == 1) {
    outcome = Outcome::kAccepted;
  } else if (given == -1) {
    outcome = Outcome::kRefused;
  } else if (rsc < 0) {
    links_log("no login dialog without the station's resource: the login is cancelled");
  } else {
    const int before = qe_rs_name();
    if (before != rsc) qe__rs_change(rsc);
    outcome = run_dialog();
    if (before >= 0 && before != rsc) qe__rs_change(before);
  }
  if (outcome == Outcome::kCancelled && (l.send_socket != -1 || l.comm)) links_write_raw(l.send_socket, "KILL", 4);
  // The user's cancel ends the attempt without a failure to show.
  if (outcome == Outcome::kCancelled) s.quiet_end = true;
  s.state = StationState::kNormal;
  links_set_comm_state(0);
  tsleep(20);
  return outcome == Outcome::kAccepted ? 1 : 0;
}

}  // namespace qe::link
