// The rewritten text files as the server reads them back: a resource saved
// by a real server on the memory display, its .txt and .hin converted, then
// loaded again with the same texts.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <memory>
#include <string>
#include <vector>

#include "editors/resed/text_encodings.h"
#include "library/Sarvint9.h"
#include "tests/editors/resed/designer_client.h"
#include "tests/server/server_support.h"
#include "tests/support/fixtures.h"

namespace {

constexpr int kPanel = 2, kText = 20, kButton = 21;

class TextEncodingsReload : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    client().start("encrel");
    if (::testing::Test::HasFatalFailure()) return;
  }
  static void TearDownTestSuite() {
    client().stop();
  }

  static std::u16string text_of(int object) {
    qe_wchar buffer[256] = {};
    qe_get_textW(kPanel, object, buffer, -1);
    return buffer;
  }

  static qe::test::DesignerClient& client() {
    static qe::test::DesignerClient c;
    return c;
  }
  static qe::test::TempDir& dir() { return client().dir(); }
};

TEST_F(TextEncodingsReload, ServerReadsTheRewrittenFilesToTheSameTexts) {
  struct Case {
    const char* file;
    const char* encoding;
    std::u16string text;
    const char* detected;  // after the rewrite
  };
  const Case cases[] = {
      {"chinese", "utf-8", u"\u4E00\u4E2D", "utf-8"},
      {"latin", "unicode", u"Gr\u00FC\u00DFe", "ascii"},
      {"euro", "", u"5 \u20AC", "ascii"},
      {"chinese_euro", "utf-8", u"\u4E2D 5 \u20AC", "utf-8"},
  };
  for (const Case& c : cases) {
    ASSERT_GE(qe_rs_loadA(QE_BINARY_DIR "/RSC/tests/FormatWindow"), 0);
    qe_set_text_unformatedW(kPanel, kText, c.text.c_str(), 0);
    qe_set_text_unformatedW(kPanel, kButton, (u"b " + c.text).c_str(), 0);
    const std::string path = dir().file(c.file);
    ASSERT_GE(qe_rs_saveA((path + ".rsc").c_str()), 0) << c.file;
    EXPECT_GE(qe::resed::text_file_reencode(path, "txt", c.encoding), 0) << c.file;
    EXPECT_GE(qe::resed::text_file_reencode(path, "hin", c.encoding), 0) << c.file;
    EXPECT_EQ(qe::resed::text_file_encoding(path, "txt"), c.detected) << c.file;
    if (std::string(c.encoding) == "utf-8") {
      // The encoding line sits directly before the line closing the server's box.
      const std::vector<unsigned char> b = qe::test::read_file(path + ".txt");
      const std::string bytes(b.begin(), b.end());
      const size_t at = bytes.find("/*    Encoding:    utf-8");
      ASSERT_NE(at, std::string::npos);
      EXPECT_EQ(bytes.substr(at + 78, 9), "*/\n/*****");
    }
    ASSERT_GE(qe_rs_loadA((path + ".rsc").c_str()), 0) << c.file;
    EXPECT_EQ(text_of(kText), c.text) << c.file;
    EXPECT_EQ(text_of(kButton), u"b " + c.text) << c.file;
  }
}

}  // namespace
