// The language variants dialog (tree 31) on a real server on the memory
// display: the test is the designer with its forms, a timer brings round the
// scripted steps while the dialog waits, message boxes are answered by a
// second process, and a test program "QeTreeEd" first on PATH records the
// arguments the dialog starts it with.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "editors/resed/resed_state.h"
#include "editors/resed/variants/variants.h"
#include "library/Sarvint9.h"
#include "library/objects/object_desc.h"
#include "tests/editors/resed/box_answerer.h"
#include "tests/editors/resed/designer_client.h"
#include "tests/editors/resed/dialog_script.h"
#include "tests/support/child.h"
#include "tests/support/file_selector.h"
#include "tests/support/fixtures.h"

namespace {

using namespace qe::resed;
using namespace qe::resed::test;
namespace fs = std::filesystem;

const std::string kFixture = QE_BINARY_DIR "/RSC/tests/VariantsApp";
constexpr int kMainTree = 0, kSecondTree = 1, kLabel = 10;

qe::test::DesignerClient& client() {
  static qe::test::DesignerClient c;
  return c;
}

std::string form_text(int number) {
  char b[4096] = {};
  qe_get_textA(QE_TEXT_POOL, number, b, 0);
  return b;
}
std::string status() {
  char b[4096] = {};
  qe_get_textA(kVariantsTree, kVariantStatus, b, 0);
  return b;
}
// The lines of list 224, as its text of lines.
std::vector<std::string> variant_lines() {
  std::vector<char> b(1 << 16, 0);
  int32_t first = 0, last = 0;
  if (qe_get_ltextA(kVariantsTree, kVariantList, 0, b.data(), nullptr, 0, &first, &last) <= 0) return {};
  std::vector<std::string> lines;
  std::string line;
  for (const char* p = b.data(); *p; ++p) {
    if (*p == '\n') lines.push_back(std::move(line)), line.clear();
    else if (*p != '\r') line += *p;
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}
bool save_selectable() { return (qe_get_handling(kVariantsTree, kVariantSave) & QE_SELECTABLE) != 0; }

Step pick(int object, int position) {
  return {object, [=] { qe_set_pos(kVariantsTree, object, position); }};
}
Step answer(int code) { return {code, nullptr, true}; }

class VariantsDialog : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    client().start("vardlg");
    if (::testing::Test::HasFatalFailure()) return;
    const std::string dir = client().dir().path();
    setenv("QE_TEST_RESED_DIR", dir.c_str(), 1);
    setenv("QE_TEST_DIR", dir.c_str(), 1);
    const std::string bin = client().dir().file("bin");
    fs::create_directories(bin);
    path_ = new qe::test::PathFront(bin);
    ASSERT_TRUE(qe::test::write_file(bin + "/QeTreeEd",
                                     "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + dir +
                                         "/QeTreeEd.part'\nmv '" + dir + "/QeTreeEd.part' '" + dir +
                                         "/QeTreeEd.args'\n"));
    chmod((bin + "/QeTreeEd").c_str(), 0700);
    designer().form_rsc = qe_rs_loadA(QE_BINARY_DIR "/RSC/QeResEd");
    ASSERT_GE(designer().form_rsc, 0);
    qe__rs_change(designer().form_rsc);
    ASSERT_GE(qe_define_callback(1, 255, 255, QE_TIMER_MSG, run_step, 0, nullptr, 0), 0);
  }
  static void TearDownTestSuite() {
    delete path_;
    path_ = nullptr;
    client().stop();
  }

  // A master p/app with the variants p/de/app and p/fr/app (none with `bare`),
  // the master open in the designer with its second window deleted.
  void open_master(bool bare = false) {
    static int round = 0;
    base = client().dir().file("q" + std::to_string(++round));
    std::vector<std::string> subs = {""};
    if (!bare) subs = {"", "/de", "/fr"};
    for (const std::string& sub : subs) {
      fs::create_directories(base + sub);
      for (const char* ending : {".rsc", ".txt", ".hin", ".def"})
        if (fs::exists(kFixture + ending))
          fs::copy_file(kFixture + ending, base + sub + "/app" + ending, fs::copy_options::overwrite_existing);
    }
    master_path = base + "/app";
    const int id = qe_rs_loadA(master_path.c_str());
    ASSERT_GE(id, 0);
    {
      CurrentRsc r(id);
      qe::Object o{};
      ASSERT_GE(qe_get_obj_desc(kMainTree, kLabel, &o), 0);
      o.width += 10;
      qe_set_obj_desc(kMainTree, kLabel, &o);
      ASSERT_GE(qe_obj_delete(kSecondTree, -1), 0);
      ASSERT_GE(qe_rs_saveA(master_path.c_str()), 0);
    }
    qe_rs_free(id);
    Designer& d = designer();
    d.edited_rsc = qe_rs_load_sharedA(master_path.c_str());
    ASSERT_GE(d.edited_rsc, 0);
    d.edited_rsc_name = master_path;
    d.work_dir = base;
    qe__rs_change(d.form_rsc);
  }
  void TearDown() override {
    dialog_script().steps.clear();
    for (int i = 0; i < 100 && qe_test_event(-1); ++i) qe_check_event();
    if (designer().edited_rsc >= 0) qe_rs_free(designer().edited_rsc);
    designer().edited_rsc = -1;
    qe__rs_change(designer().form_rsc);
  }

  // The variant whose .rsc equals the master's but for the language word.
  std::string saved_variant() const {
    const std::string want = qe::test::slurp(master_path + ".rsc");
    for (const char* l : {"de", "fr"}) {
      std::string got = qe::test::slurp(base + "/" + l + "/app.rsc");
      if (got.size() != want.size() || got.size() < 100) continue;
      uint32_t language = 0;
      std::memcpy(&language, got.data() + 56, 4);
      if (int(language) != qe_get_lang_id(l)) continue;
      got.replace(56, 4, want, 56, 4);
      if (got == want) return l;
    }
    return "";
  }

  static qe::test::PathFront* path_;
  std::string base, master_path;
};
qe::test::PathFront* VariantsDialog::path_ = nullptr;

TEST_F(VariantsDialog, ComparesListsTheChangesAndSavesTheVariant) {
  open_master();
  script(kVariantsTree,
         {probe("two variants in 224", [] { return variant_lines() == std::vector<std::string>{"de", "fr"}; }),
          probe("save not selectable at first", [] { return !save_selectable(); }), pick(kVariantList, 0),
          pick(kCompareButton, 0),
          probe("status text 4", [] { return status() == form_text(kMergedText); }),
          probe("save selectable", [] { return save_selectable(); }), press(kVariantSave),
          probe("status empty after saving", [] { return status().empty(); }),
          probe("save not selectable after saving", [] { return !save_selectable(); }), press(-8)});
  EXPECT_EQ(language_variants_dialog(), 0);
  EXPECT_PROBES_HELD();
  EXPECT_FALSE(saved_variant().empty()) << "no variant equals the master but for its language";
}

TEST_F(VariantsDialog, AClickIntoTheChangesStartsTheWindowEditor) {
  open_master();
  unlink(client().dir().file("QeTreeEd.args").c_str());
  script(kVariantsTree, {pick(kVariantList, 0), pick(kCompareButton, 0), pick(kChangeList, 0), press(-8),
                         answer(QE_NO)});
  EXPECT_EQ(language_variants_dialog(), 0);
  EXPECT_PROBES_HELD();
  const std::string args = qe::test::slurp(client().dir().file("QeTreeEd.args"));
  EXPECT_EQ(args.rfind("-pfad=", 0), 0u) << args;
  EXPECT_NE(args.find("\n-b=0\n"), std::string::npos) << args;
  EXPECT_NE(args.find("\n-p=" + std::to_string(qe_getpid()) + "\n"), std::string::npos) << args;
  for (const char* key : {"\n-d=", "\n-typ=", "\n-l="}) EXPECT_NE(args.find(key), std::string::npos) << key << args;
  EXPECT_GE(args.size(), 4u);
  EXPECT_EQ(args.substr(args.size() - 4), "-ne\n") << args;
}

// A pending merge result is offered with dialog 5 on closing: CANCEL keeps
// the dialog and its result, YES saves the result under the variant's path
// (the master's window deleted there too) and closes.
TEST_F(VariantsDialog, APendingResultIsOfferedOnClosingAndYesSavesIt) {
  open_master();
  script(kVariantsTree,
         {pick(kVariantList, 0), pick(kCompareButton, 0),
          probe("status text 4", [] { return status() == form_text(kMergedText); }), press(-8), answer(QE_CANCEL),
          probe("still up with its result after CANCEL",
                [] { return status() == form_text(kMergedText) && save_selectable(); }),
          press(-8), answer(QE_YES)});
  EXPECT_EQ(language_variants_dialog(), 0);
  EXPECT_PROBES_HELD();
  const int saved = qe_rs_loadA((base + "/de/app").c_str());
  ASSERT_GE(saved, 0);
  {
    CurrentRsc r(saved);
    qe::Object o{};
    EXPECT_GE(qe_get_obj_desc(kMainTree, -1, &o), 0);
    EXPECT_LT(qe_get_obj_desc(kSecondTree, -1, &o), 0) << "the merge result was not saved";
  }
  qe_rs_free(saved);
}

// Compare again with a result pending: CANCEL drops it and closes the
// dialog, leaving the variant as it was.
TEST_F(VariantsDialog, CancelAtASecondCompareClosesAndKeepsTheVariant) {
  open_master();
  const std::string before = qe::test::slurp(base + "/de/app.rsc");
  // The last three steps close a dialog that stayed.
  script(kVariantsTree, {pick(kVariantList, 0), pick(kCompareButton, 0),
                         probe("status text 4", [] { return status() == form_text(kMergedText); }),
                         pick(kCompareButton, 0), answer(QE_CANCEL), probe("closed by CANCEL", [] { return false; }),
                         press(-8), answer(QE_NO)});
  EXPECT_EQ(language_variants_dialog(), 0);
  EXPECT_EQ(dialog_script().steps.size(), 3u) << "steps the dialog took or left";
  dialog_script().steps.clear();
  for (const std::string& f : dialog_script().failed) ADD_FAILURE() << f;
  EXPECT_EQ(qe::test::slurp(base + "/de/app.rsc"), before);
}

TEST_F(VariantsDialog, NoLanguageDirectoriesGiveDialog32) {
  open_master(true);
  unlink(client().dir().file("boxes").c_str());
  BoxAnswerers answerers;
  answerers.start(32, QE_OK, 1);
  EXPECT_EQ(language_variants_dialog(), 0);
  EXPECT_EQ(answerers.result(), 0);
}

TEST_F(VariantsDialog, LanguageDirectoriesWithoutTheResourceGiveDialog33) {
  open_master(true);
  fs::create_directories(base + "/de");
  unlink(client().dir().file("boxes").c_str());
  BoxAnswerers answerers;
  answerers.start(33, QE_OK, 1);
  EXPECT_EQ(language_variants_dialog(), 0);
  EXPECT_EQ(answerers.result(), 0);
}

}  // namespace
