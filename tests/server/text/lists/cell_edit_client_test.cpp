// A client's editable table: a key typed into the cell edited in place
// changes that TAB field of the line, the client reads the line back with
// qe_get_ltextW and, with handle 0x800, receives the list's event. A server
// program in a child process on the display in memory; the probe makes the
// cell current and hands the key to the list's event procedure.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "library/core/heap.h"
#include "server/core/request_loop.h"
#include "server/core/window_stack.h"
#include "server/objects/lookup.h"
#include "server/objects/geometry_queries.h"
#include "server/objects/object.h"
#include "server/text/lists/cell_editor.h"
#include "server/text/lists/list_draw.h"
#include "server/text/lists/list_events.h"
#include "server/text/lists/list_model.h"
#include "tests/server/objects/fixture_server.h"
#include "tests/server/x_probe_client.h"
// The client's API after the server's headers.
#include "library/connection/connect.h"
#include "library/events/events.h"
#include "library/objects/lists.h"
#include "library/objects/objects.h"
#include "library/objects/windows.h"
#include "library/resources/resources.h"
#include "library/transport/transport.h"

using namespace qe::test;

namespace {

constexpr int32_t kList = 3;
enum ProbeQuestion : int32_t {
  kStackSize = 0,
  kEditCell,  // list arg[2] of tree arg[1]: three columns, cell (1, 1) edited, handle | arg[3]; 1 with an editor
  kType,      // key arg[3] through the list's event procedure: its result
  kFieldY,    // the editor's place in the list's window (y), -9999 without one
  kLineHeight,
};

int32_t edit_cell(qe::obj_rec* o, uint32_t handle) {
  using namespace qe;
  list_rec* l = text_list_of(o);
  window_rec* w = find_window_of_obj(o);
  if (!l || !w) return -1;
  o->x = 10, o->y = -180, o->width = 200, o->height = 150;
  checked_free(l->tabs);
  l->tabs = static_cast<int32_t*>(qe_calloc(3, sizeof(int32_t)));
  l->tabs[0] = l->tabs[1] = l->tabs[2] = 60;
  l->tab_count = 3;
  checked_free(l->cell_attrs);
  const int32_t cells = 3 * l->line_count;
  l->cell_attrs = static_cast<int32_t*>(qe_calloc(cells, sizeof(int32_t)));
  for (int32_t i = 0; i < cells; ++i) l->cell_attrs[i] = 1;
  l->cell_attrs[3 + 1] = 0x1000001;
  o->event_mode = 3;
  o->handle |= 0x401 | handle;
  l->current = 1, l->cur_col = 1;
  w->active_input = o;
  (void)draw_list_obj(o, tree_head(o), 0, -1, -1);
  return cell_editor_field(o) ? 1 : 0;
}

int32_t probe(qe::Call& call) {
  using namespace qe;
  obj_rec* o = find_obj(call.arg[1], call.arg[2]);
  switch (call.arg[0]) {
    case kStackSize: return int32_t(window_stack().size());
    case kEditCell: return o ? edit_cell(o, uint32_t(call.arg[3])) : -1;
    case kType: return o ? TextListEventProc(o, 0, 0, call.arg[3]) : -1;
    case kFieldY: {
      const obj_rec* f = o ? cell_editor_field(o) : nullptr;
      return f ? f->y : -9999;
    }
    case kLineHeight: return o ? obj_line_height(o) : -1;
  }
  return -1;
}

QE_CHILD(cell_edit_server) { run_probe_server(probe); }

int32_t ask(int32_t question, int32_t a = 0, int32_t b = 0, int32_t c = 0) {
  return _qe_set_fkt(kProbeCommand, 4, intptr_t(question), intptr_t(a), intptr_t(b), intptr_t(c));
}

class CellEditClient : public ::testing::Test, protected FixtureSession {
 protected:
  void SetUp() override {
    unsetenv("DISPLAY");
    ASSERT_TRUE(start_session("cec", "cell_edit_server", "celledit"));
    for (int k = 0; k < 3000 && ask(kStackSize) < 0; ++k) usleep(10000);
    ASSERT_GE(qe_rs_creatA("celledit"), 0);
    tree_ = qe_obj_insert(-1, 13, 0, -1, 0, -1, -1);
    ASSERT_GE(tree_, 0);
    ASSERT_EQ(qe_obj_insert(tree_, 6, 0, kList, 0, -1, -1), kList);
    ASSERT_EQ(qe_set_listW(tree_, kList, u"a\tbc\td\ne\tf\tg", -1, 0, nullptr, 0), 0);
    ASSERT_GT(qe_form_draw(tree_), 0);
  }
  void TearDown() override { stop_session(); }

  std::u16string text() {
    std::u16string buffer(1000, u'\0');
    const int n = qe_get_ltextW(tree_, kList, 0, buffer.data(), nullptr, 0, nullptr, nullptr);
    return n > 0 ? std::u16string(buffer.c_str()) : std::u16string();
  }
  std::vector<int> events() {
    std::vector<int> codes;
    for (int code; (code = qe_check_event()) != -1;) codes.push_back(code);
    return codes;
  }
  int32_t tree_ = -1;
};

TEST_F(CellEditClient, ATypedKeyChangesTheCellsFieldAndTellsTheClient) {
  for (const bool reports : {false, true}) {
    SCOPED_TRACE(reports ? "handle 0x800" : "without handle 0x800");
    ASSERT_EQ(qe_set_listW(tree_, kList, u"a\tbc\td\ne\tf\tg", -1, 0, nullptr, 0), 0);
    ASSERT_EQ(ask(kEditCell, tree_, kList, reports ? 0x800 : 0), 1);
    (void)events();
    (void)ask(kType, tree_, kList, 'X');
    EXPECT_EQ(text(), u"a\tbc\td\ne\tfX\tg");
    const std::vector<int> codes = events();
    EXPECT_EQ(std::count(codes.begin(), codes.end(), kList), reports ? 1 : 0);
  }
}

TEST_F(CellEditClient, TheEditorStaysOnItsCellWhenTheClientScrollsTheTable) {
  std::u16string lines;
  for (int i = 0; i < 30; ++i) lines += u"a\tb\tc\n";
  ASSERT_EQ(qe_set_listW(tree_, kList, lines.c_str(), -1, 0, nullptr, 0), 0);
  ASSERT_EQ(ask(kEditCell, tree_, kList, 0), 1);
  const int32_t y0 = ask(kFieldY, tree_, kList);
  EXPECT_EQ(qe_obj_scroll(tree_, kList, 0, 1, 0), 0);
  EXPECT_EQ(ask(kFieldY, tree_, kList), y0 + ask(kLineHeight, tree_, kList)) << "a row up with its cell";
  EXPECT_EQ(qe_obj_draw(tree_, 0x7FFF), 0) << "the editor is drawn in the list's window";
}

}  // namespace
