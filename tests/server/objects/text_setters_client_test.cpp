// Object texts, captions, system texts, the command line and language changes
// through real clients: a server program in a child process builds a fixture
// resource once its main loop runs; the test process (a client that sends
// every call at once, so that each answers) sets texts with the library's
// calls and reads them back with the queries. Other clients in child
// processes stand for the tasks a language change reaches.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <fstream>
#include <string>
#include <vector>

#include "library/core/heap.h"
#include "library/core/fifo.h"
#include "server/core/command_table.h"
#include "server/objects/lookup.h"
#include "server/objects/resources.h"
#include "server/objects/tree_ops.h"
#include "server/objects/trees.h"
#include "server/win32/display_open.h"
#include "tests/server/objects/fixture_server.h"
#include "tests/server/server_support.h"
// The client's API after the server's headers: its pool macros would rename their enumerators.
#include "library/connection/connect.h"
#include "library/connection/error_report.h"
#include "library/events/events.h"
#include "library/objects/choices.h"
#include "library/objects/object_desc.h"
#include "library/objects/objects.h"
#include "library/objects/texts.h"
#include "library/objects/windows.h"
#include "library/resources/resources.h"
#include "library/transport/commands.h"
#include "library/transport/messages.h"
#include "library/transport/transport.h"

using namespace qe::test;

namespace {

enum : int32_t { kLabel = 0, kElements, kEdit, kList, kSlider, kButton, kPoolBox, kOther, kLast };
constexpr int32_t kProbe = 111;
enum ProbeQuestion : int32_t {
  kPixel = 0,  // the screen's packed RGB at client point (arg[2], arg[3]) of window arg[1]
  kMark,       // that pixel of the window becomes kMarker
};
constexpr int32_t kMarker = 0x123456;
constexpr int32_t kChangeLanguage = -79;

int32_t mark_pixel(int32_t window, int32_t x, int32_t y) {
  qe::ScreenState& s = qe::screen_state();
  qe::platform::Canvas* c = s.display ? s.display->client_canvas(qe::platform::WindowId(window)) : nullptr;
  if (!c) return -1;
  qe::platform::Surface& store = c->surface();
  store.set_pixel({x, y}, store.encode({0x12, 0x34, 0x56}));
  store.mark_damage(qe::platform::Rect::from_xywh(x, y, 1, 1));
  s.display->flush();
  return 0;
}

int32_t probe(qe::Call& call) {
  switch (call.arg[0]) {
    case kPixel: return window_pixel(call.arg[1], call.arg[2], call.arg[3]);
    case kMark: return mark_pixel(call.arg[1], call.arg[2], call.arg[3]);
  }
  return -1;
}

// Resource 0, tree 0 (a 160 x 100 window): the objects above; a text-pool entry.
void build_fixture() {
  using namespace qe;
  set_command_handler(kProbe, probe);
  if (rs_creat("texts", 0, 0) != 0) return;
  const int32_t t = obj_insert(-1, QE_FIRSTOBJECT, 0, -1, "MAIN", -1, -1);
  const int16_t types[] = {QE_TEXT, QE_P_BOX, QE_ETEXT, QE_L_BOX, QE_SLIDER_BOX, QE_BTEXT, QE_G_BOX, QE_TEXT};
  for (int32_t n = 0; n < kLast; ++n) obj_insert(t, types[n], 0, n, nullptr, -1, -1);
  auto at = [&](int32_t n) { return find_obj(t, n); };
  obj_rec* head = find_obj(t, -1);
  place_form_head(head, 160, 100);
  // The label fills its box: a redraw paints every pixel of it.
  obj_rec* label = at(kLabel);
  label->x = 10, label->y = -30, label->width = 60, label->height = 20, label->design = 12;
  label->attr &= ~0x1000u;
  set_obj_text(label, u"first");
  set_obj_text(at(kOther), u"other");
  RscGlobals& g = rsc();
  for (int32_t i = 0; i < 3; ++i) {
    if (!grow_table(g.entry_texts, g.state_entry_count, g.state_entry_count + 1)) return;
    g.entry_texts[g.state_entry_count++] = mem_wcsdup(u"e");
  }
  g.state_descs[at(kElements)->structur].first = int16_t(g.state_entry_count - 3);
  g.state_descs[at(kElements)->structur].count = 3;
  const int32_t e = obj_etext_index(at(kEdit));
  checked_free(g.etext_templates[e]);
  g.etext_templates[e] = mem_wcsdup(u"____");
  list_rec& l = g.lists[at(kList)->structur];
  l.lines = static_cast<char16_t**>(qe_alloc(long(3 * sizeof(char16_t*))));
  for (int32_t i = 0; i < 3; ++i) l.lines[i] = mem_wcsdup(i == 0 ? u"a" : i == 1 ? u"b" : u"c");
  l.line_count = 3;
  l.marks = static_cast<uint8_t*>(qe_alloc(1));
  at(kPoolBox)->attr |= 0x100000;
  obj_insert(QE_TEXT_POOL, QE_TEXT_POOL, 0, 4, "WELCOME", -1, -1);
  save_rsc_globals();
}

QE_CHILD(text_setter_server) { run_fixture_server(build_fixture); }

// A client of its own that sets its language (mode 5) and then stays, without
// reading its events, until the file argv[2] appears. (name, language, file)
QE_CHILD(language_client) {
  if (argc < 3) return 2;
  char* args[] = {argv[0], const_cast<char*>("-debug"), nullptr};
  if (qe_init_appl(2, args) < 1) return 3;
  if (qe_set_language(-1, std::atoi(argv[1]), 5) < 0) return 4;
  // Past here the library reads no more events: the test may queue its own.
  std::ofstream(std::string(argv[2]) + "." + argv[0]) << "ready";
  for (int k = 0; k < 3000 && access(argv[2], F_OK) != 0; ++k) usleep(10000);
  qe_deinit_appl();
  return 0;
}

std::u16string wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

class TextSettersClient : public ::testing::Test, protected FixtureSession {
 protected:
  void SetUp() override {
    unsetenv("DISPLAY");  // the display in memory
    ASSERT_TRUE(start_debug_session());
    (void)fixture_resource_current();
    ASSERT_EQ(qe__rs_change(0), 0);
    errors().clear();
  }
  void TearDown() override { stop_session(); }

  // As start_session, with "-debug": every call is sent at once and answers.
  ::testing::AssertionResult start_debug_session() {
    display_ = unique_display("tsc");
    setenv("QEDISPLAY", display_.c_str(), 1);
    server_ = spawn_child("text_setter_server");
    if (server_ <= 0) return ::testing::AssertionFailure() << "no server child";
    AreaView ready;
    if (!ready.open(display_)) return ::testing::AssertionFailure() << "no API area";
    static char name[] = "textsetter", debug[] = "-debug";
    static char* argv[] = {name, debug, nullptr};
    if (qe_init_appl(2, argv) < 1) return ::testing::AssertionFailure() << "no connection";
    qe_error_action(QE_ERROR_CALLBACK, note_error);
    return ::testing::AssertionSuccess();
  }

  int32_t error_seen() {
    const int32_t e = errors().empty() ? -1 : errors().back().error;
    errors().clear();
    return e;
  }
  static int32_t ask(int32_t question, int32_t a = 0, int32_t b = 0, int32_t c = 0) {
    return _qe_set_fkt(kProbe, 4, intptr_t(question), intptr_t(a), intptr_t(b), intptr_t(c));
  }
  static std::u16string text_of(int tree, int object, int line = -1) {
    std::vector<qe_wchar> w(2048, u'?');
    if (qe_get_textW(tree, object, w.data(), line) < 0) return u"(none)";
    return w.data();
  }
  static int set_text(int tree, int object, const std::u16string& t, int index = -1) {
    return qe_set_textW(tree, object, t.c_str(), index);
  }
  static qe::Object desc(int object) {
    qe::Object d{};
    EXPECT_GE(qe_get_obj_desc(0, object, &d), 0);
    return d;
  }
};

TEST_F(TextSettersClient, TextsByTypeListsElementsAndErrorWords) {
  struct Case {
    const char* what;
    int tree, object, index;
    std::u16string text;
    int answer;
    int32_t error;
    std::u16string back;  // read at the same index; empty: not read
  } cases[] = {
      {"element repetition", 0, kElements, 0, u"#3#-", 1, -1, u"---"},
      {"element empty repetition", 0, kElements, 1, u"#0#-", 1, -1, u"\0"},
      {"not a repetition", 0, kElements, 2, u"#3#-x", 1, -1, u"#3#-x"},
      {"element index = count", 0, kElements, 3, u"a", -1, 0x1015640b, u""},
      {"label stored as passed", 0, kOther, -1, u"#3#-", 1, -1, u"#3#-"},
      {"label with a tab", 0, kOther, -1, u"a\tb", 1, -1, u"a\tb"},
      {"slider", 0, kSlider, -1, u"a", -1, 0x10156c02, u""},
      {"list line n appends", 0, kList, 3, u"d", 1, -1, u"d"},
      {"list line n + 1", 0, kList, 5, u"f", -1, -1, u""},
      {"last line", 0, kList, -9999, u"z", 1, -1, u""},
      {"text pool item", QE_TEXT_POOL, 4, -1, u"Hello", 0, -1, u"Hello"},
      {"missing text pool item", QE_TEXT_POOL, 5, -1, u"Hello", -1, -1, u""},
      {"tree -3", -3, 0, -1, u"a", -1, 0x1013bb02, u""},
      {"tree -4", -4, 0, -1, u"a", -1, 0x1013bb02, u""},
      {"system text cut to 31", -1, -5, -1, std::u16string(40, u'y'), 1, -1, std::u16string(31, u'y')},
      {"unknown system text", -1, -7, -1, u"x", -1, 0x0716ac02, u""},
      {"empty system text", -1, -6, -1, u"", 0, -1, u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(set_text(c.tree, c.object, c.text, c.index), c.answer);
    EXPECT_EQ(error_seen(), c.error);
    if (!c.back.empty()) {
      EXPECT_EQ(text_of(c.tree, c.object, c.index), std::u16string(c.back.c_str()));
    }
  }
  EXPECT_EQ(text_of(0, kList, 3), u"z");
  int count = 0;
  qe_wchar** lines = qe_get_textlistW(0, kList, &count);
  EXPECT_EQ(count, 4);
  qe_free_list(lines, count);
  EXPECT_EQ(text_of(-1, -6), u"no");  // the empty text changed nothing

  // A null edit value is refused; text -1 changes nothing.
  EXPECT_EQ(_qe_set_fkt(QE_CMD_set_text, 4, intptr_t{0}, intptr_t{kEdit}, intptr_t{0}, intptr_t{-1}), -1);
  EXPECT_EQ(error_seen(), 0x1013f801);
  EXPECT_EQ(_qe_set_fkt(QE_CMD_set_text, 4, intptr_t{0}, intptr_t{kOther}, intptr_t{-1}, intptr_t{-1}), 0);
  EXPECT_EQ(text_of(0, kOther), u"a\tb");
  // The library's null goes as address 0: refused where a text is needed; a
  // label loses its text.
  EXPECT_EQ(qe_set_textW(0, kEdit, nullptr, -1), -1);
  EXPECT_EQ(error_seen(), 0x1013f801);
  EXPECT_EQ(qe_set_textA(0, kList, nullptr, 0), -1);
  EXPECT_EQ(error_seen(), 0x1013f801);
  EXPECT_EQ(qe_set_textW(0, kOther, nullptr, -1), 1);
  EXPECT_EQ(desc(kOther).text, -1);
}

TEST_F(TextSettersClient, EditValuesAreCutToTheirTemplateAndLoseTheirMarkers) {
  qe_wchar value[64], templ[64], classes[64];
  EXPECT_EQ(set_text(0, kEdit, u"abcdefg"), 1);
  ASSERT_EQ(qe_get_etextW(0, kEdit, value, templ, classes), 0);
  EXPECT_EQ(std::u16string(value), u"abcd");
  const qe::Object d = desc(kEdit);
  EXPECT_EQ(d.v_length, 4);
  EXPECT_EQ(d.v_pos, 4);
  EXPECT_EQ(d.v_step, -1);
  EXPECT_EQ(d.h_step, -1);
  EXPECT_EQ(set_text(0, kEdit, std::u16string(u"a\uFFFF123b")), 1);
  EXPECT_EQ(text_of(0, kEdit), u"ab");
  EXPECT_EQ(error_seen(), -1);
}

TEST_F(TextSettersClient, TheSameLabelAgainDrawsNothing) {
  const int window = qe_form_draw(0);
  ASSERT_GT(window, 0);
  EXPECT_EQ(set_text(0, kLabel, u"#3#-"), 1);
  ASSERT_EQ(ask(kMark, window, 40, 20), 0);
  ASSERT_EQ(ask(kPixel, window, 40, 20), kMarker);
  EXPECT_EQ(set_text(0, kLabel, u"#3#-"), 1);
  EXPECT_EQ(ask(kPixel, window, 40, 20), kMarker);
  EXPECT_EQ(set_text(0, kLabel, u"new"), 1);
  EXPECT_NE(ask(kPixel, window, 40, 20), kMarker);
  EXPECT_EQ(text_of(0, kLabel), u"new");
}

TEST_F(TextSettersClient, Captions) {
  qe_wchar back[1100];
  const std::u16string whole(999, u'c'), longer(1000, u'd');
  struct Case {
    const char* what;
    int object;
    std::u16string caption;
    int answer;
    int32_t error;
    size_t length;  // of the caption read back; 0: not read
  } cases[] = {
      {"999 characters stay", kList, whole, 0, -1, 999},
      {"1,000 lose the last", kList, longer, 0, -1, 999},
      {"the same again", kList, longer.substr(0, 999), 0, -1, 999},
      {"a button has none", kButton, u"x", -1, 0x101c6a02, 0},
      {"a graphic box with its pool's caption", kPoolBox, u"x", 0, -1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(qe_set_captionW(0, c.object, c.caption.c_str()), c.answer);
    EXPECT_EQ(error_seen(), c.error);
    if (c.length) {
      EXPECT_EQ(qe_get_captionW(0, c.object, back), 1);
      EXPECT_EQ(std::u16string(back).size(), c.length);
    }
  }
  EXPECT_EQ(desc(kPoolBox).elements & 0x10, 0);
  EXPECT_EQ(desc(kList).elements & 0x10, 0x10);
  // A null caption clears the bits and lowers the later text indices.
  const int16_t list_text = desc(kList).text, other_text = desc(kOther).text;
  ASSERT_GT(other_text, list_text);
  EXPECT_EQ(qe_set_captionW(0, kList, nullptr), 0);
  EXPECT_EQ(desc(kList).elements & 0x18, 0);
  EXPECT_EQ(desc(kList).text, -1);
  EXPECT_EQ(desc(kOther).text, other_text - 1);
  EXPECT_EQ(text_of(0, kOther), u"other");
}

TEST_F(TextSettersClient, TheCommandLineStartsTheProgramWithItsTwoArguments) {
  const std::string dir = std::filesystem::temp_directory_path() / ("tsc_cmd_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const std::string file = dir + "/args";
  const std::string line = std::string(QE_BINARY_DIR) + "/bin/argv_writer " + file;
  EXPECT_GE(set_text(-2, -2, wide(line)), 0);
  EXPECT_EQ(error_seen(), -1);
  std::string written;
  for (int k = 0; k < 1000 && written.find('\n', written.find('\n') + 1) == std::string::npos; ++k) {
    usleep(10000);
    written = slurp(file);
  }
  EXPECT_EQ(written, "1\n" + file + "\n");
  std::filesystem::remove_all(dir);
}

// ---- Language changes across processes ----

class LanguageTasks : public TextSettersClient {
 protected:
  void SetUp() override {
    TextSettersClient::SetUp();
    ASSERT_TRUE(area_.open(display_));
    stop_ = std::filesystem::temp_directory_path() / ("tsc_stop_" + std::to_string(getpid()));
    std::remove(stop_.c_str());
  }
  void TearDown() override {
    std::ofstream(stop_) << "stop";
    for (pid_t p : children_) EXPECT_EQ(exit_code(wait_child(p, 10000)), 0);
    std::remove(stop_.c_str());
    area_.close();
    TextSettersClient::TearDown();
  }
  // A client `name` whose bytes hold `language`, started by this process
  // as its parent when `child`; its task index.
  int32_t client(const char* name, int32_t language, bool child, pid_t* pid) {
    if (child) setenv("QEPARENT", std::to_string(getpid()).c_str(), 1);
    *pid = spawn_child("language_client", {name, std::to_string(language), stop_});
    unsetenv("QEPARENT");
    if (*pid <= 0) return -1;
    children_.push_back(*pid);
    const std::string ready = stop_ + "." + name;
    if (!poll_for([&] { return access(ready.c_str(), F_OK) == 0; })) return -1;
    std::remove(ready.c_str());
    for (int k = 0; k < 1000; ++k) {
      for (int32_t i = 1; i < area_.tasks(); ++i)
        if (area_.entry(i)->pid == *pid && area_.entry(i)->registration_tick && bytes(i) == language) return i;
      usleep(10000);
    }
    return -1;
  }
  int32_t bytes(int32_t task) const {
    const auto* b = reinterpret_cast<const uint8_t*>(area_.entry(task)) + 350;
    return b[0] << 8 | b[1];
  }
  // The languages of the change events that came into a task's queue since
  // the last look (its task never reads them).
  std::vector<int32_t> changes(int32_t task) {
    auto* m = reinterpret_cast<task_module*>(area_.module(task));
    std::vector<int32_t> out;
    const auto* data = reinterpret_cast<const unsigned char*>(&m->events.fifo) + QE_FIFO_HEADER_SIZE;
    int32_t& seen = seen_[task];
    for (; seen + 48 <= m->events.fifo.used; seen += 48) {
      const raw_event e = qe::raw_event_load(data + seen);
      if (int16_t(e.w[0] & 0xFFFF) == kChangeLanguage) out.push_back(e.w[6]);
    }
    return out;
  }

  AreaView area_;
  std::string stop_;
  std::vector<pid_t> children_;
  std::map<int32_t, int32_t> seen_;  // bytes of each queue looked at
};

TEST_F(LanguageTasks, ChangesReachTheTasksWhoseLanguageDiffers) {
  using V = std::vector<int32_t>;
  pid_t other_pid = 0, same_pid = 0, high_pid = 0;
  const int32_t other = client("lang_other", 5, false, &other_pid);
  const int32_t same = client("lang_same", 3, true, &same_pid);
  const int32_t high = client("lang_high", 0x80, true, &high_pid);
  ASSERT_GT(other, 0);
  ASSERT_GT(same, 0);
  ASSERT_GT(high, 0);
  const int32_t message_id = qe_alloc_message(), message = message_id & 0xFFFF;
  ASSERT_GT(message, 0);

  // The server's language for every task: bytes untouched, no message task.
  EXPECT_EQ(qe_set_language(-1, 3, 2), 3);
  EXPECT_EQ(changes(other), V{3});
  EXPECT_EQ(changes(same), V{});
  EXPECT_EQ(changes(high), V{3});
  EXPECT_EQ(changes(message), V{});
  EXPECT_EQ(bytes(other), 5);
  EXPECT_EQ(bytes(high), 0x80);
  EXPECT_EQ(qe_set_language(0, 0, 99), 3);  // an unknown mode answers the language
  // A low byte of 0x80 never equals: compared signed.
  EXPECT_EQ(qe_set_language(-1, 0x80, 2), 0x80);
  EXPECT_EQ(changes(high), V{0x80});
  EXPECT_EQ(bytes(high), 0x80);
  (void)changes(other), (void)changes(same);

  // One process: its bytes and its event; an unknown one answers -1 without error.
  EXPECT_EQ(qe_set_language(same_pid, 7, 2), 0x80);
  EXPECT_EQ(bytes(same), 7);
  EXPECT_EQ(changes(same), V{7});
  EXPECT_EQ(changes(other), V{});
  EXPECT_EQ(qe_set_language(0x7FFFF0, 7, 2), -1);
  EXPECT_EQ(error_seen(), -1);

  // Mode 6: the process and the tasks it started, no other.
  EXPECT_EQ(qe_set_language(getpid(), 9, 6), 0x80);
  for (int32_t t : {same, high}) {
    EXPECT_EQ(bytes(t), 9) << t;
    EXPECT_EQ(changes(t), V{9}) << t;
  }
  EXPECT_EQ(bytes(other), 5);
  EXPECT_EQ(changes(other), V{});
  // Mode 5: the caller's own bytes.
  const int32_t own = qe_get_task_table_id();
  EXPECT_EQ(qe_set_language(-1, 11, 5), 0x80);
  EXPECT_EQ(bytes(own), 11);
  EXPECT_EQ(bytes(other), 5);
  // Mode 3 with an id past the resources.
  errors().clear();
  int32_t resources = 0;
  while (resources < 1000 && qe_set_language(resources, 0x80, 3) != -1) ++resources;
  EXPECT_GT(resources, 0);
  EXPECT_EQ(error_seen(), 0x101d6303);
  (void)qe_free_message(message_id);
}

}  // namespace
