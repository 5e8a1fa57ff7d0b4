// Format replacement on the object descriptions of a fixture window held by
// a real server on the memory display: which objects a search lists, and
// that replacing writes only the objects asked for.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <memory>
#include <string>
#include <vector>

#include "editors/resed/format_replace.h"
#include "library/Sarvint9.h"
#include "library/objects/object_desc.h"
#include "tests/editors/resed/designer_client.h"
#include "tests/server/server_support.h"
#include "tests/support/fixtures.h"

namespace {

using qe::resed::format_criteria;
using qe::resed::format_hit;

constexpr int kPanel = 2;

class FormatReplace : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    client().start("fmtrep");
    if (::testing::Test::HasFatalFailure()) return;
  }
  static void TearDownTestSuite() {
    client().stop();
  }
  // A fresh copy of the fixture for every test.
  void SetUp() override { ASSERT_GE(qe_rs_loadA(QE_BINARY_DIR "/RSC/tests/FormatWindow"), 0); }

  static qe::Object desc(int object) {
    qe::Object o{};
    EXPECT_EQ(qe_get_obj_desc(kPanel, object, &o), 1) << object;
    return o;
  }
  static qe::resed::type_switches all_types() {
    qe::resed::type_switches t{};
    t.fill(true);
    return t;
  }

  static qe::test::DesignerClient& client() {
    static qe::test::DesignerClient c;
    return c;
  }
  static qe::test::TempDir& dir() { return client().dir(); }
};

TEST_F(FormatReplace, SearchListsObjectsNotYetInTheColourNeverTheIcon) {
  format_criteria replace;
  replace.colour = 4;
  std::vector<format_hit> hits;
  qe::resed::format_search(kPanel, all_types(), {}, replace, &hits);
  std::vector<int> objects;
  for (const format_hit& h : hits) {
    EXPECT_EQ(h.tree, kPanel);
    objects.push_back(h.object);
  }
  EXPECT_EQ(objects, (std::vector<int>{20, 22}));
  hits.clear();
  qe::resed::format_search(kPanel, all_types(), {}, {}, &hits);
  EXPECT_TRUE(hits.empty()) << "nothing to replace lists nothing";
}

TEST_F(FormatReplace, ApplyWritesOnlyTheObjectAskedFor) {
  format_criteria replace;
  replace.colour = 4;
  replace.font = 0x0203;
  EXPECT_EQ(qe::resed::format_apply(kPanel, 20, all_types(), {}, replace), 1);
  const qe::Object written = desc(20);
  EXPECT_EQ(written.color, 4);
  EXPECT_EQ(written.font_type, 3);
  EXPECT_EQ(written.ext_data[1], 2);
  EXPECT_EQ(desc(22).color, 2) << "an object not applied keeps its format";
  EXPECT_EQ(qe::resed::format_apply(kPanel, 20, all_types(), {}, replace), 0) << "no change the second time";
  EXPECT_EQ(qe::resed::format_apply(kPanel, 23, all_types(), {}, replace), 0) << "icon";
  EXPECT_EQ(desc(23).color, 9);
  EXPECT_EQ(qe::resed::format_apply(kPanel, 99, all_types(), {}, replace), 0) << "missing object";
}

}  // namespace
