// Selection bits, tab stops, table cells, list words, line distances and the
// elements of element objects and windows, on the object model in this process.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "library/core/heap.h"
#include "server/core/handlers.h"
#include "server/forms/standin_form_open.h"
#include "server/objects/lists/list_common.h"
#include "server/objects/lists/lists.h"
#include "server/text/lists/cell_editor.h"
#include "tests/server/objects/object_fixture.h"

namespace qe::test {
namespace {

enum : int32_t { kList = 0, kIbox = 1, kMenu = 2, kButton = 3, kWindow = -1 };
constexpr int32_t kNoMenuButtons = 0;

class ListMarks : public ObjectModel {
 protected:
  void SetUp() override {
    ObjectModel::SetUp();
    ASSERT_GE(make_rsc("marks"), 0);
    tree_ = make_tree({QE_L_BOX, QE_I_BOX, QE_MAIN_MENU, QE_BTEXT});
    std::vector<const char16_t*> lines(20, u"a\tb\tc");
    ListSource src;
    src.array = lines.data();
    src.count = 20;
    ASSERT_EQ(qe::set_list(obj(kList), src, 0, {}, 0), 0);
    list_rec& l = rec();
    l.tabs = static_cast<int32_t*>(qe_calloc(3, 4));
    l.tab_count = 3;
    for (int k = 0; k < 4; ++k) cell_table(l, k) = static_cast<int32_t*>(qe_calloc(20 * 3, 4));
    ltext_rec& t = elements();
    t.lines = static_cast<char16_t**>(qe_calloc(3, sizeof(char16_t*)));
    for (int i = 0; i < 3; ++i) t.lines[i] = mem_wcsdup(i == 1 ? u"a much wider element" : u"el");
    t.line_count = 3;
    form_open_calls().clear();
    redraw_requests().clear();
  }
  obj_rec* obj(int32_t n) { return find_obj(tree_, n); }
  list_rec& rec() { return rsc().lists[obj(kList)->structur]; }
  ltext_rec& elements() {
    int32_t n = 0;
    return ltext_table(&n)[obj(kIbox)->structur];
  }
  // Bytes a client put into its argument area; their address.
  int32_t put(const void* bytes, size_t size, size_t at) {
    char* p = server_area().arguments(1) + at;
    std::memcpy(p, bytes, size);
    return QE_PSEUDO_BASE + int32_t(p - server_area().base());
  }
  int32_t text(const std::u16string& t, size_t at = 200) { return put(t.c_str(), (t.size() + 1) * 2, at); }
  int32_t run(int32_t (*h)(Call&), std::vector<int32_t> args) {
    Call c;
    c.task = 1;
    for (size_t i = 0; i < args.size(); ++i) c.arg[i] = args[i];
    error_word = -1;
    return h(c);
  }
  int32_t tree_ = -1;
};

TEST_F(ListMarks, MarksTabsCellsAndElements) {
  const uint8_t bits[3] = {0xFF, 0x00, 0x0F};
  const int32_t good_tabs[2] = {40, -1}, bad_tabs[2] = {40, 0x10000};
  struct Case {
    const char* what;
    std::function<int32_t()> call;
    int32_t answer, error;
    std::function<void()> check;
  } cases[] = {
      {"a mark on line = count", [&] { return run(handlers::set_marke, {tree_, kList, 20, 1}); }, 1, 0x1016800b,
       [&] { EXPECT_EQ(rec().marks[2], 0); }},
      {"a mark", [&] { return run(handlers::set_marke, {tree_, kList, 9, 1}); }, 1, -1,
       [&] { EXPECT_EQ(rec().marks[1], 0x02); }},
      {"a mark value 2", [&] { return run(handlers::set_marke, {tree_, kList, 1, 2}); }, -1, 0x10166a1a, [] {}},
      {"a mark on a button", [&] { return run(handlers::set_marke, {tree_, kButton, 1, 1}); }, -1, 0x10166502, [] {}},
      {"a mark on an element", [&] { return run(handlers::set_marke, {tree_, kIbox, 2, 1}); }, 1, -1,
       [&] {
         const uint8_t none = 0;
         const int32_t out = put(&none, 1, 400);
         EXPECT_EQ(run(handlers::get_lmarken, {tree_, kIbox, out, 0, 1}), 1);
         EXPECT_EQ(uint8_t(server_area().arguments(1)[400]), 0x04);
       }},
      {"mark bytes of 20 lines", [&] { return run(handlers::set_lmarken, {tree_, kList, put(bits, 3, 300), 0, 3}); },
       3, -1, [&] { EXPECT_EQ(rec().marks[2], 0x0F); }},
      {"mark bytes at the end", [&] { return run(handlers::set_lmarken, {tree_, kList, put(bits, 3, 300), 3, 1}); },
       3, -1, [&] { EXPECT_EQ(std::vector<uint8_t>(rec().marks, rec().marks + 3), std::vector<uint8_t>(bits, bits + 3)); }},
      {"no mark bytes", [&] { return run(handlers::set_lmarken, {tree_, kList, put(bits, 3, 300), 0, 0}); }, -1,
       0x101bfb1b, [] {}},
      {"tab at 0x10000", [&] { return run(handlers::set_tabs, {tree_, kList, 0, 2, put(bad_tabs, 8, 300)}); }, -1,
       0x101a910c, [&] { EXPECT_EQ(rec().tab_count, 3); }},
      {"tabs without positions", [&] { return run(handlers::set_tabs, {tree_, kList, 0, 2, 0}); }, -1, 0x101a8a01,
       [] {}},
      {"tabs on a button", [&] { return run(handlers::set_tabs, {tree_, kButton, 0, 2, 0}); }, -1, 0x0f0ae202, [] {}},
      {"cell on row = line count",
       [&] { return run(handlers::set_tab_element, {tree_, kList, 20, 0, -1, 1, -1, -1, -1, -1, -1}); }, -1,
       0x101ac70a, [] {}},
      {"cell in a fourth column",
       [&] { return run(handlers::set_tab_element, {tree_, kList, 0, 3, -1, 1, -1, -1, -1, -1, -1}); }, -1,
       0x101ac70a, [&] { EXPECT_EQ(rec().cell_colors[3], 0); }},
      {"a cell's text and values",
       [&] { return run(handlers::set_tab_element, {tree_, kList, 4, 1, text(u"X"), 7, -1, 9, -1, -1, -1}); }, 1,
       -1,
       [&] {
         EXPECT_EQ(std::u16string(rec().lines[4]), u"a\tX\tc");
         EXPECT_EQ(rec().cell_colors[4 * 3 + 1], 7);
         EXPECT_EQ(rec().cell_formats[4 * 3 + 1], 9);
       }},
      {"list words", [&] { return run(handlers::set_linfo_obj, {tree_, kList, 5, 6, -1}); }, 0, -1,
       [&] { EXPECT_EQ(std::vector<int32_t>(rec().info, rec().info + 3), (std::vector<int32_t>{0, 5, 6})); }},
      {"list words of a button", [&] { return run(handlers::set_linfo_obj, {tree_, kButton, 5, 6, -1}); }, -1,
       0x0f0ae202, [] {}},
      {"line distances of an element object",
       [&] { return run(handlers::set_line_distance, {tree_, kIbox, 3, -1}); }, 0, -1,
       [&] { EXPECT_EQ(elements().line_distance[1], 3); }},
      {"line distances of a button", [&] { return run(handlers::set_line_distance, {tree_, kButton, 3, 4}); }, -1,
       0x101ef102, [] {}},
      {"menu buttons off with a shown main menu",
       [&] {
         obj(kWindow)->elements = 0x1000;
         return run(handlers::set_elements, {tree_, kWindow, 0x1000, kNoMenuButtons});
       },
       0, -1, [&] { EXPECT_EQ(obj(kWindow)->elements & 0x1000, 0x1000); }},
      {"a vertical slider brings its arrows", [&] { return run(handlers::set_elements, {tree_, kList, 0x100, 1}); },
       0, -1, [&] { EXPECT_EQ(obj(kList)->elements & 0x1C0, 0x1C0); }},
      {"elements value 2", [&] { return run(handlers::set_elements, {tree_, kList, 0x100, 2}); }, -1, 0x1007041a,
       [] {}},
      {"elements of a button", [&] { return run(handlers::set_elements, {tree_, kButton, 0x100, 1}); }, -1,
       0x1006ff02, [] {}},
      {"element outside", [&] { return run(handlers::change_i_element, {tree_, kIbox, 3, 1, -1}); }, -1, 0x1016370b,
       [] {}},
      {"element of a list", [&] { return run(handlers::change_i_element, {tree_, kList, 0, 1, -1}); }, -1,
       0x0f0ae202, [] {}},
      {"a shorter element text draws the element alone",
       [&] { return run(handlers::change_i_element, {tree_, kIbox, 0, 42, text(u"x")}); }, 0, -1,
       [&] {
         EXPECT_EQ(std::u16string(elements().lines[0]), u"x");
         EXPECT_EQ(elements().values[0], 42);
         EXPECT_TRUE(redraw_requests().empty()) << "the element is drawn on its own";
       }},
      {"the widest element text draws the whole object",
       [&] { return run(handlers::change_i_element, {tree_, kIbox, 2, 1, text(u"the widest element of them all")}); },
       0, -1,
       [&] {
         EXPECT_EQ(redraw_requests(), std::vector<int32_t>{kIbox});
       }},
      {"tabs", [&] { return run(handlers::set_tabs, {tree_, kList, 1, 2, put(good_tabs, 8, 300)}); }, 2, -1,
       [&] {
         EXPECT_EQ(rec().tab_count, 2);
         EXPECT_EQ(obj(kList)->handle & 0x30000, 0x30000u);
         EXPECT_EQ(rec().cell_colors, nullptr);  // the cells of three columns went
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    form_open_calls().clear();
    redraw_requests().clear();
    EXPECT_EQ(c.call(), c.answer);
    EXPECT_EQ(error_word, c.error);
    c.check();
  }
}

TEST_F(ListMarks, TabFields) {
  struct Case {
    const char16_t* text;
    int32_t n;
    const char16_t* field;
    std::u16string out;
  } cases[] = {
      {u"a\tb\tc", 1, u"X", u"a\tX\tc"}, {u"a", 2, u"X", u"a\t\tX"},   {u"a\tb", 0, u"", u"\tb"},
      {u"", 0, u"X", u"X"},              {u"a\tb\t", 2, u"X", u"a\tb\tX"}, {u"a\tb", 1, nullptr, u"a\tb"},
  };
  for (const Case& c : cases) {
    char16_t* t = mem_wcsdup(c.text);
    t = replace_tab_field(t, c.n, c.field);
    EXPECT_EQ(std::u16string(t), c.out) << std::string(c.out.begin(), c.out.end());
    checked_free(t);
  }
}

// A new format value ends a running cell edit; other values leave it.
TEST_F(ListMarks, ANewThirdCellValueEndsTheCellEdit) {
  obj_rec* editor = static_cast<obj_rec*>(qe_calloc(3, sizeof(obj_rec)));
  editor[2].typ = QE_END_OF_TREE;
  rec().edit_tree = editor;
  EXPECT_EQ(run(handlers::set_tab_element, {tree_, kList, 0, 0, -1, 5, 5, -1, 5, -1, -1}), 1);
  EXPECT_EQ(rec().edit_tree, editor);
  EXPECT_EQ(run(handlers::set_tab_element, {tree_, kList, 0, 0, -1, -1, -1, 6, -1, -1, -1}), 1);
  EXPECT_EQ(rec().edit_tree, nullptr);
}

}  // namespace
}  // namespace qe::test
