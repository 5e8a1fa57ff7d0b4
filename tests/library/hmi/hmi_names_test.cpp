// Project names and ids: lookups both ways, and the rebuild of the name
// table from the resource's definitions.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "library/hmi/hmi.h"
#include "library/hmi/hmi_internal.h"
#include "tests/library/hmi/hmi_fixture.h"
#include "tests/library/hmi/names_peer.h"

namespace {

QE_RAW_PEER_CHILD(names_peer, qe::test::NamesPeer)

using qe::test::project_xml;
using qe::test::read_project_text;

const name_entry* entry(const hmi_project& p, int32_t window, int32_t object) {
  for (int32_t i = 0; i < p.name_count; ++i)
    if (p.names[i].window_id == window && p.names[i].object_id == object) return &p.names[i];
  return nullptr;
}

TEST(HmiNames, Lookups) {
  qe::test::Project p = read_project_text(project_xml(
      "<names>\n<pool class=\"icon\">\n<define name=\"Logo\" id=\"5\"/>\n</pool>\n"
      "<window name=\"Main\" id=\"1\">\n<define name=\"Start\" id=\"10\"/>\n</window>\n</names>\n"));
  ASSERT_NE(p, nullptr);
  hmi_project empty{};
  const struct {
    hmi_project* project;
    const char* name;
    int32_t want;
  } to_id[] = {{p.get(), "Logo", static_cast<int32_t>(0xfffd0005u)},
               {p.get(), "Start", 10},
               {p.get(), "QE_OK", -3},
               {&empty, "QE_NO", -6},
               {p.get(), "Nowhere", -1},
               {p.get(), "Main", -1}};  // a window is no object
  for (const auto& c : to_id) EXPECT_EQ(XML_NameToID(c.project, c.name), c.want) << c.name;

  EXPECT_EQ(XML_WindowNameToID(&empty, "QE_TEXT_POOL"), -2);
  EXPECT_EQ(XML_WindowNameToID(&empty, "QE_VECTOR_OBJECT_POOL"), -7);
  EXPECT_EQ(XML_WindowNameToID(p.get(), "Main"), 1);
  EXPECT_EQ(XML_WindowNameToID(p.get(), "QE_ICON_POOL"), -3);
  EXPECT_EQ(XML_WindowNameToID(p.get(), "Start"), -1);

  qe::test::Project named = read_project_text(
      project_xml("<names>\n<window name=\"QE_TEXT_POOL\" id=\"4\">\n</window>\n<define name=\"free\" id=\"8\"/>\n"
                  "</names>\n"));
  EXPECT_EQ(XML_WindowNameToID(named.get(), "QE_TEXT_POOL"), 4);  // the entry wins

  qe::test::Project loose = read_project_text(project_xml("<names>\n<define name=\"free\" id=\"8\"/>\n</names>\n"));
  EXPECT_EQ(XML_WindowNameToID(loose.get(), "free"), 8);  // a define outside any window

  EXPECT_STREQ(XML_IDToName(p.get(), 1, 10), "Start");
  EXPECT_STREQ(XML_IDToName(p.get(), 1, 99), "");
  EXPECT_STREQ(XML_IDToName(nullptr, 1, 10), "");
  EXPECT_STREQ(XML_WindowIDToName(p.get(), 1), "Main");
  EXPECT_EQ(XML_WindowIDToName(p.get(), 9), nullptr);
}

TEST(HmiNames, EmbeddingTarget) {
  qe::test::Project p = read_project_text(project_xml(
      "<names>\n<window name=\"Main\" id=\"1\">\n<define name=\"Start\" id=\"10\"/>\n</window>\n</names>\n"));
  int32_t window, object, number;
  const char* call = "viewer -embed=\"Main,Start,3\" -x";
  EXPECT_EQ(qe::hmi::hmi_embed_target(p.get(), call, &window, &object, &number),
            static_cast<int>(std::strstr(call, "-embed=") - call) + 1);
  EXPECT_EQ(window, 1);
  EXPECT_EQ(object, 10);
  EXPECT_EQ(number, 3);
  EXPECT_EQ(qe::hmi::hmi_embed_target(p.get(), "viewer", &window, &object, &number), 0);
  EXPECT_EQ(window, -1);
  EXPECT_EQ(object, -1);
}

class HmiNamesServed : public qe::test::RawPeerTest {
 protected:
  void SetUp() override {
    start("names_peer", "namesclient");
    const std::vector<int32_t> info(25, 0);  // no text pool
    reply(QE_CMD_get_rsc_info, 2, info.data(), info.size() * 4);
  }
};

TEST_F(HmiNamesServed, UpdateFromTheResource) {

  qe::test::Project p = read_project_text(project_xml(
      "<program>\n<main><loop>\n<action cmd=\"SHELL_COMMAND\" call=\"run -embed=C,Obj\"/>\n</loop></main>\n"
      "<window name=\"A\">\n<object name=\"QE_CANCEL\">\n<action cmd=\"OPEN_WINDOW\" name=\"B\"/>\n</object>\n"
      "<object name=\"QE_OK\"/>\n<object name=\"QE_CONTINUE\"/>\n<object name=\"QE_YES\"/>\n<object name=\"QE_NO\"/>\n"
      "<object name=\"Long\"/>\n</window>\n</program>\n"
      "<names>\n<window name=\"A\" id=\"0\">\n<define name=\"Long\" id=\"2\"/>\n</window>\n"
      "<window name=\"B\" id=\"1\"></window>\n</names>\n"));
  ASSERT_NE(p, nullptr);
  ASSERT_EQ(XML_UpdateNames(p.get()), 0);

  const struct {
    int32_t window, object;
    std::string name;
  } want[] = {{0, -1, "A"},         {1, -1, "B"},          {2, -1, "C"},          {2, 1, "Obj"},
              {0, -2, "QE_CANCEL"}, {0, -3, "QE_OK"},      {0, -4, "QE_CONTINUE"}, {0, -5, "QE_YES"},
              {0, -6, "QE_NO"},     {0, 2, std::string(63, 'o')}};
  for (const auto& w : want) {
    const name_entry* e = entry(*p, w.window, w.object);
    ASSERT_NE(e, nullptr) << w.window << "," << w.object;
    EXPECT_EQ(std::string(e->name), w.name) << w.window << "," << w.object;
  }
  EXPECT_EQ(p->name_count, static_cast<int32_t>(std::size(want)));
}

TEST(HmiNames, TableGrowsPastItsRoom) {
  std::string objects;
  for (int i = 0; i < 150; ++i) objects += "<object name=\"o" + std::to_string(i) + "\"/>\n";
  std::string defines;
  for (int i = 0; i < 150; ++i) defines += "<define name=\"o" + std::to_string(i) + "\" id=\"" + std::to_string(i) + "\"/>";
  qe::test::Project p = read_project_text(project_xml("<program>\n<window name=\"W\">\n" + objects +
                                                      "</window>\n</program>\n<names>\n<window name=\"W\" id=\"0\">" +
                                                      defines + "</window>\n</names>\n"));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->name_count, 151);  // one line break in the section: grown as the entries come
  ASSERT_EQ(XML_UpdateNames(p.get()), 0);
  EXPECT_EQ(p->name_count, 151);  // room for 100 at first
  EXPECT_EQ(qe_alloc_check(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
}

}  // namespace
