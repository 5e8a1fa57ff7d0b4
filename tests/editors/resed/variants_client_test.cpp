// Language variants merged by a test client of a real server on the memory
// display: a fixture master copied into language directories, changed in
// the master or translated in the variant.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "editors/resed/resed_state.h"
#include "editors/resed/variants/variants.h"
#include "library/Sarvint9.h"
#include "tests/editors/resed/designer_client.h"

namespace {

using namespace qe::resed;
using qe::Object;
namespace fs = std::filesystem;

const std::string kFixture = QE_BINARY_DIR "/RSC/tests/VariantsApp";
constexpr int kMainTree = 0, kSecondTree = 1, kLabel = 10, kGreeting = 7;

qe::test::DesignerClient& client() {
  static qe::test::DesignerClient c;
  return c;
}

std::string text_of(int rsc, int tree, int object) {
  std::vector<char> b(1 << 16, 0);
  CurrentRsc r(rsc);
  qe_get_textA(tree, object, b.data(), 0);
  return b.data();
}

std::vector<std::string> take_list(char** list, int count) {
  std::vector<std::string> out;
  for (int i = 0; list && i < count; ++i) out.emplace_back(list[i] ? list[i] : "");
  if (list) qe_free_list(list, count);
  return out;
}

// The entries of a choice (7), combo box (34) or register (35).
std::vector<std::string> entries_of(int rsc, int tree, int object, int type) {
  CurrentRsc r(rsc);
  char** list = nullptr;
  int32_t *values = nullptr, *kinds = nullptr;
  char *chars = nullptr, *value = nullptr, *templ = nullptr, *classes = nullptr;
  int count = 0, pos = 0;
  if (type == 7) qe_get_para_objA(tree, object, &list, &values, &count, &pos);
  if (type == 34) qe_get_combo_boxA(tree, object, &list, &count, &value, &templ, &classes);
  if (type == 35) qe_get_registerA(tree, object, &list, &values, &kinds, &chars, &count, &pos);
  for (void* p : {(void*)values, (void*)kinds, (void*)chars, (void*)value, (void*)templ, (void*)classes})
    if (p) qe_free(p);
  return take_list(list, count);
}

class Variants : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    client().start("variants");
    designer().form_rsc = qe_rs_loadA(QE_BINARY_DIR "/RSC/QeResEd");
    ASSERT_GE(designer().form_rsc, 0);
  }
  static void TearDownTestSuite() { client().stop(); }

  void SetUp() override {
    static int round = 0;
    base = client().dir().file("p" + std::to_string(++round));
    for (const char* sub : {"", "/de", "/fr"}) {
      fs::create_directories(base + sub);
      for (const char* ending : {".rsc", ".txt", ".hin", ".def"})
        if (fs::exists(kFixture + ending))
          fs::copy_file(kFixture + ending, base + sub + "/app" + ending, fs::copy_options::overwrite_existing);
    }
    master_path = base + "/app";
    de = {base + "/de/app", "de", qe_get_lang_id("de"), u"de"};
  }
  void TearDown() override {
    if (master >= 0) qe_rs_free(master);
  }

  // Loads the master (and keeps it loaded, as the designer does).
  void load_master() {
    master = qe_rs_load_sharedA(master_path.c_str());
    ASSERT_GE(master, 0);
  }
  // Changes a resource's files through `change` with the resource current.
  template <class Change>
  void edit(const std::string& path, Change change) {
    const int id = qe_rs_loadA(path.c_str());
    ASSERT_GE(id, 0) << path;
    {
      CurrentRsc r(id);
      change();
      ASSERT_GE(qe_rs_saveA(path.c_str()), 0);
    }
    qe_rs_free(id);
  }

  std::string base, master_path;
  VariantCandidate de;
  int master = -1;
};

TEST_F(Variants, AWindowDeletedInTheMasterIsGoneFromTheSavedVariant) {
  edit(master_path, [] { ASSERT_GE(qe_obj_delete(kSecondTree, -1), 0); });
  edit(de.path, [] { qe_set_text_unformatedA(kMainTree, kLabel, "Beschriftung", 0); });
  load_master();
  std::vector<int32_t> changes;
  int result = -1;
  EXPECT_EQ(variant_check(master, master_path, de.path, changes, &result), kMergedText);
  ASSERT_GE(result, 0);
  EXPECT_EQ(text_of(result, kMainTree, kLabel), "Beschriftung");
  {
    CurrentRsc r(result);
    Object o{};
    EXPECT_LT(qe_get_obj_desc(kSecondTree, -1, &o), 0);
  }
  ASSERT_EQ(variant_save(result, master_path, de), 0);

  std::string saved = qe::test::slurp(de.path + ".rsc"), want = qe::test::slurp(master_path + ".rsc");
  ASSERT_GE(saved.size(), 100u);
  uint32_t language = 0;
  std::memcpy(&language, saved.data() + 56, 4);
  EXPECT_EQ(int(language), de.language);
  saved.replace(56, 4, want, 56, 4);
  EXPECT_EQ(saved, want);
  EXPECT_EQ(qe::test::slurp(de.path + ".def"), qe::test::slurp(master_path + ".def"));
  const int loaded = qe_rs_loadA(de.path.c_str());
  ASSERT_GE(loaded, 0);
  {
    CurrentRsc r(loaded);
    Object o{};
    EXPECT_LT(qe_get_obj_desc(kSecondTree, -1, &o), 0);
  }
  EXPECT_EQ(text_of(loaded, kMainTree, kLabel), "Beschriftung");
  qe_rs_free(loaded);
}

TEST_F(Variants, ARenamedTextEntryTakesTheMastersText) {
  edit(master_path, [] {
    qe_set_name(QE_TEXT_POOL, kGreeting, "TXT_WELCOME");
    qe_set_text_unformatedA(QE_TEXT_POOL, kGreeting, "Welcome", 0);
  });
  edit(de.path, [] { qe_set_text_unformatedA(QE_TEXT_POOL, kGreeting, "Hallo", 0); });
  load_master();
  std::vector<int32_t> changes;
  const int merged = rsc_merge(master, de.path, changes);
  ASSERT_GE(merged, 0);
  EXPECT_EQ(text_of(merged, QE_TEXT_POOL, kGreeting), "Welcome");
  EXPECT_NE(std::find(changes.begin(), changes.end(), kTextPoolKey), changes.end());
  // The change list shows the text pool; one line is replaced alone.
  EXPECT_EQ(changes_list_show(1, "", changes, merged), int(changes_lines(changes, merged, nullptr).size()));
  EXPECT_EQ(changes_list_show(2, "QE_TEXT_POOL", changes, merged), 1);
  EXPECT_EQ(changes_list_show(2, "NO_SUCH_LINE", changes, merged), 0);
  qe_rs_free(merged);
}

TEST_F(Variants, AVariantDifferingOnlyInItsHeaderIsUpToDate) {
  std::string bytes = qe::test::slurp(de.path + ".rsc");
  ASSERT_GE(bytes.size(), 100u);
  bytes[56] = char(de.language);
  bytes[57] = 0;
  std::ofstream(de.path + ".rsc", std::ios::binary | std::ios::trunc) << bytes;
  load_master();
  std::vector<int32_t> changes;
  int result = 0;
  EXPECT_EQ(variant_check(master, master_path, de.path, changes, &result), kUpToDateText);
  EXPECT_EQ(result, -1);
  EXPECT_TRUE(changes.empty());
}

TEST_F(Variants, TwoThousandDifferingWindowsAreAllListed) {
  constexpr int kCopies = 2000;
  edit(master_path, [] {
    for (int i = 0; i < kCopies; ++i) ASSERT_GE(qe_obj_copy(-1, kSecondTree, -1, -1, -1, 0), 0);
  });
  // The variant: the same windows, each wider.
  fs::copy_file(master_path + ".rsc", de.path + ".rsc", fs::copy_options::overwrite_existing);
  fs::copy_file(master_path + ".txt", de.path + ".txt", fs::copy_options::overwrite_existing);
  edit(de.path, [] {
    char** names = nullptr;
    const int n = qe_get_tree_defs(nullptr, nullptr, &names);
    if (names) qe_free_list(names, n);
    for (int t = 0; t < n; ++t) {
      Object o{};
      if (qe_get_obj_desc(t, -1, &o) < 0) continue;
      o.width += 5;
      qe_set_obj_desc(t, -1, &o);
    }
  });
  load_master();
  std::vector<int32_t> changes;
  const int merged = rsc_merge(master, de.path, changes);
  ASSERT_GE(merged, 0);
  EXPECT_GE(changes.size(), size_t(kCopies));
  qe_rs_free(merged);
}

TEST_F(Variants, AVariantThatCannotBeLoadedIsComparedByItsFiles) {
  std::ofstream(de.path + ".rsc", std::ios::binary | std::ios::trunc) << "short";
  load_master();
  std::vector<int32_t> changes;
  int result = 0;
  EXPECT_EQ(rsc_merge(master, de.path, changes), -1);
  EXPECT_NE(variant_check(master, master_path, de.path, changes, &result), kMergedText);
  if (result >= 0) qe_rs_free(result);
}

struct ContentCase {
  const char* what;
  int object, type;
  std::vector<std::string> variant;  // the variant's entries
  std::vector<std::string> want;     // the merged object's entries
};

void PrintTo(const ContentCase& c, std::ostream* os) { *os << c.what; }

class VariantContents : public Variants, public ::testing::WithParamInterface<ContentCase> {};

void entries_set(int object, int type, const std::vector<std::string>& texts) {
  std::vector<const char*> p;
  for (const auto& t : texts) p.push_back(t.c_str());
  std::vector<int32_t> values(texts.size(), 0), kinds(texts.size(), 0);
  const std::string chars(texts.size(), ' ');
  const int n = int(texts.size());
  if (type == 7) qe_set_para_objA(kMainTree, object, p.data(), values.data(), n, 0);
  if (type == 34) qe_set_combo_boxA(kMainTree, object, p.data(), n, "ab", "____", "");
  if (type == 35) qe_set_registerA(kMainTree, object, p.data(), values.data(), kinds.data(), chars.c_str(), n, 0);
}

// A translated list keeps its translation while it has the master's length;
// a list the master lengthened or shortened takes the master's entries.
TEST_P(VariantContents, EntriesComeFromTheVariantOnlyWhenTheLengthsAgree) {
  const ContentCase& c = GetParam();
  edit(de.path, [&] { entries_set(c.object, c.type, c.variant); });
  // A wider second window in the variant: a merge result in every case.
  edit(de.path, [] {
    Object o{};
    ASSERT_GE(qe_get_obj_desc(kSecondTree, -1, &o), 0);
    o.width += 5;
    qe_set_obj_desc(kSecondTree, -1, &o);
  });
  {
    const int v = qe_rs_loadA(de.path.c_str());
    ASSERT_EQ(entries_of(v, kMainTree, c.object, c.type), c.variant);
    qe_rs_free(v);
  }
  load_master();
  std::vector<int32_t> changes;
  const int merged = rsc_merge(master, de.path, changes);
  ASSERT_GE(merged, 0);
  EXPECT_EQ(entries_of(merged, kMainTree, c.object, c.type), c.want);
  const bool master_kept = c.variant != c.want;
  if (master_kept) EXPECT_NE(std::find(changes.begin(), changes.end(), kMainTree), changes.end());
  qe_rs_free(merged);
}

INSTANTIATE_TEST_SUITE_P(
    ListLike, VariantContents,
    ::testing::Values(ContentCase{"choice_translated", 20, 7, {"Rot", "Gruen"}, {"Rot", "Gruen"}},
                      ContentCase{"choice_shorter", 20, 7, {"Rot"}, {"Red", "Green"}},
                      ContentCase{"combo_translated", 21, 34, {"Eins", "Zwei"}, {"Eins", "Zwei"}},
                      ContentCase{"combo_longer", 21, 34, {"Eins", "Zwei", "Drei"}, {"One", "Two"}},
                      ContentCase{"register_translated", 23, 35, {"Erste", "Zweite"}, {"Erste", "Zweite"}},
                      ContentCase{"register_longer", 23, 35, {"A", "B", "C"}, {"First", "Second"}}),
    [](const ::testing::TestParamInfo<ContentCase>& i) { return std::string(i.param.what); });

// Another template in the master marks the window of an edit field changed.
TEST_F(Variants, AnEditTemplateChangedInTheMasterMarksItsWindow) {
  edit(master_path, [] { qe_set_etextA(kMainTree, 22, "12", "______", ""); });
  load_master();
  std::vector<int32_t> changes;
  const int merged = rsc_merge(master, de.path, changes);
  ASSERT_GE(merged, 0);
  EXPECT_NE(std::find(changes.begin(), changes.end(), kMainTree), changes.end());
  qe_rs_free(merged);
}

// A register the master dropped goes from the variant with the objects on
// its pages left in place, and the merge still runs to its end.
TEST_F(Variants, ARegisterDroppedInTheMasterIsRemovedFromTheVariant) {
  edit(master_path, [] { ASSERT_GE(qe_obj_delete(kMainTree, 23), 0); });
  load_master();
  std::vector<int32_t> changes;
  const int merged = rsc_merge(master, de.path, changes);
  ASSERT_GE(merged, 0);
  EXPECT_NE(std::find(changes.begin(), changes.end(), kMainTree), changes.end());
  {
    CurrentRsc r(merged);
    Object o{};
    EXPECT_LT(qe_get_obj_desc(kMainTree, 23, &o), 0);
    EXPECT_GE(qe_get_obj_desc(kMainTree, 20, &o), 0);
  }
  qe_rs_free(merged);
}

}  // namespace
