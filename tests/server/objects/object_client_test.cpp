// Object queries through a real client: a server program in a child process
// builds a fixture resource in its own memory (state entries, lists, run-time
// flags that no request can set) once its main loop runs, and the test process
// asks it through the library's calls.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "library/objects/object_desc.h"
#include "library/core/heap.h"
#include "server/core/design_colors.h"
#include "server/core/main_loop.h"
#include "server/core/server.h"
#include "server/objects/lookup.h"
#include "server/objects/resources.h"
#include "server/objects/tree_ops.h"
#include "server/objects/trees.h"
#include "tests/server/objects/fixture_server.h"
#include "tests/server/server_support.h"
// The client's API after the server's headers: its pool macros would rename their enumerators.
#include "library/connection/connect.h"
#include "library/connection/error_report.h"
#include "library/objects/objects.h"
#include "library/objects/windows.h"
#include "library/resources/resources.h"

using namespace qe::test;

namespace {

// Objects of the value tree.
enum : int32_t {
  kButton = 0, kSwitch, kRadioA, kRadioB, kEmptyList, kSelection, kRegister, kOnPage, kSlider, kList, kLast,
};
constexpr int32_t kListDefault = 77;
constexpr int32_t kBigObjects = 299;

void add_entries(qe::obj_rec* r, std::vector<int32_t> values, int16_t current) {
  qe::RscGlobals& g = qe::rsc();
  if (!qe::grow_table(g.state_entries, g.state_entry_count, g.state_entry_count + int32_t(values.size()))) return;
  qe::state_desc& d = g.state_descs[r->structur];
  d.first = static_cast<int16_t>(g.state_entry_count);
  d.count = static_cast<int16_t>(values.size());
  d.current = current;
  for (int32_t v : values) g.state_entries[g.state_entry_count++] = v;
}

// Resource 0: tree 0 the values, tree 1 a window of 300 records, tree 2 with
// changed and marked objects; two text-pool entries.
void build_fixture() {
  using namespace qe;
  qe::design_state().settings.list_color = kListDefault;
  if (rs_creat("fixture", 0, 0) != 0) return;
  const int32_t t = obj_insert(-1, QE_FIRSTOBJECT, 0, -1, nullptr, -1, -1);
  const int16_t types[] = {QE_BTEXT, QE_SWITCH, QE_SWITCH, QE_SWITCH, QE_L_BOX, QE_SELECTION_BOX,
                           QE_REGISTER, QE_TEXT, QE_SLIDER_BOX, QE_L_BOX, QE_TEXT};
  for (int32_t n = 0; n <= kLast; ++n) obj_insert(t, types[n], 0, n, nullptr, -1, -1);
  auto at = [&](int32_t n) { return find_obj(t, n); };
  at(kSwitch)->stat = 0x08;
  for (int32_t n : {kRadioA, kRadioB}) {
    at(n)->handle |= 0x800;
    at(n)->group = 3;
  }
  at(kRadioB)->stat = 0x02;
  add_entries(at(kSelection), {10, 20, 30}, 1);
  add_entries(at(kRegister), {0x101}, 0);
  at(kRegister)->h_length = 40;
  at(kRegister)->h_pos = 6;
  at(kRegister)->v_length = 40;
  at(kRegister)->v_pos = 2;
  at(kOnPage)->refer_to_obj = kRegister;
  at(kOnPage)->refer_to_nr = 0;
  at(kOnPage)->x = 30;
  at(kOnPage)->y = 30;
  at(kList)->color = 0xFF;

  const int32_t big = obj_insert(-1, QE_FIRSTOBJECT, 0, -1, nullptr, -1, -1);
  for (int32_t n = 0; n < kBigObjects; ++n) obj_insert(big, QE_TEXT, 0, 100 + n, nullptr, -1, -1);
  find_obj(big, 105)->refer_to_obj = 0;  // not a register's page: no shift

  const int32_t flagged = obj_insert(-1, QE_FIRSTOBJECT, 0, -1, nullptr, -1, -1);
  for (int32_t n = 0; n < 6; ++n) obj_insert(flagged, QE_TEXT, 0, 500 + n, nullptr, -1, -1);
  find_obj(flagged, 501)->flag_d = 0x01;
  find_obj(flagged, 504)->flag_d = 0x02;
  find_obj(flagged, 502)->stat = 0x10;
  find_obj(flagged, 500)->flag_d = 0x04;

  obj_insert(QE_TEXT_POOL, QE_TEXT_POOL, 0, 1, "HELLO", -1, -1);
  obj_insert(QE_TEXT_POOL, QE_TEXT_POOL, 0, 2, "WORLD", -1, -1);
  save_rsc_globals();
}

QE_CHILD(fixture_server) { run_fixture_server(build_fixture); }

using Desc = qe::Object;

class ObjectClient : public FixtureClientTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(start_session("ocl", "fixture_server", "objclient"));
    // The fixture is built on the server's first pass: ask until it is there.
    (void)fixture_resource_current();
    ASSERT_EQ(qe__rs_change(0), 0);
    errors().clear();
  }
  void TearDown() override { stop_session(); }

  // The error word of the one API error since the last call, -1 for none.
  int32_t error_seen() {
    const int32_t e = errors().empty() ? -1 : errors().back().error;
    EXPECT_LE(errors().size(), 1u);
    errors().clear();
    return e;
  }

};

TEST_F(ObjectClient, ValueQueries) {
  Desc d{};
  struct Case {
    const char* what;
    std::function<int()> call;
    int result;
    int32_t error;
  };
  const Case cases[] = {
      {"description of a missing object", [&] { return qe_get_obj_desc(0, 99, &d); }, -1, -1},
      {"next of the last object", [&] { return qe_get_next_obj(0, kLast, &d); }, 0, -1},
      {"register page beyond", [] { return qe_get_pvalue(0, kRegister, 4); }, 0, -1},
      {"selection entry beyond", [] { return qe_get_pvalue(0, kSelection, 3); }, -1, 0x0716200B},
      {"selection entry", [] { return qe_get_pvalue(0, kSelection, 2); }, 30, -1},
      {"position of an empty list", [] { return qe_get_pos(0, kEmptyList); }, -1, -1},
      {"current choice", [] { return qe_get_pos(0, kSelection); }, 1, -1},
      {"list colour 0xFF", [] { return qe_get_color(0, kList); }, kListDefault, -1},
      {"switch with bit 3", [] { return qe_get_switch(0, kSwitch); }, 1, -1},
      {"switch with bit 1", [] { return qe_get_switch(0, kRadioB); }, 1, -1},
      {"switch off", [] { return qe_get_switch(0, kRadioA); }, 0, -1},
      {"switch of a text", [] { return qe_get_switch(0, kLast); }, -1, 0x070AF402},
      {"selected radio", [] { return qe_get_active_switch(0, 3); }, kRadioB, -1},
      {"group without selection", [] { return qe_get_active_switch(0, 5); }, -1, -1},
      {"length of a text", [] { return qe_get_length(0, kLast); }, -1, 0x07079302},
      {"pvalue of a list", [] { return qe_get_pvalue(0, kList, 0); }, -1, 0x07162602},
      {"position of a text", [] { return qe_get_pos(0, kLast); }, -1, 0x07166902},
      {"types of no pool", [] { return qe_get_obj_typs(QE_TASK_INFO, nullptr, nullptr, 4); }, 0, 0x07155302},
      {"state of a missing object", [] { return qe_get_state(0, 99); }, -1, 0x0F0B2E06},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.call(), c.result) << c.what;
    EXPECT_EQ(error_seen(), c.error) << c.what;
  }
  ASSERT_EQ(qe_get_next_obj(0, kLast, &d), 0);
  EXPECT_EQ(d.typ, 12);
  int length = 0, position = 0;
  EXPECT_EQ(qe_get_slider(0, kSlider, &length, &position), 0);
  EXPECT_EQ(length, 100);
  EXPECT_EQ(position, 0);
  // An object on a register page reads back shifted by the register's scroll position.
  ASSERT_EQ(qe_get_obj_desc(0, kOnPage, &d), 1);
  EXPECT_EQ(d.x, 36);
  EXPECT_EQ(d.y, 28);
  int x = 0, y = 0, w = 0, h = 0;
  EXPECT_EQ(qe_get_obj_size(0, kOnPage, &x, &y, &w, &h), 0);
  EXPECT_EQ(std::vector<int>({x, y}), (std::vector<int>{36, 28}));
  EXPECT_TRUE(server_ > 0 && kill(server_, 0) == 0);
}

TEST_F(ObjectClient, InsertCopyAndDeleteRoundTrip) {
  const int list = qe_obj_insert(0, 6, 0, -1, 0, -1, -1);
  ASSERT_GE(list, 0);
  Desc d{};
  ASSERT_EQ(qe_get_obj_desc(0, list, &d), 1);
  EXPECT_EQ(d.typ, 6);
  EXPECT_TRUE(d.handle & 0x40);
  EXPECT_EQ(d.position, -1);
  EXPECT_EQ(d.elements, 0x1D0);
  EXPECT_EQ(d.design, 1);
  const int copy = qe_obj_copy(0, 0, list, 0, 0, 0);
  EXPECT_GE(copy, 0);
  EXPECT_NE(copy, list);
  ASSERT_EQ(qe_get_obj_desc(0, copy, &d), 1);
  EXPECT_EQ(d.typ, 6);
  EXPECT_EQ(qe_obj_delete(0, list), 0);
  EXPECT_EQ(qe_get_obj_desc(0, list, &d), -1);
  EXPECT_EQ(error_seen(), -1);
  // A named window.
  const int window = qe_obj_insert(-1, 13, 0, -1, intptr_t("SECOND_FORM"), -1, -1);
  EXPECT_GE(window, 3);
}

TEST_F(ObjectClient, ObjectListsInPages) {
  void* data = nullptr;
  const int per_page = (qe_sizeof_data() - 24) / 80;
  const int r = qe_get_memlist(5, 1, -1, 0, &data);
  EXPECT_EQ(r & 0xffff, per_page);
  EXPECT_EQ(r >> 16, per_page);
  int count = 0;
  auto* all = static_cast<Desc*>(qe_get_obj_desc_in(1, &count));
  ASSERT_EQ(count, 1 + kBigObjects);
  EXPECT_EQ(all[0].typ, 13);
  for (int i = 1; i < count; ++i) EXPECT_EQ(all[i].name, 99 + i);
  qe_free(all);
  // Kind 5 of every tree, asked as kind 5 of -1.
  auto* every = qe_get_obj_desc_in(-1, &count);
  EXPECT_EQ(count, (kLast + 2) + (1 + kBigObjects) + 7);
  qe_free(every);

  auto* changed = static_cast<Desc*>(qe_get_obj_changes_in(2, &count));
  ASSERT_EQ(count, 3);
  EXPECT_EQ(changed[1].name, 501);
  EXPECT_EQ(changed[2].name, 504);
  qe_free(changed);
  auto* marked = static_cast<Desc*>(qe_get_marked_objs_in(2, &count));
  ASSERT_EQ(count, 2);
  EXPECT_EQ(marked[1].name, 502);
  qe_free(marked);
  auto* by_id = static_cast<Desc*>(qe_get_obj_desc_in(0x07000002, &count));
  EXPECT_EQ(count, 2);
  qe_free(by_id);

  ASSERT_EQ(qe_get_memlist(0, -1024, 0, 0, &data), 2);
  EXPECT_EQ(std::string(static_cast<const char*>(data)), "HELLO\nWORLD\n");
  EXPECT_EQ(error_seen(), -1);
}

TEST_F(ObjectClient, ObjectTypesOfEveryTree) {
  std::vector<int16_t> types(400, 0), numbers(400, 0);
  const int total = (kLast + 2) + (1 + kBigObjects) + 7 + 3;  // with the three end records
  ASSERT_EQ(qe_get_obj_typs(0, types.data(), numbers.data(), 400), total);
  EXPECT_EQ(types[0], 100);  // a window record of kind -1 at position 0
  EXPECT_EQ(types[kLast + 2], 12);
  EXPECT_EQ(numbers[kLast + 3], 1);
  EXPECT_EQ(types[total - 1], 12);
  EXPECT_EQ(qe_get_obj_typs(QE_TEXT_POOL, nullptr, numbers.data(), 10), 2);
  EXPECT_EQ(numbers[1], 2);
}

}  // namespace
