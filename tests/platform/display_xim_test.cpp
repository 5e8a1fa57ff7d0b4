// Composition through an X input-method server: the on-the-spot preedit
// callbacks as a server calls them (recorded structures), and a real server
// (uim-xim with a rule-based method) under Xvfb, typed into with xdotool.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/display.h"
#include "platform/event_loop.h"
#include "platform/x11/xim_preedit.h"
#include "tests/platform/display_util.h"
#include "tests/support/child.h"
#include "tests/support/xvfb.h"

// X's headers come last: they define macros with common names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace qe::platform {
namespace {

using test::RecordingSink;

// What the listener heard, as strings: "U<text>@<caret>" and "D".
struct Heard : PreeditListener {
  void preedit_changed(ImeContext& c) override {
    log.push_back(u"U" + c.preedit.text() + u"@" + char16_t(u'0' + c.preedit.caret()));
  }
  void preedit_done(ImeContext&) override { log.push_back(u"D"); }
  std::vector<std::u16string> log;
};

// A draw as a server sends it: wide text, or none to delete.
struct Draw {
  int caret, first, length;
  std::wstring text;  // empty: no text (a deletion)
};

void send(ImeContext& c, const Draw& d) {
  std::wstring copy = d.text;
  XIMText t{};
  t.length = static_cast<unsigned short>(copy.size());
  t.encoding_is_wchar = True;
  t.string.wide_char = copy.data();
  XIMPreeditDrawCallbackStruct s{d.caret, d.first, d.length, d.text.empty() ? nullptr : &t};
  reinterpret_cast<void (*)(XIC, XPointer, XPointer)>(c.draw.callback)(nullptr, c.draw.client_data,
                                                                       reinterpret_cast<XPointer>(&s));
}

TEST(XimPreedit, DrawsReplaceCharactersAndMoveTheCaret) {
  Heard h;
  ImeContext c;
  c.listener = &h;
  // The callbacks are set up even when no context can be made.
  EXPECT_FALSE(open_input_context(nullptr, 0, nullptr, c));
  ASSERT_NE(c.draw.callback, nullptr);
  reinterpret_cast<int (*)(XIC, XPointer, XPointer)>(c.start.callback)(nullptr, c.start.client_data, nullptr);
  EXPECT_TRUE(c.preedit.active());
  const struct {
    Draw draw;
    std::u16string heard;
  } cases[] = {
      {{1, 0, 0, L"か"}, u"Uか@1"},
      {{2, 1, 0, L"な"}, u"Uかな@2"},
      {{2, 0, 2, L"仮名"}, u"U仮名@2"},       // conversion replaces both
      {{1, 1, 1, L""}, u"U仮@1"},             // a deletion
      {{9, 5, 7, L"𠀋"}, u"U仮𠀋@3"},        // beyond the text: appended, caret cut; a surrogate pair
      {{-3, -1, -1, L""}, u"U仮𠀋@0"},        // negative positions count as 0
  };
  for (const auto& k : cases) {
    send(c, k.draw);
    ASSERT_FALSE(h.log.empty());
    EXPECT_EQ(h.log.back(), k.heard);
  }

  const struct {
    int direction, position, want;
  } carets[] = {
      {XIMForwardChar, 0, 1}, {XIMForwardChar, 0, 2}, {XIMForwardChar, 0, 2}, {XIMBackwardChar, 0, 1},
      {XIMLineStart, 0, 0},   {XIMLineEnd, 0, 2},     {XIMAbsolutePosition, 1, 1},
      {XIMAbsolutePosition, 40, 2}, {XIMDontChange, 0, 2},
  };
  for (const auto& k : carets) {
    XIMPreeditCaretCallbackStruct s{k.position, XIMCaretDirection(k.direction), XIMIsPrimary};
    reinterpret_cast<void (*)(XIC, XPointer, XPointer)>(c.caret.callback)(nullptr, c.caret.client_data,
                                                                          reinterpret_cast<XPointer>(&s));
    EXPECT_EQ(s.position, k.want) << k.direction;
  }
  EXPECT_EQ(h.log.back(), u"U仮𠀋@3");  // caret in UTF-16 units after the pair

  reinterpret_cast<void (*)(XIC, XPointer, XPointer)>(c.done.callback)(nullptr, c.done.client_data, nullptr);
  EXPECT_EQ(h.log.back(), u"D");
  EXPECT_FALSE(c.preedit.active());
  EXPECT_TRUE(c.preedit.text().empty());

  // While we reset the context ourselves nothing is reported.
  const size_t before = h.log.size();
  c.ignore = true;
  send(c, {1, 0, 0, L"x"});
  EXPECT_EQ(h.log.size(), before);
}

TEST(XimPreedit, MultibyteTextFollowsTheLocale) {
  std::setlocale(LC_CTYPE, "C.UTF-8");
  std::string utf8 = "a\xc3\xa4\xff";  // a, ä, and a byte that is no character
  XIMText t{};
  t.length = 3;
  t.encoding_is_wchar = False;
  t.string.multi_byte = utf8.data();
  EXPECT_EQ(xim_text_chars(t), (std::u32string{U'a', U'ä', U'\xfffd'}));
  t.string.multi_byte = nullptr;
  EXPECT_TRUE(xim_text_chars(t).empty());
}

// ---------------------------------------------------------------------------
// A real input-method server.

// argv: the display and the test's folder, which holds the locale and the
// method's files.
QE_CHILD(uim_xim) {
  if (argc < 2) return 2;
  const std::string dir = argv[1];
  setenv("DISPLAY", argv[0], 1);
  setenv("HOME", dir.c_str(), 1);
  setenv("LOCPATH", (dir + "/locale").c_str(), 1);
  setenv("LIBUIM_SCM_FILES", (dir + "/scm").c_str(), 1);
  setenv("LC_ALL", "en_US.UTF-8", 1);
  // Its fully synchronous flow now and then leaves a forwarded key without
  // an answer under load, and Xlib waits for that answer without end.
  execlp("uim-xim", "uim-xim", "--engine=viqr", "--async", static_cast<char*>(nullptr));
  return 3;
}

// The method's files: the installed ones, with a module list of our own
// that names the VIQR method (the system's list may name none).
bool make_uim_files(const std::filesystem::path& dir) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::create_directories(dir, ec);
  for (const auto& f : fs::directory_iterator("/usr/share/uim", ec)) {
    const std::string name = f.path().filename().string();
    if (name != "installed-modules.scm" && name != "loader.scm") fs::create_symlink(f.path(), dir / name, ec);
  }
  std::ofstream(dir / "installed-modules.scm") << "(define installed-im-module-list '(\"viqr\"))\n"
                                                  "(define installed-im-list '(viqr))\n"
                                                  "(define enabled-im-list installed-im-list)\n";
  std::ofstream(dir / "loader.scm") << "(require \"viqr.scm\")\n";
  return fs::exists(dir / "viqr.scm");
}

// Whether an input-method server has announced itself on the root.
bool server_announced(const std::string& display) {
  ::Display* d = XOpenDisplay(display.c_str());
  if (!d) return false;
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  bool found = false;
  if (XGetWindowProperty(d, DefaultRootWindow(d), XInternAtom(d, "XIM_SERVERS", False), 0, 64, False, XA_ATOM,
                         &type, &format, &count, &after, &data) == Success && data) {
    found = count > 0;
    XFree(data);
  }
  XCloseDisplay(d);
  return found;
}

// Composition events as strings: S, U<text>, C<text>, E; the caret, which
// is the server's to place, is only checked to lie within the text.
std::vector<std::u16string> compositions(const RecordingSink& s, int* texts) {
  std::vector<std::u16string> out;
  *texts = 0;
  for (const Event& e : s.events) {
    if (e.type == EventType::Text) ++*texts;
    if (e.type != EventType::Composition) continue;
    switch (e.composition) {
      case CompositionPhase::Start: out.push_back(u"S"); break;
      case CompositionPhase::Update:
        out.push_back(u"U" + e.text);
        EXPECT_TRUE(e.caret >= 0 && size_t(e.caret) <= e.text.size()) << e.caret;
        break;
      case CompositionPhase::Commit: out.push_back(u"C" + e.text); break;
      case CompositionPhase::End: out.push_back(u"E"); break;
    }
  }
  return out;
}

class XimServer : public ::testing::Test {
 protected:
  void SetUp() override {
    if (system("command -v uim-xim >/dev/null 2>&1") != 0) GTEST_SKIP() << "uim-xim is not installed";
    ASSERT_TRUE(port_open());
    ASSERT_TRUE(xvfb_.ok());
    home_ = std::filesystem::temp_directory_path() / ("qe_xim_" + std::to_string(getpid()));
    // A rule-based method (Vietnamese VIQR): "a" then "^" composes "â".
    ASSERT_TRUE(make_uim_files(home_ / "scm"));
    // The server serves the locales of its methods' languages, never C: the
    // test makes itself an English UTF-8 one.
    const std::string locales = (home_ / "locale").string();
    std::filesystem::create_directories(locales);
    test::run_output({"localedef", "-i", "en_US", "-f", "UTF-8", locales + "/en_US.UTF-8"});
    setenv("LOCPATH", locales.c_str(), 1);
    ASSERT_NE(std::setlocale(LC_CTYPE, "en_US.UTF-8"), nullptr);
    server_ = test::spawn_child("uim_xim", {xvfb_.display(), home_.string()});
    ASSERT_GT(server_, 0);
    for (int waited = 0; !server_announced(xvfb_.display()) && waited < 30000; waited += 50) usleep(50 * 1000);
    ASSERT_TRUE(server_announced(xvfb_.display()));
    setenv("XMODIFIERS", "@im=uim", 1);
    display_ = display_open_x11(xvfb_.display().c_str());
    unsetenv("XMODIFIERS");
    ASSERT_TRUE(display_);
    loop_ = std::make_unique<EventLoop>(*display_);
    w_ = display_->create_window(Rect::from_xywh(0, 0, 200, 200), WindowKind::Normal);
    display_->show(w_, ShowCommand::Show);
    RecordingSink sink(display_.get());
    while (loop_->wait(50, sink) > 0) {
    }
  }
  void TearDown() override {
    loop_.reset();
    display_.reset();
    if (server_ > 0) test::wait_child(server_, 0);
    std::setlocale(LC_CTYPE, "C.UTF-8");
    unsetenv("LOCPATH");
    if (!home_.empty()) std::filesystem::remove_all(home_);
  }
  // Types `keys` and collects until `want` compositions and `want_texts` Texts came.
  RecordingSink type(const std::vector<std::string>& keys, size_t want, int want_texts = 0) {
    if (!keys.empty()) {
      std::vector<std::string> argv{"xdotool", "key", "--delay", "30"};
      argv.insert(argv.end(), keys.begin(), keys.end());
      setenv("DISPLAY", xvfb_.display().c_str(), 1);
      test::run_output(argv);
    }
    RecordingSink sink(display_.get());
    int texts = 0;
    for (int waited = 0; (compositions(sink, &texts).size() < want || texts < want_texts) && waited < 20000;
         waited += 20)
      loop_->wait(20, sink);
    loop_->wait(100, sink);
    return sink;
  }
  test::Xvfb xvfb_;
  std::filesystem::path home_;
  pid_t server_ = -1;
  std::unique_ptr<Display> display_;
  std::unique_ptr<EventLoop> loop_;
  WindowId w_ = kNoWindow;
};

TEST_F(XimServer, PreeditUpdatesThenOneCommit) {
  ASSERT_TRUE(display_->ime_available());
  // Shift+Space turns the method on.
  int texts = 0;
  RecordingSink sink = type({"shift+space", "a", "asciicircum", "Return"}, 5);
  EXPECT_EQ(compositions(sink, &texts), (std::vector<std::u16string>{u"S", u"Ua", u"Uâ", u"Câ", u"E"}));
  EXPECT_EQ(texts, 0);
}

TEST_F(XimServer, OurOwnCompleteAndCancelAndTheMethodSwitchedOff) {
  int texts = 0;
  RecordingSink sink = type({"shift+space", "a"}, 2);
  EXPECT_EQ(compositions(sink, &texts), (std::vector<std::u16string>{u"S", u"Ua"}));
  ASSERT_TRUE(display_->ime_complete(w_));
  sink = type({}, 2);
  EXPECT_EQ(compositions(sink, &texts), (std::vector<std::u16string>{u"Ca", u"E"}));
  EXPECT_EQ(texts, 0);  // the server's rest of the reset is not typed again

  sink = type({"o"}, 2);
  EXPECT_EQ(compositions(sink, &texts), (std::vector<std::u16string>{u"S", u"Uo"}));
  ASSERT_TRUE(display_->ime_cancel(w_));
  // The method still holds "o" and commits it on Return; our composition has
  // ended, so it comes as typed text. Waiting for it keeps it out of the next step.
  sink = type({"Return"}, 1, 1);
  EXPECT_EQ(compositions(sink, &texts), (std::vector<std::u16string>{u"E"}));
  EXPECT_EQ(texts, 1);

  // Switched off for the window, keys come as typed text.
  ASSERT_TRUE(display_->ime_enable(w_, false));
  sink = type({"e"}, 0, 1);
  EXPECT_TRUE(compositions(sink, &texts).empty());
  EXPECT_EQ(texts, 1);
  // Enabled but closed, likewise; opened again, it composes.
  ASSERT_TRUE(display_->ime_enable(w_, true));
  ASSERT_TRUE(display_->ime_set_open(w_, false));
  sink = type({"e"}, 0, 1);
  EXPECT_TRUE(compositions(sink, &texts).empty());
  EXPECT_EQ(texts, 1);
  ASSERT_TRUE(display_->ime_set_open(w_, true));
  sink = type({"e"}, 2);
  EXPECT_EQ(compositions(sink, &texts), (std::vector<std::u16string>{u"S", u"Ue"}));
}

TEST_F(XimServer, ServerThatStopsLeavesTypedText) {
  int texts = 0;
  RecordingSink sink = type({"shift+space", "a"}, 2);
  EXPECT_EQ(compositions(sink, &texts), (std::vector<std::u16string>{u"S", u"Ua"}));
  test::wait_child(server_, 0);
  server_ = -1;
  sink = type({}, 1);
  EXPECT_EQ(compositions(sink, &texts), (std::vector<std::u16string>{u"E"}));
  EXPECT_FALSE(display_->ime_available());
  sink = type({"e"}, 0, 1);
  compositions(sink, &texts);
  EXPECT_EQ(texts, 1);
  EXPECT_TRUE(display_->ime_cancel(w_));
}

}  // namespace
}  // namespace qe::platform
