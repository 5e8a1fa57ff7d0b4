// Re-texting through a real server: one form compiled in German and English,
// both copies loaded, and the German one given the English texts with
// set_language mode 4.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/server/objects/fixture_server.h"
#include "tests/server/server_support.h"
#include "tests/support/fixtures.h"
#include "library/connection/connect.h"
#include "library/connection/error_report.h"
#include "library/objects/choices.h"
#include "library/objects/objects.h"
#include "library/objects/texts.h"
#include "library/objects/windows.h"
#include "library/resources/languages.h"
#include "library/resources/resources.h"

using namespace qe::test;

namespace {

constexpr int kCompileMs = 60000;
constexpr int kGerman = 0, kEnglish = 1;  // "de", "en"

class RetextingClient : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string form = fixture("server/objects/values/fixtures/retext.form");
    const Captured c = run_capture({QE_BINARY_DIR "/bin/qe_formc", form, dir_.path()}, {}, kCompileMs);
    ASSERT_EQ(c.exit_code, 0) << c.output;
    unsetenv("DISPLAY");
    server_ = std::make_unique<ServerGuard>(unique_display("retext"));
    AreaView view;
    ASSERT_TRUE(view.open(server_->display()));
    setenv("QEDISPLAY", server_->display().c_str(), 1);
    ASSERT_GE(connect_as("retexting"), 1);
    qe_error_action(QE_ERROR_CALLBACK, note_error);
    // The texts come from the language folder of the loading task's language.
    ASSERT_GE(qe_set_language(-1, kGerman, 5), 0);
    de_ = qe_rs_loadA(dir_.file("retext.rsc").c_str());
    ASSERT_GE(qe_set_language(-1, kEnglish, 5), 0);
    en_ = qe_rs_loadA(dir_.file("retext.rsc").c_str());
    ASSERT_GE(de_, 0);
    ASSERT_GE(en_, 0);
    ASSERT_NE(de_, en_);
    ASSERT_EQ(qe_get_language(de_), kGerman);
    ASSERT_EQ(qe_get_language(en_), kEnglish);
    ASSERT_EQ(text(de_, 0), u"Pumpe");
    ASSERT_EQ(text(en_, 0), u"Pump");
  }
  void TearDown() override {
    qe_deinit_appl();
    server_.reset();
    unsetenv("QEDISPLAY");
  }

  static std::u16string text(int rsc, int object) {
    std::vector<qe_wchar> b(4096, 0);
    qe__rs_change(rsc);
    const int r = object == -1 ? qe_get_captionW(1, -1, b.data()) : qe_get_textW(1, object, b.data(), -1);
    return r < 0 ? u"<none>" : b.data();
  }
  static std::u16string help(int rsc, int object) {
    std::vector<qe_wchar> b(4096, 0);
    qe__rs_change(rsc);
    return qe_get_obj_helpW(1, object, b.data()) < 0 ? u"<none>" : b.data();
  }
  static std::vector<std::u16string> entries(int rsc) {
    qe__rs_change(rsc);
    qe_wchar** list = nullptr;
    int n = 0;
    qe_get_para_objW(1, 3, &list, nullptr, &n, nullptr);
    std::vector<std::u16string> out;
    for (int i = 0; i < n; ++i) out.emplace_back(list[i]);
    qe_free_list(list, n);
    return out;
  }

  TempDir dir_;
  std::unique_ptr<ServerGuard> server_;
  int de_ = -1, en_ = -1;
};

TEST_F(RetextingClient, TheGermanCopyTakesTheEnglishTextsButNotRunTimeOnes) {
  qe__rs_change(de_);
  ASSERT_GE(qe_set_textW(1, 1, u"Vom Programm", -1), 0);
  qe__rs_change(en_);
  // A button of the same number there: no match.
  ASSERT_GE(qe_obj_delete(1, 2), 0);
  ASSERT_EQ(qe_obj_insert(1, 2, 0, 2, 0, -1, -1), 2);
  errors().clear();
  EXPECT_EQ(qe_set_language(de_, en_, 4), 0);
  EXPECT_TRUE(errors().empty());  // single texts' failures do not reach the caller
  EXPECT_EQ(text(de_, -1), u"Plant");
  EXPECT_EQ(text(de_, 0), u"Pump");
  EXPECT_EQ(help(de_, 0), u"Starts the pump");
  EXPECT_EQ(text(de_, 1), u"Vom Programm");
  EXPECT_EQ(text(de_, 2), u"Motor");
  EXPECT_EQ(entries(de_), (std::vector<std::u16string>{u"Manual", u"Automatic"}));
}

TEST_F(RetextingClient, EqualLanguagesChangeNothing) {
  ASSERT_GE(qe_set_language(en_, kGerman, 3), 0);
  EXPECT_EQ(qe_set_language(de_, en_, 4), 0);
  EXPECT_EQ(text(de_, 0), u"Pumpe");
  EXPECT_EQ(entries(de_), (std::vector<std::u16string>{u"Hand", u"Automatik"}));
}

}  // namespace
