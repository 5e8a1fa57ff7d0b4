// The list, table and mark calls as requests against a raw-protocol peer:
// slots, chunking of marks, the tab text, and where list texts are read back.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "library/core/heap.h"
#include "library/core/modules.h"
#include "library/objects/lists.h"
#include "library/objects/objects.h"
#include "library/transport/transport.h"
#include "tests/support/raw_peer.h"

using namespace qe::test;

namespace {

// Takes the chunks of a set-list request with lines.
class ListPeer : public RawPeer {
 public:
  using RawPeer::RawPeer;

 protected:
  int32_t handle(int task, int32_t cmd, int32_t* s, request_header* first) override {
    if (cmd == QE_CMD_set_list && s[2] != 0) receive_chunks(task, s, first, 2);
    return 0;
  }
};

QE_RAW_PEER_CHILD(list_peer, ListPeer)

using Slots = std::vector<int32_t>;

class ListRequests : public RawPeerTest {
 protected:
  void SetUp() override { start("list_peer", "listclient"); }
};

TEST_F(ListRequests, LinesAndTheirChanges) {
  EXPECT_EQ(qe_set_listW(1, 2, u"", -1, 0, nullptr, 0), 0);
  Seen r = take_one();
  EXPECT_EQ(r.cmd, QE_CMD_set_list);
  EXPECT_EQ(r.slots, (Slots{1, 2, 0, 0, 0, 0, 0, -1, -1}));

  const char16_t* lines[] = {u"a", u"b"};
  qe_change_listW(1, 2, QE_LIST_APPEND_LINES, lines, 2, 5, 7, 8);
  auto seen = take();
  ASSERT_FALSE(seen.empty());
  r = seen.back();
  EXPECT_EQ(r.cmd, QE_CMD_set_list);
  EXPECT_EQ(r.slots[4], 100000000);
  EXPECT_EQ(r.slots[6], 20);
  EXPECT_EQ(r.slots[5], r.args + 36);
  EXPECT_EQ(r.text_at(9), "7,8");

  qe_change_listW(1, 2, QE_LIST_DEL_LINES, lines, 2, 5, 0, 0);
  r = take_one();
  EXPECT_EQ(r.slots[6], 22);
  EXPECT_EQ(r.slots[2], 0);  // deleting sends no lines
  EXPECT_EQ(r.slots[3], 2);
  qe_change_listW(1, 2, QE_LIST_REPLACE_LINES, lines, 2, 5, 0, 0);
  EXPECT_EQ(take().back().slots[6], 21);

  for (int kind : {1, 2, 3, 4}) EXPECT_EQ(qe_change_listW(1, 2, kind, lines, 0, 0, 0, 0), -1) << kind;
  for (int kind : {1, 2, 3}) EXPECT_EQ(qe_change_listW(1, 2, kind, nullptr, 2, 0, 0, 0), -1) << kind;
  EXPECT_TRUE(take().empty());

  EXPECT_EQ(qe_change_listW(1, 2, QE_LIST_CHANGE_POS, nullptr, 0, 0, 4, 6), 0);
  qe_flush();
  seen = take();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].cmd, QE_CMD_obj_scroll);
  EXPECT_EQ(seen[0].slots, (Slots{1, 2, 0, 4, 0}));
  EXPECT_EQ(seen[1].cmd, QE_CMD_set_pos);
  EXPECT_EQ(seen[1].slots, (Slots{1, 2, 6}));
}

TEST_F(ListRequests, TabTextsAndTabs) {
  const int32_t values[] = {1, 2, 3, 4, 5, 6};
  qe_set_tab_ext(1, 2, QE_TAB_COLOR, values, 2, 3);
  auto seen = take();
  ASSERT_FALSE(seen.empty());
  Seen r = seen.back();
  EXPECT_EQ(r.slots[3], -1);  // one text
  EXPECT_EQ(r.slots[6], QE_TAB_COLOR);
  // The text travels in chunks.
  const std::vector<uint8_t> bulk = received("bulk");
  std::string text;
  for (size_t b = 0; b + 1 < bulk.size() && (bulk[b] || bulk[b + 1]); b += 2) text += char(bulk[b]);
  EXPECT_EQ(text, "1\t2\t3\n4\t5\t6");
  EXPECT_EQ(qe_set_tab_ext(1, 2, QE_TAB_COLOR, nullptr, 2, 3), -1);
  take();

  const int32_t tabs[] = {10, 20, 30};
  qe_set_tabs(1, 2, 9, 3, tabs);
  qe_flush();
  r = take_one();
  EXPECT_EQ(r.slots, (Slots{1, 2, 9, 3, r.args + 20}));
  int32_t sent[3];
  std::memcpy(sent, r.bytes.data() + 20, sizeof sent);
  EXPECT_EQ(std::vector<int32_t>(sent, sent + 3), std::vector<int32_t>(tabs, tabs + 3));

  reply(QE_CMD_get_tabs, 2, std::vector<int32_t>{1, 0, 40, 90}.data(), 16);
  answers(QE_CMD_get_tabs, {2, 0});
  int32_t first = -1;
  int32_t* got = nullptr;
  EXPECT_EQ(qe_get_tabs(1, 2, &first, &got), 2);
  ASSERT_NE(got, nullptr);
  EXPECT_EQ(first, 1);
  EXPECT_EQ(got[0], 40);
  EXPECT_EQ(got[1], 90);
  qe_free(got);
  EXPECT_EQ(qe_get_tabs(1, 2, &first, &got), 0);
  EXPECT_EQ(got, nullptr);
}

TEST_F(ListRequests, MarksTravelInPiecesOf1024Bytes) {
  std::vector<uint8_t> marks(2500);
  for (size_t i = 0; i < marks.size(); ++i) marks[i] = uint8_t(i * 7);
  reply(QE_CMD_get_lmarken, 5, marks.data(), 1024);
  answers(QE_CMD_get_lmarken, {1024, 1024, 452});
  std::vector<uint8_t> got(2500, 0);
  EXPECT_EQ(qe_get_lmarks(1, 2, got.data(), 2500), 452);
  auto seen = take();
  ASSERT_EQ(seen.size(), 3u);
  const int32_t sizes[] = {1024, 1024, 452};
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(seen[size_t(k)].cmd, QE_CMD_get_lmarken);
    EXPECT_EQ(seen[size_t(k)].slots, (Slots{1, 2, seen[size_t(k)].args + 20, 1024 * k, sizes[k]}));
  }
  EXPECT_EQ(got[1024 + 5], marks[5]);  // each piece copied to its offset

  answers(QE_CMD_set_lmarken, {0, -1});
  EXPECT_EQ(qe_set_lmarks(1, 2, marks.data(), 2500), -1);  // stops at the failing piece
  seen = take();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[1].slots[3], 1024);
  EXPECT_EQ(std::memcmp(seen[1].bytes.data() + 20, marks.data() + 1024, 1024), 0);
}

TEST_F(ListRequests, ListTextBehindTheMarkBytesOrFromTheLongTextModule) {
  // Three mark bytes, then the text.
  std::vector<uint8_t> r(3 + 8, 0);
  r[0] = 0x12;
  r[1] = 0x34;
  r[2] = 0x56;
  std::memcpy(r.data() + 3, u"ab\n", 6);
  reply(QE_CMD_get_ltext, 8, r.data(), r.size());
  answers(QE_CMD_get_ltext, {3, 5});
  qe_wchar text[16] = {};
  uint8_t marks[3] = {};
  int32_t o1 = -1, o2 = -1;
  EXPECT_EQ(qe_get_ltextW(1, 2, 2, text, marks, 3, &o1, &o2), 3);
  EXPECT_EQ(std::u16string(text), u"ab\n");
  EXPECT_EQ(marks[1], 0x34);
  const Seen s = take_one();
  EXPECT_EQ(s.slots, (Slots{1, 2, 2, 0, s.args + 32, 3, s.args + 24, s.args + 28}));

  // Nothing in the reply: the task's own module, read and deleted.
  r[3] = r[4] = 0;
  reply(QE_CMD_get_ltext, 8, r.data(), r.size());
  char name[32];
  std::snprintf(name, sizeof name, "qe_ltext%ld", long(qe_get_task_table_id()));
  auto* view = static_cast<char16_t*>(qe_create_shared_memory(name, 64, 0));
  ASSERT_NE(view, nullptr);
  std::memcpy(view, u"long text", 20);
  qe_shared_memory_close(name);
  EXPECT_EQ(qe_get_ltextW(1, 2, 0, text, marks, 3, nullptr, nullptr), 5);
  EXPECT_EQ(std::u16string(text), u"long ");
  EXPECT_EQ(qe_shared_memory_open(name), nullptr);  // deleted
  EXPECT_EQ(qe_get_ltextW(1, 2, 0, text, marks, 3, nullptr, nullptr), -1);  // and gone
}

TEST_F(ListRequests, PlainRequests) {
  struct Case {
    std::function<int()> call;
    int32_t cmd;
    Slots slots;
  } cases[] = {
      {[] { return qe_set_linfo(1, 2, 3, 4, 5); }, QE_CMD_set_linfo_obj, {1, 2, 3, 4, 5}},
      {[] { return qe_set_mark(1, 2, 3, 4); }, QE_CMD_set_marke, {1, 2, 3, 4}},
      {[] { return qe_set_line_distance(1, 2, 3, 4); }, QE_CMD_set_line_distance, {1, 2, 3, 4}},
  };
  for (const Case& c : cases) {
    c.call();
    qe_flush();
    const Seen r = take_one();
    EXPECT_EQ(r.cmd, c.cmd);
    EXPECT_EQ(r.slots, c.slots);
  }
  qe_set_tab_elementW(1, 2, 3, 4, u"abc", 5, 6, 7, 8, nullptr, u"z");
  Seen r = take_one();
  EXPECT_EQ(r.slots[4], r.args + 44);
  EXPECT_EQ(r.slots[9], 0);
  EXPECT_EQ(r.slots[10], r.args + 44 + 20);  // behind the first text: (3 + 8) / 2 slots on
  const int32_t values[2] = {7, 8};
  const char16_t* lines[2] = {u"x", u"yz"};
  qe_set_image_listW(1, 2, values, lines, 2, nullptr, 0, u"t", 3, 4, 5);
  r = take_one();
  EXPECT_EQ(r.cmd, QE_CMD_set_image_list);
  ASSERT_EQ(r.slots.size(), 11u);
  EXPECT_EQ(r.slots[4], 2);
  EXPECT_EQ(r.slots[7], r.args + 44);  // behind the size slot
  EXPECT_EQ(r.slots[8], 0x40003);
  EXPECT_EQ(r.slots[9], 5);
  EXPECT_EQ(r.slots[10], qe_sizeof_list(lines, 2));
  EXPECT_EQ(r.text_at(11), "t");

  reply(QE_CMD_get_line_distance, 2, std::vector<int32_t>{12, 3}.data(), 8);
  answers(QE_CMD_get_line_distance, {0, -1});
  int32_t a = 0, b = 0;
  EXPECT_EQ(qe_get_line_distance(1, 2, &a, &b), 0);
  EXPECT_EQ(a, 12);
  EXPECT_EQ(b, 3);
  a = b = 0;
  EXPECT_EQ(qe_get_line_distance(1, 2, &a, &b), -1);
  EXPECT_EQ(a, 0);  // nothing stored
  take();

  qe_change_ltextW(1, 2, 3, 4, 5, u"new");
  r = take_one();
  EXPECT_EQ(r.slots, (Slots{1, 2, 3, 4, 5, r.args + 44, -1, -1, 0, 0, 0}));
  EXPECT_EQ(r.text_at(11), "new");
}

}  // namespace
