// The text, name and list queries on a resource built in this process; each
// call runs as task 1's request with its out arguments in task 1's module.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "library/core/heap.h"
#include "library/core/modules.h"
#include "server/core/event_queue.h"
#include "server/core/handlers.h"
#include "server/objects/text_queries.h"
#include "tests/server/objects/object_fixture.h"

#include <sys/stat.h>

namespace qe::test {
namespace {

enum : int32_t { kText = 0, kOk, kEdit, kSpin, kList, kHelp, kChoice, kLine, kCombo, kEmpty };

class TextQueries : public ObjectModel {
 protected:
  void SetUp() override {
    ObjectModel::SetUp();
    ASSERT_GE(make_rsc("texts"), 0);
    tree_ = obj_insert(-1, QE_FIRSTOBJECT, 0, -1, "MAIN_WINDOW", -1, -1);
    const struct {
      int16_t type;
      const char* name;
    } objects[] = {{QE_TEXT, "GREETING"}, {QE_OK_BOX, nullptr},  {QE_ETEXT, "AMOUNT"},  {QE_SPIN_CONTROL, "SPIN"},
                   {QE_L_BOX, "LIST"},    {QE_BTEXT, "HELPED"},  {QE_P_BOX, "CHOICE"}, {QE_H_LINE, "RULE"},
                   {QE_COMBO_BOX, "COMBO"}, {QE_L_BOX, "EMPTY"}};
    int32_t n = 0;
    for (const auto& o : objects) {
      ASSERT_EQ(obj_insert(tree_, o.type, 0, n, o.name, -1, -1), n) << o.type;
      ++n;
    }
    set_obj_text(obj(kText), u"one\ftwo\n");
    set_obj_help_text(obj(kHelp), u"Press\fhere");
    etexts(kEdit, u"12\f5", u"__.__", u"99.99");
    lines(kList, {u"a", u"b", u"c"}, 0x02);
    char_class(u'3');
  }

  void TearDown() override {
    event_sources() = EventSources{};
    ObjectModel::TearDown();
  }

  obj_rec* obj(int32_t n) { return find_obj(tree_, n); }
  spin_rec* spin() { return static_cast<spin_rec*>(obj(kSpin)->ext_rec); }

  void etexts(int32_t n, const char16_t* value, const char16_t* templ, const char16_t* classes) {
    const int32_t e = obj_etext_index(obj(n));
    ASSERT_GE(e, 0);
    RscGlobals& g = rsc();
    for (auto [table, text] : {std::pair{g.etext_values, value}, {g.etext_templates, templ}, {g.etext_classes, classes}}) {
      checked_free(table[e]);
      table[e] = mem_wcsdup(text);
    }
  }

  void lines(int32_t n, std::vector<std::u16string> texts, uint8_t marks) {
    list_rec& l = rsc().lists[obj(n)->structur];
    l.lines = static_cast<char16_t**>(qe_alloc(long(texts.size() * sizeof(char16_t*))));
    for (size_t i = 0; i < texts.size(); ++i) l.lines[i] = mem_wcsdup(texts[i].c_str());
    l.line_count = int32_t(texts.size());
    l.marks = static_cast<uint8_t*>(qe_alloc(long(texts.size() / 8 + 1)));
    std::memset(l.marks, 0, texts.size() / 8 + 1);
    l.marks[0] = marks;
    l.current = 2;
  }

  void char_class(char16_t c) {
    RscGlobals& g = rsc();
    g.char_classes = static_cast<char16_t*>(qe_alloc(512));
    for (int i = 0; i < 256; ++i) g.char_classes[i] = char16_t(i == 0 ? c : u'a' + i % 26);
    g.char_class_count = 1;
    save_rsc_globals();
  }

  int32_t slot(int k) {
    char* p = server_area().arguments(1) + 4 * k;
    return QE_PSEUDO_BASE + static_cast<int32_t>(p - server_area().base());
  }
  int32_t* words(int k) { return reinterpret_cast<int32_t*>(server_area().arguments(1) + 4 * k); }
  std::u16string wide_at(int k) { return reinterpret_cast<const char16_t*>(words(k)); }
  std::string narrow_at(int k) { return reinterpret_cast<const char*>(words(k)); }

  int32_t run(int32_t (*handler)(Call&), std::vector<int32_t> args) {
    Call c;
    c.task = 1;
    c.count = static_cast<int32_t>(args.size());
    for (size_t i = 0; i < args.size(); ++i) c.arg[i] = args[i];
    c.args = server_area().arguments(1);
    c.room = size_t(server_area().data_size());
    error_word = -1;
    return handler(c);
  }

  int32_t tree_ = -1;
};

TEST_F(TextQueries, TextsOfObjectsPoolsAndSystemKinds) {
  const int32_t t = tree_;
  const int32_t pool_id = add_pool_entry(QE_TEXT_POOL, 7, "WELCOME");
  find_pool_item(QE_TEXT_POOL, pool_id)->data = mem_wcsdup(u"hello");
  struct Case {
    const char* what;
    std::vector<int32_t> args;
    int32_t result;
    int32_t error;
    std::u16string text;
  };
  const int32_t out = slot(10);
  const Case cases[] = {
      {"form feed and final LF", {t, kText, out, 0}, 1, -1, u"one\ttwo"},
      {"OK button", {t, kOk, out, 0}, 1, -1, u"ok"},
      {"edit value", {t, kEdit, out, 0}, 1, -1, u"12\t5"},
      {"list line 1", {t, kList, out, 1}, 1, -1, u"b"},
      {"current line", {t, kList, out, -1}, 1, -1, u"c"},
      {"line beyond", {t, kList, out, 3}, -1, 0x0706610B, u""},
      {"line of an empty list", {t, kEmpty, out, 0}, -1, 0x0706610B, u""},
      {"system text", {-1, QE_OK_NUMBER, out, 0}, 1, -1, u"ok"},
      {"unknown system kind", {-1, -99, out, 0}, -1, 0x0716AC02, u""},
      {"text pool", {QE_TEXT_POOL, pool_id, out, 0}, 1, -1, u"hello"},
      {"icon pool", {QE_ICON_POOL, 1, out, 0}, -1, 0x07062902, u""},
      {"type without text", {t, kLine, out, 0}, -1, 0x0706DC02, u""},
      {"entry beyond", {t, kChoice, out, 0}, -1, 0x0706560B, u""},
      {"missing object", {t, 99, out, 0}, -1, kErrNoObject, u""},
      {"null out", {t, kText, 0, 0}, -1, 0x07070201, u""},
  };
  for (const Case& c : cases) {
    words(10)[0] = 0x00580058;
    EXPECT_EQ(run(handlers::get_text, c.args), c.result) << c.what;
    EXPECT_EQ(error_word, c.error) << c.what;
    if (c.args[2]) {
      EXPECT_EQ(wide_at(10), c.text) << c.what;
    }
  }
}

TEST_F(TextQueries, SpinWithoutTextShowsItsIndexThroughACheckedFormat) {
  spin()->value[1] = 3;
  struct Case {
    const char16_t* format;
    std::u16string text;
  } cases[] = {
      {u"%.1f;0.5;2", u"6.5"}, {u"%s;0;2", u"6"},     {u"%f%f;0;2", u"6"},   {u"%n;0;1", u"3"},
      {u"%ld;1;1", u"4"},      {u"%3d;;", u"  3"},    {u"%e%%;0;1", u"3.000000e+00%"},
      {nullptr, u"3"},         {u";0;2", u""},         {u"%99999f;0;1", u"3"},
  };
  for (const Case& c : cases) {
    checked_free(spin()->format);
    spin()->format = c.format ? mem_wcsdup(c.format) : nullptr;
    EXPECT_EQ(run(handlers::get_text, {tree_, kSpin, slot(10), 0}), 1);
    EXPECT_EQ(error_word, -1);
    EXPECT_EQ(wide_at(10), c.text) << (c.format ? std::string(c.format, c.format + std::char_traits<char16_t>::length(c.format)) : "null");
  }
  spin()->text = mem_wcsdup(u"own");
  EXPECT_EQ(run(handlers::get_text, {tree_, kSpin, slot(10), 0}), 1);
  EXPECT_EQ(wide_at(10), u"own");
}

TEST_F(TextQueries, PendingInputTextIsTakenOnce) {
  event_sources().text_input_target = [](int32_t, TextInputTarget* t) {
    t->task = 1;
    t->tree = 0;
    t->object = 1;
    t->object_takes_text = true;
    return true;
  };
  ASSERT_EQ(post_text_input(u"typed\fin", -1), 1);
  EXPECT_EQ(run(handlers::get_text, {0x8000FF, 0, slot(10), 0}), 0);
  EXPECT_EQ(wide_at(10), u"typed\fin");
  EXPECT_EQ(run(handlers::get_text, {0x8000FF, 0, slot(10), 0}), -1);
  EXPECT_EQ(wide_at(10), u"");
}

TEST_F(TextQueries, ReplyTextsAreCutAtTheEndOfTheTasksModule) {
  std::u16string long_text(3000, u'x');
  set_obj_text(obj(kText), long_text.c_str());
  char* end = reinterpret_cast<char*>(server_area().module(1)) + server_area().module_size();
  const int32_t near_end = slot(0) + int32_t(end - server_area().arguments(1)) - 10;
  char* sentinel = end;  // task 2's module follows
  const char saved = *sentinel;
  EXPECT_EQ(run(handlers::get_text, {tree_, kText, near_end, 0}), 1);
  EXPECT_EQ(*sentinel, saved);
  auto* at = reinterpret_cast<char16_t*>(end - 10);
  EXPECT_EQ(std::u16string(at), u"xxxx");
}

TEST_F(TextQueries, CaptionsHelpAndEditFields) {
  struct Case {
    const char* what;
    int32_t (*handler)(Call&);
    std::vector<int32_t> args;
    int32_t result;
    int32_t error;
  };
  const int32_t t = tree_;
  const Case cases[] = {
      {"caption of a list without text", handlers::get_caption, {t, kEmpty, slot(10)}, 0, -1},
      {"caption of the window", handlers::get_caption, {t, -1, slot(10)}, 1, -1},
      {"caption of a text", handlers::get_caption, {t, kText, slot(10)}, -1, 0x0707C402},
      {"help", handlers::get_obj_help, {t, kHelp, slot(10)}, 1, -1},
      {"no help", handlers::get_obj_help, {t, kText, slot(10)}, 0, -1},
      {"edit field", handlers::get_etext, {t, kEdit, slot(10), slot(40), slot(60)}, 0, -1},
      {"not an edit field", handlers::get_etext, {t, kText, slot(10), 0, 0}, -1, 0x0715DD02},
      {"class 3", handlers::get_etext_valid, {'3', slot(10)}, 0, -1},
      {"class 9", handlers::get_etext_valid, {'9', slot(10)}, -1, 0x0715B303},
      {"class below 0", handlers::get_etext_valid, {'/', slot(10)}, -1, 0x0715B303},
      {"class without table", handlers::get_etext_valid, {'5', slot(10)}, -1, -1},
      {"class, null out", handlers::get_etext_valid, {'3', 0}, -1, 0x0715B801},
  };
  obj(kEmpty)->text = -1;
  set_obj_text(obj(-1), u"Title");
  for (const Case& c : cases) {
    EXPECT_EQ(run(c.handler, c.args), c.result) << c.what;
    EXPECT_EQ(error_word, c.error) << c.what;
  }
  run(handlers::get_caption, {t, -1, slot(10)});
  EXPECT_EQ(wide_at(10), u"Title");
  run(handlers::get_obj_help, {t, kHelp, slot(10)});
  EXPECT_EQ(wide_at(10), u"Press\there");
  run(handlers::get_etext, {t, kEdit, slot(10), slot(40), slot(60)});
  EXPECT_EQ(wide_at(10), u"12\t5");
  EXPECT_EQ(wide_at(40), u"__.__");
  EXPECT_EQ(wide_at(60), u"99.99");
  run(handlers::get_etext_valid, {'3', slot(10)});
  EXPECT_EQ(std::memcmp(words(10), rsc().char_classes, 512), 0);
}

TEST_F(TextQueries, NamesOfObjectsWindowsAndPoolEntries) {
  const int32_t id = add_pool_entry(QE_TEXT_POOL, 3, "WELCOME");
  struct Case {
    std::vector<int32_t> args;
    int32_t result;
    std::string name;
  } cases[] = {
      {{tree_, -3}, 1, "QE_OK"},
      {{tree_, -20}, 1, "QE_WORKAREA"},
      {{tree_, -6}, 1, "QE_NO"},
      {{tree_, kEdit}, 1, "AMOUNT"},
      {{tree_, -1}, 1, "MAIN_WINDOW"},
      {{QE_TEXT_POOL, id}, 0, "WELCOME"},
      {{QE_TEXT_POOL, 55}, -1, ""},
  };
  for (const Case& c : cases) {
    std::memset(words(10), 0, 64);
    EXPECT_EQ(run(handlers::get_name, {c.args[0], c.args[1], slot(10)}), c.result) << c.name;
    EXPECT_EQ(narrow_at(10), c.name);
  }
  EXPECT_EQ(run(handlers::get_name, {tree_, kEdit, 0}), -1);
  EXPECT_EQ(error_word, 0x07156901);
  char** names = rsc().object_names;
  rsc().object_names = nullptr;
  EXPECT_EQ(run(handlers::get_name, {tree_, kEdit, slot(10)}), -1);
  EXPECT_EQ(error_word, 0x0715781C);
  rsc().object_names = names;
}

TEST_F(TextQueries, UniqueNamesAcrossTreesObjectsAndPools) {
  add_pool_entry(QE_TEXT_POOL, 3, "WELCOME");
  const int32_t other = make_rsc("other");
  make_tree({QE_TEXT});
  rs_change(0);
  auto ask = [&](int32_t kind, int32_t excluded, const char* name, int32_t resource) {
    std::strcpy(reinterpret_cast<char*>(words(30)), name);
    return run(handlers::check_unique_name, {kind, excluded, slot(30), resource, 1});
  };
  EXPECT_EQ(ask(1, kEdit, "AMOUNT", 0), 0);  // only the excluded object has it
  EXPECT_EQ(ask(1, kText, "AMOUNT", 0), 1);
  EXPECT_EQ(ask(0, kText, "AMOUNT", 0), 0);  // no tree has it
  EXPECT_EQ(ask(0, -1, "MAIN_WINDOW", 0), 1);
  EXPECT_EQ(ask(0, tree_, "MAIN_WINDOW", 0), 0);
  EXPECT_EQ(ask(2, -1, "WELCOME", 0), 1);
  EXPECT_EQ(ask(2, 3, "WELCOME", 0), 0);
  EXPECT_EQ(ask(-1, -1, "WELCOME", 0), 1);
  EXPECT_EQ(ask(1, -1, "amount", 0), 0);  // case-sensitive
  EXPECT_EQ(ask(1, -1, "AMOUNT", other), 0);  // tested in the other resource
  EXPECT_EQ(current_rsc(), 0);                // which is left again
}

class ListQueries : public TextQueries {
 protected:
  int32_t ltext(int32_t type, int32_t marks, int32_t size) {
    return run(handlers::get_ltext, {tree_, kList, type, 0, marks, size, slot(6), slot(7)});
  }
  // The text behind the mark bytes, which leave it unaligned.
  std::u16string reply_text(size_t mark_bytes) {
    const char* p = reinterpret_cast<char*>(words(8)) + mark_bytes;
    std::u16string out;
    for (char16_t c; std::memcpy(&c, p, 2), c; p += 2) out += c;
    return out;
  }
};

TEST_F(ListQueries, AllLinesMarkedLinesAndTheirMarks) {
  EXPECT_EQ(ltext(0, 0, 0), 5);
  EXPECT_EQ(reply_text(0), u"a\nb\nc");
  EXPECT_EQ(*words(6), 2);  // the current line
  // Three mark bytes asked: the list has one; the text follows the asked three.
  std::memset(words(8), 0x77, 4);
  EXPECT_EQ(ltext(2, slot(8), 3), 1);
  EXPECT_EQ(reinterpret_cast<uint8_t*>(words(8))[0], 0x02);
  EXPECT_EQ(reply_text(3), u"b");
  EXPECT_EQ(ltext(2, slot(8), 3), 0);  // the marks are cleared
  EXPECT_EQ(reinterpret_cast<uint8_t*>(words(8))[0], 0);
  EXPECT_EQ(ltext(1, 0, 0), 0);  // no selection
  EXPECT_EQ(ltext(9, 0, 0), 0);
  EXPECT_EQ(run(handlers::get_ltext, {tree_, kText, 0, 0, 0, 0, 0, 0}), -1);
  EXPECT_EQ(error_word, 0x0F0AD602);
}

TEST_F(ListQueries, ATextBeyondTheReplyGoesThroughTheTasksModule) {
  const std::u16string line(3000, u'L');
  lines(kList, {line, u"b"}, 0);
  const int32_t n = ltext(0, 0, 0);
  ASSERT_EQ(n, 3002);
  EXPECT_EQ(reply_text(0), u"");
  auto* view = static_cast<const char16_t*>(qe_shared_memory_open("qe_ltext1"));
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(std::u16string(view), line + u"\nb");
  qe_shared_memory_close("qe_ltext1");
  qe_free_shared_memory("qe_ltext1");
}

TEST_F(ListQueries, InformationMarksAndTabs) {
  std::memset(words(2), 0x55, 11 * 4);
  EXPECT_EQ(run(handlers::get_ltext_info, {tree_, kList, slot(2), slot(3), slot(4), slot(5), slot(6), slot(7),
                                           slot(8), slot(9), slot(10), slot(11), slot(12)}),
            0);
  const int32_t expect[11] = {2, 0, -1, 0, -1, 0, 0, 6, 0, 2, 0};
  for (int k = 0; k < 11; ++k) EXPECT_EQ(words(2)[k], expect[k]) << k;
  EXPECT_EQ(run(handlers::get_ltext_info, {tree_, kText}), -1);
  EXPECT_EQ(error_word, 0x0F0AD602);

  // Offsets that are multiples of 1024 come with a count; others are the count.
  struct Case {
    int32_t offset, count, result;
  } marks[] = {{0, 1, 1}, {0, 10, 1}, {7, 99, 1}, {1024, 1, 0}, {0, 0, 0}};
  for (const Case& c : marks) {
    words(20)[0] = 0;
    EXPECT_EQ(run(handlers::get_lmarken, {tree_, kList, slot(20), c.offset, c.count}), c.result) << c.offset;
    if (c.result) {
      EXPECT_EQ(words(20)[0], 0x02);
    }
  }
  EXPECT_EQ(run(handlers::get_lmarken, {tree_, kText, slot(20), 0, 1}), -1);
  EXPECT_EQ(error_word, 0x070A0202);

  list_rec& l = rsc().lists[obj(kList)->structur];
  l.tabs = static_cast<int32_t*>(qe_alloc(8));
  l.tabs[0] = 40;
  l.tabs[1] = 90;
  l.tab_count = 2;
  obj(kList)->handle |= 1u << 17;
  EXPECT_EQ(run(handlers::get_tabs, {tree_, kList, slot(2), slot(4)}), 2);
  EXPECT_EQ(*words(2), 1);
  EXPECT_EQ(words(4)[0], 40);
  EXPECT_EQ(words(4)[1], 90);
  EXPECT_EQ(run(handlers::get_tabs, {tree_, kList, slot(2), 0}), -1);
  EXPECT_EQ(error_word, 0x0709BA01);
  EXPECT_EQ(run(handlers::get_tabs, {tree_, kText, slot(2), slot(4)}), -1);
  EXPECT_EQ(error_word, 0x0F0AD602);
}

}  // namespace
}  // namespace qe::test

namespace qe::test {
namespace {

TEST_F(TextQueries, EntryTextsOfStateObjectsOnly) {
  int32_t count = -1;
  EXPECT_EQ(entry_text_block(tree_, kChoice, &count), nullptr);  // no entries
  EXPECT_EQ(count, 0);
  error_word = -1;
  EXPECT_EQ(entry_text_block(tree_, kText, &count), nullptr);
  EXPECT_EQ(error_word, 0x07163F02);
}

TEST_F(TextQueries, InstallationDirectoryFromTheEnvironment) {
  char dir[] = "/tmp/qe_rscpathXXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  setenv("SARVINT9", dir, 1);
  EXPECT_EQ(run(handlers::get_rscpath, {slot(10)}), 0);
  EXPECT_EQ(narrow_at(10), dir);  // as it stands: no case or separator changes
  unsetenv("SARVINT9");
  rmdir(dir);
}

TEST_F(TextQueries, MemoryListsOfLineNumbersAndTheEmptyClipboard) {
  list_rec& l = rsc().lists[obj(kList)->structur];
  l.index_map = static_cast<int32_t*>(qe_alloc(12));
  l.index_map[0] = 70;
  l.index_map[1] = 71;
  l.index_map[2] = 72;
  struct Case {
    int32_t v_pos, v_length, result;
  } cases[] = {{0, 0, 3}, {1, 0, 2}, {0, 2, 2}, {2, 3, 1}, {1, 4, 0}, {5, 0, 0}};
  for (const Case& c : cases) {
    obj(kList)->v_pos = c.v_pos;
    obj(kList)->v_length = c.v_length;
    EXPECT_EQ(run(handlers::get_memlist, {15, tree_, kList, slot(5), 0}), c.result) << c.v_pos << ',' << c.v_length;
    if (c.result) {
      EXPECT_EQ(words(5)[0], 70 + c.v_pos);
    }
  }
  EXPECT_EQ(run(handlers::get_memlist, {11, -1, -1, slot(5), 0}), 0);
}

}  // namespace
}  // namespace qe::test
