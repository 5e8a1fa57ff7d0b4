// Command 38 through a real client: a list becomes a graphic box and a list
// again while the lists after it keep their lines, and refused types come
// back through the error callback.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "library/core/heap.h"
#include "library/objects/object_desc.h"
#include "server/objects/change_type.h"
#include "server/objects/lookup.h"
#include "server/objects/resources.h"
#include "server/objects/tree_ops.h"
#include "server/objects/trees.h"
#include "tests/server/objects/fixture_server.h"
#include "tests/server/server_support.h"
// The client's API after the server's headers.
#include "library/connection/connect.h"
#include "library/connection/error_report.h"
#include "library/objects/lists.h"
#include "library/objects/objects.h"
#include "library/resources/resources.h"
#include "library/transport/transport.h"

using namespace qe::test;

namespace {

enum : int32_t { kFirst = 0, kSecond, kThird, kText };

void fill_list(qe::obj_rec* o, const char16_t* first, const char16_t* second) {
  qe::list_rec& l = qe::rsc().lists[o->structur];
  l.lines = static_cast<char16_t**>(qe_alloc(long(2 * sizeof(char16_t*))));
  l.lines[0] = qe::mem_wcsdup(first);
  l.lines[1] = qe::mem_wcsdup(second);
  l.line_count = 2;
}

void build_fixture() {
  using namespace qe;
  if (rs_creat("changetypes", 0, 0) != 0) return;
  const int32_t t = obj_insert(-1, QE_FIRSTOBJECT, 0, -1, nullptr, -1, -1);
  for (int16_t type : {QE_L_BOX, QE_L_BOX, QE_L_BOX, QE_TEXT}) obj_insert(t, type, 0, -1, nullptr, -1, -1);
  fill_list(find_obj(t, kFirst), u"a0", u"a1");
  fill_list(find_obj(t, kSecond), u"b0", u"b1");
  fill_list(find_obj(t, kThird), u"c0", u"c1");
  save_rsc_globals();
}

QE_CHILD(change_type_server) {
  run_fixture_server(build_fixture);
  return 0;
}

class ChangeTypeClient : public FixtureClientTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(start_session("ctc", "change_type_server", "typeclient"));
    (void)fixture_resource_current();
    ASSERT_EQ(qe__rs_change(0), 0);
    errors().clear();
  }
  void TearDown() override { stop_session(); }

  static int type_of(int object) {
    qe::Object d{};
    return qe_get_obj_desc(0, object, &d) == 1 ? d.typ : -1;
  }
  static std::string lines_of(int object) {
    char buffer[64] = {};
    const int n = qe_get_ltextA(0, object, 0, buffer, nullptr, 0, nullptr, nullptr);
    return n < 0 ? "<failed>" : std::string(buffer, size_t(n));
  }
};

TEST_F(ChangeTypeClient, AListBecomesAGraphicBoxAndBack) {
  qe_change_typ(0, kFirst, qe::QE_G_BOX);
  EXPECT_EQ(type_of(kFirst), qe::QE_G_BOX);
  // The later lists' records moved down one place; they still find theirs.
  EXPECT_EQ(lines_of(kSecond), "b0\nb1");
  EXPECT_EQ(lines_of(kThird), "c0\nc1");
  EXPECT_EQ(qe_get_length(0, kThird), 2);

  qe_change_typ(0, kFirst, qe::QE_L_BOX);
  EXPECT_EQ(type_of(kFirst), qe::QE_L_BOX);
  EXPECT_EQ(qe_get_length(0, kFirst), 0);  // a new, empty list
  EXPECT_EQ(lines_of(kSecond), "b0\nb1");
  EXPECT_EQ(lines_of(kThird), "c0\nc1");
  EXPECT_TRUE(errors().empty());
}

TEST_F(ChangeTypeClient, RefusedTypesReportTheirErrorWords) {
  struct Case {
    int object, type;
    int32_t error;
  } const cases[] = {
      {kFirst, 5, qe::kErrChangeTypeTarget},
      {kText, qe::QE_L_BOX, qe::kErrChangeTypeSource},
  };
  for (const Case& c : cases) {
    errors().clear();
    qe_change_typ(0, c.object, c.type);
    qe_flush();
    (void)qe_get_length(0, kSecond);
    ASSERT_EQ(errors().size(), 1u) << c.object;
    EXPECT_EQ(errors().back().command, 38);
    EXPECT_EQ(errors().back().error, c.error);
  }
  EXPECT_EQ(type_of(kFirst), qe::QE_L_BOX);
  EXPECT_EQ(type_of(kText), qe::QE_TEXT);
  EXPECT_EQ(lines_of(kFirst), "a0\na1");
}

}  // namespace
