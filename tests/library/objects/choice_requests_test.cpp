// Edit fields, events, combo boxes, spin controls, parameter objects and
// register cards as requests against a raw-protocol peer that serves a combo
// box of three entries (tree 1, object 3) and a register of two pages (object
// 4), and takes the lists of command 181.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "library/core/heap.h"
#include "library/events/events.h"
#include "library/objects/choices.h"
#include "library/objects/objects.h"
#include "library/objects/texts.h"
#include "library/text/text.h"
#include "tests/support/raw_peer.h"

using namespace qe::test;

namespace {

constexpr int kCombo = 3, kRegister = 4, kWide = 5;
const int32_t kPageWords[2] = {0x00413005, 0x0042A123};

class ChoicePeer : public RawPeer {
 public:
  using RawPeer::RawPeer;

 protected:
  int32_t handle(int i, int32_t cmd, int32_t* s, request_header* first) override {
    if (cmd == QE_CMD_get_memlist && s[1] == 1 && (s[2] == kCombo || s[2] == kRegister)) {
      if (s[4] != 0) return 0;
      if (s[0] == 1) {
        if (!in_args(i, s[3], 8)) return 0;
        std::memcpy(at(s[3]), kPageWords, 8);
        return 2;
      }
      const std::u16string lines = s[2] == kCombo ? u"one\ntwo\nthree\n" : u"p1\np2\n";
      if (!in_args(i, s[3], int32_t(lines.size() + 1) * 2)) return 0;
      std::memcpy(at(s[3]), lines.c_str(), (lines.size() + 1) * 2);
      return s[2] == kCombo ? 3 : 2;
    }
    if (cmd == QE_CMD_get_memlist && s[0] == 0 && s[1] == 1 && s[2] == kWide) {
      // Two entries of 1,000 CJK characters each.
      if (s[4] != 0) return 0;
      std::u16string lines = std::u16string(1000, u'\u4e2d') + u"\n" + std::u16string(1000, u'\u6587') + u"\n";
      if (!in_args(i, s[3], int32_t(lines.size() + 1) * 2)) return 0;
      std::memcpy(at(s[3]), lines.c_str(), (lines.size() + 1) * 2);
      return 2;
    }
    if (cmd == QE_CMD_set_para_obj && s[4] > 0) {
      receive_chunks(i, s, first, 4);
      write_file(file("values"), read_file(file("bulk")));
      post(entry(i).pid, QE_MSG_ANSWER + uint32_t(i));
      wait_for(QE_MSG_ANSWER + uint32_t(i));
      while (__atomic_load_n(&first->status, __ATOMIC_ACQUIRE) != 2) std::this_thread::yield();
      receive_chunks(i, s, first, 2);
    }
    return 0;
  }
};

QE_RAW_PEER_CHILD(choice_peer, ChoicePeer)

using Slots = std::vector<int32_t>;

class ChoiceRequests : public RawPeerTest {
 protected:
  void SetUp() override { start("choice_peer", "choiceclient"); }

  // The lines of the last command 181, as 8-bit text.
  std::vector<std::string> sent_lines() {
    const std::vector<uint8_t> b = received("bulk");
    std::vector<std::string> out(1);
    for (size_t k = 0; k + 1 < b.size() && (b[k] || b[k + 1]); k += 2) {
      if (b[k] == '\n') out.emplace_back();
      else out.back() += char(b[k]);
    }
    out.pop_back();
    return out;
  }
  std::vector<int32_t> sent_values() {
    const std::vector<uint8_t> b = received("values");
    std::vector<int32_t> out(b.size() / 4);
    std::memcpy(out.data(), b.data(), out.size() * 4);
    return out;
  }
  // Commands since the last look, without the reads of the entries.
  std::vector<Seen> writes() {
    std::vector<Seen> seen = take();
    std::erase_if(seen, [](const Seen& s) { return s.cmd == QE_CMD_get_memlist; });
    return seen;
  }
};

TEST_F(ChoiceRequests, ComboBoxInsertMoveAppendAndDelete) {
  struct Case {
    const char* what;
    const char16_t* text;
    int flags, index, result;
    std::vector<std::string> lines;  // empty: nothing written
  } cases[] = {
      {"insert beyond: append", u"four", QE_COMBO_BOX_INSERT, 10, 3, {"one", "two", "three", "four"}},
      {"insert at 1", u"four", QE_COMBO_BOX_INSERT, 1, 1, {"one", "four", "two", "three"}},
      {"move forward", u"three", QE_COMBO_BOX_INSERT, 0, 0, {"three", "one", "two"}},
      {"move back beyond the shortened list", u"one", QE_COMBO_BOX_INSERT, 2, 2, {"two", "three", "one"}},
      {"append", u"one", QE_COMBO_BOX_APPEND, 0, 2, {"two", "three", "one"}},
      {"delete 1", nullptr, QE_COMBO_BOX_DELETE, 1, 1, {"one", "three"}},
      {"delete beyond", nullptr, QE_COMBO_BOX_DELETE, 3, -1, {}},
      {"empty text", u"", QE_COMBO_BOX_INSERT, 0, -1, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(qe_combo_box_ctrlW(1, kCombo, c.text, c.flags, c.index), c.result) << c.what;
    const std::vector<Seen> w = writes();
    if (c.lines.empty()) {
      EXPECT_TRUE(w.empty()) << c.what;
      continue;
    }
    ASSERT_EQ(w.size(), 1u) << c.what;
    EXPECT_EQ(w[0].cmd, QE_CMD_set_para_obj);
    EXPECT_EQ(w[0].slots[4], int32_t(c.lines.size())) << c.what;
    EXPECT_EQ(sent_lines(), c.lines) << c.what;
  }
}

TEST_F(ChoiceRequests, RegisterPagesTravelAsPageWords) {
  const char16_t* texts[] = {u"A", u"B"};
  int32_t values[] = {0x1234, 0x0567};
  const int32_t kinds[] = {3, 0x1f};
  EXPECT_EQ(qe_set_registerW(1, kRegister, texts, values, kinds, u"xy", 2, 1), 0);
  Seen r = writes().back();
  EXPECT_EQ(r.slots[4], 2);
  EXPECT_EQ(r.slots[5], 1);
  EXPECT_EQ(uint32_t(r.slots[6]), 0xF0000000u);
  EXPECT_EQ(sent_values(), (std::vector<int32_t>{0x00783234, 0x0079F567}));
  EXPECT_EQ(values[0], 0x234);  // cut back to the 12-bit value
  EXPECT_EQ(values[1], 0x567);

  EXPECT_EQ(qe_set_registerW(1, kRegister, nullptr, nullptr, nullptr, nullptr, 0, 0), 0);
  r = writes().back();
  EXPECT_EQ(r.slots[4], 1);  // one empty page
  EXPECT_EQ(r.slots[6] & 0x30000000, 0);
  EXPECT_EQ(sent_lines(), (std::vector<std::string>{""}));

  const char16_t* with_null[] = {u"A", nullptr};
  EXPECT_EQ(qe_set_registerW(1, kRegister, with_null, values, nullptr, nullptr, 2, 0), -1);
  EXPECT_EQ(qe_set_para_objW(1, kCombo, with_null, nullptr, 2, 0), -1);
  EXPECT_EQ(qe_set_para_objW(1, kCombo, nullptr, nullptr, 2, 0), -1);
  EXPECT_TRUE(writes().empty());

  qe_wchar** got = nullptr;
  int32_t* words = nullptr;
  int32_t* got_kinds = nullptr;
  qe_wchar* chars = nullptr;
  int count = 0;
  EXPECT_EQ(qe_get_registerW(1, kRegister, &got, &words, &got_kinds, &chars, &count, nullptr), 2);
  ASSERT_EQ(count, 2);
  EXPECT_EQ(std::u16string(got[1]), u"p2");
  EXPECT_EQ(words[0], 0x005);
  EXPECT_EQ(words[1], 0x123);
  EXPECT_EQ(got_kinds[0], 3);
  EXPECT_EQ(got_kinds[1], 0xA);
  EXPECT_EQ(std::u16string(chars), u"AB");
  qe_free_list(got, count);
  qe_free(words);
  qe_free(got_kinds);
  qe_free(chars);
}

TEST_F(ChoiceRequests, AFieldsClassStringSurvivesTheRequestQueuedBehindIt) {
  const std::u16string blanks(16, u'_'), classes(16, u'x');
  qe_set_etextW(1, 2, u"12.5", blanks.c_str(), classes.c_str());
  qe_set_etextW(1, 3, u"", u"_", u"d");
  qe_flush();
  const std::vector<Seen> seen = take();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].slots[4], seen[0].args + 4 * 19);
  EXPECT_EQ(seen[0].text_at(19), std::string(16, 'x'));
  EXPECT_EQ(seen[1].text_at(9), "d");
}

TEST_F(ChoiceRequests, EditTextsAndValidSets) {
  qe_set_etextW(1, 2, u"abc", u"", u"12345");
  qe_flush();
  Seen r = take_one();
  EXPECT_EQ(r.cmd, QE_CMD_set_etext);
  EXPECT_EQ(r.slots, (Slots{1, 2, r.args + 20, r.args + 28, r.args + 36}));
  EXPECT_EQ(r.text_at(5), "abc");
  EXPECT_EQ(r.text_at(9), "12345");
  EXPECT_EQ(qe_set_etextW(1, 2, nullptr, u"", u""), -1);
  EXPECT_EQ(qe_set_etextW(1, 2, u"", nullptr, u""), -1);
  const std::u16string huge(20000, u'x');
  EXPECT_EQ(qe_set_etextW(1, 2, huge.c_str(), u"", u""), -1);
  EXPECT_EQ(qe_get_etext_validW('1', nullptr), -1);
  EXPECT_EQ(qe_get_etext_validA('1', nullptr), -1);
  const char* list_with_null[] = {"a", nullptr};
  EXPECT_EQ(qe_set_para_objA(1, 2, list_with_null, nullptr, 2, 0), -1);
  qe_flush();
  EXPECT_TRUE(take().empty());

  char set[256];
  for (int i = 0; i < 256; ++i) set[i] = char(i);
  qe_set_etext_validA(0x85, set);
  r = take_one();
  EXPECT_EQ(r.slots, (Slots{0xff85, r.args + 8}));
  // The request as recorded ends at its 300 bytes; the entries looked at lie inside.
  uint16_t sent[256] = {};
  ASSERT_GE(r.bytes.size(), 8u + 2 * 0x91);
  std::memcpy(sent, r.bytes.data() + 8, std::min(sizeof sent, r.bytes.size() - 8));
  EXPECT_EQ(sent[0x41], 0x41);
  EXPECT_EQ(sent[0x90], 0xFF90);

  std::vector<char16_t> entries(256, u'z');
  entries[0] = u'3';
  reply(QE_CMD_get_etext_valid, 2, entries.data(), 512);
  answers(QE_CMD_get_etext_valid, {0, 3});
  char narrow[256] = {};
  EXPECT_EQ(qe_get_etext_validA('3', narrow), 0);
  EXPECT_EQ(narrow[0], '3');
  EXPECT_EQ(narrow[255], 'z');
  std::vector<qe_wchar> untouched(256, 7);
  EXPECT_EQ(qe_get_etext_validW('3', untouched.data()), 3);
  EXPECT_EQ(untouched[0], 7);
}

TEST_F(ChoiceRequests, SpinControls) {
  qe_set_spin_controlW(1, 2, 20, 5, u"five");
  qe_flush();
  Seen r = take_one();
  EXPECT_EQ(r.cmd, QE_CMD_set_spin_control);
  EXPECT_EQ(r.slots, (Slots{1, 2, 20, 5, r.args + 20}));
  EXPECT_EQ(r.text_at(5), "five");

  int32_t reply_words[2] = {};
  reply_words[0] = 12;
  reply_words[1] = 9;
  std::u16string text(500, u'\u00e4');
  std::vector<uint8_t> bytes(12 + (text.size() + 1) * 2, 0);
  std::memcpy(bytes.data(), reply_words, 8);
  std::memcpy(bytes.data() + 12, text.c_str(), text.size() * 2);
  reply(QE_CMD_get_spin_control, 2, bytes.data(), bytes.size());
  answers(QE_CMD_get_spin_control, {0, 0, -1});
  int32_t count = 0, position = 0;
  std::vector<qe_wchar> wide(600, 1);
  EXPECT_EQ(qe_get_spin_controlW(1, 2, &count, &position, wide.data()), 0);
  EXPECT_EQ(count, 12);
  EXPECT_EQ(position, 9);
  EXPECT_EQ(std::u16string(wide.data()).size(), 500u);
  qe_set_utf8(1);
  std::vector<char> narrow(1000, 'q');
  EXPECT_EQ(qe_get_spin_controlA(1, 2, nullptr, nullptr, narrow.data()), 0);
  EXPECT_EQ(std::strlen(narrow.data()), 99u * 2);  // 99 units, two bytes each in UTF-8
  qe_set_utf8(0);
  count = -5;
  EXPECT_EQ(qe_get_spin_controlW(1, 2, &count, &position, wide.data()), -1);
  EXPECT_EQ(count, -5);  // untouched
}

TEST_F(ChoiceRequests, EightBitEntriesInUtf8GetBlocksOfTheirOwnSize) {
  qe_set_utf8(1);
  char** list = nullptr;
  int count = 0;
  EXPECT_EQ(qe_get_combo_boxA(1, kWide, &list, &count, nullptr, nullptr, nullptr), 2);
  ASSERT_EQ(count, 2);
  EXPECT_EQ(std::strlen(list[0]), 3000u);
  EXPECT_EQ(std::strlen(list[1]), 3000u);
  qe_free_list(list, count);
  int32_t* values = nullptr;
  EXPECT_EQ(qe_get_para_objA(1, kWide, &list, &values, &count, nullptr), 2);
  ASSERT_EQ(count, 2);
  EXPECT_EQ(std::string(list[1], 3), "\xe6\x96\x87");
  qe_free_list(list, count);
  qe_free(values);
  qe_set_utf8(0);
}

TEST_F(ChoiceRequests, EditEventsAndKeys) {
  Qe_event& e = qe::current_event();
  e.button = 'k';
  e.source_pos = 0xC005;
  int32_t key = 0, pos = 0, flag = 0;
  EXPECT_EQ(qe_get_etext_event(&key, &pos, &flag), 1);
  EXPECT_EQ(key, 'k');
  EXPECT_EQ(pos, 5);
  EXPECT_EQ(flag, 1);
  e.source_pos = 0x0fff;
  EXPECT_EQ(qe_get_etext_event(&key, &pos, &flag), 0);
  EXPECT_EQ(pos, -1);
  e.source_pos = -1;
  EXPECT_EQ(qe_get_etext_event(&key, &pos, &flag), 0);
  EXPECT_EQ(qe_getc(), 'k');
  EXPECT_EQ(qe_getc(), -1);
  e.button = 0;
  EXPECT_EQ(qe_get_etext_event(&key, &pos, &flag), -1);

  *qe_unget_etext_event_ptr() = 0x10002;
  qe_unget_etext_event(1, 2, 3);
  EXPECT_EQ(*qe_unget_etext_event_ptr(), -1);
  take();
  qe_unget_key(1, 2, 0x41);
  const Seen r = take_one();
  EXPECT_EQ(r.cmd, QE_CMD_unget_keys);
  EXPECT_EQ(r.slots, (Slots{1, 2, r.args + 16, 1}));
  int32_t sent = 0;
  std::memcpy(&sent, r.bytes.data() + 16, 4);
  EXPECT_EQ(sent, 0x41);
}

}  // namespace
