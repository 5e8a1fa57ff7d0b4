// A graphic box from a resource file through a real client: a server child
// builds a box with two named elements, moves them, and saves the resource;
// the client loads the file, opens the form and works the box.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <tuple>
#include <vector>

#include "platform/input.h"
#include "server/core/command_table.h"
#include "server/core/pointer_input.h"
#include "server/core/poll_input.h"
#include "server/objects/area_rec.h"
#include "server/objects/lookup.h"
#include "server/objects/resources.h"
#include "server/objects/rsc_format.h"
#include "server/objects/tree_ops.h"
#include "server/objects/window_areas.h"
#include "server/vector/gbox/name_table.h"
#include "server/vector/gbox/view_geometry.h"
#include "server/vector/gbox/refresh_rects.h"
#include "server/win32/display_open.h"
#include "tests/library/vectors/vector_fixtures.h"
#include "tests/server/objects/fixture_server.h"
#include "tests/support/fixtures.h"
// The client's API after the server's headers.
#include "library/connection/error_report.h"
#include "library/objects/objects.h"
#include "library/objects/windows.h"
#include "library/resources/resources.h"
#include "library/transport/transport.h"
#include "library/vectors/graphic.h"

using namespace qe::test;

namespace {

enum : int32_t { kNamed = 0, kPlain = 1 };
constexpr int32_t kProbe = 111;
constexpr const char* kFileVariable = "GBOX_RSC_FILE";

int32_t halves(int32_t high, int32_t low) {
  return static_cast<int32_t>(static_cast<uint32_t>(high) << 16 | (static_cast<uint32_t>(low) & 0xffff));
}

// Reference, name and mode of an animatable figure, then the figure.
void animatable(std::vector<vector_element>& e, const char* name, uint8_t number, int32_t max, int32_t last) {
  e.push_back(element(38, halves(0, max), 0, 0, 0, number));
  e.push_back(text8_element(37, name));
  e.push_back(element(45, halves(0, last), 0, 2));
  e.push_back(element(0, 10, 10));
  e.push_back(element(1, 50, 40));
}

enum Question : int32_t {
  kPosition = 0,  // of entry arg[2] of box arg[1] (tree 0); -1 without a built table
  kValue,
  kZoom,          // box arg[1]: zoom pairs arg[2] / arg[3] on both axes, view offsets arg[4], arg[5]
  kPoint,         // the pointer at (arg[2], arg[3]) from the bottom-left of box arg[1]'s client area
  kPointerThere,  // 1 once the server has read the pointer where it was put
};
qe::PointerPosition g_target;

int32_t point_at(qe::obj_rec* o, int32_t dx, int32_t dy) {
  using namespace qe;
  area_rec a;
  ScreenState& s = screen_state();
  if (!o || !s.display || calc_obj_work_area(o, &a, -1, -1) < 0) return -1;
  g_target = {a.rect[kAreaClient].x + dx, a.rect[kAreaClient].y + dy};
  platform::Injector in(*s.display);
  return in.move({g_target.x, s.height_1 - g_target.y}) ? 0 : -1;
}

int32_t probe(qe::Call& call) {
  using namespace qe;
  obj_rec* o = find_obj(0, call.arg[1]);
  gbox_rec* box = o ? gbox_of_object(o) : nullptr;
  const int32_t i = call.arg[2];
  switch (call.arg[0]) {
    case kPosition:
    case kValue:
      if (!box || !box->entries || i < 0 || i >= box->entry_count) return -1;
      return call.arg[0] == kPosition ? box->entries[i].s.pos : box->entries[i].s.value;
    case kZoom:
      if (!box) return -1;
      box->zoom_pairs[0] = box->zoom_pairs[2] = call.arg[2];
      box->zoom_pairs[1] = box->zoom_pairs[3] = call.arg[3];
      box->view_offset[0] = call.arg[4], box->view_offset[1] = call.arg[5];
      // No alignment: a drawing would fit the view to the linked picture again.
      // Anisotropic, whose zoom is the pairs set here (a fixed-pixel-size
      // view takes its zoom from its view words).
      box->stored[qe::kGboxViewType] &= ~0xffff;
      return 0;
    case kPoint: return point_at(o, call.arg[2], call.arg[3]);
    case kPointerThere: return pointer_position().x == g_target.x && pointer_position().y == g_target.y;
  }
  return -1;
}

void build_fixture() {
  using namespace qe;
  set_command_handler(kProbe, probe);
  if (rs_creat("gfile", 0, 0) != 0) return;
  const int32_t t = obj_insert(-1, QE_FIRSTOBJECT, 0, -1, "MAIN", -1, -1);
  obj_insert(t, QE_G_BOX, 0, kNamed, nullptr, -1, -1);
  obj_insert(t, QE_G_BOX, 0, kPlain, nullptr, -1, -1);
  place_form_head(find_obj(t, -1), 200, 120);
  std::vector<vector_element> e;
  animatable(e, "lamp", 1, 100, 10);
  animatable(e, "valve", 2, 50, 5);
  obj_rec* named = find_obj(t, kNamed);
  named->x = 10, named->y = -110, named->width = 80, named->height = 60;
  gbox_rec* box = gbox_of_object(named);
  box->vector_object = make_object({e});
  gbox_index_elements(named, box);
  // Moved since the table was built: the file must carry these.
  for (auto [name, pos, value] : {std::tuple{"lamp", 30, 3}, {"valve", 20, 2}}) {
    const int32_t i = gbox_find_name(box, name);
    if (i < 0) return;
    box->entries[i].s.pos = pos, box->entries[i].s.value = value;
  }
  find_obj(t, kPlain)->x = 100;
  save_rsc_globals();
  const char* file = std::getenv(kFileVariable);
  if (!file || rs_save(file) != 0) return;
  // Written whole: the client may read it now.
  std::FILE* done = std::fopen((std::string(file) + ".done").c_str(), "w");
  if (done) std::fclose(done);
}

// The fixture is built on the first pass; the pointer is read on every pass.
QE_CHILD(gbox_rsc_server) {
  qe::main_loop_hooks().poll_input = [] {
    static bool built = false;
    if (!built) {
      built = true;
      build_fixture();
    }
    return qe::poll_input_step();
  };
  static char name[] = "Sarvint9", noinfo[] = "-noinfo";
  static char* args[] = {name, noinfo, nullptr};
  qe::server_main(2, args);
}

class GboxFileClient : public FixtureClientTest {
 protected:
  void SetUp() override {
    unsetenv("DISPLAY");  // the display in memory
    file_ = dir_.file("gfile");
    setenv(kFileVariable, file_.c_str(), 1);
    ASSERT_TRUE(start_session("gbr", "gbox_rsc_server", "gboxfile"));
    // The server's first pass built and saved the fixture.
    ASSERT_TRUE(poll_for([&] { return access((file_ + ".done").c_str(), F_OK) == 0; }));
    errors().clear();
  }
  void TearDown() override {
    stop_session();
    unsetenv(kFileVariable);
  }
  static int32_t ask(int32_t question, int32_t object, int32_t a = 0, int32_t b = 0, int32_t c = 0, int32_t d = 0) {
    return _qe_set_fkt(kProbe, 6, intptr_t(question), intptr_t(object), intptr_t(a), intptr_t(b), intptr_t(c),
                       intptr_t(d));
  }
  static int32_t probe_entry(int32_t object, int32_t entry, int32_t what) {
    return ask(what == 0 ? kPosition : kValue, object, entry);
  }
  // Opens the saved form from its file.
  void open_form() {
    const int32_t resource = qe_rs_loadA(file_.c_str());
    ASSERT_GE(resource, 0);
    ASSERT_GE(qe__rs_change(resource), 0);
    ASSERT_GT(qe_form_draw(0), 0);
  }

  TempDir dir_;
  std::string file_;
};

TEST_F(GboxFileClient, LoadedBoxKeepsItsPositionsAndTakesSwitches) {
  open_form();

  // First use builds the table from the file's entries.
  int count = 0;
  qe_animate_entry* entries = qe_animate_entries_get(0, kNamed, 0, &count);
  ASSERT_NE(entries, nullptr);
  ASSERT_EQ(count, 2);
  EXPECT_STREQ(entries[0].name, "lamp");
  EXPECT_STREQ(entries[1].name, "valve");
  qe_animate_entries_free(entries, count);
  const int32_t kept[2][2] = {{30, 3}, {20, 2}};
  for (int32_t i = 0; i < 2; ++i) {
    EXPECT_EQ(probe_entry(kNamed, i, 0), kept[i][0]) << i;
    EXPECT_EQ(probe_entry(kNamed, i, 1), kept[i][1]) << i;
  }

  // Switching on sets the first entry with a range to its last value and the
  // top position (the command is queued: the probe's answer comes after it).
  qe_set_switch(0, kNamed, 1);
  EXPECT_EQ(probe_entry(kNamed, 0, 0), 100);
  EXPECT_EQ(probe_entry(kNamed, 0, 1), 10);
  EXPECT_EQ(probe_entry(kNamed, 1, 0), 20);  // the others stay
  qe_set_switch(0, kNamed, 0);
  EXPECT_EQ(probe_entry(kNamed, 0, 0), 0);
  EXPECT_EQ(probe_entry(kNamed, 0, 1), 0);
  // A box without such an entry refuses quietly.
  qe_set_switch(0, kPlain, 1);
  EXPECT_EQ(probe_entry(kPlain, 0, 0), -1);
  EXPECT_TRUE(errors().empty());
}

TEST_F(GboxFileClient, CursorCellOfAZoomedScrolledBox) {
  open_form();
  struct Case {
    const char* what;
    int32_t num, den, offset_x, offset_y, dx, dy;
    int result, column, row;
  };
  // (pointer - offset) * den / num from the client area's lower left corner.
  const Case cases[] = {
      {"zoomed in and scrolled", 2, 1, 4, 6, 24, 16, 1, 10, 5},
      {"zoomed out", 1, 2, 0, 0, 24, 16, 1, 48, 32},
      {"a zero scale", 0, 1, 0, 0, 24, 16, 0, 0, 0},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(ask(kZoom, kNamed, c.num, c.den, c.offset_x, c.offset_y), 0) << c.what;
    ASSERT_EQ(ask(kPoint, kNamed, c.dx, c.dy), 0) << c.what;
    ASSERT_TRUE(poll_for([] { return ask(kPointerThere, 0) == 1; })) << c.what;
    int column = -7, row = -7, left = -7, middle = -7, right = -7;
    EXPECT_EQ(qe_get_obj_cursor(0, kNamed, &column, &row, &left, &middle, &right), c.result) << c.what;
    EXPECT_EQ(column, c.column) << c.what;
    EXPECT_EQ(row, c.row) << c.what;
    EXPECT_EQ(left + middle + right, 0) << c.what;
  }
}

}  // namespace
