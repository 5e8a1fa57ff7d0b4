// A graphic box from a resource file through a real client: a server child
// builds a box with two named elements, moves them, and saves the resource;
// the client loads the file, opens the form and works the box.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <tuple>
#include <string>
#include <vector>

#include "server/core/command_table.h"
#include "server/core/memory.h"
#include "server/objects/lookup.h"
#include "server/objects/resources.h"
#include "server/objects/rsc_format.h"
#include "server/objects/tree_ops.h"
#include "server/objects/trees.h"
#include "server/vector/gbox/name_table.h"
#include "server/vector/gbox/refresh_rects.h"
#include "tests/library/vectors/vector_fixtures.h"
#include "tests/server/objects/fixture_server.h"
#include "tests/support/fixtures.h"
// The client's API after the server's headers.
#include "library/connection/error_report.h"
#include "library/objects/objects.h"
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

// The probe answers an entry's position (arg 2 = 0) or value (1) of a box of
// the current resource; -1 without a built table.
int32_t probe(qe::Call& call) {
  using namespace qe;
  obj_rec* o = find_obj(call.arg[0], call.arg[1]);
  gbox_rec* box = o ? gbox_of_object(o) : nullptr;
  const int32_t i = call.arg[2];
  if (!box || !box->entries || i < 0 || i >= box->entry_count) return -1;
  return call.arg[3] == 0 ? box->entries[i].s.pos : box->entries[i].s.value;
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
  if (file) (void)rs_save(file);
}

QE_CHILD(gbox_rsc_server) { run_fixture_server(build_fixture); }

class GboxFileClient : public FixtureClientTest {
 protected:
  void SetUp() override {
    unsetenv("DISPLAY");  // the display in memory
    file_ = dir_.file("gfile");
    setenv(kFileVariable, file_.c_str(), 1);
    ASSERT_TRUE(start_session("gbr", "gbox_rsc_server", "gboxfile"));
    // The server's first pass built and saved the fixture.
    ASSERT_TRUE(poll_for([&] { return !read_file(file_ + ".rsc").empty(); }));
    errors().clear();
  }
  void TearDown() override {
    stop_session();
    unsetenv(kFileVariable);
  }
  int32_t probe_entry(int32_t object, int32_t entry, int32_t what) {
    return _qe_set_fkt(kProbe, 4, intptr_t(0), intptr_t(object), intptr_t(entry), intptr_t(what));
  }

  TempDir dir_;
  std::string file_;
};

TEST_F(GboxFileClient, LoadedBoxKeepsItsPositionsAndTakesSwitches) {
  const int32_t resource = qe_rs_loadA(file_.c_str());
  ASSERT_GE(resource, 0);
  ASSERT_GE(qe__rs_change(resource), 0);
  const int window = qe_form_draw(0);
  ASSERT_GT(window, 0);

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

}  // namespace
