// Changing objects through a real client: a server program in a child
// process builds a resource with lists, sliders, radio groups and buttons,
// and the test process changes them with the library's qe_set_ calls and
// reads them back with the queries and the error callback.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <string>

#include "library/core/heap.h"
#include "library/objects/object_desc.h"
#include "server/objects/lookup.h"
#include "server/objects/resources.h"
#include "server/objects/tree_ops.h"
#include "server/objects/trees.h"
#include "tests/server/objects/fixture_server.h"
#include "tests/server/server_support.h"
// The client's API after the server's headers: its pool macros would rename their enumerators.
#include "library/connection/connect.h"
#include "library/connection/error_report.h"
#include "library/objects/colors.h"
#include "library/objects/objects.h"
#include "library/resources/resources.h"
#include "library/transport/transport.h"

using namespace qe::test;

namespace {

enum : int32_t { kList = 0, kSlider, kRadio1, kRadio2, kRadio3, kOtherGroup, kPush, kText, kSelection, kLast };

void build_fixture() {
  using namespace qe;
  if (rs_creat("changes", 0, 0) != 0) return;
  const int32_t t = obj_insert(-1, QE_FIRSTOBJECT, 0, -1, nullptr, -1, -1);
  const int16_t types[] = {QE_L_BOX, QE_SLIDER_BOX, QE_SWITCH, QE_SWITCH, QE_SWITCH, QE_SWITCH,
                           QE_BTEXT, QE_TEXT,       QE_SELECTION_BOX};
  for (int32_t n = 0; n < kLast; ++n) obj_insert(t, types[n], 0, n, nullptr, -1, -1);
  auto at = [&](int32_t n) { return find_obj(t, n); };
  list_rec& l = rsc().lists[at(kList)->structur];
  l.lines = static_cast<char16_t**>(qe_alloc(long(10 * sizeof(char16_t*))));
  for (int32_t i = 0; i < 10; ++i) l.lines[i] = mem_wcsdup(u"line");
  l.line_count = 10;
  at(kSlider)->v_length = 50;
  for (int32_t n : {kRadio1, kRadio2, kRadio3, kOtherGroup}) at(n)->handle |= 0x801, at(n)->group = 4;
  at(kOtherGroup)->group = 6;
  at(kRadio1)->stat = 2;
  at(kOtherGroup)->stat = 2;
  at(kPush)->handle |= 0x1;
  save_rsc_globals();
}

QE_CHILD(change_server) { run_fixture_server(build_fixture); }

class ObjectChangeClient : public FixtureClientTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(start_session("occ", "change_server", "changeclient"));
    (void)fixture_resource_current();
    ASSERT_EQ(qe__rs_change(0), 0);
    errors().clear();
  }
  void TearDown() override { stop_session(); }

  int32_t error_seen() {
    const int32_t e = errors().empty() ? -1 : errors().back().error;
    errors().clear();
    return e;
  }

};

TEST_F(ObjectChangeClient, DescriptionsTakeOnlyTheirFields) {
  qe::Object d{};
  ASSERT_EQ(qe_get_obj_desc(0, kText, &d), 1);
  EXPECT_EQ(qe_set_obj_desc(0, kText, &d), 0);
  const qe::Object before = d;
  d.typ = 2, d.name = 77, d.text = 3, d.help = 4, d.x = 123;
  d.refer_to_obj = kText, d.refer_to_nr = 5;
  d.elements = 0x100;
  EXPECT_EQ(qe_set_obj_desc(0, kText, &d), 0);
  ASSERT_EQ(qe_get_obj_desc(0, kText, &d), 1);
  EXPECT_EQ(d.typ, before.typ);
  EXPECT_EQ(d.name, before.name);
  EXPECT_EQ(d.text, before.text);
  EXPECT_EQ(d.help, before.help);
  EXPECT_EQ(d.x, 123);
  EXPECT_EQ(d.refer_to_obj, -1);
  EXPECT_EQ(d.refer_to_nr, -1);
  EXPECT_EQ(d.elements, 0x1C0);

  ASSERT_EQ(qe_get_obj_desc(0, kPush, &d), 1);
  d.handle = 0x404;  // a button-like object without 0x1 cannot be default or focused
  EXPECT_EQ(qe_set_obj_desc(0, kPush, &d), 0);
  EXPECT_EQ(qe_get_handling(0, kPush) & 0x404, 0);
  qe_set_obj_desc(0, 99, &d);
  (void)qe_get_state(0, kText);  // sends the batch
  EXPECT_EQ(error_seen(), qe::kErrNoObject);
}

TEST_F(ObjectChangeClient, OneAspectSetters) {
  struct Case {
    const char* what;
    std::function<int()> call;
    int result;
    int32_t error;
  };
  const Case cases[] = {
      {"current line", [] { return qe_set_pos(0, kList, 0); }, 0, -1},
      {"past the last line", [] { return qe_set_pos(0, kList, 25); }, 0, -1},
      {"line 5 column 3", [] { return qe_set_pos(0, kList, 0x30005); }, 0, -1},
      {"slider at its length", [] { return qe_set_pos(0, kSlider, 50); }, 0, -1},
      {"slider beyond", [] { return qe_set_pos(0, kSlider, 51); }, -1, 0x1008b30b},
      {"element = count", [] { return qe_set_pos(0, kSelection, 0); }, -1, 0x10080f0b},
      {"handling on = 2", [] { return qe_set_handling(0, kPush, 4, 2); }, -1, 0x1007d91a},
      {"attr mode 2", [] { return qe_set_attr(0, kText, 4, 2); }, -1, 0x1006171a},
      {"attr bits 0", [] { return qe_set_attr(0, kText, 0, 1); }, 0, -1},
      {"switch a text", [] { return qe_set_switch(0, kText, 1); }, -1, 0x10131802},
      {"font 0x0203", [] { return qe_set_obj_font(0, kText, 12, 0x0203); }, 0, -1},
      {"no tree", [] { return qe_change_obj_size(-100, 0, 1, 2, 3, 4, 0); }, 0, -1},
  };
  // Most setters are queued: they answer 0 at once, and a refusal reaches
  // the error callback when the batch is sent.
  for (const Case& c : cases) {
    const int result = c.call();
    qe_flush();
    (void)qe_get_state(0, kText);
    if (c.result != 0) {
      EXPECT_TRUE(result == 0 || result == c.result) << c.what;
    }
    EXPECT_EQ(error_seen(), c.error) << c.what;
  }
  EXPECT_EQ(qe_get_pos(0, kList), 5);
  EXPECT_EQ(qe_get_pos(0, kSlider), 50);
  EXPECT_EQ(qe_get_attr(0, kText), 0);
  qe_set_state(0, kText, 0x12, 1);
  EXPECT_EQ(qe_get_state(0, kText), 0x12);
  qe_set_state(0, kText, 0, 1);
  EXPECT_EQ(qe_get_state(0, kText), 0);
  EXPECT_EQ(error_seen(), -1);
}

TEST_F(ObjectChangeClient, RadioGroupsSwitch) {
  EXPECT_EQ(qe_set_switch(0, kRadio2, 1), 0);
  EXPECT_EQ(qe_get_switch(0, kRadio1), 0);
  EXPECT_EQ(qe_get_switch(0, kRadio2), 1);
  EXPECT_EQ(qe_get_switch(0, kRadio3), 0);
  EXPECT_EQ(qe_get_switch(0, kOtherGroup), 1);
  EXPECT_EQ(qe_set_switch(0, kPush, 1), 0);
  EXPECT_EQ(qe_get_switch(0, kPush), 0);  // no double state: unchanged

  qe::Object d{};
  ASSERT_EQ(qe_get_obj_desc(0, kRadio3, &d), 1);
  d.stat = 2;
  EXPECT_EQ(qe_set_obj_desc(0, kRadio3, &d), 0);
  EXPECT_EQ(qe_get_switch(0, kRadio2), 0);
  EXPECT_EQ(qe_get_switch(0, kRadio3), 1);
  EXPECT_EQ(error_seen(), -1);
}

}  // namespace
