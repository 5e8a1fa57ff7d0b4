// Stand-ins: one language table of English defaults (a test may change its
// texts) that every language name gets.
#include "standin_web.h"

#include "library/core/signals.h"
#include "web_clients.h"
#include "web_state.h"
#include "websocket.h"

#include <array>
#include <string>
#include <vector>
#include <utility>

namespace qe {
namespace {

using Table = std::array<char16_t, kLanguageTableUnits>;

struct Tables {
  Table table{};
  std::string last;
};

void put(Table& t, uint16_t slot, std::u16string_view text) {
  // Slots end where the next begins; the narrowest is 32 units.
  size_t room = slot >= kTextToManyUsers ? 100 : (slot == kTextRunFullScreen || slot == kTextAttachLocalDisplay ? 64 : 32);
  size_t n = std::min(text.size(), room - 1);
  for (size_t i = 0; i < room; ++i) t[slot + i] = i < n ? text[i] : u'\0';
}

Table english() {
  static constexpr std::pair<uint16_t, std::u16string_view> kDefaults[] = {
      {kTextYes, u"yes"},
      {kTextNo, u"no"},
      {kTextOk, u"ok"},
      {kTextCancel, u"cancel"},
      {kTextContinue, u"continue"},
      {kTextRestore, u"Restore\tALT+F5"},
      {kTextMinimise, u"Minimize\tALT+F9"},
      {kTextMaximise, u"Maximize\tALT+F10"},
      {kTextMove, u"Move\tALT+F7"},
      {kTextSize, u"Size\tALT+F8"},
      {kTextClose, u"Close\tALT+F4"},
      {kTextStart, u"Start"},
      {kTextUsername, u"Username"},
      {kTextPassword, u"Password"},
      {kTextRunFullScreen, u"Run full screen"},
      {kTextAttachLocalDisplay, u"Attach local display"},
      {kTextCommandLine, u"Command line"},
      {kTextPleaseSelect, u"Please select ..."},
      {kTextStartTask, u"Run"},
      {kTextLogin, u"Login"},
      {kTextTryAgain, u"Try again"},
      {kTextToManyUsers, u"To many users"},
      {kTextActionNotPermitted, u"Action not permitted"},
      {kTextWrongUser, u"Wrong user name"},
      {kTextWrongPassword, u"Wrong password"},
      {kTextSessionDenied, u"Session denied"},
      {kTextSessionClosed, u"Session closed"},
  };
  Table t{};
  for (auto& [slot, text] : kDefaults) put(t, slot, text);
  return t;
}

Tables& tables() {
  static Tables t{english(), {}};
  return t;
}

}  // namespace

int load_language_table(const char* name) {
  tables().last = name ? name : "";
  return 0;
}

const char16_t* language_table(int) { return tables().table.data(); }

std::string last_language_asked() { return tables().last; }

void set_language_text(LanguageText slot, const std::u16string& text) { put(tables().table, slot, text); }

void reset_language_tables() { tables() = Tables{english(), {}}; }

// The commands of the events the web server itself reports, each with its
// number: "<cmd=\"%ld\" A=\"" and the text.
int httpd_msg(intptr_t, int32_t code, intptr_t) {
  static long number = 0;
  const char* text = code == 41 ? "ping\"/>"
                     : code == 42 ? "E0\"/>"
                     : code == 43 ? "E1\"/>"
                     : code == 44 ? "E2\"/>"
                     : code == 47 ? "V\"/>"
                                  : nullptr;
  WebState& w = web_state();
  if (!text || (!w.adding_client && !w.clients_present) || web_clients().empty()) return 0;
  std::string command = "<cmd=\"" + std::to_string(++number) + "\" A=\"" + text;
  if (w.client_init || code == 47) {
    ws_send_frame(kWsText, command.data(), command.size());
    return 0;
  }
  std::vector<int> ready;
  for (const WebClient& c : web_clients())
    if (c.ready) ready.push_back(c.fd);
  for (int fd : ready) {
    WebClient* c = find_web_client(fd);
    if (!c) continue;
    c->last_activity = qe_get_ticks();
    current_connection() = fd;
    ws_send_frame(kWsText, command.data(), command.size());
  }
  current_connection() = -1;
  return 0;
}

void httpd_throttle(int) {}
void httpd_command(const char*) {}
void discard_pending_commands() {}

}  // namespace qe
