// The API book's topic index against hand-made books: the file bytes, when
// the pair is reused and when it is built again, either byte order, damaged
// pairs, the user directory, and the sections read through it.
#include "tools/QeManual/topic_index.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "tests/support/fixtures.h"

namespace {

using namespace qe::manual;
using Bytes = std::vector<uint8_t>;

// Three topics; gamma runs to the end of the file.
const std::string kHlp =
    "Sarvint9 API\n"
    "qe_alpha()    alpha\n"
    "Uses QE_RED and QE_BLUE.\n"
    "qe_beta()    beta\n"
    "Only QE_RED here.\n"
    "qe_gamma()    gamma\n"
    "Nothing.\n";
// The names list as the index takes it, in its order.
const std::vector<Text> kNames{u"qe_alpha", u"QE_BLUE", u"qe_beta", u"qe_gamma", u"QE_RED"};
const std::vector<int32_t> kPositions{12, -1, 57, 93, -1};

Bytes le32s(std::initializer_list<int32_t> v) {
  Bytes b;
  for (int32_t x : v)
    for (int i = 0; i < 4; ++i) b.push_back(uint8_t(uint32_t(x) >> (8 * i)));
  return b;
}
Bytes le16s(std::initializer_list<uint16_t> v) {
  Bytes b;
  for (uint16_t x : v) b.push_back(uint8_t(x)), b.push_back(uint8_t(x >> 8));
  return b;
}
Bytes swapped(const Bytes& b, size_t width) {
  Bytes out = b;
  for (size_t i = 0; i + width <= out.size(); i += width) std::reverse(out.begin() + long(i), out.begin() + long(i + width));
  return out;
}

class TopicIndexFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* d : {"Help", "Help/Sarvint9", "Help/Sarvint9/EN", "user"}) mkdir(dir_.file(d).c_str(), 0700);
    write_hlp(kHlp);
  }
  // The user directory's index folder, made before a pair is put there.
  void user_dirs() {
    for (const char* d : {"user/Help", "user/Help/Sarvint9", "user/Help/Sarvint9/EN"}) mkdir(dir_.file(d).c_str(), 0700);
  }
  void write_hlp(const std::string& text) { ASSERT_TRUE(qe::test::write_file(book_ + ".hlp", text)); }
  std::string file(const std::string& ext) { return user_ + ext; }
  Bytes bytes(const std::string& path) { return qe::test::read_file(path); }
  IndexResult load(const std::vector<Text>& names = kNames) { return load_topic_index(book_, user_, names, &index_); }
  Bytes want_zuo() const {
    Bytes b = le32s({int32_t(kHlp.size())});
    for (int32_t p : kPositions) {
      const Bytes w = le32s({p});
      b.insert(b.end(), w.begin(), w.end());
    }
    return b;
  }
  // BLUE is named in alpha's topic, RED in alpha's and beta's.
  Bytes want_que() const { return le16s({0, 1, 0, 0, 2, 0, 0, 2}); }

  qe::test::TempDir dir_;
  std::string book_ = dir_.file("Help/Sarvint9/EN/Sarvint9");
  std::string user_ = user_index_base(dir_.file("user"), book_);
  TopicIndex index_;
};

TEST_F(TopicIndexFiles, BuiltPairHasThePositionsAndTheCrossReferences) {
  EXPECT_EQ(user_, dir_.file("user/Help/Sarvint9/EN/Sarvint9"));
  ASSERT_EQ(load(), IndexResult::built);
  EXPECT_EQ(index_.positions, kPositions);
  EXPECT_EQ(index_.references[4], (std::vector<uint16_t>{0, 2}));
  EXPECT_EQ(bytes(file(".zuo")), want_zuo());
  EXPECT_EQ(bytes(file(".que")), want_que());
}

// A pair that fits is used as it is: a changed .que shows that it was read.
TEST_F(TopicIndexFiles, UnchangedBookReusesThePairWithoutWriting) {
  ASSERT_EQ(load(), IndexResult::built);
  const Bytes mine = le16s({0, 0, 0, 0, 1, 2});
  ASSERT_TRUE(qe::test::write_file(file(".que"), std::vector<unsigned char>(mine.begin(), mine.end())));
  ASSERT_EQ(load(), IndexResult::loaded);
  EXPECT_EQ(index_.references[4], (std::vector<uint16_t>{2}));
  EXPECT_EQ(bytes(file(".que")), mine);
}

// The pair goes stale when P.hlp changes size or P.con gains a name; it is
// built once and then used again.
TEST_F(TopicIndexFiles, ChangedSizeOrNamesRebuildOnce) {
  ASSERT_EQ(load(), IndexResult::built);
  write_hlp(kHlp + "More.\n");
  EXPECT_EQ(load(), IndexResult::built);
  EXPECT_EQ(load(), IndexResult::loaded);
  std::vector<Text> more = kNames;
  more.push_back(u"qe_zeta");
  EXPECT_EQ(load(more), IndexResult::built);
  EXPECT_EQ(index_.positions.size(), 6u);
  EXPECT_EQ(load(more), IndexResult::loaded);
}

// A pair of the other byte order beside P.hlp reads alike.
TEST_F(TopicIndexFiles, PairOfTheOtherByteOrderReadsAlike) {
  const Bytes zuo = swapped(want_zuo(), 4), que = swapped(want_que(), 2);
  ASSERT_TRUE(qe::test::write_file(book_ + ".zuo", std::vector<unsigned char>(zuo.begin(), zuo.end())));
  ASSERT_TRUE(qe::test::write_file(book_ + ".que", std::vector<unsigned char>(que.begin(), que.end())));
  ASSERT_EQ(load(), IndexResult::loaded);
  EXPECT_EQ(index_.positions, kPositions);
  EXPECT_EQ(index_.references[1], (std::vector<uint16_t>{0}));
  EXPECT_EQ(index_.references[4], (std::vector<uint16_t>{0, 2}));
}

// A topic text above 1,000,000 bytes keeps its pair (its stamp is its size).
TEST_F(TopicIndexFiles, LargeBookIsNotRebuiltAtTheSecondStart) {
  write_hlp(kHlp + std::string(1200000 - kHlp.size() - 1, 'x') + "\n");
  ASSERT_EQ(load(), IndexResult::built);
  EXPECT_EQ(load(), IndexResult::loaded);
  EXPECT_EQ(index_.positions, kPositions);
}

// The installation is read-only: the pair lands in the user directory.
TEST_F(TopicIndexFiles, ReadOnlyBookDirectoryWritesIntoTheUserDirectory) {
  chmod(dir_.file("Help/Sarvint9/EN").c_str(), 0500);
  EXPECT_EQ(load(), IndexResult::built);
  EXPECT_EQ(bytes(file(".zuo")), want_zuo());
  EXPECT_EQ(access((book_ + ".zuo").c_str(), F_OK), -1);
  EXPECT_EQ(load(), IndexResult::loaded);
  chmod(dir_.file("Help/Sarvint9/EN").c_str(), 0700);
}

TEST_F(TopicIndexFiles, MissingTopicTextFails) {
  std::remove((book_ + ".hlp").c_str());
  EXPECT_EQ(load(), IndexResult::failed);
}

// Damaged pairs are built again, never read past their end.
struct Damage {
  const char* name;
  Bytes zuo, que;
};

class TopicIndexDamage : public TopicIndexFiles, public ::testing::WithParamInterface<Damage> {};

TEST_P(TopicIndexDamage, IsRebuilt) {
  const Damage& d = GetParam();
  user_dirs();
  ASSERT_TRUE(qe::test::write_file(file(".zuo"), std::vector<unsigned char>(d.zuo.begin(), d.zuo.end())));
  ASSERT_TRUE(qe::test::write_file(file(".que"), std::vector<unsigned char>(d.que.begin(), d.que.end())));
  EXPECT_EQ(load(), IndexResult::built);
  EXPECT_EQ(bytes(file(".zuo")), want_zuo());
  EXPECT_EQ(bytes(file(".que")), want_que());
}

const int32_t kSize = int32_t(kHlp.size());
INSTANTIATE_TEST_SUITE_P(
    Pairs, TopicIndexDamage,
    ::testing::Values(Damage{"ZuoCut", le32s({kSize, 12, -1, 57}), le16s({0, 0, 0, 0, 0})},
                      Damage{"CountsPastTheEnd", le32s({kSize, 12, -1, 57, 93, -1}), le16s({0, 9, 0, 0, 0, 1})},
                      Damage{"QueCut", le32s({kSize, 12, -1, 57, 93, -1}), le16s({0, 0})},
                      Damage{"IndexOutOfRange", le32s({kSize, 12, -1, 57, 93, -1}), le16s({0, 1, 0, 0, 0, 77})},
                      Damage{"PositionBeyondTheText", le32s({kSize, 12, -1, 5700, 93, -1}), le16s({0, 0, 0, 0, 0})},
                      Damage{"OtherStamp", le32s({kSize + 1, 12, -1, 57, 93, -1}), le16s({0, 0, 0, 0, 0})}),
    [](const auto& info) { return std::string(info.param.name); });

// A valid .zuo without .que is used without cross references.
TEST_F(TopicIndexFiles, MissingQueKeepsThePositions) {
  const Bytes zuo = want_zuo();
  user_dirs();
  ASSERT_TRUE(qe::test::write_file(file(".zuo"), std::vector<unsigned char>(zuo.begin(), zuo.end())));
  ASSERT_EQ(load(), IndexResult::loaded);
  EXPECT_EQ(index_.positions, kPositions);
  EXPECT_TRUE(index_.references[4].empty());
}

// A line with the marker but without the name before it is not the name's
// topic; the search runs on from the previous hit and once more from the start.
TEST(TopicIndexBuild, MarkerLineWithoutTheNameIsNoTopic) {
  TextLines hlp;
  // The first line names qe_a in its description: it is qe_other's topic, not qe_a's.
  hlp.lines = {u"qe_other()    x qe_a", u"qe_b()    b", u"text qe_a", u"qe_a()    a", u"end"};
  hlp.positions = {0, 20, 32, 42, 53};
  const TopicIndex index = build_topic_index(hlp, {u"qe_a", u"qe_b", u"qe_c"});
  EXPECT_EQ(index.positions, (std::vector<int32_t>{42, 20, -1}));
}

TEST_F(TopicIndexFiles, SectionRunsToTheNextPositionOrTheEnd) {
  ASSERT_EQ(load(), IndexResult::built);
  TopicSections sections(book_, &kNames, &index_);
  const std::vector<Text>* lines = nullptr;
  bool error = false;
  ASSERT_TRUE(sections.section(u"qe_beta", &lines, &error));
  EXPECT_EQ(*lines, (std::vector<Text>{u"", u"qe_beta()    beta", u"Only QE_RED here."}));
  ASSERT_TRUE(sections.section(u"qe_gamma", &lines, &error));
  EXPECT_EQ(*lines, (std::vector<Text>{u"", u"qe_gamma()    gamma", u"Nothing."}));
  // A part of the loaded name reuses it.
  ASSERT_TRUE(sections.section(u"gamma", &lines, &error));
  EXPECT_EQ(lines->size(), 3u);
  EXPECT_FALSE(sections.section(u"QE_RED", &lines, &error));
  EXPECT_FALSE(sections.section(u"qe_unknown", &lines, &error));
  EXPECT_FALSE(error);
  std::remove((book_ + ".hlp").c_str());
  EXPECT_FALSE(sections.section(u"qe_alpha", &lines, &error));
  EXPECT_TRUE(error);
}

}  // namespace
