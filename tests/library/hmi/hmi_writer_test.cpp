// The project writer: the fixture project byte for byte and in round trips,
// the documented writer cases, data nodes, and the forms of node-only projects.
#include <gtest/gtest.h>

#include <string>

#include "library/core/heap.h"
#include "library/hmi/hmi.h"
#include "library/hmi/hmi_internal.h"
#include "tests/library/hmi/hmi_fixture.h"
#include "tests/support/raw_peer.h"

namespace {

using qe::test::project_xml;
using qe::test::read_project_text;

std::string written(hmi_project* p, const char* form = nullptr) {
  int32_t n = 0;
  char* text = XML_WriteFileToMemory(p, form, &n);
  if (!text) return {};
  std::string s(text, static_cast<size_t>(n));
  qe_free(text);
  return s;
}

std::string rewritten(const std::string& xml, const char* form = nullptr) {
  qe::test::Project p = read_project_text(xml);
  return p ? written(p.get(), form) : std::string();
}

bool has(const std::string& text, const std::string& piece) { return text.find(piece) != std::string::npos; }

TEST(HmiWriter, FixtureByteForByteAndRoundTrips) {
  qe::test::Project p(XML_ReadFileA(qe::test::fixture("library/hmi/fixtures/plant.xml").c_str()));
  ASSERT_NE(p, nullptr);
  qe::test::TempDir dir;
  ASSERT_EQ(XML_WriteFileA(p.get(), dir.file("out.xml").c_str()), 1);
  std::vector<unsigned char> want = qe::test::read_file(qe::test::fixture("library/hmi/fixtures/plant_written.xml"));
  std::vector<unsigned char> got = qe::test::read_file(dir.file("out.xml"));
  EXPECT_EQ(std::string(got.begin(), got.end()), std::string(want.begin(), want.end()));

  std::string first(got.begin(), got.end());
  std::string second = rewritten(first);
  EXPECT_EQ(second, first);
  EXPECT_EQ(rewritten(second), first);
}

TEST(HmiWriter, DocumentedCases) {
  const struct {
    const char* what;
    std::string xml;
    std::vector<std::string> pieces;  // each must occur in the written text
  } cases[] = {
      {"movable enabled", project_xml("<program>\n<window name=\"W\" movable=\"enabled\">\n</window>\n</program>\n"
                                      "<names>\n<window name=\"W\" id=\"1\">\n</window>\n</names>\n"),
       {"\t\t<window name=\"W\" movable=\"enabled\">"}},
      {"gauge then input",
       project_xml("<program><window name=\"W\"><object name=\"O\">\n<action cmd=\"GAUGE\" variable=\"v\"/>\n"
                   "<action cmd=\"INPUT\" variable=\"v\" window=\"W\" object=\"O\"/>\n</object></window></program>\n"
                   "<names>\n<window name=\"W\" id=\"1\">\n<define name=\"O\" id=\"2\"/>\n</window>\n</names>\n"),
       {"cmd=\"GAUGE\" variable=\"v\" access=\"RW\"", "object=\"O\" access=\"RW\"/>"}},
      {"input alone",
       project_xml("<program><window name=\"W\"><object name=\"O\">\n"
                   "<action cmd=\"INPUT\" variable=\"v\" window=\"W\" object=\"O\"/>\n</object></window></program>\n"
                   "<names>\n<window name=\"W\" id=\"1\">\n<define name=\"O\" id=\"2\"/>\n</window>\n</names>\n"),
       {"<action cmd=\"INPUT\" variable=\"v\" window=\"W\" object=\"O\"/>"}},
      {"shell command quotes",
       project_xml("<program><window name=\"W\"><object name=\"O\">\n"
                   "<action cmd=\"SHELL_COMMAND\" call=\"run 'a b'\"/>\n</object></window></program>\n"),
       {"call=\"run 'a b'\" wait=\"false\""}},
      {"one window, no names", project_xml("<program>\n<window name=\"W\">\n</window>\n</program>\n"),
       {"\t<names>\r\n\t</names>\r\n"}},
      {"window loop and interval",
       project_xml("<program><main><timing cycle=\"20\" delay=\"100\" delayinterval=\"50\"/>\n"
                   "<final>\n<action cmd=\"EXIT\"/>\n</final></main>\n"
                   "<window name=\"W\">\n<loop>\n<action cmd=\"EXIT\"/>\n</loop>\n</window>\n</program>\n"
                   "<names>\n<window name=\"W\" id=\"1\">\n</window>\n</names>\n"),
       {"delayinterval=\"50\"", "\t\t\t<loop>\r\n\t\t\t\t<action cmd=\"EXIT\"/>\r\n\t\t\t</loop>"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string text = rewritten(c.xml);
    for (const std::string& piece : c.pieces) EXPECT_TRUE(has(text, piece)) << piece << "\n" << text;
  }
  // What was written reads back as it was.
  qe::test::Project movable = read_project_text(rewritten(cases[0].xml));
  EXPECT_EQ(movable->windows[0].flags, 0x100u);
  qe::test::Project shell = read_project_text(rewritten(cases[3].xml));
  EXPECT_STREQ(shell->windows[0].objects[0].references[0].attributes, "run \"a b\"");
  qe::test::Project loop = read_project_text(rewritten(cases[5].xml));
  EXPECT_EQ(loop->windows[0].loop_count, 1);
  EXPECT_EQ(loop->delay_interval, 50);
}

QE_RAW_PEER_CHILD(palette_peer, qe::test::RawPeer)

class HmiPalette : public qe::test::RawPeerTest {};

// A colour without its bytes is written as the server's palette entry.
TEST_F(HmiPalette, ColourWithoutBytesTakesThePaletteEntry) {
  start("palette_peer", "hmiwriter");
  const int32_t rgb[3] = {0x12, 0x34, 0x56};
  reply(QE_CMD_get_color_nr, 1, rgb, sizeof rgb);
  const std::string text = rewritten(
      project_xml("<program><window name=\"W\"><object name=\"O\">\n"
                  "<action cmd=\"COLOR\" variable=\"v\" max_color=\"#00ff00\"/>\n</object></window></program>\n"));
  EXPECT_TRUE(has(text, "min_color=\"#123456\" max_color=\"#00ff00\"")) << text;
  std::vector<int32_t> asked;
  for (const qe::test::Seen& s : take())
    if (s.cmd == QE_CMD_get_color_nr) asked.push_back(s.slots[0]);
  EXPECT_EQ(asked, std::vector<int32_t>{255});
}

std::string model(const std::string& body) {
  return project_xml("<model name=\"Variables\" class=\"Local\">\n<data>\n" + body + "</data>\n</model>\n");
}

TEST(HmiWriter, LoopListOnly) {
  qe::test::Project p = read_project_text(project_xml("<program>\n<window name=\"W\">\n</window>\n</program>\n"));
  ASSERT_NE(p, nullptr);
  p->loop = static_cast<program_action*>(qe_calloc(1, sizeof(program_action)));
  p->loop[0].command = AllocString("EXIT");
  p->loop_count = 1;
  EXPECT_TRUE(has(written(p.get()), "\t\t<main>\r\n\t\t\t<timing cycle=\"0\" delay=\"0\"/>\r\n\t\t\t<loop>\r\n"
                                    "\t\t\t\t<action cmd=\"EXIT\"/>\r\n\t\t\t</loop>\r\n\t\t</main>"));
}

TEST(HmiWriter, DataNodes) {
  const struct {
    const char* what;
    std::string xml;
    std::vector<std::string> pieces;
  } cases[] = {
      {"memory, group, variable",
       model("<memory name=\"M\">\n<group name=\"G\">\n<variable name=\"v\" type=\"sint16\" value=\"5\" min=\"0\" "
             "max=\"100\" access=\"R\"/>\n</group>\n</memory>\n"),
       {"\t\t<data>\r\n\t\t\t<memory name=\"M\">\r\n\t\t\t\t<group name=\"G\">\r\n"
        "\t\t\t\t\t<variable name=\"v\" type=\"sint16\" value=\"5\" min=\"0\" max=\"100\" access=\"R\"/>\r\n"
        "\t\t\t\t</group>\r\n\t\t\t</memory>\r\n\t\t</data>"}},
      {"float and double",
       model("<variable name=\"f\" type=\"float\" value=\"2.5\"/>\n<variable name=\"d\" type=\"double\" value=\"3\"/>\n"),
       {"name=\"f\" type=\"float\" value=\"2.5\"/>", "name=\"d\" type=\"double\" value=\"3.0\"/>"}},
      {"equal limits", model("<variable name=\"e\" type=\"sint32\" value=\"1\" min=\"7\" max=\"7\"/>\n"),
       {"<variable name=\"e\" type=\"sint32\" value=\"1\"/>"}},
      {"string", model("<variable name=\"s\" type=\"string\" value=\"abc\"/>\n"),
       {"<variable name=\"s\" type=\"string\">\r\n\t\t\t\t<value length=\"4\">abc</value>\r\n\t\t\t</variable>"}},
      {"generator",
       model("<generator name=\"Gen\" type=\"sine\" repeat=\"3\">\n<variable name=\"Value\" type=\"sint32\" "
             "value=\"0\"/>\n</generator>\n"),
       {"<generator name=\"Gen\" type=\"sine\" repeat=\"3\">"}},
      {"array", model("<variable name=\"a\" type=\"uint8\" dimension=\"3\" value=\"1\">\n<value index=\"2\">2</value>\n"
                      "</variable>\n"),
       {"<variable name=\"a\" type=\"uint8\" dimension=\"3\">\r\n\t\t\t\t<value>1</value>\r\n"
        "\t\t\t\t<value index=\"2\">2</value>\r\n\t\t\t</variable>"}},
      {"invalid type", model("<variable name=\"x\" type=\"Double\" value=\"1\"/>\n"),
       {"<variable name=\"x\" type=\"invalid\" value=\"\"/>"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string text = rewritten(c.xml);
    for (const std::string& piece : c.pieces) EXPECT_TRUE(has(text, piece)) << piece << "\n" << text;
  }
  qe::test::Project gen = read_project_text(rewritten(cases[4].xml));
  ASSERT_GE(gen->models[0].node_count, 1);
  EXPECT_EQ(gen->models[0].nodes[0].parameter, 4);
  EXPECT_EQ(gen->models[0].nodes[0].min_color, 3);
}

TEST(HmiWriter, FormsOfNodeOnlyProjects) {
  std::string system = "<gamma:system name=\"S\">\n<memory name=\"M\">\n<variable name=\"v\" type=\"uint8\" value=\"1\"/>\n"
                       "</memory>\n</gamma:system>\n";
  std::string gamma = rewritten(system, "Gamma");
  EXPECT_FALSE(has(gamma, "<system")) << gamma;
  // Base indentation 1: "S:M" has one separator.
  EXPECT_TRUE(has(gamma, "\t\t<data>\r\n\t\t<memory name=\"M\">\r\n\t\t\t<variable name=\"v\" type=\"uint8\">\r\n"
                         "\t\t\t\t<value>1</value>"))
      << gamma;

  qe::test::Project config = read_project_text(
      project_xml("<data>\n<memory name=\"M\">\n<variable name=\"v\" type=\"uint8\" value=\"1\"/>\n</memory>\n</data>\n"));
  qe::hmi::runtime().config_project = config.get();
  std::string flat = written(config.get());
  qe::hmi::runtime().config_project = nullptr;
  EXPECT_TRUE(has(flat, "\t\t<data>\r\n\t\t\t<variable name=\"M.v\" type=\"uint8\" value=\"1\"/>\r\n\t\t</data>")) << flat;

  hmi_project empty{};
  std::string nothing = written(&empty);
  EXPECT_EQ(nothing.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n", 0), 0u);
  EXPECT_TRUE(has(nothing, "\r\n\r\n</Sarvint9:HMI>\r\n"));
  EXPECT_EQ(XML_WriteFileA(&empty, "/nonexistent-dir/x/p.xml"), -1);
  EXPECT_EQ(XML_WriteFileA(nullptr, "/tmp/x.xml"), -1);
}

TEST(HmiWriter, LongTextsAndManyGroupsAreWrittenWhole) {
  std::string big(20000, 'a');
  std::string xml = model("<variable name=\"v\" type=\"uint8\" value=\"1\" note=\"" + big + "\"/>\n");
  std::string text = rewritten(xml);
  EXPECT_TRUE(has(text, "note=\"" + big + "\" value=\"1\"/>"));
  std::string windows;
  for (int i = 0; i < 5000; ++i) windows += "<window name=\"w" + std::to_string(i) + "\" id=\"" + std::to_string(i) + "\"></window>\n";
  std::string names = rewritten(project_xml("<program>\n<window name=\"w0\">\n</window>\n</program>\n<names>\n" +
                                            windows + "</names>\n"));
  EXPECT_TRUE(has(names, "\t\t<window name=\"w4999\" id=\"4999\">"));
  std::string deep = "<data>";
  for (int i = 0; i < 120; ++i) deep += "<group name=\"g\">";
  deep += "<variable name=\"v\" type=\"uint8\" value=\"1\"/>";
  for (int i = 0; i < 120; ++i) deep += "</group>";
  std::string nested = rewritten(model(deep + "</data>"));
  EXPECT_TRUE(has(nested, std::string(123, '\t') + "<variable name=\"v\""));
  EXPECT_EQ(qe_alloc_check(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
}

}  // namespace
