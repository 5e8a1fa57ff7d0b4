// The data-node reader: names, order, arrays, types, strings, generators and
// ignored nodes, as one table of small files.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "library/hmi/hmi.h"
#include "tests/library/hmi/hmi_fixture.h"

namespace {

using qe::test::project_xml;
using qe::test::read_project_text;

std::vector<std::string> names(const data_node* nodes, int32_t count) {
  std::vector<std::string> out;
  for (int32_t i = 0; i < count; ++i) out.push_back(nodes[i].name ? nodes[i].name : "(null)");
  return out;
}

using Names = std::vector<std::string>;

struct Case {
  const char* what;
  std::string xml;
  std::function<void(const hmi_project&)> check;
};

std::string data(const std::string& body) { return project_xml("<data>\n" + body + "</data>\n"); }

std::string model(const std::string& body) {
  return project_xml("<model name=\"Variables\" class=\"Local\">\n<data>\n" + body + "</data>\n</model>\n");
}

const data_node& node(const hmi_project& p, const char* name) {
  static const data_node none{};
  for (int32_t i = 0; i < p.node_count; ++i)
    if (p.nodes[i].name && std::string(p.nodes[i].name) == name) return p.nodes[i];
  ADD_FAILURE() << "no node " << name;
  return none;
}

TEST(HmiNodes, DocumentedCases) {
  const std::string mgv =
      "<memory name=\"M\">\n<group name=\"G\">\n<variable name=\"v\" type=\"uint8\" value=\"1\"/>\n</group>\n</memory>\n";
  const Case cases[] = {
      {"memory, group, variable", data(mgv),
       [](const hmi_project& p) { EXPECT_EQ(names(p.nodes, p.node_count), (Names{"M", "M.G", "M.G.v"})); }},
      {"under a system root", "<gamma:system name=\"S\">\n" + mgv + "</gamma:system>\n",
       [](const hmi_project& p) {
         EXPECT_EQ(p.flags & 0xff00, static_cast<uint32_t>(HMI_PROJECT_GAMMA_SYSTEM));
         EXPECT_EQ(names(p.nodes, p.node_count), (Names{"S", "S:M", "S:M.G", "S:M.G.v"}));
         EXPECT_EQ(p.nodes[0].type, HMI_KIND_SYSTEM);
       }},
      {"order without case, arrays first",
       data("<group name=\"G\">\n<variable name=\"b\" type=\"uint8\"/>\n<variable name=\"A\" type=\"uint8\"/>\n"
            "<variable name=\"z\" type=\"uint8\" dimension=\"2\" value=\"0\"/>\n</group>\n"),
       [](const hmi_project& p) {
         EXPECT_EQ(names(p.nodes, p.node_count), (Names{"G", "G.z", "G.z[0]", "G.z[1]", "G.A", "G.b"}));
       }},
      {"array with an indexed value",
       data("<variable name=\"x\" type=\"sint32\" dimension=\"3\" value=\"5\">\n"
            "<value index=\"1\">7</value>\n</variable>\n"),
       [](const hmi_project& p) {
         ASSERT_EQ(p.node_count, 4);
         EXPECT_EQ(p.nodes[0].type, HMI_KIND_ARRAY);
         EXPECT_EQ(p.nodes[0].dimension, 3);
         const int want[] = {5, 7, 5};
         for (int i = 0; i < 3; ++i) {
           const data_node& e = p.nodes[1 + i];
           EXPECT_EQ(std::string(e.name), "x[" + std::to_string(i) + "]");
           EXPECT_EQ(e.value.s32, want[i]);
           EXPECT_TRUE(e.flags & HMI_NODE_ELEMENT);
           EXPECT_EQ(e.type, HMI_SINT32);
         }
       }},
      {"type words",
       data("<variable name=\"a\" type=\"ieee64\" value=\"1.5\"/>\n<variable name=\"b\" type=\"Double\" "
            "value=\"1\"/>\n<variable name=\"c\" type=\"float\" value=\"2.5\"/>\n"),
       [](const hmi_project& p) {
         EXPECT_EQ(node(p, "a").type, HMI_DOUBLE);
         EXPECT_EQ(node(p, "a").value.d, 1.5);
         EXPECT_EQ(node(p, "b").type, HMI_INVALID_TYPE);
         EXPECT_EQ(node(p, "c").value.f, 2.5f);
       }},
      {"string length", data("<variable name=\"s\" type=\"string\" value=\"abc\" length=\"2\"/>\n"),
       [](const hmi_project& p) {
         EXPECT_STREQ(node(p, "s").text_value, "abc");
         EXPECT_EQ(node(p, "s").text_length, 4);
       }},
      {"generator in a model",
       model("<generator name=\"Gen\" type=\"sine\" repeat=\"3\">\n"
             "<variable name=\"Value\" type=\"sint32\" value=\"0\"/>\n"
             "<variable name=\"Increment\" type=\"sint32\" value=\"2\"/>\n</generator>\n"),
       [](const hmi_project& p) {
         ASSERT_EQ(p.model_count, 1);
         const hmi_model& m = p.models[0];
         ASSERT_EQ(m.node_count, 3);
         EXPECT_EQ(m.nodes[0].parameter, 4);
         EXPECT_EQ(m.nodes[0].min_color, 3);
         EXPECT_EQ(m.nodes[0].flags & (HMI_NODE_GROUP | HMI_NODE_GENERATOR),
                   static_cast<uint32_t>(HMI_NODE_GROUP | HMI_NODE_GENERATOR));
         EXPECT_STREQ(m.nodes[2].name, "Gen.Value");
         EXPECT_EQ(m.nodes[2].parameter, 4);
         EXPECT_EQ(m.nodes[2].increment, 2);
         EXPECT_EQ(m.nodes[2].flags & HMI_CLASS_MASK, HMI_CLASS_GENERATOR);
       }},
      {"ignored node",
       data("<node name=\"N\" use=\"ignore\">\n<variable name=\"v\" type=\"uint8\" value=\"1\"/>\n</node>\n"),
       [](const hmi_project& p) {
         EXPECT_EQ(names(p.nodes, p.node_count), (Names{"N", "N.v"}));
         EXPECT_EQ(p.nodes[0].type, HMI_KIND_IGNORE);
       }},
      {"group inside a group",
       data("<group name=\"G1\">\n<group name=\"G2\">\n<variable name=\"v\" type=\"uint8\" value=\"1\"/>\n</group>\n"
            "<variable name=\"w\" type=\"uint8\" value=\"2\"/>\n</group>\n"),
       [](const hmi_project& p) {
         EXPECT_EQ(names(p.nodes, p.node_count), (Names{"G1", "G1.G2", "G1.G2.v", "G1.w"}));
       }},
      {"limits, access and attribute text",
       data("<variable name=\"v\" type=\"sint16\" value=\"5\" min=\"-3\" max=\"100\" access=\"RW\" amin=\"7\"\n"
            "   unit=\"bar\" description=\"Level\"/>\n<variable name=\"n\" type=\"sint16\" amin=\"9\"/>\n"),
       [](const hmi_project& p) {
         const data_node& v = node(p, "v");
         EXPECT_EQ(v.value.s16, 5);
         EXPECT_EQ(v.min.s16, -3);
         EXPECT_EQ(v.max.s16, 100);
         EXPECT_EQ(v.amin, 7);
         EXPECT_EQ(v.access, static_cast<uint32_t>(HMI_ACCESS_READ | HMI_ACCESS_WRITE));
         EXPECT_STREQ(v.description, "Level");
         EXPECT_STREQ(v.attributes, "amin=\"7\" unit=\"bar\"");
         const data_node& n = node(p, "n");
         EXPECT_EQ(n.access, 0u);  // no value: no limits, no access
         EXPECT_EQ(n.min.s16, 0);
       }},
      {"unit conversion",
       data("<variable name=\"u\" type=\"double\" class=\"Unit\" value=\"1\" unit1=\"bar\" unit2=\"psi\" "
            "factor=\"14.5\"/>\n"),
       [](const hmi_project& p) {
         EXPECT_EQ(node(p, "u").flags & HMI_CLASS_MASK, HMI_CLASS_UNIT);
         EXPECT_STREQ(node(p, "u").attributes, "unit1=\"bar\" unit2=\"psi\" factor=\"14.5\" ");
       }},
      {"nameless container skipped with its children",
       data("<group id=\"1\">\n<variable name=\"v\" type=\"uint8\"/>\n</group>\n<variable name=\"w\" type=\"uint8\"/>\n"),
       [](const hmi_project& p) { EXPECT_EQ(names(p.nodes, p.node_count), (Names{"w"})); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    qe::test::Project p = read_project_text(c.xml);
    ASSERT_NE(p, nullptr);
    c.check(*p);
  }
}

TEST(HmiNodes, GammaSystemDescription) {
  qe::test::Project p(XML_ReadFileA(qe::test::fixture("library/hmi/fixtures/gamma_system.xml").c_str()));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->flags & 0xff00, static_cast<uint32_t>(HMI_PROJECT_GAMMA_SYSTEM));
  EXPECT_EQ(names(p->nodes, p->node_count),
            (Names{"Station", "Station:Line1", "Station:Line1.Plant", "Station:Line1.Plant.Pumps",
                   "Station:Line1.Plant.Pumps.Speed", "Station:Line1.Plant.Tank", "Station:Line1.Plant.Tank.Flags",
                   "Station:Line1.Plant.Tank.Flags[0]", "Station:Line1.Plant.Tank.Flags[1]",
                   "Station:Line1.Plant.Tank.Flags[2]", "Station:Line1.Plant.Tank.Flags[3]",
                   "Station:Line1.Plant.Tank.Level", "Station:Line1.Plant.Tank.Name", "Station:Spare",
                   "Station:Spare.x"}));
  EXPECT_EQ(node(*p, "Station:Line1.Plant.Tank.Flags[2]").value.u8, 1);
  EXPECT_EQ(node(*p, "Station:Line1.Plant.Tank.Flags[3]").value.u8, 0);
  EXPECT_STREQ(node(*p, "Station:Line1.Plant.Tank.Name").text_value, "Tank one");
  EXPECT_EQ(node(*p, "Station:Line1.Plant.Tank.Name").text_length, 20);
  EXPECT_EQ(node(*p, "Station:Line1.Plant.Tank.Level").access, static_cast<uint32_t>(HMI_ACCESS_READ));
  EXPECT_EQ(node(*p, "Station:Spare").type, HMI_KIND_IGNORE);
  EXPECT_EQ(node(*p, "Station:Spare.x").type, HMI_INVALID_TYPE);
  EXPECT_EQ(node(*p, "Station:Line1.Plant.Pumps").type, HMI_KIND_ARRAY);
}

}  // namespace
