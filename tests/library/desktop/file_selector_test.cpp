// The file manager's command line as the selector builds it, and the
// settings' results; the exchange itself runs in the server's tests.
#include "library/desktop/file_selector.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string narrow(const std::u16string& s) { return std::string(s.begin(), s.end()); }

int preview(const char*, int32_t, int32_t, int32_t, int32_t) { return 0; }

struct Reset {
  ~Reset() {
    qe_fsel_captionW(nullptr);
    qe_fsel_ext_selectionW(nullptr, nullptr, 0, -1);
    qe_fsel_previewA(0, nullptr);
  }
};

TEST(FileSelectorCommand, PiecesInOrder) {
  Reset reset;
  const struct {
    const char* what;
    const char16_t *config, *start;
    std::vector<std::u16string> filters;
    int flags;
    std::string line;
  } cases[] = {
      {"bare", nullptr, nullptr, {}, 0, "VarnokMan -m -s -flags=0 -f= -sa=17 -i   -p=7 -mb=-5"},
      {"a one-letter config is not used", u"c", u"/d", {u"*.a"}, QE_FSEL_NO_ICON_CONTENT,
       "VarnokMan -m -s -flags=512 -f=\"*.a\" -sa=17  -d=\"/d\" -p=7 -mb=-5"},
      {"config, mkdir and text", u"cfg", u"", {u"*.a", u"*.b"}, QE_FSEL_MKDIR | QE_FSEL_SHOW_TEXT,
       "VarnokMan -m -s -flags=384 -mkdir -f=\"*.a\" -f=\"*.b\" -sa=0 -i -z=\"cfg\"  -p=7 -mb=-5"},
      {"open before save before task", nullptr, nullptr, {}, QE_FSEL_CAPTION_OPEN | QE_FSEL_CAPTION_SAVE,
       "VarnokMan -m -s -flags=6144 -f= -sa=17 -i   -p=7 -mb=-5 -co"},
      {"save before task", nullptr, nullptr, {}, QE_FSEL_CAPTION_SAVE | QE_FSEL_CAPTION_SELECT_TASK,
       "VarnokMan -m -s -flags=36864 -f= -sa=17 -i   -p=7 -mb=-5 -cs"},
      // Quotes cannot be escaped on the line: pasted texts lose theirs.
      {"quotes left out", nullptr, u"/a\" -x \"b", {u"*\".c"}, 0,
       "VarnokMan -m -s -flags=0 -f=\"*.c\" -sa=17 -i  -d=\"/a -x b\" -p=7 -mb=-5"},
  };
  for (const auto& c : cases) {
    const qe::FselCommand cmd = qe::fsel_command(c.config, c.start, c.filters, c.flags, 7, -5);
    EXPECT_EQ(narrow(cmd.line), c.line) << c.what;
    EXPECT_EQ(cmd.started, cmd.line.size()) << c.what;
  }
}

TEST(FileSelectorCommand, SettingsStayAndOnlyTheSlotSeesTheExtraParts) {
  Reset reset;
  EXPECT_EQ(qe_fsel_captionA("%s %d", "Open", 2), 1);
  const char* entries[] = {"x", "y"};
  EXPECT_EQ(qe_fsel_ext_selectionA("Title", entries, 2, -1), 2);
  EXPECT_EQ(qe_fsel_previewA(33, preview), 1);
  for (int round = 0; round < 2; ++round) {
    const qe::FselCommand cmd = qe::fsel_command(nullptr, nullptr, {}, QE_FSEL_CAPTION_SAVE, 1, 2);
    EXPECT_EQ(narrow(cmd.line.substr(0, cmd.started)), "VarnokMan -m -s -flags=4096 -f= -sa=17 -i   -p=1 -mb=2 -cap=\"Open 2\"");
    EXPECT_EQ(narrow(cmd.line.substr(cmd.started)), " -est=\"Title\" -es=\"x\" -es=\"y\" -preview=33");
  }
  // A count of 0 keeps the title alone, without a list.
  EXPECT_EQ(qe_fsel_ext_selectionA("Title", entries, 0, 3), 0);
  const std::u16string caption(1500, u'c');
  EXPECT_EQ(qe_fsel_captionW(caption.c_str()), 1);
  const qe::FselCommand cmd = qe::fsel_command(nullptr, nullptr, {}, 0, 1, 2);
  EXPECT_EQ(narrow(cmd.line.substr(cmd.started)), " -preview=33");
  EXPECT_NE(cmd.line.find(u"\"" + std::u16string(1000, u'c') + u"\""), std::u16string::npos);
  EXPECT_EQ(qe_fsel_captionW(nullptr), 0);
}

TEST(FileSelectorSettings, PreviewTypes) {
  Reset reset;
  const struct {
    int type;
    bool callback;
    int result;
  } cases[] = {{6, true, 1}, {21, true, 1}, {33, true, 1}, {7, true, -1}, {0, true, -1}, {6, false, 0}};
  for (const auto& c : cases)
    EXPECT_EQ(qe_fsel_previewA(c.type, c.callback ? preview : nullptr), c.result) << c.type;
  EXPECT_EQ(qe_fsel_previewW(21, nullptr), 21);
}

}  // namespace
