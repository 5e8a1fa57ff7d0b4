// Switching the property panels against a real server on the memory display
// with the editor's form loaded: the title, the page register, and what the
// panels show after an edit.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "editors/vecedit/vecedit_file.h"
#include "editors/vecedit/vecedit_list_view.h"
#include "editors/vecedit/vecedit_panels.h"
#include "editors/vecedit/vecedit_payload.h"
#include "editors/vecedit/vecedit_scale.h"
#include "editors/vecedit/vecedit_send.h"
#include "editors/vecedit/vecedit_undo.h"
#include "library/Sarvint9.h"
#include "library/transport/transport.h"
#include "tests/editors/vecedit/vecedit_server.h"
#include "tests/editors/vecedit/vecedit_support.h"
#include "tests/server/server_support.h"

using namespace qe::vecedit;
using qe::vecedit::test::el;
using qe::vecedit::test::List;

namespace {

std::vector<std::string>& failed_calls() {
  static std::vector<std::string> f;
  return f;
}

int note_failure(qe_error_record* r) {
  std::string what = "command " + std::to_string(r->command);
  for (int i = 0; i < r->count && i < 4; ++i) what += " " + std::to_string(r->args[i]);
  failed_calls().push_back(what);
  return 0;
}

class VecEditPanels : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(qe::vecedit::test::serve_as_vecedit("vecpanels", &server_));
    failed_calls().clear();
    qe_error_action(QE_ERROR_CALLBACK, note_failure);
    // As the editor starts: the object panel comes before the form is drawn.
    vecedit_state start;
    vecedit_state_init(start);
    vector_object* o = new_object_header(200, 100);
    start.object = o;
    show_panel(start, kObjectPanel, nullptr);
    load_kind_texts();
    reset_list_view();
    show_element_list(start);  // an empty list
    qe_flush();
    qe_vector_object_free(o);
    qe_error_action(QE_ERROR_NOTE, nullptr);
    ASSERT_GT(qe_form_draw(0), 0);
    send_state() = SendState{};
  }
  void TearDown() override {
    int n = 0;
    free_elements(take_pending_panel_copy(&n), n);
    clear_undo(undo_stack());
    reset_list_view();
    send_state() = SendState{};
    qe_deinit_appl();
    server_.reset();
    unsetenv("QEDISPLAY");
  }
  static std::string text(int tree, int object) {
    char b[256] = {};
    qe_get_textA(tree, object, b, 0);
    return b;
  }
  std::unique_ptr<qe::test::ServerGuard> server_;
};

TEST_F(VecEditPanels, SwitchingSetsTitleAndPage) {
  List l({el(kPos), el(kLine | kMarked, 10, 10)});
  l.s.current = 0;
  struct Case {
    int type, title, page;
  };
  const Case cases[] = {{0, 74, 8}, {1, 71, 0}, {9, 80, 6}, {11, 86, 9}, {14, 138, 12}, {15, 143, 13}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    show_panel(l.s, c.type, nullptr);
    qe_flush();
    EXPECT_EQ(active_panel(), c.type);
    EXPECT_EQ(qe_get_pos(0, 34), c.page);
    const std::string pool = text(-2, c.title);
    EXPECT_FALSE(pool.empty());
    EXPECT_EQ(text(0, 99), pool);
  }
  // The animation panel without animation keeps the title.
  show_panel(l.s, 13, nullptr);
  EXPECT_EQ(text(0, 99), text(-2, 143));
  EXPECT_EQ(qe_get_pos(0, 34), 11);
}

TEST_F(VecEditPanels, ThreeEditsAreOneUndoStep) {
  List l({el(kPos), el(kLineAttr), el(kWriteMode), el(kLine | kMarked, 10, 10)});
  l.s.current = 0;
  show_panel(l.s, 6, nullptr);
  const int32_t before = l[1].value2;
  apply_line_style(l.s, 763, 2);
  apply_line_style(l.s, 763, 4);
  apply_line_style(l.s, 764, 1);
  EXPECT_EQ(static_cast<uint32_t>(l[1].value2), 0x80000004u);
  show_panel(l.s, 1, nullptr);
  ASSERT_EQ(undo_stack().count, 1);
  EXPECT_EQ(undo_stack().entries[0].elements[1].value2, before);
}

TEST_F(VecEditPanels, FillModeNoneShowsNoneInBothFields) {
  List l({el(kPos), el(kFrect | kMarked, 10, 10, 40)});
  l.s.current = 0;
  l.s.fill_colour = 40;
  show_panel(l.s, 3, nullptr);
  apply_colour_mode(l.s, 0, 0);
  qe_flush();
  const std::string none = text(-2, 75);
  ASSERT_FALSE(none.empty());
  EXPECT_EQ(text(0, 447), none);
  EXPECT_EQ(text(0, 449), none);
}

TEST_F(VecEditPanels, ListViewFillsTheListAndTheStatusLine) {
  List l({el(kPos), el(kRect, 5, 5), el(kPos | kMarked, 9, 9), el(kName, payload_text("Lamp")),
          el(kFellipse, 20, 20)});
  load_kind_texts();
  reset_list_view();
  show_element_list(l.s);
  qe_flush();
  const std::string status = text(0, kStatusLineObject);
  EXPECT_EQ(status, "2: ID=\"Lamp\", " + text(-2, 26) + ", ");
  EXPECT_EQ(list_view_cache().numbers, 1000);
}

}  // namespace

namespace {

// Every panel and the list view on the editor's form: the server refuses none
// of their calls (a refused call opens the error dialog in the program).
TEST_F(VecEditPanels, NoCallIsRefused) {
  qe_error_action(QE_ERROR_CALLBACK, note_failure);
  List l({el(kPosPolygon | kMarked, 0, 0), el(kLine, 10, 0), el(kLine, 10, 10), el(kPos, 5, 5), el(kLine, 9, 9)});
  l.s.current = 0;
  vector_object* o = new_object_header(200, 100);
  ASSERT_NE(o, nullptr);
  l.s.object = o;
  load_kind_texts();
  reset_list_view();
  show_element_list(l.s);
  for (int type = 0; type < kPanelTypes; ++type) show_panel(l.s, type, nullptr);
  l.s.current = 3;
  show_panel(l.s, kGeometryPanel, nullptr);
  show_panel(l.s, kScalePanel, nullptr);
  show_panel(l.s, kMarkPanel, nullptr);
  back_to_scale_panel(l.s);
  qe_flush();
  qe_error_action(QE_ERROR_NOTE, nullptr);
  l.s.object = nullptr;
  qe_vector_object_free(o);
  std::string all;
  for (const std::string& f : failed_calls()) all += f + "\n";
  EXPECT_TRUE(failed_calls().empty()) << all;
}

}  // namespace
