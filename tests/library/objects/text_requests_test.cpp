// The text calls as requests: what each sends, and what it makes of the
// replies, against a raw-protocol peer; and the sequences and measures the
// library makes without a request.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "library/core/heap.h"
#include "library/objects/objects.h"
#include "library/objects/texts.h"
#include "library/text/text.h"
#include "library/text/text_internal.h"
#include "tests/support/raw_peer.h"

using namespace qe::test;

namespace {

constexpr int kLongLineObject = 50;
constexpr size_t kLongLine = 10000;
constexpr size_t kPageUnits = 3000;

// Besides recording: object 50 of tree 1 is a list whose one line of 10,000
// units comes in pages of 3,000 units, each answered as one more line.
class TextPeer : public RawPeer {
 public:
  using RawPeer::RawPeer;

 protected:
  int32_t handle(int task, int32_t cmd, int32_t* s, request_header*) override {
    if (cmd != QE_CMD_get_memlist || s[0] != 0 || s[1] != 1 || s[2] != kLongLineObject) return 0;
    const size_t from = size_t(s[4]) * kPageUnits;
    if (from > kLongLine) return 0;
    std::u16string page(std::min(kPageUnits, kLongLine - from), u'x');
    for (size_t i = 0; i < page.size(); ++i) page[i] = char16_t(u'a' + (from + i) % 26);
    if (from + page.size() == kLongLine) page += u'\n';
    if (!in_args(task, s[3], int32_t(page.size() + 1) * 2)) return 0;
    std::memcpy(at(s[3]), page.c_str(), (page.size() + 1) * 2);
    return 1;
  }
};

QE_RAW_PEER_CHILD(text_peer, TextPeer)

using Slots = std::vector<int32_t>;

std::u16string units(const Seen& s, int slot) {
  std::u16string out;
  for (size_t b = size_t(4 * slot); b + 1 < s.bytes.size(); b += 2) {
    char16_t c;
    std::memcpy(&c, s.bytes.data() + b, 2);
    if (!c) break;
    out += c;
  }
  return out;
}

class TextRequests : public RawPeerTest {
 protected:
  void SetUp() override {
    start("text_peer", "textclient");
    qe_set_text_formating(1);
  }
  void TearDown() override {
    qe_set_text_formating(0);
    qe_set_utf8(0);
    RawPeerTest::TearDown();
  }
};

TEST_F(TextRequests, SettersSendTheirTextsFormattedOrAsGiven) {
  struct Case {
    const char* what;
    std::function<int()> call;
    int32_t cmd;
    int text_slot;
    std::u16string text;
  };
  const Case cases[] = {
      {"formatted", [] { return qe_set_textW(1, 2, u"n=%d", 0, 5); }, QE_CMD_set_text, 4, u"n=5"},
      {"inline control: as given", [] { return qe_set_textW(1, 2, u"%d\xFFFF" u"123", 0, 5); }, QE_CMD_set_text, 4,
       u"%d\xFFFF" u"123"},
      {"icon code: as given", [] { return qe_set_textW(1, 2, u"%d\x04", 0, 5); }, QE_CMD_set_text, 4, u"%d\x04"},
      {"8-bit formatted", [] { return qe_set_textA(1, 2, "%s!", 3, "hi"); }, QE_CMD_set_text, 4, u"hi!"},
      {"8-bit control", [] { return qe_set_textA(1, 2, "%d\x05", 3, 5); }, QE_CMD_set_text, 4, u"%d\xFFFF"},
      {"change", [] { return qe_change_textW(1, 2, u"x%dy", 7); }, QE_CMD_set_text, 4, u"x7y"},
      {"help", [] { return qe_set_obj_helpW(1, 2, u"h%d", 1); }, QE_CMD_set_obj_help, 3, u"h1"},
      {"8-bit help", [] { return qe_set_obj_helpA(1, 2, "plain"); }, QE_CMD_set_obj_help, 3, u"plain"},
  };
  for (const Case& c : cases) {
    c.call();
    qe_flush();
    const Seen r = take_one();
    EXPECT_EQ(r.cmd, c.cmd) << c.what;
    ASSERT_GE(r.slots.size(), 3u) << c.what;
    EXPECT_EQ(r.slots[2], r.args + 4 * c.text_slot) << c.what;
    EXPECT_EQ(units(r, c.text_slot), c.text) << c.what;
  }
  qe_set_text_formating(0);
  qe_set_textW(1, 2, u"n=%d", 4, 5);
  qe_flush();
  const Seen plain = take_one();
  EXPECT_EQ(units(plain, 4), u"n=%d");
  EXPECT_EQ(plain.slots[3], 4);
}

// A null text or caption goes as address 0, so that the server deletes it; a
// help text has no such form and goes empty.
TEST_F(TextRequests, NullTextsTravelAsAddressZero) {
  struct Case {
    const char* what;
    std::function<int()> call;
    int32_t cmd;
    bool empty_text;
  };
  const Case cases[] = {
      {"text", [] { return qe_set_textW(1, 2, nullptr, 0); }, QE_CMD_set_text, false},
      {"8-bit text", [] { return qe_set_textA(1, 2, nullptr, 0); }, QE_CMD_set_text, false},
      {"caption", [] { return qe_set_captionW(1, 2, nullptr); }, QE_CMD_set_caption, false},
      {"8-bit caption", [] { return qe_set_captionA(1, 2, nullptr); }, QE_CMD_set_caption, false},
      {"help", [] { return qe_set_obj_helpW(1, 2, nullptr); }, QE_CMD_set_obj_help, true},
      {"8-bit help", [] { return qe_set_obj_helpA(1, 2, nullptr); }, QE_CMD_set_obj_help, true},
  };
  for (const Case& c : cases) {
    c.call();
    qe_flush();
    const Seen r = take_one();
    EXPECT_EQ(r.cmd, c.cmd) << c.what;
    ASSERT_GE(r.slots.size(), 3u) << c.what;
    if (c.empty_text) {
      EXPECT_EQ(r.slots[2], r.args + 12) << c.what;
      EXPECT_EQ(units(r, 3), u"") << c.what;
    } else {
      EXPECT_EQ(r.slots[2], 0) << c.what;
    }
  }
}

TEST_F(TextRequests, ChangeAndWidthGoAtOnceQueuedSettersWait) {
  qe_set_textW(1, 2, u"a", 0);
  qe_set_text_from(1, 2, 3, 4, 5);
  EXPECT_TRUE(take().empty());
  qe_change_textW(1, 2, u"b");
  auto seen = take();
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[1].cmd, QE_CMD_set_text_from);
  EXPECT_EQ(seen[1].slots, (Slots{1, 2, 3, 4, 5}));
  EXPECT_EQ(seen[2].slots[3], -1);

  answers(QE_CMD_get_text_width, {42});
  EXPECT_EQ(qe_get_text_widthW(255, 3, u"abc", 9), 42);
  Seen w = take_one();
  EXPECT_EQ(w.slots, (Slots{-1, 3, w.args + 16}));
  EXPECT_EQ(qe_get_text_widthW(0x90, 3, u"abc", 9), 42);
  EXPECT_EQ(take_one().slots[0], int32_t(0xffffff90));
  EXPECT_EQ(qe_get_text_widthA(12, 3, "abc", 9), 42);
  EXPECT_EQ(take_one().slots[0], 12);
  EXPECT_EQ(qe_get_text_widthW(12, 3, nullptr, 0), 0);
  EXPECT_EQ(qe_get_text_widthW(12, 3, u"", 0), 0);
  EXPECT_EQ(qe_get_text_widthA(12, 3, "", 0), 0);
  EXPECT_TRUE(take().empty());
}

TEST_F(TextRequests, ReadersEmptyTheBufferAndCopyOnlyWhatTheyMay) {
  const char16_t text[] = u"se\u00e4n";
  reply(QE_CMD_get_text, 4, text, sizeof text);
  reply(QE_CMD_get_obj_help, 3, text, sizeof text);
  answers(QE_CMD_get_text, {1, -1});
  answers(QE_CMD_get_obj_help, {1, 0});
  qe_wchar w[16] = u"old";
  EXPECT_EQ(qe_get_textW(1, 2, w, 3), 1);
  EXPECT_EQ(std::u16string(w), u"se\u00e4n");
  Seen r = take_one();
  EXPECT_EQ(r.slots, (Slots{1, 2, r.args + 16, 3}));
  EXPECT_EQ(qe_get_textW(1, 2, w, 3), -1);
  EXPECT_EQ(std::u16string(w), u"");
  EXPECT_EQ(qe_get_obj_helpW(1, 2, w), 1);
  EXPECT_EQ(std::u16string(w), u"se\u00e4n");
  r = take().back();
  EXPECT_EQ(r.slots, (Slots{1, 2, r.args + 12}));
  EXPECT_EQ(qe_get_obj_helpW(1, 2, w), 0);  // no help: nothing copied
  EXPECT_EQ(std::u16string(w), u"");

  qe_set_utf8(1);
  char a[16] = "old";
  EXPECT_EQ(qe_get_textA(1, 2, a, 3), -1);
  EXPECT_STREQ(a, "");
}

TEST_F(TextRequests, TextListsLinesEndAtCrOrLfAndALastLineWithoutEndIsDropped) {
  reply(QE_CMD_get_memlist, 5, u"a\nb", 8);
  answers(QE_CMD_get_memlist, {2, 0});
  int count = -1;
  qe_wchar** list = qe_get_textlistW(1, 2, &count);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(std::u16string(list[0]), u"a");
  qe_free_list(list, count);
  auto seen = take();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].slots, (Slots{0, 1, 2, seen[0].args + 20, 0}));
  EXPECT_EQ(seen[1].slots[4], 2);  // from the next line on
}

TEST_F(TextRequests, ALineLongerThanAPageComesBackWhole) {
  int count = 0;
  void** list = __qe_get_textlist(1, kLongLineObject, &count, 2);
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(count, 1);
  const std::u16string line(static_cast<const char16_t*>(list[0]));
  ASSERT_EQ(line.size(), kLongLine);
  for (size_t i = 0; i < kLongLine; i += 997) EXPECT_EQ(line[i], char16_t(u'a' + i % 26)) << i;
  qe_free_list(list, count);
}

TEST_F(TextRequests, EightBitListsInUtf8GetBlocksOfTheirOwnSize) {
  std::u16string line(1000, u'\u4e2d');
  line += u"\n";
  line += std::u16string(1000, u'\u6587');
  line += u"\n";
  reply(QE_CMD_get_memlist, 5, line.c_str(), (line.size() + 1) * 2);
  answers(QE_CMD_get_memlist, {2, 0});
  qe_set_utf8(1);
  int count = 0;
  char** list = qe_get_textlistA(1, 2, &count);
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(count, 2);
  EXPECT_EQ(std::strlen(list[0]), 3000u);
  EXPECT_EQ(std::string(list[1], 3), "\xe6\x96\x87");
  qe_free_list(list, count);
  EXPECT_EQ(qe_alloc_check(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
}

TEST_F(TextRequests, ClipboardTextIsReadPageByPage) {
  void* text = reinterpret_cast<void*>(intptr_t{1});
  EXPECT_EQ(qe_clip_read(QE_CLIP_TEXTW, &text), 0);  // empty clipboard
  EXPECT_EQ(text, nullptr);
  EXPECT_EQ(qe_clip_read(7, &text), 0);
  take();
  reply(QE_CMD_get_memlist, 5, u"\u00e4b", 6);
  answers(QE_CMD_get_memlist, {2, 2, 0});
  qe_set_utf8(1);
  EXPECT_EQ(qe_clip_read(QE_CLIP_TEXTA, &text), 6);
  ASSERT_NE(text, nullptr);
  EXPECT_STREQ(static_cast<char*>(text), "\xc3\xa4" "b" "\xc3\xa4" "b");
  qe_free(text);
  auto seen = take();
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0].slots, (Slots{11, -1, -1, seen[0].args + 20, 0}));
  EXPECT_EQ(seen[1].slots[4], 2);
}

TEST(TextSequences, ControlAndIconSequences) {
  qe_wchar w[16];
  char a[16];
  EXPECT_EQ(qe_make_text_ctrlW(w, 1, 9, 2, 3), 4);
  EXPECT_EQ(std::u16string(w), (std::u16string{0xFFFF, u'1', u'2', char16_t(u'3' + 9216)}));
  EXPECT_EQ(qe_make_text_ctrlW(w, 1, 7, 2, 3), 4);
  EXPECT_EQ(w[3], u'3');
  EXPECT_EQ(qe_make_text_ctrlA(a, 1, 9, 2, 3), 4);
  EXPECT_STREQ(a, "\x05" "123");
  EXPECT_EQ(qe_make_text_ctrlW(nullptr, 1, 2, 3, 4), 4);

  struct Case {
    int size, color, icon;
    int wide, narrow;
    std::u16string text;
  } cases[] = {
      {2, 255, 17, 8, 8, u"\x04" u"2/   17"},
      {2, 253, 17, 8, 8, u"\x04" u"2-   17"},
      {1, 5, 0x8003, 8, 8, u"\x04//    3"},
      {70, 5, 1, 8, 0, u"\x04v5    1"},
      {128, 5, 1, 0, 0, u""},
      {1, 128, 1, 0, 0, u""},
      {1, 5, 32001, 8, 0, u"\x04" u"1532001"},
      {1, 5, 0x8000 + 0x7f, 8, 8, u"\x04//  127"},
  };
  for (const Case& c : cases) {
    std::memset(w, 0x55, sizeof w);
    EXPECT_EQ(qe_make_text_iconW(w, c.size, c.color, c.icon), c.wide) << c.size << ',' << c.color << ',' << c.icon;
    EXPECT_EQ(std::u16string(w), c.text) << c.icon;
    EXPECT_EQ(qe_make_text_iconA(a, c.size, c.color, c.icon), c.narrow) << c.icon;
    if (c.narrow) {
      EXPECT_EQ(std::string(a).size(), 8u);
    }
  }
  EXPECT_EQ(qe_make_text_iconW(nullptr, 500, 5, 1), 8);
}

TEST(TextSequences, SizesLinesAndLineStarts) {
  struct Case {
    std::u16string text;
    int characters, lines;
  } cases[] = {
      {u"a\r\nb", 3, 2}, {u"a\n", 2, 1}, {u"", 0, 0}, {u"\n\n", 2, 2}, {u"a\rb\nc", 5, 3}, {u"abc", 3, 1},
  };
  for (const Case& c : cases) {
    int lines = -1;
    EXPECT_EQ(_qe_sizeof_text(c.text.c_str(), &lines, nullptr), c.characters);
    EXPECT_EQ(lines, c.lines);
  }
  int lines = -1;
  EXPECT_EQ(_qe_sizeof_text(nullptr, &lines, nullptr), 0);
  EXPECT_EQ(lines, 0);
  const qe_wchar* text = u"ab\r\ncd\ne";
  const qe_wchar* starts[4] = {};
  _qe_sizeof_text(text, &lines, starts);
  EXPECT_EQ(starts[0], text);
  EXPECT_EQ(starts[1], text + 4);
  EXPECT_EQ(starts[2], text + 7);
}

TEST(TextSequences, FormattingAppliesOnlyToPointersWithoutControls) {
  qe_set_text_formating(1);
  EXPECT_EQ(qe_text_formatingW(u"%d"), 1);
  EXPECT_EQ(qe_text_formatingW(u"%d\xFFFF"), 0);
  EXPECT_EQ(qe_text_formatingW(reinterpret_cast<const qe_wchar*>(intptr_t{-1})), 0);
  EXPECT_EQ(qe_text_formatingA("%d\x04"), 0);
  EXPECT_EQ(qe_text_formatingA("%d\x05"), 0);
  EXPECT_EQ(qe_text_formatingA("%d"), 1);
  qe_set_text_formating(0);
  EXPECT_EQ(qe_text_formatingW(u"%d"), 0);
}

TEST(TextSequences, ListsConvertedFromEightBit) {
  const char* lines[] = {"ab", nullptr, "c"};
  qe_wchar** array = nullptr;
  convert_list_from_ansi(lines, 3, nullptr, &array);
  ASSERT_NE(array, nullptr);
  EXPECT_EQ(std::u16string(array[0]), u"ab");
  EXPECT_EQ(array[1], nullptr);
  EXPECT_EQ(std::u16string(array[2]), u"c");
  qe_free_list(array, 3);
  qe_wchar* single = nullptr;
  convert_list_from_ansi("x\ny", -1, &single, nullptr);
  ASSERT_NE(single, nullptr);
  EXPECT_EQ(std::u16string(single), u"x\ny");
  qe_free(single);
  EXPECT_EQ(qe_free_list(nullptr, 5), 0);
}

}  // namespace
