// A client edits a list text with qe_change_ltextW and reads it back with
// qe_get_ltextW: line checks, editing modes, the selection, the clipboard
// and the redraw of changed lines. The server runs in a child process on the
// display in memory; a probe reads its clipboard and injects failures.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "library/core/fifo.h"
#include "server/core/core_tables.h"
#include "server/core/memory.h"
#include "server/core/request_loop.h"
#include "server/core/window_stack.h"
#include "server/forms/standin_pressing.h"
#include "server/objects/lookup.h"
#include "server/text/edit/clipboard.h"
#include "server/text/lists/list_texts.h"
#include "server/win32/display_open.h"
#include "tests/server/objects/fixture_server.h"
#include "tests/server/x_probe_client.h"
// The client's API after the server's headers.
#include "library/connection/connect.h"
#include "library/objects/choices.h"
#include "library/objects/lists.h"
#include "library/objects/objects.h"
#include "library/objects/texts.h"
#include "library/objects/windows.h"
#include "library/resources/resources.h"
#include "library/transport/transport.h"

using namespace qe::test;

namespace {

constexpr int32_t kList = 3, kField = 4;
enum ProbeQuestion : int32_t {
  kStackSize = 0,
  kClipboardUnits,   // units of the display's clipboard text, -1 none
  kClipboardCrLf,    // CR LF pairs in it
  kClipboardLong,    // the clipboard: arg[3] letters, LF, "rest"
  kClipboardEmpty,   // the clipboard: an empty text
  kPasteField,       // pastes into field arg[2]: the characters; the fifo is read empty again
  kFifoHead,         // the first record the last paste queued
  kFifoOverflow,     // 1 when the last paste left the fifo past its size
  kFullRedraws,      // whole-list redraws of the changed-line list so far
  kFailingChange,    // change_ltext(list, arg[3] & 0xff, line arg[3] >> 8, 0, "x\ny") with
                     // allocation arg[4] failing: 0, or -1 when it failed
  kChangeError,      // the error word the last failing change left, 0 none
  kCopyField,        // field arg[2] with attr bits arg[3], units 1..3 selected, copied over an
                     // empty clipboard: the copy's result | the clipboard's units << 8
};

int32_t g_fifo_head = -1, g_fifo_overflow = 0, g_error = 0;

int32_t paste_field(qe::obj_rec* o) {
  void* fifo = qe::core_tables().input_fifo;
  if (!o || !fifo) return -1;
  // The server must not take the keys while the probe looks at them.
  int32_t record[3];
  while (qe_fifo_read(fifo, record, sizeof record) == sizeof record) {
  }
  const int32_t n = qe::clipboard_paste(o, nullptr);
  g_fifo_overflow = qe_fifo_info(fifo) > qe::kInputFifoSize;
  g_fifo_head = qe_fifo_read(fifo, record, sizeof record) == sizeof record ? record[0] : -1;
  while (qe_fifo_read(fifo, record, sizeof record) == sizeof record) {
  }
  return n;
}

int32_t probe(qe::Call& call) {
  using namespace qe;
  platform::Display* d = screen_state().display.get();
  switch (call.arg[0]) {
    case kStackSize: return int32_t(window_stack().size());
    case kClipboardUnits:
    case kClipboardCrLf: {
      const auto text = d ? d->clipboard_text(platform::kClipboardTimeoutMs) : std::nullopt;
      if (!text) return -1;
      if (call.arg[0] == kClipboardUnits) return int32_t(text->size());
      int32_t pairs = 0;
      for (size_t at = 0; (at = text->find(u"\r\n", at)) != std::u16string::npos; at += 2) ++pairs;
      return pairs;
    }
    case kClipboardLong: {
      std::u16string text;
      for (int32_t i = 0; i < call.arg[3]; ++i) text += char16_t(u'a' + i % 26);
      return d && d->clipboard_set_text(text + u"\nrest") ? 0 : -1;
    }
    case kClipboardEmpty: return d && d->clipboard_set_text(u"") ? 0 : -1;
    case kPasteField: return paste_field(find_obj(call.arg[1], call.arg[2]));
    case kFifoHead: return g_fifo_head;
    case kFifoOverflow: return g_fifo_overflow;
    case kFullRedraws: return ltext_full_redraws();
    case kChangeError: return g_error;
    case kCopyField: {
      obj_rec* o = find_obj(call.arg[1], call.arg[2]);
      if (!o || !d || !d->clipboard_set_text(u"")) return -1;
      o->attr = uint32_t(call.arg[3]);
      record_edit_selection(1, 4);
      const int32_t r = clipboard_copy(o, nullptr);
      return (r & 0xff) | int32_t(d->clipboard_text(platform::kClipboardTimeoutMs)->size()) << 8;
    }
    case kFailingChange: {
      obj_rec* o = find_obj(call.arg[1], call.arg[2]);
      error_word = -1;
      mem_inject_failures(1, call.arg[4]);
      const int32_t r = change_ltext(o, call.arg[3] & 0xff, call.arg[3] >> 8, 0, u"x\ny");
      mem_inject_failures(0);
      // An error word left set would fail the probe's own answer.
      g_error = r < 0 ? error_word : 0;
      error_word = -1;
      return r < 0 ? -1 : 0;
    }
  }
  return -1;
}

QE_CHILD(list_texts_server) { run_probe_server(probe); }

int32_t ask(int32_t question, int32_t a = 0, int32_t b = 0, int32_t c = 0, int32_t e = 0) {
  return _qe_set_fkt(kProbeCommand, 5, intptr_t(question), intptr_t(a), intptr_t(b), intptr_t(c), intptr_t(e));
}

const char16_t kFive[] = u"zero\none\ntwo\nthree\nfour";

class ListTexts : public ::testing::Test, protected FixtureSession {
 protected:
  void SetUp() override {
    unsetenv("DISPLAY");
    ASSERT_TRUE(start_session("ltc", "list_texts_server", "listtexts"));
    for (int k = 0; k < 500 && ask(kStackSize) < 0; ++k) usleep(10000);
    ASSERT_GE(qe_rs_creatA("listtexts"), 0);
    tree_ = qe_obj_insert(-1, 13, 0, -1, 0, -1, -1);
    ASSERT_GE(tree_, 0);
    ASSERT_EQ(qe_obj_insert(tree_, 6, 0, kList, 0, -1, -1), kList);
    errors().clear();
  }
  void TearDown() override { stop_session(); }

  void set(const std::u16string& text) {
    ASSERT_EQ(qe_set_listW(tree_, kList, text.c_str(), -1, 0, nullptr, 0), 0);
  }
  // Kind 0 the whole text, 1 the selection.
  std::u16string text(int kind = 0) {
    std::u16string buffer(200000, u'\0');
    const int n = qe_get_ltextW(tree_, kList, kind, buffer.data(), nullptr, 0, nullptr, nullptr);
    return n > 0 ? std::u16string(buffer.c_str()) : std::u16string();
  }
  int change(int mode, int line, int column, const char16_t* t = u"") {
    return qe_change_ltextW(tree_, kList, mode, line, column, t);
  }
  void select(int l1, int c1, int l2, int c2) {
    ASSERT_EQ(change(6, l1, c1), 1);
    ASSERT_EQ(change(7, l2, c2), 1);
  }
  static int32_t last_error() { return errors().empty() ? 0 : errors().back().error; }

  int32_t tree_ = -1;
};

TEST_F(ListTexts, EditsOfALineOutsideTheTextFailAndChangeNothing) {
  set(kFive);
  struct Case {
    int mode, line, column;
  };
  // The count itself (also as -9999) admits insertions only; -1 only with column -1.
  const Case cases[] = {{1, 5, 0}, {3, 5, 0}, {8, 5, 0}, {10, 5, 0}, {1, 6, 0}, {3, 9, 0}, {8, 6, 0},
                        {10, 7, 0}, {8, -9999, 0}, {3, -1, 0}, {9, -2, 0}, {5, 6, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "mode " << c.mode << " line " << c.line);
    errors().clear();
    EXPECT_EQ(change(c.mode, c.line, c.column, u"new"), -1);
    EXPECT_EQ(uint32_t(last_error()), uint32_t(qe::kErrLtextLine));
    EXPECT_EQ(text(), kFive);
  }
}

TEST_F(ListTexts, EditingModesChangeTheLinesTheyName) {
  struct Case {
    const char* what;
    int mode, line, column;
    const char16_t* text;
    const char16_t* after;
  };
  const Case cases[] = {
      {"mode 1 deletes a line", 1, 2, 0, u"", u"zero\none\nthree\nfour"},
      {"mode 3 replaces a line", 3, 1, 0, u"ONE", u"zero\nONE\ntwo\nthree\nfour"},
      {"mode 8 deletes a character", 8, 3, 1, u"", u"zero\none\ntwo\ntree\nfour"},
      {"mode 8 at the end of a line joins the next", 8, 1, 3, u"", u"zero\nonetwo\nthree\nfour"},
      {"mode 8 at the end of the last line", 8, 4, 4, u"", kFive},
      {"mode 9 inserts", 9, 0, 2, u"XY", u"zeXYro\none\ntwo\nthree\nfour"},
      {"mode 9 inserts a break", 9, 0, 2, u"X\nY", u"zeX\nYro\none\ntwo\nthree\nfour"},
      {"mode 9 after the last line", 9, -9999, 0, u"five", u"zero\none\ntwo\nthree\nfour\nfive"},
      {"mode 10 cuts the rest", 10, 3, 2, u"", u"zero\none\ntwo\nth\nfour"},
      {"mode 10 at the end joins", 10, 0, 4, u"", u"zeroone\ntwo\nthree\nfour"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    set(kFive);
    EXPECT_EQ(change(14, 0, 0, u"1"), 1);
    EXPECT_EQ(change(c.mode, c.line, c.column, c.text), 1);
    EXPECT_EQ(text(), c.after);
  }
}

TEST_F(ListTexts, OverwriteReplacesAsManyCharactersAsCome) {
  set(kFive);
  ASSERT_EQ(change(14, 0, 0, u"0"), 1);
  EXPECT_EQ(change(9, 2, 1, u"WO"), 1);
  EXPECT_EQ(change(9, 0, 3, u"A\nB"), 1);  // with a break the rest of the line stays
  EXPECT_EQ(text(), u"zerA\nBo\none\ntWO\nthree\nfour");
}

TEST_F(ListTexts, TheSelectionIsDeletedIndentedAndUnindented) {
  set(kFive);
  select(2, 0, 4, 0);
  EXPECT_EQ(change(33, 0, 0), 1);
  EXPECT_EQ(text(), u"zero\none\n\ttwo\n\tthree\nfour") << "the end line is not indented";
  EXPECT_EQ(change(32, 0, 0), 1);
  EXPECT_EQ(text(), kFive);
  select(1, 1, 3, 2);
  EXPECT_EQ(text(1), u"ne\ntwo\nth");
  EXPECT_EQ(change(4, 0, 0), 1);
  EXPECT_EQ(text(), u"zero\noree\nfour");
  EXPECT_EQ(text(1), u"");
}

TEST_F(ListTexts, PastingABreakAtALineEndSplitsItAndSelectsBothParts) {
  set(kFive);
  ASSERT_EQ(qe_set_textW(-8, -1, u"a\r\nb", 0), 0);
  ASSERT_EQ(change(0, 3, 5), 1);
  EXPECT_EQ(change(23, 0, 0), 1);
  EXPECT_EQ(text(), u"zero\none\ntwo\nthreea\nb\nfour");
  EXPECT_EQ(text(1), u"a\nb");
  int32_t info[6] = {};
  ASSERT_EQ(qe_get_ltext_info(tree_, kList, &info[0], &info[1], &info[2], &info[3], &info[4], &info[5], nullptr,
                              nullptr, nullptr, nullptr, nullptr),
            0);
  EXPECT_EQ(std::vector<int32_t>(info, info + 6), (std::vector<int32_t>{4, 1, 3, 5, 4, 1}))
      << "cursor line and column, selection start and end";
}

TEST_F(ListTexts, CopyingThreeLinesPutsTwoLineEndsOnTheClipboard) {
  set(kFive);
  select(1, 0, 3, 5);
  EXPECT_EQ(change(22, 0, 0), 1);
  EXPECT_EQ(ask(kClipboardCrLf), 2);
  EXPECT_EQ(ask(kClipboardUnits), int32_t(std::u16string(u"one\r\ntwo\r\nthree").size()));
  // Copy (19) and move (20) take the selection to the cursor.
  ASSERT_EQ(change(0, 0, 0), 1);
  select(4, 0, 4, 2);
  EXPECT_EQ(change(19, 0, 0), 1);
  EXPECT_EQ(text(), u"fozero\none\ntwo\nthree\nfour");
  EXPECT_EQ(text(1), u"fo");
}

TEST_F(ListTexts, AnEmptyClipboardPastesNothing) {
  set(kFive);
  ASSERT_EQ(change(0, 1, 1), 1);
  for (int empty : {0, 1}) {
    SCOPED_TRACE(empty ? "an empty text" : "no text at all");
    if (empty) {
      ASSERT_EQ(ask(kClipboardEmpty), 0);
    }
    EXPECT_EQ(change(23, 0, 0), 1);
    EXPECT_EQ(text(), kFive);
    void* clip = nullptr;
    EXPECT_EQ(qe_clip_read(QE_CLIP_TEXTW, &clip), 0);
    EXPECT_EQ(clip, nullptr);
  }
}

TEST_F(ListTexts, AVeryLongClipboardLineIntoAnEditFieldStaysInsideTheInputFifo) {
  ASSERT_EQ(qe_obj_insert(tree_, 3, 0, kField, 0, -1, -1), kField);
  ASSERT_EQ(ask(kClipboardLong, 0, 0, 100000), 0);
  const int32_t n = ask(kPasteField, tree_, kField);
  EXPECT_GT(n, 0);
  EXPECT_LE(n, int32_t(qe::kInputFifoSize / 12));
  EXPECT_EQ(ask(kFifoOverflow), 0);
  EXPECT_EQ(ask(kFifoHead), 'a') << "the first character is read first";
  // A short line goes whole; what follows its break does not.
  ASSERT_EQ(ask(kClipboardLong, 0, 0, 5), 0);
  EXPECT_EQ(ask(kPasteField, tree_, kField), 5);
  EXPECT_EQ(ask(kStackSize), ask(kStackSize)) << "the server still answers";
}

TEST_F(ListTexts, MoreChangedLinesThanTheListKeepsRedrawTheWholeList) {
  std::u16string lines;
  for (int i = 0; i < 1100; ++i) lines += u"x\n";
  set(lines);
  ASSERT_GT(qe_form_draw(tree_), 0);
  select(0, 0, 3, 0);
  int32_t before = ask(kFullRedraws);
  EXPECT_EQ(change(33, 0, 0), 1);
  EXPECT_EQ(ask(kFullRedraws), before) << "three lines are redrawn one by one";
  select(0, 0, 1100, 0);
  before = ask(kFullRedraws);
  EXPECT_EQ(change(33, 0, 0), 1);
  EXPECT_EQ(ask(kFullRedraws), before + 1);
  EXPECT_EQ(text().substr(0, 9), u"\t\tx\n\t\tx\n\t");
}

TEST_F(ListTexts, AFailedAllocationKeepsTheOldText) {
  set(kFive);
  struct Case {
    const char* what;
    int mode, line, failing;
  };
  const Case cases[] = {
      {"replacing a line", 3, 1, 0},
      {"inserting, the first segment", 9, 2, 0},
      {"inserting, the second segment", 9, 2, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ask(kFailingChange, tree_, kList, c.mode | c.line << 8, c.failing), -1);
    EXPECT_EQ(uint32_t(ask(kChangeError)), uint32_t(qe::kAllocErrorWord));
    EXPECT_EQ(text(), kFive);
  }
  EXPECT_EQ(ask(kFailingChange, tree_, kList, 9 | 2 << 8, 1000), 0) << "without a failure it goes in";
  EXPECT_EQ(ask(kChangeError), 0);
  EXPECT_EQ(text(), u"zero\none\nx\nytwo\nthree\nfour");
}

TEST_F(ListTexts, AnEditFieldsSelectionIsCopiedUnlessItIsAPassword) {
  ASSERT_EQ(qe_obj_insert(tree_, 3, 0, kField, 0, -1, -1), kField);
  ASSERT_EQ(qe_set_etextW(tree_, kField, u"secret", u"________", u"xxxxxxxx"), 0);
  EXPECT_EQ(ask(kCopyField, tree_, kField, 0), 0 | 3 << 8);
  EXPECT_EQ(ask(kCopyField, tree_, kField, 0x400), 0 | 0 << 8) << "a password stays in its field";
  EXPECT_EQ(qe_change_ltextW(tree_, kField, 22, 0, 0, u""), -1) << "an edit field is no list text";
  EXPECT_EQ(uint32_t(last_error()), uint32_t(qe::kErrNotAList));
}

}  // namespace
