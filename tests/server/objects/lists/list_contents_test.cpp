// List contents on the object model in this process: line edits, cell tables
// and whole lists, the lines arriving as one chunk in task 1's argument area.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "library/core/heap.h"
#include "server/core/handlers.h"
#include "server/objects/lists/list_common.h"
#include "server/objects/lists/lists.h"
#include "tests/server/objects/object_fixture.h"

namespace qe::test {
namespace {

constexpr size_t kChunkControl = 160, kChunkStart = 176, kPairAt = 40, kBaitAt = 100;
enum : int32_t { kList = 0, kButton = 1 };

class ListContents : public ObjectModel {
 protected:
  void SetUp() override {
    ObjectModel::SetUp();
    ASSERT_GE(make_rsc("lists"), 0);
    tree_ = make_tree({QE_L_BOX, QE_BTEXT});
    fill({u"a", u"b", u"c", u"d", u"e"});
  }
  obj_rec* list() { return find_obj(tree_, kList); }
  list_rec& rec() { return rsc().lists[list()->structur]; }

  // Lines from the server's own memory, as dialogue boxes set them.
  void fill(const std::vector<const char16_t*>& lines) {
    ListSource src;
    src.array = lines.data();
    src.count = int32_t(lines.size());
    ASSERT_EQ(qe::set_list(list(), src, 0, {}, 0), 0);
  }
  void columns(int32_t n) {
    list_rec& l = rec();
    l.tabs = static_cast<int32_t*>(qe_calloc(n, 4));
    l.tab_count = n;
  }
  // Command 47 as a client sends it: the bulk text in one chunk.
  int32_t send(int32_t number, int32_t mode, int32_t position, const std::u16string& bulk, int32_t count = -1,
               const char16_t* pair = nullptr) {
    char* args = server_area().arguments(1);
    auto* control = reinterpret_cast<int32_t*>(args + kChunkControl);
    control[1] = 0;
    control[2] = int32_t(bulk.size());
    std::memcpy(args + kChunkStart, bulk.c_str(), (bulk.size() + 1) * 2);
    int32_t text = -1;
    if (pair) {
      std::memcpy(args + kPairAt, pair, (std::char_traits<char16_t>::length(pair) + 1) * 2);
      text = QE_PSEUDO_BASE + int32_t(args + kPairAt - server_area().base());
    }
    int32_t lines = 0;
    for (size_t i = 0; i < bulk.size(); ++i)
      if (bulk[i] == u'\n' || (bulk[i] == u'\r' && (i + 1 == bulk.size() || bulk[i + 1] != u'\n'))) ++lines;
    if (!bulk.empty() && bulk.back() != u'\n' && bulk.back() != u'\r') ++lines;
    Call& c = current_call();
    c = Call{};
    c.task = 1;
    c.args = args;
    c.room = size_t(server_area().data_size());
    // A positive count comes with a word that names real lines of the task's
    // area: refused, they must not be read.
    static const char16_t* const bait = u"zz";
    std::memcpy(args + kBaitAt, bait, 6);
    const int32_t word = count > 0 ? QE_PSEUDO_BASE + int32_t(args + kBaitAt - server_area().base()) : 0;
    const int32_t words[9] = {tree_, number, word, count, position, text, mode, int32_t(bulk.size() * 2), lines};
    std::memcpy(c.arg, words, sizeof words);
    error_word = -1;
    return handlers::set_list(c);
  }
  std::u16string lines() {
    std::u16string out;
    for (int32_t i = 0; i < rec().line_count; ++i) out += (i ? u"|" : u"") + std::u16string(rec().lines[i]);
    return out;
  }
  std::vector<int32_t> cells(int k) {
    const int32_t* t = cell_table(rec(), k);
    return t ? std::vector<int32_t>(t, t + size_t(cell_rows(rec()) * rec().tab_count)) : std::vector<int32_t>{};
  }
  int32_t tree_ = -1;
};

TEST_F(ListContents, LineEdits) {
  struct Case {
    const char* what;
    int32_t object, mode, position, count;
    std::u16string bulk;
    int32_t answer, error;
    std::u16string after;
  } cases[] = {
      {"insert at -1 goes before the current line", kList, 20, -1, -1, u"X\nY", 0, -1, u"a|b|X|Y|c|d|e"},
      {"insert beyond the end appends", kList, 20, 99, -1, u"X", 0, -1, u"a|b|c|d|e|X"},
      {"overwrite past the end grows the list", kList, 21, 3, -1, u"X\nY\nZ", 0, -1, u"a|b|c|X|Y|Z"},
      {"delete beyond the last line", kList, 22, 5, 1, u"", 0, -1, u"a|b|c|d|e"},
      {"delete two middle lines", kList, 22, 1, 2, u"", 0, -1, u"a|d|e"},
      {"delete more than remain", kList, 22, 3, 10, u"", 0, -1, u"a|b|c"},
      {"cells without columns", kList, 10, 0, -1, u"1", -1, 0x10184e0a, u"a|b|c|d|e"},
      {"position with top byte 0xFF", kList, 20, int32_t(0xFF000000), -1, u"X", -1, 0x10182e0b, u"a|b|c|d|e"},
      {"position below -1", kList, 20, -2, -1, u"X", -1, 0x10182e0b, u"a|b|c|d|e"},
      {"a button", kButton, 0, 0, -1, u"X", -1, 0x0f0ae202, u"a|b|c|d|e"},
      {"lines in server memory from a client", kList, 0, 0, 3, u"", -1, 0x10183801, u"a|b|c|d|e"},
      {"whole list: CR, CR LF and LF end lines", kList, 0, 0, -1, u"1\r\n2\r3\n\n4", 0, -1, u"1|2|3||4"},
      {"whole list without lines", kList, 0, 0, 0, u"", 0, -1, u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fill({u"a", u"b", u"c", u"d", u"e"});
    rec().current = 2;
    EXPECT_EQ(send(c.object, c.mode, c.position, c.bulk, c.count), c.answer);
    EXPECT_EQ(error_word, c.error);
    EXPECT_EQ(lines(), c.after);
  }
}

TEST_F(ListContents, CellTablesRepeatTheLastGivenRowBelowIt) {
  columns(3);
  for (int32_t mode = 10; mode <= 13; ++mode) {
    SCOPED_TRACE(mode);
    ASSERT_EQ(send(kList, mode, 0, u"1\t2\t3\n4\t-5\t6"), 0);
    EXPECT_EQ(cells(mode - 10), (std::vector<int32_t>{1, 2, 3, 4, -5, 6, 4, -5, 6, 4, -5, 6, 4, -5, 6}));
  }
  ASSERT_EQ(send(kList, 14, 0, u"t0\nt1"), 0);
  ASSERT_EQ(row_text_count(rec(), 0), 2);
  EXPECT_EQ(std::u16string(rec().row_templates[1]), u"t1");
  EXPECT_EQ(lines(), u"a|b|c|d|e");
}

// Rows of cells, per-line templates and selection bits go with their lines.
TEST_F(ListContents, DeletedAndInsertedLinesTakeTheirRowsAlong) {
  fill({u"a", u"b", u"c", u"d"});
  columns(3);
  ASSERT_EQ(send(kList, 10, 0, u"0\t1\t2\n10\t11\t12\n20\t21\t22\n30\t31\t32"), 0);
  ASSERT_EQ(send(kList, 14, 0, u"ta\ntb\ntc\ntd"), 0);
  put_mark(rec().marks, 3, true);
  ASSERT_EQ(send(kList, 22, 1, u"", 2), 0);
  EXPECT_EQ(lines(), u"a|d");
  EXPECT_EQ(cells(0), (std::vector<int32_t>{0, 1, 2, 30, 31, 32}));
  ASSERT_EQ(row_text_count(rec(), 0), 2);
  EXPECT_EQ(std::u16string(rec().row_templates[1]), u"td");
  EXPECT_TRUE(mark_of(rec().marks, 1));
  EXPECT_FALSE(mark_of(rec().marks, 3));

  ASSERT_EQ(send(kList, 20, 0, u"new"), 0);
  EXPECT_EQ(lines(), u"new|a|d");
  EXPECT_TRUE(mark_of(rec().marks, 2));
  EXPECT_FALSE(mark_of(rec().marks, 1));
  EXPECT_EQ(cell_rows(rec()), 3);
  EXPECT_EQ(cells(0)[6], 30);
}

TEST_F(ListContents, TheFirstShownAndCurrentLineOfAnEdit) {
  fill({u"0", u"1", u"2", u"3", u"4", u"5", u"6", u"7", u"8", u"9"});
  ASSERT_EQ(send(kList, 20, 99, u"10\n11", -1, u"2,11"), 0);
  EXPECT_EQ(rec().current, 11);
  EXPECT_EQ(list()->v_pos, 2);
  // Lines above the view go: the view keeps its lines and is not drawn again.
  list()->v_pos = 6;
  list()->v_length = 5;
  redraw_requests().clear();
  ASSERT_EQ(send(kList, 22, 1, u"", 3, u"3,-1"), 0);
  EXPECT_EQ(list()->v_pos, 3);
  EXPECT_EQ(list()->v_length, 2);
  EXPECT_TRUE(redraw_requests().empty());
}

TEST_F(ListContents, FortyThousandLinesKeepTheFirst32768AndTheHandlerGoesOn) {
  std::u16string text;
  for (int32_t i = 0; i < 40000; ++i) text += u"x\n";
  ListSource src;
  src.count = -1;
  src.text = text.c_str();
  src.text_lines = 40000;
  error_word = -1;
  EXPECT_EQ(qe::set_list(list(), src, 0, {true, u"caption"}, 0), 0);
  EXPECT_EQ(error_word, 0x101a041b);
  EXPECT_EQ(rec().line_count, 32768);
}

TEST_F(ListContents, WholeListsTakeTheirModeCaptionAndSelection) {
  list()->handle |= 0xC0;
  ASSERT_EQ(send(kList, 1, 2, u"x\ny\nz"), 0);
  EXPECT_EQ(error_word, -1);
  EXPECT_EQ(list()->event_mode, 1);
  EXPECT_EQ(list()->handle & 0xC0, 0u);
  EXPECT_EQ(rec().current, 2);
  EXPECT_EQ(list()->v_pos, 1);
  EXPECT_TRUE(mark_of(rec().marks, 2));
  EXPECT_EQ(rec().mode, 1);
  EXPECT_GT(rec().max_line_chars, 0);
  // Mode -1 keeps the list's mode and selection mode.
  ASSERT_EQ(send(kList, -1, 0, u"p"), 0);
  EXPECT_EQ(rec().mode, 1);
  EXPECT_EQ(list()->event_mode, 1);
  EXPECT_EQ(lines(), u"p");
}

}  // namespace
}  // namespace qe::test
