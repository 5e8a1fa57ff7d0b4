// The clipboard's text: in memory, and on an Xvfb between real processes
// (ours on both sides, or a plain X client playing a good or a bad owner).
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "platform/display.h"
#include "platform/event_loop.h"
#include "tests/platform/display_util.h"
#include "tests/support/child.h"
#include "tests/support/xvfb.h"

// X's headers come last: they define macros with common names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace qe::platform {
namespace {

using test::RecordingSink;
using test::Xvfb;

const std::u16string kSmall = u"a\r\nb\u20ac";

// About 1 MiB of UTF-16 with line ends, accents and a surrogate pair.
std::u16string large_text() {
  std::u16string s;
  for (int i = 0; s.size() < (size_t(1) << 20); ++i) s += u"line " + std::u16string(1, char16_t(u'0' + i % 10)) + u" \u00fc\u20ac\U0001F600\r\n";
  return s;
}

std::u16string text_of(const std::string& mode) { return mode == "large" ? large_text() : kSmall; }

// ---------------------------------------------------------------------------
// The other processes.

// Ours: takes the clipboard and serves it until killed.
QE_CHILD(clip_owner) {
  auto d = display_open_x11(argv[0]);
  if (!d || !d->clipboard_set_text(text_of(argv[1]))) return 2;
  EventLoop loop(*d);
  RecordingSink sink;
  for (int i = 0; i < 600; ++i) loop.wait(100, sink);
  return 0;
}

// Ours: reads the clipboard once; 0 when it holds the text expected.
QE_CHILD(clip_reader) {
  auto d = display_open_x11(argv[0]);
  if (!d) return 2;
  auto text = d->clipboard_text(5000);
  if (!text) return 3;
  return *text == text_of(argv[1]) ? 0 : 1;
}

// A plain X client owning CLIPBOARD, good or bad:
//   invalid_utf8  UTF8_STRING with bytes that are not UTF-8
//   latin1_only   refuses UTF8_STRING, gives STRING in Latin-1
//   incr_big      announces INCR of 17 MiB
//   incr_stream   announces INCR of 1 MiB, then sends more than 16 MiB
//   incr_dies     announces INCR, sends one chunk and ends
QE_CHILD(raw_owner) {
  ::Display* x = XOpenDisplay(argv[0]);
  if (!x) return 2;
  const std::string mode = argv[1];
  const Atom clipboard = XInternAtom(x, "CLIPBOARD", False), utf8 = XInternAtom(x, "UTF8_STRING", False),
             incr = XInternAtom(x, "INCR", False);
  const ::Window w = XCreateSimpleWindow(x, DefaultRootWindow(x), 0, 0, 1, 1, 0, 0, 0);
  XSetSelectionOwner(x, clipboard, w, CurrentTime);
  XSync(x, False);
  const std::string chunk(200000, 'a');
  size_t sent = 0;
  ::Window requestor = 0;
  Atom property = 0;
  for (;;) {
    XEvent ev;
    XNextEvent(x, &ev);
    if (ev.type == SelectionRequest) {
      const XSelectionRequestEvent& r = ev.xselectionrequest;
      XEvent reply{};
      reply.xselection = {SelectionNotify, 0, True, x, r.requestor, r.selection, r.target, None, r.time};
      if (mode == "invalid_utf8" && r.target == utf8) {
        const char bytes[] = "a\xff" "b\xc3(\xe2\x82";  // stray byte, broken pair, cut-off sequence
        XChangeProperty(x, r.requestor, r.property, utf8, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(bytes), int(sizeof bytes - 1));
        reply.xselection.property = r.property;
      } else if (mode == "latin1_only" && r.target == XA_STRING) {
        XChangeProperty(x, r.requestor, r.property, XA_STRING, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>("caf\xe9"), 4);
        reply.xselection.property = r.property;
      } else if (mode.rfind("incr", 0) == 0 && r.target == utf8) {
        const long announced = mode == "incr_big" ? (17L << 20) : (1L << 20);
        XSelectInput(x, r.requestor, PropertyChangeMask);
        XChangeProperty(x, r.requestor, r.property, incr, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&announced), 1);
        reply.xselection.property = r.property;
        requestor = r.requestor, property = r.property;
      }
      XSendEvent(x, r.requestor, False, NoEventMask, &reply);
      XFlush(x);
    } else if (ev.type == PropertyNotify && ev.xproperty.window == requestor && ev.xproperty.atom == property &&
               ev.xproperty.state == PropertyDelete && mode != "incr_big") {
      const bool more = mode == "incr_stream" ? sent < (size_t(17) << 20) : sent == 0;
      if (!more && mode == "incr_dies") _exit(0);  // the connection goes mid-transfer
      const int n = more ? int(chunk.size()) : 0;
      XChangeProperty(x, requestor, property, utf8, 8, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(chunk.data()), n);
      XFlush(x);
      sent += size_t(n);
    }
  }
}

// ---------------------------------------------------------------------------

TEST(ClipboardMemory, SetAndReadGiveBackTheSameText) {
  auto d = display_open_memory();
  EXPECT_FALSE(d->clipboard_has_text());
  EXPECT_FALSE(d->clipboard_text());
  ASSERT_TRUE(d->clipboard_set_text(kSmall));
  EXPECT_TRUE(d->clipboard_has_text());
  EXPECT_EQ(d->clipboard_text(), kSmall);
}

// The limit is the text's UTF-8 length, the form it travels in.
TEST(ClipboardMemory, TextsAboveSixteenMebibytesAreRefusedAndTheOldTextStays) {
  struct Case {
    const char* what;
    std::u16string text;
    bool taken;
  };
  const size_t limit = kMaxClipboardBytes;
  const Case cases[] = {
      {"exactly the limit", std::u16string(limit, u'a'), true},
      {"one byte more", std::u16string(limit + 1, u'a'), false},
      {"few units, many bytes", std::u16string(limit / 3 + 1, u'\u20ac'), false},
  };
  for (const Case& c : cases) {
    auto d = display_open_memory();
    ASSERT_TRUE(d->clipboard_set_text(u"before"));
    EXPECT_EQ(d->clipboard_set_text(c.text), c.taken) << c.what;
    EXPECT_EQ(d->clipboard_text(), c.taken ? c.text : u"before") << c.what;
  }
}

class ClipboardX11 : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { xvfb_ = new Xvfb(); }
  static void TearDownTestSuite() {
    delete xvfb_;
    xvfb_ = nullptr;
  }
  void SetUp() override {
    ASSERT_TRUE(xvfb_->ok());
    x_ = XOpenDisplay(xvfb_->display().c_str());
    ASSERT_TRUE(x_);
    clipboard_ = XInternAtom(x_, "CLIPBOARD", False);
    display_ = display_open_x11(xvfb_->display().c_str());
    ASSERT_TRUE(display_);
    loop_ = std::make_unique<EventLoop>(*display_);
  }
  void TearDown() override {
    if (child_ > 0) {
      ::kill(child_, SIGKILL);
      test::wait_child(child_);
    }
    loop_.reset();
    display_.reset();
    // Every owner of the test is gone: the next starts without one.
    for (int i = 0; i < 500 && owner() != None; ++i) usleep(10000);
    if (x_) XCloseDisplay(x_);
  }
  ::Window owner() { return XGetSelectionOwner(x_, clipboard_); }
  // Starts a child that takes the clipboard, and waits (a bounded time)
  // until it has.
  void start_owner(const char* child, const std::string& mode) {
    child_ = test::spawn_child(child, {xvfb_->display(), mode});
    ASSERT_GT(child_, 0);
    for (int i = 0; i < 1000 && owner() == None; ++i) usleep(10000);
    ASSERT_NE(owner(), None);
  }
  // Pumps our loop until the child ends; its exit code.
  int pump_until_exit(pid_t pid) {
    RecordingSink sink(display_.get());
    for (int i = 0; i < 300; ++i) {
      int status = 0;
      if (waitpid(pid, &status, WNOHANG) == pid) return test::exit_code(status);
      loop_->wait(50, sink);
    }
    ::kill(pid, SIGKILL);
    return test::exit_code(test::wait_child(pid));
  }

  static Xvfb* xvfb_;
  ::Display* x_ = nullptr;
  Atom clipboard_ = 0;
  std::unique_ptr<Display> display_;
  std::unique_ptr<EventLoop> loop_;
  pid_t child_ = -1;
};
Xvfb* ClipboardX11::xvfb_ = nullptr;

TEST_F(ClipboardX11, AnotherProcessesTextArrivesUnchanged) {
  for (const char* mode : {"small", "large"}) {  // large: through INCR
    start_owner("clip_owner", mode);
    auto text = display_->clipboard_text(5000);
    ASSERT_TRUE(text) << mode;
    EXPECT_TRUE(*text == text_of(mode)) << mode << ": " << text->size() << " units";
    EXPECT_TRUE(display_->clipboard_has_text()) << mode;
    ::kill(child_, SIGKILL);
    test::wait_child(child_);
    child_ = -1;
    for (int i = 0; i < 500 && owner() != None; ++i) usleep(10000);
  }
}

TEST_F(ClipboardX11, OurTextArrivesUnchangedInAnotherProcess) {
  for (const char* mode : {"small", "large"}) {
    ASSERT_TRUE(display_->clipboard_set_text(text_of(mode)));
    const pid_t reader = test::spawn_child("clip_reader", {xvfb_->display(), mode});
    ASSERT_GT(reader, 0);
    EXPECT_EQ(pump_until_exit(reader), 0) << mode;
  }
}

// Timeout 0: anything but the answer from memory would come too late.
TEST_F(ClipboardX11, OurOwnTextIsReadFromMemory) {
  ASSERT_TRUE(display_->clipboard_set_text(kSmall));
  EXPECT_EQ(owner() != None, true);
  EXPECT_EQ(display_->clipboard_text(0), kSmall);
  EXPECT_TRUE(display_->clipboard_has_text());
}

TEST_F(ClipboardX11, WithoutAnOwnerThereIsNoText) {
  ASSERT_EQ(owner(), None);
  EXPECT_FALSE(display_->clipboard_text());
  EXPECT_FALSE(display_->clipboard_has_text());
}

// Another client's answers are outside input.
TEST_F(ClipboardX11, WhatABadOrOddOwnerGivesIsCheckedOnTheWayIn) {
  struct Case {
    const char* mode;
    int timeout_ms;
    std::optional<std::u16string> want;
  };
  const Case cases[] = {
      {"invalid_utf8", 5000, u"a\ufffdb\ufffd(\ufffd"},
      {"latin1_only", 5000, u"caf\u00e9"},
      {"incr_big", 5000, std::nullopt},
      {"incr_stream", 20000, std::nullopt},
      {"incr_dies", 1000, std::nullopt},  // ends at its timeout
  };
  for (const Case& c : cases) {
    start_owner("raw_owner", c.mode);
    EXPECT_EQ(display_->clipboard_text(c.timeout_ms), c.want) << c.mode;
    ::kill(child_, SIGKILL);
    test::wait_child(child_);
    child_ = -1;
    for (int i = 0; i < 500 && owner() != None; ++i) usleep(10000);
  }
}

// What our owner answers each target with, read as a plain client reads it.
TEST_F(ClipboardX11, OurOwnerAnswersEachTextTarget) {
  ASSERT_TRUE(display_->clipboard_set_text(kSmall));
  const ::Window w = XCreateSimpleWindow(x_, DefaultRootWindow(x_), 0, 0, 1, 1, 0, 0, 0);
  const Atom prop = XInternAtom(x_, "TEST_PROP", False);
  auto convert = [&](const char* target, Atom* type) {
    XConvertSelection(x_, clipboard_, XInternAtom(x_, target, False), prop, w, CurrentTime);
    XFlush(x_);
    RecordingSink sink(display_.get());
    XEvent ev{};
    bool got = false;
    for (int i = 0; i < 200 && !got; ++i) {
      loop_->wait(20, sink);
      got = XCheckTypedWindowEvent(x_, w, SelectionNotify, &ev);
    }
    std::string out = "(no answer)";
    if (!got || ev.xselection.property == None) return out;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    XGetWindowProperty(x_, w, prop, 0, 1 << 20, True, AnyPropertyType, type, &format, &count, &after, &data);
    out.clear();
    for (unsigned long i = 0; data && i < count; ++i) {
      if (format == 32) {
        char* name = XGetAtomName(x_, Atom(reinterpret_cast<long*>(data)[i]));
        out += std::string(name) + " ";
        XFree(name);
      } else {
        out += char(data[i]);
      }
    }
    if (data) XFree(data);
    return out;
  };
  struct Case {
    const char* target;
    std::string want;
    const char* type;
  };
  const Case cases[] = {
      {"TARGETS", "TARGETS UTF8_STRING text/plain;charset=utf-8 STRING ", "ATOM"},
      {"UTF8_STRING", "a\r\nb\xe2\x82\xac", "UTF8_STRING"},
      {"text/plain;charset=utf-8", "a\r\nb\xe2\x82\xac", "text/plain;charset=utf-8"},
      {"STRING", "a\r\nb?", "STRING"},
      {"image/png", "(no answer)", nullptr},
  };
  for (const Case& c : cases) {
    Atom type = None;
    EXPECT_EQ(convert(c.target, &type), c.want) << c.target;
    if (c.type) {
      EXPECT_EQ(type, XInternAtom(x_, c.type, False)) << c.target;
    }
  }
}

// A read takes only the clipboard's traffic: what else arrived meanwhile is
// delivered afterwards, and wakes a loop that waits.
TEST_F(ClipboardX11, EventsArrivingDuringAReadStayQueued) {
  const WindowId w = display_->create_window(Rect::from_xywh(100, 100, 200, 100), WindowKind::Normal);
  display_->show(w, ShowCommand::Show);
  {
    RecordingSink sink(display_.get());
    while (loop_->wait(50, sink) > 0) {
    }
  }
  start_owner("clip_owner", "small");
  XWarpPointer(x_, None, DefaultRootWindow(x_), 0, 0, 0, 0, 150, 140);
  XSync(x_, False);  // the motion is on its way before the read begins
  ASSERT_EQ(display_->clipboard_text(5000), kSmall);
  // The motion may sit in Xlib's queue now, where the socket shows nothing.
  pollfd p{display_->fd(), POLLIN, 0};
  EXPECT_EQ(poll(&p, 1, 0), 1);
  RecordingSink sink(display_.get());
  EXPECT_TRUE(test::wait_for(*loop_, sink, EventType::PointerMove));
  for (const Event& e : sink.events)
    if (e.type == EventType::PointerMove) {
      EXPECT_EQ(e.screen, (Point{150, 140}));
    }
}

}  // namespace
}  // namespace qe::platform
