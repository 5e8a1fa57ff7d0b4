// Text, name and list queries through a real client: a server program in a
// child process builds a fixture resource (texts, an edit field, a spin
// control, a list with a marked line, a long list) once its main loop runs,
// and the test process asks it through the library's calls.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "library/core/heap.h"
#include "server/core/main_loop.h"
#include "server/core/server.h"
#include "server/objects/lookup.h"
#include "server/objects/pools.h"
#include "server/objects/resources.h"
#include "server/objects/tree_ops.h"
#include "server/objects/trees.h"
#include "tests/server/objects/fixture_server.h"
#include "tests/server/server_support.h"
// The client's API after the server's headers: its pool macros would rename their enumerators.
#include "library/connection/connect.h"
#include "library/connection/error_report.h"
#include "library/core/modules.h"
#include "library/objects/choices.h"
#include "library/objects/lists.h"
#include "library/objects/objects.h"
#include "library/objects/texts.h"
#include "library/resources/resources.h"
#include "library/text/text.h"

using namespace qe::test;

namespace {

enum : int32_t { kText = 0, kEdit, kSpin, kList, kHelp, kLong, kAmount };
constexpr int32_t kLongLines = 400;
constexpr size_t kLongLine = 40;

std::u16string long_line(int32_t i) {
  std::u16string s(kLongLine, u'a');
  s[0] = char16_t(u'A' + i % 26);
  return s;
}

void set_lines(qe::obj_rec* r, const std::vector<std::u16string>& lines, uint8_t mark) {
  qe::list_rec& l = qe::rsc().lists[r->structur];
  l.lines = static_cast<char16_t**>(qe_alloc(long(lines.size() * sizeof(char16_t*))));
  for (size_t i = 0; i < lines.size(); ++i) l.lines[i] = qe::mem_wcsdup(lines[i].c_str());
  l.line_count = int32_t(lines.size());
  l.marks = static_cast<uint8_t*>(qe_alloc(long(lines.size() / 8 + 1)));
  std::memset(l.marks, 0, lines.size() / 8 + 1);
  l.marks[0] = mark;
}

// Resource 0, tree 0: the objects above; the OK button; a text-pool entry.
void build_fixture() {
  using namespace qe;
  if (rs_creat("texts", 0, 0) != 0) return;
  const int32_t t = obj_insert(-1, QE_FIRSTOBJECT, 0, -1, "MAIN", -1, -1);
  const int16_t types[] = {QE_TEXT, QE_ETEXT, QE_SPIN_CONTROL, QE_L_BOX, QE_BTEXT, QE_L_BOX, QE_TEXT};
  const char* names[] = {"GREETING", "AMOUNT_FIELD", "SPIN", "LIST", "HELPED", "LONG", "AMOUNT"};
  for (int32_t n = 0; n <= kAmount; ++n) obj_insert(t, types[n], 0, n, names[n], -1, -1);
  obj_insert(t, QE_OK_BOX, 0, QE_OK_NUMBER, nullptr, -1, -1);
  auto at = [&](int32_t n) { return find_obj(t, n); };
  set_obj_text(at(kText), u"one\ftwo\n");
  set_obj_help_text(at(kHelp), u"Press");
  const int32_t e = obj_etext_index(at(kEdit));
  RscGlobals& g = rsc();
  for (auto [table, text] : {std::pair{g.etext_values, u"12"}, {g.etext_templates, u"__"}, {g.etext_classes, u"99"}}) {
    checked_free(table[e]);
    table[e] = mem_wcsdup(text);
  }
  auto* spin = static_cast<spin_rec*>(at(kSpin)->ext_rec);
  spin->value[0] = 10;
  spin->value[1] = 3;
  checked_free(spin->format);
  spin->format = mem_wcsdup(u"%.1f;0.5;2");
  set_lines(at(kList), {u"a", u"b", u"c"}, 0x02);
  std::vector<std::u16string> many;
  for (int32_t i = 0; i < kLongLines; ++i) many.push_back(long_line(i));
  set_lines(at(kLong), many, 0);
  obj_insert(QE_TEXT_POOL, QE_TEXT_POOL, 0, 4, "WELCOME", -1, -1);
  g.char_classes = static_cast<char16_t*>(qe_alloc(512));
  for (int i = 0; i < 256; ++i) g.char_classes[i] = i == 0 ? u'3' : char16_t(u'a' + i % 26);
  g.char_class_count = 1;
  save_rsc_globals();
}

QE_CHILD(text_fixture_server) { run_fixture_server(build_fixture); }

void connect_client(const char* program) {
  static std::string name;
  name = program;
  static char* argv[] = {name.data(), nullptr};
  ASSERT_GE(qe_init_appl(1, argv), 1);
  qe_error_action(QE_ERROR_CALLBACK, note_error);
  (void)fixture_resource_current();
  ASSERT_EQ(qe__rs_change(0), 0);
  errors().clear();
}

// A second client in a child process reads the long list many times over.
QE_CHILD(long_text_reader) {
  connect_client("reader2");
  std::vector<qe_wchar> buffer(kLongLines * (kLongLine + 1) + 1);
  for (int k = 0; k < 20; ++k) {
    const int n = qe_get_ltextW(0, kLong, 0, buffer.data(), nullptr, 0, nullptr, nullptr);
    if (n != int(kLongLines * (kLongLine + 1) - 1) || buffer[kLongLine + 1] != u'B') return 3;
  }
  qe_deinit_appl();
  return 0;
}

class TextClient : public ::testing::Test {
 protected:
  void SetUp() override {
    display_ = unique_display("tcl");
    setenv("QEDISPLAY", display_.c_str(), 1);
    server_ = spawn_child("text_fixture_server");
    ASSERT_GT(server_, 0);
    AreaView ready;
    ASSERT_TRUE(ready.open(display_));
    connect_client("textclient");
  }
  void TearDown() override {
    qe_deinit_appl();
    if (server_ > 0) {
      EXPECT_EQ(exit_code(wait_child(server_, 5000)), 0);
    }
    qe_set_displayname(display_.c_str());
    qe_free_shared_memory("qeapi");
    unsetenv("QEDISPLAY");
    qe_set_utf8(0);
  }

  int32_t error_seen() {
    const int32_t e = errors().empty() ? -1 : errors().back().error;
    errors().clear();
    return e;
  }

  std::string display_;
  pid_t server_ = -1;
};

TEST_F(TextClient, TextsHelpNamesAndUniqueness) {
  qe_wchar w[256];
  char a[256];
  struct Case {
    const char* what;
    std::function<int()> call;
    int result;
    std::u16string text;
    int32_t error;
  };
  const Case cases[] = {
      {"form feed to tab, final LF dropped", [&] { return qe_get_textW(0, kText, w, 0); }, 1, u"one\ttwo", -1},
      {"OK button", [&] { return qe_get_textW(0, qe::QE_OK_NUMBER, w, 0); }, 1, u"ok", -1},
      {"spin through its format", [&] { return qe_get_textW(0, kSpin, w, 0); }, 1, u"6.5", -1},
      {"list line", [&] { return qe_get_textW(0, kList, w, 2); }, 1, u"c", -1},
      {"line beyond", [&] { return qe_get_textW(0, kList, w, 3); }, -1, u"", 0x0706610B},
      {"help", [&] { return qe_get_obj_helpW(0, kHelp, w); }, 1, u"Press", -1},
      {"no help", [&] { return qe_get_obj_helpW(0, kText, w); }, 0, u"", -1},
  };
  for (const Case& c : cases) {
    w[0] = u'x';
    EXPECT_EQ(c.call(), c.result) << c.what;
    EXPECT_EQ(std::u16string(w), c.text) << c.what;
    EXPECT_EQ(error_seen(), c.error) << c.what;
  }
  struct Name {
    int tree, object, result;
    std::string name;
  } names[] = {{0, qe::QE_OK_NUMBER, 1, "QE_OK"}, {0, -20, 1, "QE_WORKAREA"}, {QE_TEXT_POOL, 4, 0, "WELCOME"},
               {0, kEdit, 1, "AMOUNT_FIELD"}, {0, -1, 1, "MAIN"}};
  for (const Name& n : names) {
    EXPECT_EQ(qe_get_name(n.tree, n.object, a), n.result) << n.name;
    EXPECT_EQ(std::string(a), n.name);
  }
  EXPECT_EQ(qe_check_unique_name(1, kAmount, "AMOUNT", 0), 0);
  EXPECT_EQ(qe_check_unique_name(1, kText, "AMOUNT", 0), 1);
  EXPECT_EQ(qe_check_unique_name(2, -1, "WELCOME", 0), 1);
  EXPECT_EQ(qe_check_unique_name(-1, -1, "NOWHERE", 0), 0);
  EXPECT_EQ(error_seen(), -1);
}

TEST_F(TextClient, EditFieldsAndValidSets) {
  qe_wchar value[64], templ[64], classes[64];
  EXPECT_EQ(qe_get_etextW(0, kEdit, value, templ, classes), 0);
  EXPECT_EQ(std::u16string(value), u"12");
  EXPECT_EQ(std::u16string(templ), u"__");
  EXPECT_EQ(std::u16string(classes), u"99");
  EXPECT_EQ(error_seen(), -1);
  EXPECT_EQ(qe_get_etextW(0, kText, value, templ, classes), -1);
  EXPECT_EQ(error_seen(), 0x0715DD02);

  std::vector<qe_wchar> set(256, 0);
  EXPECT_EQ(qe_get_etext_validW('3', set.data()), 0);
  EXPECT_EQ(set[0], u'3');
  EXPECT_EQ(set[1], u'b');
  EXPECT_EQ(qe_get_etext_validW('9', set.data()), -1);
  EXPECT_EQ(error_seen(), 0x0715B303);
  EXPECT_EQ(qe_get_etext_validW('5', set.data()), -1);  // no such table: no error
  EXPECT_EQ(error_seen(), -1);

  int32_t count = 0, position = 0;
  qe_wchar format[64];
  EXPECT_EQ(qe_get_spin_controlW(0, kSpin, &count, &position, format), 0);
  EXPECT_EQ(count, 10);
  EXPECT_EQ(position, 3);
  EXPECT_EQ(std::u16string(format), u"%.1f;0.5;2");
}

TEST_F(TextClient, NamesAsTextLists) {
  int32_t count1 = -1, count2 = -1;
  char** names = nullptr;
  const int n = qe_get_obj_defs(&count1, &count2, &names);
  ASSERT_NE(names, nullptr);
  ASSERT_GT(n, kAmount);
  EXPECT_STREQ(names[kAmount], "AMOUNT");
  EXPECT_STREQ(names[kEdit], "AMOUNT_FIELD");
  qe_free_list(names, n);
  const int trees = qe_get_tree_defs(&count1, &count2, &names);
  ASSERT_GE(trees, 1);
  EXPECT_STREQ(names[0], "MAIN");
  qe_free_list(names, trees);
}

TEST_F(TextClient, ListLinesMarkedLinesAndMarks) {
  int count = 0;
  qe_wchar** lines = qe_get_textlistW(0, kList, &count);
  ASSERT_EQ(count, 3);
  EXPECT_EQ(std::u16string(lines[0]), u"a");
  EXPECT_EQ(std::u16string(lines[2]), u"c");
  qe_free_list(lines, count);

  qe_wchar text[64] = {};
  EXPECT_EQ(qe_get_ltextW(0, kList, 0, text, nullptr, 0, nullptr, nullptr), 5);
  EXPECT_EQ(std::u16string(text), u"a\nb\nc");
  uint8_t marks[3] = {0xff, 0xff, 0xff};
  EXPECT_EQ(qe_get_ltextW(0, kList, 2, text, marks, 3, nullptr, nullptr), 1);
  EXPECT_EQ(std::u16string(text), u"b");
  EXPECT_EQ(marks[0], 0x02);
  EXPECT_EQ(qe_get_ltextW(0, kList, 2, text, marks, 3, nullptr, nullptr), 0);  // the marks are cleared
  uint8_t m[2] = {0x55, 0x55};
  EXPECT_EQ(qe_get_lmarks(0, kList, m, 1), 1);
  EXPECT_EQ(m[0], 0);
}

TEST_F(TextClient, LongListTextsComeThroughEachTasksOwnModule) {
  const pid_t other = spawn_child("long_text_reader");
  ASSERT_GT(other, 0);
  std::vector<qe_wchar> buffer(kLongLines * (kLongLine + 1) + 1);
  for (int k = 0; k < 20; ++k) {
    const int n = qe_get_ltextW(0, kLong, 0, buffer.data(), nullptr, 0, nullptr, nullptr);
    ASSERT_EQ(n, int(kLongLines * (kLongLine + 1) - 1));
    EXPECT_EQ(buffer[0], u'A');
    EXPECT_EQ(buffer[(kLongLine + 1) * 25], u'Z');
  }
  char name[32];
  std::snprintf(name, sizeof name, "qe_ltext%ld", long(qe_get_task_table_id()));
  EXPECT_EQ(qe_shared_memory_open(name), nullptr);  // read and deleted
  EXPECT_EQ(exit_code(wait_child(other, 10000)), 0);

  // The same text as lines, page by page, and in 8-bit form.
  int count = 0;
  qe_wchar** lines = qe_get_textlistW(0, kLong, &count);
  ASSERT_EQ(count, kLongLines);
  EXPECT_EQ(std::u16string(lines[kLongLines - 1]), long_line(kLongLines - 1));
  qe_free_list(lines, count);
  std::vector<char> narrow(buffer.size() * 3);
  EXPECT_EQ(qe_get_ltextA(0, kLong, 0, narrow.data(), nullptr, 0, nullptr, nullptr),
            int(kLongLines * (kLongLine + 1) - 1));
  EXPECT_EQ(narrow[kLongLine + 1], 'B');
}

}  // namespace
