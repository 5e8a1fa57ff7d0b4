// Popup menus a client asks for with command 138: a server program in a
// child process on the display in memory, a form window of this client as the
// popup's owner, and a second client process whose request waits while the
// popup is open. Keys are injected into the server's display through a probe.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/input.h"
#include "server/objects/lookup.h"
#include "server/win32/display_open.h"
#include "server/win32/menu_objects.h"
#include "server/win32/popup_menu.h"
#include "tests/server/objects/fixture_server.h"
#include "tests/server/x_probe_client.h"
// The client's API after the server's headers.
#include "library/connection/connect.h"
#include "library/events/events.h"
#include "library/objects/objects.h"
#include "library/objects/windows.h"
#include "library/resources/resources.h"
#include "library/transport/transport.h"

using namespace qe::test;

namespace {

constexpr int32_t kPopupCommand = 138;
constexpr int32_t kFirstSlot = 6;  // where the entries go, as the library puts them

enum Question : int32_t {
  kReady = 0,
  kSetWindow,  // tree arg[1]: 300 x 200 at (100, 300)
  kShown,      // the open popup's item count; -1 while none is tracked
  kKey,        // virtual key arg[1] pressed and released
  kMeasure,    // item arg[1] of the open popup measured: width << 8 | height
};

int32_t probe(qe::Call& call) {
  using namespace qe;
  ScreenState& s = screen_state();
  switch (call.arg[0]) {
    case kReady: return 0;
    case kSetWindow: {
      obj_rec* head = find_obj(call.arg[1], -1);
      if (!head) return -1;
      head->x = head->design_rect[0] = 100;
      head->y = head->design_rect[1] = 300;
      head->width = head->design_rect[2] = 300;
      head->height = head->design_rect[3] = 200;
      return 0;
    }
    case kShown: {
      if (!s.display || !s.display->menus().tracking() || held_popup() == platform::kNoMenu) return -1;
      return int32_t(s.display->menus().count(held_popup()).value_or(0));
    }
    case kKey: {
      if (!s.display) return -1;
      platform::Injector in(*s.display);
      const uint32_t key = uint32_t(call.arg[1]);
      return in.key(key, 0, true) && in.key(key, 0, false) ? 0 : -1;
    }
    case kMeasure: {
      if (!s.display || held_popup() == platform::kNoMenu) return -1;
      const platform::Size size = menu_client().measure_item(platform::kNoWindow, held_popup(),
                                                             uint32_t(call.arg[1]), false);
      return size.w << 8 | size.h;
    }
  }
  return -1;
}

QE_CHILD(popup_menu_server) { run_probe_server(probe); }

int32_t ask(int32_t question, int32_t a = 0) {
  return _qe_set_fkt(kProbeCommand, 4, intptr_t(question), intptr_t(a), intptr_t{0}, intptr_t{0});
}

struct Entry {
  const char16_t* text;
  int32_t state, value;
};

// Entries and their texts placed in the request's argument area, as the
// library does it; the array's address as the server sees it.
int32_t place_entries(const std::vector<Entry>& entries) {
  qe_flush();
  int32_t next = kFirstSlot + int32_t(entries.size()) * 7;
  for (size_t i = 0; i < entries.size(); ++i) {
    int32_t words[7] = {0, 0, 0, entries[i].state, entries[i].value, 0, 0};
    if (const char16_t* t = entries[i].text) {
      const size_t units = std::char_traits<char16_t>::length(t);
      std::memcpy(_qe_modul_data_ptr(next), t, (units + 1) * 2);
      words[0] = _qe_server_data(next);
      next += int32_t(units / 2 + 1);
    }
    std::memcpy(_qe_modul_data_ptr(kFirstSlot + int(i) * 7), words, sizeof words);
  }
  return _qe_server_data(kFirstSlot);
}

int32_t popup(int32_t array, int32_t count, int32_t mode) {
  return _qe_set_fkt(kPopupCommand, 6, intptr_t(array), intptr_t(count), intptr_t{200}, intptr_t{300},
                     intptr_t(mode), intptr_t{0});
}

// Open, a hidden entry, one without text, a separator and Close everything:
// three show.
const std::vector<Entry> kEntries = {
    {u"Open", 1, 7}, {u"Secret", 0x101, 8}, {u"", 1, 9}, {nullptr, 0x1000000, 0}, {u"Close everything", 1, 10},
};

// The second client: sends the popup (argv[0]: "sync" or "async") and ends
// with the value it got, & 0xff; in the asynchronous mode the value of the
// event -56 that follows the answer 1.
QE_CHILD(popup_client) {
  if (connect_as("popupclient") < 1) return 200;
  qe_error_action(QE_ERROR_NOTE, nullptr);
  const bool async = argc > 0 && std::string(argv[0]) == "async";
  const int32_t r = popup(place_entries(kEntries), int32_t(kEntries.size()), async ? qe::kPopupAsync : 0);
  if (!async) {
    qe_deinit_appl();
    return r & 0xff;
  }
  if (r != 1) return 201;
  for (int k = 0; k < 3000; ++k) {
    Qe_event e;
    if (qe_read_event(&e) == QE_POPUP) {
      qe_deinit_appl();
      return e.object & 0xff;
    }
    usleep(10000);
  }
  return 202;
}

class PopupMenuClient : public ::testing::Test, protected FixtureSession {
 protected:
  void SetUp() override {
    unsetenv("DISPLAY");
    ASSERT_TRUE(start_session("pmc", "popup_menu_server", "popupowner"));
    for (int k = 0; k < 3000 && ask(kReady) < 0; ++k) usleep(10000);
    ASSERT_GE(qe_rs_creatA("popupowner"), 0);
    const int32_t tree = qe_obj_insert(-1, 13, 0, -1, 0, -1, -1);
    ASSERT_GE(tree, 0);
    ASSERT_EQ(ask(kSetWindow, tree), 0);
    ASSERT_GT(qe_form_draw(tree), 0);  // the popup's owner
  }
  void TearDown() override { stop_session(); }

  // The other client's request waits while its popup is open; this client
  // sees the popup and plays the keys.
  pid_t open_in_other_client(const char* mode) {
    const pid_t other = spawn_child("popup_client", {mode});
    EXPECT_GT(other, 0);
    int32_t shown = -1;
    for (int k = 0; k < 3000 && (shown = ask(kShown)) < 0; ++k) usleep(10000);
    EXPECT_EQ(shown, 3) << "Open, the separator and Close everything";
    return other;
  }
  static void keys(std::initializer_list<uint32_t> vks) {
    for (uint32_t vk : vks) EXPECT_EQ(ask(kKey, int32_t(vk)), 0);
  }
};

namespace vk = qe::platform::vk;

TEST_F(PopupMenuClient, AChosenEntryAnswersItsValue) {
  struct Case {
    const char* what;
    std::vector<uint32_t> keys;
    int32_t value;
  };
  const Case cases[] = {
      {"the first entry", {vk::kDown, vk::kReturn}, 7},
      {"past the separator, the hidden and the empty entry", {vk::kDown, vk::kDown, vk::kReturn}, 10},
      {"closed without a choice", {vk::kEscape}, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const pid_t other = open_in_other_client("sync");
    for (uint32_t key : c.keys) keys({key});
    EXPECT_EQ(exit_code(wait_child(other, 30000)), c.value & 0xff);
    EXPECT_EQ(ask(kShown), -1) << "the popup is gone";
  }
}

TEST_F(PopupMenuClient, TheAsynchronousModeAnswersAtOnceAndPostsTheChoice) {
  const pid_t other = open_in_other_client("async");
  keys({vk::kEscape});
  EXPECT_EQ(exit_code(wait_child(other, 30000)), 0xff) << "event -56 with -1";
  const pid_t again = open_in_other_client("async");
  keys({vk::kDown, vk::kReturn});
  EXPECT_EQ(exit_code(wait_child(again, 30000)), 7);
}

TEST_F(PopupMenuClient, EntriesAreMeasuredFromTheirCopies) {
  const pid_t other = open_in_other_client("sync");
  const int32_t open = ask(kMeasure, 0), separator = ask(kMeasure, 3), close = ask(kMeasure, 4);
  keys({vk::kEscape});
  EXPECT_EQ(exit_code(wait_child(other, 30000)), 0xff);
  EXPECT_GE(open & 0xff, 20);
  EXPECT_GT(open >> 8, 28) << "the text's width and the two metrics";
  EXPECT_GT(close >> 8, open >> 8) << "the longer text is wider";
  EXPECT_EQ(separator, 6);
}

TEST_F(PopupMenuClient, NothingIsShownForNoEntriesOrEntriesOutsideTheClientsModule) {
  const int32_t array = place_entries(kEntries);
  EXPECT_EQ(popup(array, 0, 0), -1);
  EXPECT_EQ(popup(array, -3, 0), -1);
  EXPECT_EQ(popup(array, 0, qe::kPopupAsync), -1);
  EXPECT_TRUE(errors().empty());

  // An array running past the module, one that starts outside, and a text
  // outside: refused, each with an error record.
  EXPECT_EQ(popup(array, 1 << 20, 0), -1);
  EXPECT_EQ(popup(0x7fff0000, 1, 0), -1);
  const int32_t with_text = place_entries({{u"Open", 1, 7}});
  int32_t* words = static_cast<int32_t*>(_qe_modul_data_ptr(kFirstSlot));
  words[0] = 0x7fff0000;
  EXPECT_EQ(popup(with_text, 1, 0), -1);
  EXPECT_EQ(errors().size(), 3u);
  EXPECT_EQ(ask(kShown), -1);
}

}  // namespace
