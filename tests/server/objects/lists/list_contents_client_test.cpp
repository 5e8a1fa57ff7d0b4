// Lists sent by real clients: a server in a child process with a text list;
// the lines travel in chunks of the 4,000-byte argument area and are read
// back through the queries. A second client is killed while the server waits
// for its next chunk.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "library/core/heap.h"
#include "server/objects/lookup.h"
#include "server/objects/resources.h"
#include "server/objects/tree_ops.h"
#include "tests/server/objects/fixture_server.h"
#include "tests/server/server_support.h"
// The client's API after the server's headers: its pool macros would rename their enumerators.
#include "library/connection/connect.h"
#include "library/connection/error_report.h"
#include "library/objects/lists.h"
#include "library/objects/objects.h"
#include "library/objects/texts.h"
#include "library/transport/transport.h"
#include "library/resources/resources.h"

using namespace qe::test;

namespace {

enum : int32_t { kList = 0 };

void build_fixture() {
  using namespace qe;
  if (rs_creat("lists", 0, 0) != 0) return;
  const int32_t t = obj_insert(-1, QE_FIRSTOBJECT, 0, -1, "MAIN", -1, -1);
  obj_insert(t, QE_L_BOX, 0, kList, nullptr, -1, -1);
  save_rsc_globals();
}

QE_CHILD(list_server) { run_fixture_server(build_fixture); }

std::u16string numbered(int32_t lines, size_t width) {
  std::u16string text;
  char line[64];
  for (int32_t i = 0; i < lines; ++i) {
    std::snprintf(line, sizeof line, "L%0*d\n", int(width - 1), int(i));
    text.append(line, line + width + 1);
  }
  return text;
}

// A client that sends a long list and is killed on the way.
QE_CHILD(list_sender) {
  if (connect_as("sender") < 1) return 3;
  (void)fixture_resource_current();
  const std::u16string text = numbered(60000, 40);
  qe_set_listW(0, kList, text.c_str(), -1, 0, nullptr, 0);
  qe_deinit_appl();
  return 0;
}

class ListTransfers : public ::testing::Test, protected FixtureSession {
 protected:
  void SetUp() override {
    unsetenv("DISPLAY");  // the display in memory
    ASSERT_TRUE(start_session("ltc", "list_server", "lists"));
    (void)fixture_resource_current();
    ASSERT_EQ(qe__rs_change(0), 0);
    errors().clear();
  }
  void TearDown() override { stop_session(); }

  static int32_t set(const std::u16string& text) { return qe_set_listW(0, kList, text.c_str(), -1, 0, nullptr, 0); }
  static std::vector<std::u16string> lines() {
    std::vector<std::u16string> out;
    int count = 0;
    qe_wchar** list = qe_get_textlistW(0, kList, &count);
    for (int i = 0; list && i < count; ++i) out.push_back(list[i] ? list[i] : u"");
    if (list) qe_free_list(list, count);
    return out;
  }
  int32_t error_seen() {
    const int32_t e = errors().empty() ? -1 : errors().back().error;
    errors().clear();
    return e;
  }
};

TEST_F(ListTransfers, LinesArriveWholeAcrossChunks) {
  const std::u16string first(1500, u'x'), split(1000, u'y');
  struct Case {
    const char* what;
    std::u16string text;
    std::vector<std::u16string> lines;
  } cases[] = {
      {"last line without LF", u"a\nb", {u"a", u"b"}},
      {"CR ends a line, CR LF once", u"a\rb\r\nc\n", {u"a", u"b", u"c"}},
      {"a line split between two chunks", first + u"\n" + split + u"\nz", {first, split, u"z"}},
      {"an empty line", u"a\n\nb", {u"a", u"", u"b"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(set(c.text), 0);
    EXPECT_EQ(error_seen(), -1);
    EXPECT_EQ(lines(), c.lines);
  }
}

// The handler answers 0 (see the in-process tests); a set error word makes the
// request fail for the client, which gets the error record.
TEST_F(ListTransfers, FortyThousandLinesKeepTheFirst32768) {
  EXPECT_EQ(set(numbered(40000, 6)), -1);
  EXPECT_EQ(error_seen(), 0x101a041b);
  EXPECT_EQ(qe_get_length(0, kList), 32768);
  std::vector<qe_wchar> text(32768 * 7 + 64, 0);
  int32_t current = -1, column = -1;
  const int units = qe_get_ltextW(0, kList, 0, text.data(), nullptr, 0, &current, &column);
  const std::u16string kept = numbered(32768, 6);
  ASSERT_EQ(units, int(kept.size()) - 1);  // no LF behind the last line
  EXPECT_EQ(std::u16string(text.data()), kept.substr(0, kept.size() - 1));
}

// The library lays out marks, tab stops, cell texts and line distances as the
// handlers read them.
TEST_F(ListTransfers, MarksTabsCellsAndDistancesThroughTheLibrary) {
  std::u16string table;
  for (int i = 0; i < 20; ++i) table += u"a\tb\tc\n";
  ASSERT_EQ(set(table), 0);
  const int32_t tabs[3] = {10, 20, 30}, bad[2] = {10, 0x10000};
  // Tab stops and marks are queued: their errors come with the next flush.
  qe_set_tabs(0, kList, 1, 3, tabs);
  qe_flush();
  EXPECT_EQ(error_seen(), -1);
  qe_set_tabs(0, kList, 0, 2, bad);
  qe_flush();
  EXPECT_EQ(error_seen(), 0x101a910c);
  int32_t first = 0, *back = nullptr;
  ASSERT_EQ(qe_get_tabs(0, kList, &first, &back), 3);
  EXPECT_EQ(std::vector<int32_t>(back, back + 3), std::vector<int32_t>(tabs, tabs + 3));
  EXPECT_EQ(first, 1);
  qe_free(back);

  const uint8_t marks[3] = {0x81, 0x00, 0x0F};
  EXPECT_EQ(qe_set_lmarks(0, kList, marks, 3), 3);
  qe_set_mark(0, kList, 0, 0);
  qe_set_mark(0, kList, 20, 1);
  qe_flush();
  EXPECT_EQ(error_seen(), 0x1016800b);
  uint8_t got[3] = {};
  EXPECT_EQ(qe_get_lmarks(0, kList, got, 3), 3);
  EXPECT_EQ(std::vector<uint8_t>(got, got + 3), (std::vector<uint8_t>{0x80, 0x00, 0x0F}));

  EXPECT_EQ(qe_set_tab_elementW(0, kList, 4, 1, u"X", -1, -1, -1, -1, nullptr, nullptr), 1);
  qe_wchar line[64] = {};
  EXPECT_GE(qe_get_textW(0, kList, line, 4), 0);
  EXPECT_EQ(std::u16string(line), u"a\tX\tc");
  EXPECT_EQ(qe_set_tab_elementW(0, kList, 20, 1, u"X", -1, -1, -1, -1, nullptr, nullptr), -1);
  EXPECT_EQ(error_seen(), 0x101ac70a);

  EXPECT_EQ(qe_set_line_distance(0, kList, 3, 4), 0);
  int32_t a = 0, b = 0;
  qe_get_line_distance(0, kList, &a, &b);
  EXPECT_EQ(a, 3);
  EXPECT_EQ(b, 4);

  EXPECT_EQ(qe_change_listW(0, kList, QE_LIST_DEL_LINES, nullptr, 2, 1, -1, -1), 0);
  EXPECT_EQ(qe_get_length(0, kList), 18);
  EXPECT_EQ(error_seen(), -1);
}

TEST_F(ListTransfers, AClientKilledMidTransferLeavesTheServerServing) {
  AreaView view;
  ASSERT_TRUE(view.open(display_));
  const pid_t sender = spawn_child("list_sender");
  ASSERT_GT(sender, 0);
  ASSERT_TRUE(view.wait_for_task(sender));
  int32_t task = -1;
  for (int32_t i = 1; i < view.tasks(); ++i)
    if (view.entry(i)->pid == sender) task = i;
  ASSERT_GT(task, 0);
  // Busy byte 3: the server has taken a chunk and waits for the next one.
  EXPECT_TRUE(poll_for([&] { return __atomic_load_n(&view.busy()[task], __ATOMIC_ACQUIRE) == 3; }));
  kill(sender, SIGKILL);
  wait_child(sender);
  EXPECT_EQ(set(u"after\nall"), 0);
  EXPECT_EQ(lines(), (std::vector<std::u16string>{u"after", u"all"}));
}

}  // namespace
