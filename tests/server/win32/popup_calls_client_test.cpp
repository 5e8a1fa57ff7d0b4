// The library's popup calls against a server on the display in memory: a
// second client process opens the popup, this one plays the keys and reads
// what the server got through a probe that records every popup request.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/input.h"
#include "server/core/command_table.h"
#include "server/objects/client_args.h"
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
#include "library/objects/popups.h"
#include "library/objects/windows.h"
#include "library/resources/resources.h"
#include "library/transport/api_area.h"
#include "library/transport/transport.h"

using namespace qe::test;

namespace {

constexpr int32_t kPopupCommand = 138;

enum Question : int32_t {
  kReady = 0,
  kSetWindow,  // tree arg[1]: 300 x 200 at (100, 300)
  kShown,      // the open popup's item count; -1 while none is tracked
  kKey,        // virtual key arg[1] pressed and released
  kItem,       // item arg[1] of the open popup: 2 checked, 1 separator
  kRequests,   // popup requests seen
  kWord,       // word arg[1] of the last request's entries
  kTextUnit,   // unit arg[3] of the text in word arg[2] of entry arg[1]; -1 past its end
  kMode,       // the last request's mode
  kArray,      // the last request's entry address
};

// What the last popup request carried, read as the server reads it.
struct Recorded {
  int32_t requests = 0;
  int32_t mode = 0;
  int32_t array = 0;
  std::vector<int32_t> words;
  std::vector<std::u16string> texts;  // two per entry: text and help
};
Recorded& recorded() {
  static Recorded r;
  return r;
}
qe::Handler g_popup_handler = nullptr;

int32_t record_popup(qe::Call& c) {
  Recorded& r = recorded();
  r.requests += 1;
  r.mode = c.arg[4];
  r.array = c.arg[0];
  r.words.clear();
  r.texts.clear();
  const int32_t count = c.arg[1];
  const auto* raw = count > 0 ? static_cast<const int32_t*>(c.resolve(c.arg[0], size_t(count) * 28)) : nullptr;
  for (int32_t i = 0; raw && i < count * 7; ++i) r.words.push_back(raw[i]);
  for (int32_t i = 0; raw && i < count; ++i)
    for (int k : {0, 2}) {
      std::u16string t;
      if (raw[i * 7 + k]) (void)qe::client_wide(c, raw[i * 7 + k], &t);
      r.texts.push_back(t);
    }
  return g_popup_handler(c);
}

int32_t probe(qe::Call& call) {
  using namespace qe;
  ScreenState& s = screen_state();
  const Recorded& r = recorded();
  switch (call.arg[0]) {
    case kReady:
      if (!g_popup_handler) g_popup_handler = set_command_handler(kPopupCommand, record_popup);
      return 0;
    case kSetWindow: {
      obj_rec* head = find_obj(call.arg[1], -1);
      if (!head) return -1;
      head->x = head->design_rect[0] = 100;
      head->y = head->design_rect[1] = 300;
      head->width = head->design_rect[2] = 300;
      head->height = head->design_rect[3] = 200;
      return 0;
    }
    case kShown:
      if (!s.display || !s.display->menus().tracking() || held_popup() == platform::kNoMenu) return -1;
      return int32_t(s.display->menus().count(held_popup()).value_or(0));
    case kKey: {
      if (!s.display) return -1;
      platform::Injector in(*s.display);
      const uint32_t key = uint32_t(call.arg[1]);
      return in.key(key, 0, true) && in.key(key, 0, false) ? 0 : -1;
    }
    case kItem: {
      PopupItemObject item(held_popup(), uint32_t(call.arg[1]));
      if (!item.get()) return -1;
      return (item.get()->stat & kPopupChecked) | ((item.get()->attr & kMenuSeparator) ? 1 : 0);
    }
    case kRequests: return r.requests;
    case kWord: return size_t(call.arg[1]) < r.words.size() ? r.words[size_t(call.arg[1])] : -1;
    case kTextUnit: {
      const size_t t = size_t(call.arg[1]) * 2 + (call.arg[2] == 2 ? 1 : 0);
      if (t >= r.texts.size() || size_t(call.arg[3]) >= r.texts[t].size()) return -1;
      return r.texts[t][size_t(call.arg[3])];
    }
    case kMode: return r.mode;
    case kArray: return r.array;
  }
  return -1;
}

QE_CHILD(popup_calls_server) { run_probe_server(probe); }

int32_t ask(int32_t question, int32_t a = 0, int32_t b = 0, int32_t c = 0) {
  return _qe_set_fkt(kProbeCommand, 4, intptr_t(question), intptr_t(a), intptr_t(b), intptr_t(c));
}

std::u16string text_of(int32_t entry, int32_t word) {
  std::u16string t;
  for (int32_t k = 0, u; (u = ask(kTextUnit, entry, word, k)) >= 0; ++k) t += char16_t(u);
  return t;
}

// The second client: argv[0] names the call; it ends with the answer & 0xff.
QE_CHILD(popup_calls_client) {
  if (connect_as("popupclient") < 1) return 200;
  const std::string call = argc > 0 ? argv[0] : "";
  int r = 201;
  if (call == "wide") {
    r = qe_popupW(3, 200, 300, 0, u"\x02" u"Copy", nullptr, u"Paste");
  } else if (call == "narrow") {
    r = qe_popupA(3, 200, 300, 0x800, "\x03" "Cut", "\x01" "Copy", "Paste");
  } else if (call == "help") {
    popup_entry entries[] = {
        {u"Open", 5, u"Opens a file", 1, 40, 6, 7},
        {u"Close", 0, nullptr, 1, 41, 0, 0},
    };
    r = qe_popup_menuW(entries, 2, 200, 300, 0);
  }
  qe_deinit_appl();
  return r & 0xff;
}

class PopupCalls : public ::testing::Test, protected FixtureSession {
 protected:
  void SetUp() override {
    unsetenv("DISPLAY");
    ASSERT_TRUE(start_session("pcc", "popup_calls_server", "popupowner"));
    for (int k = 0; k < 3000 && ask(kReady) < 0; ++k) usleep(10000);
    ASSERT_GE(qe_rs_creatA("popupowner"), 0);
    const int32_t tree = qe_obj_insert(-1, 13, 0, -1, 0, -1, -1);
    ASSERT_GE(tree, 0);
    ASSERT_EQ(ask(kSetWindow, tree), 0);
    ASSERT_GT(qe_form_draw(tree), 0);  // the popup's owner
  }
  void TearDown() override { stop_session(); }

  pid_t open_in_other_client(const char* call, int32_t items) {
    const pid_t other = spawn_child("popup_calls_client", {call});
    EXPECT_GT(other, 0);
    int32_t shown = -1;
    for (int k = 0; k < 3000 && (shown = ask(kShown)) < 0; ++k) usleep(10000);
    EXPECT_EQ(shown, items);
    return other;
  }
  static void keys(std::initializer_list<uint32_t> vks) {
    for (uint32_t vk : vks) EXPECT_EQ(ask(kKey, int32_t(vk)), 0);
  }
  std::vector<int32_t> states(int32_t count) {
    std::vector<int32_t> out;
    for (int32_t i = 0; i < count; ++i) out.push_back(ask(kWord, i * 7 + 3));
    return out;
  }
};

namespace vk = qe::platform::vk;

TEST_F(PopupCalls, PrefixCodesAndSeparatorsBecomeStates) {
  const pid_t other = open_in_other_client("wide", 3);
  EXPECT_EQ(ask(kItem, 0), 2) << "Copy is checked";
  EXPECT_EQ(ask(kItem, 1), 1) << "a separator";
  EXPECT_EQ(ask(kItem, 2), 0) << "Paste";
  EXPECT_EQ(states(3), (std::vector<int32_t>{3, 0x1000000, 1}));
  EXPECT_EQ(text_of(0, 0), u"Copy") << "the prefix is gone";
  EXPECT_EQ(ask(kWord, 7), 0) << "no text for the separator";
  EXPECT_EQ(text_of(2, 0), u"Paste");
  for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(ask(kWord, i * 7 + 4), i) << "entry numbers";
  keys({vk::kDown, vk::kDown, vk::kReturn});
  EXPECT_EQ(exit_code(wait_child(other, 30000)), 2) << "Paste";
}

TEST_F(PopupCalls, EightBitTextsArriveWideAndTheModeLosesItsTextBit) {
  const pid_t other = open_in_other_client("narrow", 3);
  EXPECT_EQ(states(3), (std::vector<int32_t>{0x2000001, 0, 1}));
  EXPECT_EQ(text_of(0, 0), u"Cut");
  EXPECT_EQ(text_of(1, 0), u"Copy");
  EXPECT_EQ(ask(kMode), 0x800);
  keys({vk::kEscape});
  EXPECT_EQ(exit_code(wait_child(other, 30000)), 0xff);
}

TEST_F(PopupCalls, EntriesKeepTheirWordsAndTextsDoNotOverlap) {
  const pid_t other = open_in_other_client("help", 2);
  const int32_t expected[] = {5, 1, 40, 6, 7};  // words 1, 3, 4, 5, 6 of the first entry
  const int32_t at[] = {1, 3, 4, 5, 6};
  for (size_t i = 0; i < 5; ++i) EXPECT_EQ(ask(kWord, at[i]), expected[i]) << "word " << at[i];
  EXPECT_EQ(text_of(0, 0), u"Open");
  EXPECT_EQ(text_of(0, 2), u"Opens a file");
  EXPECT_EQ(text_of(1, 0), u"Close");
  EXPECT_EQ(ask(kWord, 9), 0) << "no help text";
  EXPECT_EQ(ask(kWord, 0), ask(kArray) + 2 * 28) << "the first text right behind the entries";
  EXPECT_GE(ask(kWord, 2), ask(kWord, 0) + 2 * 5) << "the help text behind Open";
  EXPECT_GE(ask(kWord, 7), ask(kWord, 2) + 2 * 13) << "Close behind the help text";
  keys({vk::kDown, vk::kDown, vk::kReturn});
  EXPECT_EQ(exit_code(wait_child(other, 30000)), 41);
}

TEST_F(PopupCalls, NoEntriesSendNothing) {
  const int32_t before = ask(kRequests);
  EXPECT_EQ(_qe_popup(0, 10, 10, 0, nullptr), -1);
  EXPECT_EQ(qe_popupW(0, 10, 10, 0), -1);
  EXPECT_EQ(qe_popup_menuW(nullptr, 2, 10, 10, 0), -1);
  // More entries than the argument area holds: refused here, not cut.
  std::vector<popup_entry> many(size_t(qe_sizeof_data() / 28 + 1), popup_entry{u"x", 0, nullptr, 1, 0, 0, 0});
  EXPECT_EQ(qe_popup_menuW(many.data(), int(many.size()), 10, 10, 0), -1);
  EXPECT_EQ(ask(kRequests), before);
  EXPECT_TRUE(errors().empty());
}

}  // namespace
