// QeLinkC's tables and text helpers: resource pairing, the answered
// commands, the host table, words and texts from frames.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "library/core/modules.h"
#include "link/frames/answered_commands.h"
#include "link/objectserver/linkc_frames.h"
#include "link/objectserver/linkc_tables.h"

namespace {

using namespace qe::link;

void pair(const char* name, int32_t local, int32_t station, int32_t owner) {
  rs_map_record* r = rs_map_find(-1);
  std::strncpy(r->name, name, sizeof r->name);
  r->local = local, r->station = station, r->owner = owner;
}

class LinkcTables : public ::testing::Test {
 protected:
  void SetUp() override {
    rs_map_clear();
    pair("panel", 3, 7, 1);
    pair("dialog", 4, 12, 2);
    pair("", 5, 13, 2);  // an entry being filled: never found by station number
  }
  void TearDown() override { rs_map_clear(); }
};

TEST_F(LinkcTables, ResourceNumbersTranslateBothWays) {
  struct Case {
    int32_t local, station;
  };
  for (Case c : std::vector<Case>{{255, -1}, {-5, -5}, {-1, -1}, {3, 7}, {4 | 0x80, 12}, {9, -1}})
    EXPECT_EQ(rs_map_station(c.local, 1), c.station) << c.local;
  for (Case c : std::vector<Case>{{-1, -1}, {3, 7}, {4, 12}, {-1, 13}, {-1, 99}})
    EXPECT_EQ(rs_map_local(c.station), c.local) << c.station;
  EXPECT_EQ(rs_map_find("dialog", 2)->local, 4);
  EXPECT_EQ(rs_map_find("dialog", 1), nullptr);
  EXPECT_EQ(rs_map_find("dialo", 2), nullptr);
}

TEST_F(LinkcTables, IdsGetTheStationsResourceInTheirTopByte) {
  struct Case {
    uint32_t id, expected;
  };
  for (Case c : std::vector<Case>{
           {0x83123456u, 0x87123456u},  // resource 3 is the station's 7
           {0x89000001u, 0xff000001u},  // unknown: 0x7f
           {0xffffffffu, 0xffffffffu},  // -1 stays
           {0x03000005u, 0x03000005u},  // not a resource id
       })
    EXPECT_EQ(uint32_t(rs_map_event_id(int32_t(c.id), 1)), c.expected) << std::hex << c.id;
}

TEST(LinkcAnsweredCommands, HoldsTheAnsweredNumbersOnly) {
  int members = 0;
  for (int n = 0; n < 256; ++n) members += linkc_command_awaits_answer(n);
  EXPECT_EQ(members, 105);
  for (int n : {1, 4, 63, 105, 173 + 1, 207, 219, 254}) EXPECT_EQ(linkc_command_awaits_answer(n), 1) << n;
  for (int n : {0, 5, 173, 217, 255, 256, -1, 1000}) EXPECT_EQ(linkc_command_awaits_answer(n), 0) << n;
}

TEST(LinkcHosts, LinesOfOtherSessionsStay) {
  const std::string tag = std::to_string(getpid());
  const std::string a = "hostA" + tag, b = "hostB" + tag;
  auto text = [] {
    auto* p = static_cast<const char*>(qe_shared_memory_open("QeHosts"));
    std::string t = p ? std::string(p, strnlen(p, qe::display_module_size("QeHosts"))) : "";
    if (p) qe_shared_memory_close("QeHosts");
    return "\n" + t + "\n";
  };
  auto lines = [&](const std::string& line) {
    const std::string t = text();
    int n = 0;
    for (size_t at = t.find("\n" + line + "\n"); at != std::string::npos; at = t.find("\n" + line + "\n", at + 1)) ++n;
    return n;
  };
  hosts_add("10.0.0.1", a.c_str());
  hosts_add("10.0.0.1", a.c_str());
  hosts_add("10.0.0.2", b.c_str());
  EXPECT_EQ(lines("10.0.0.1 " + a), 1);
  EXPECT_EQ(lines("10.0.0.2 " + b), 1);
  hosts_remove(a.c_str());
  EXPECT_EQ(lines("10.0.0.1 " + a), 0);
  EXPECT_EQ(lines("10.0.0.2 " + b), 1);
  // A display whose name begins like another's is a different line.
  hosts_remove(("hostB" + tag.substr(0, tag.size() - 1)).c_str());
  EXPECT_EQ(lines("10.0.0.2 " + b), 1);
  hosts_remove(b.c_str());
  EXPECT_EQ(lines("10.0.0.2 " + b), 0);
}

TEST(LinkcWords, NextWordStopsAtBlanksAndLineEnds) {
  struct Case {
    const char16_t* text;
    long pos;
    std::u16string word;
    long after;
  };
  for (const Case& c : std::vector<Case>{{u"ab cd", 0, u"ab", 3},
                                         {u"ab cd", 3, u"cd", 5},
                                         {u"x\ny", 0, u"x", 1},
                                         {u"x\ry", 0, u"x", 1},
                                         {u"", 0, u"", 0},
                                         {u"  a", 0, u"", 1}}) {
    char16_t out[16];
    long pos = c.pos;
    EXPECT_EQ(next_word(c.text, &pos, out, 16), long(c.word.size()));
    EXPECT_EQ(std::u16string(out), c.word);
    EXPECT_EQ(pos, c.after);
  }
  char16_t small[3];
  long pos = 0;
  EXPECT_EQ(next_word(u"abcdef", &pos, small, 3), 6);
  EXPECT_EQ(std::u16string(small), u"ab");
}

class LinkcFrameTexts : public LinkcTables {
 protected:
  void feed(const std::u16string& units) {
    bytes.assign(reinterpret_cast<const uint8_t*>(units.data()),
                 reinterpret_cast<const uint8_t*>(units.data() + units.size()));
    linkc().in = FrameCursor{bytes.data(), long(bytes.size()), 0, false};
  }
  std::vector<uint8_t> bytes;
};

TEST_F(LinkcFrameTexts, ReferencesGetLocalResourceNumbers) {
  // Station resource 7 is local 3; 9 is unknown and stays.
  const std::u16string ref7 = u"\x0004" u"7" u"1abcde", ref9 = u"\x0004" u"9" u"1abcde";
  feed(u"x" + ref7 + ref9 + u"\x0004" u"7" + std::u16string(1, 0) + u"rest");
  char16_t out[64];
  const long units = link_get_text16(out, 64);
  EXPECT_EQ(std::u16string(out), u"x\x0004" u"31abcde" + ref9 + u"\x0004" u"7");
  EXPECT_EQ(units, 1 + 8 + 8 + 2 + 1);
  // The read goes on behind the text: 'r' and its high byte 0 as an 8-bit text.
  char rest[8];
  EXPECT_EQ(link_get_text8(rest, 8), 1);
  EXPECT_STREQ(rest, "r");
}

TEST_F(LinkcFrameTexts, PathsFromTheFrameUseSlashes) {
  feed(std::u16string(u"C:\\data\\x.txt") + char16_t(0));
  EXPECT_EQ(read_frame_path(), u"C:/data/x.txt");
  feed(u"no end");
  EXPECT_EQ(read_frame_path(), u"no end");
}

TEST(LinkcObjects, OnlyMinusTwoCountsAmongNegativeObjects) {
  EXPECT_EQ(is_text_object(0, -2), 1);
  EXPECT_EQ(is_text_object(0, -3), 0);
  EXPECT_EQ(is_text_object(0, 5), 0);  // no such object
}

}  // namespace
