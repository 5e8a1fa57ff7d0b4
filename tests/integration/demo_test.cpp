// The demonstration panel against the real server: the picture of "-once"
// shows the window, its caption band, texts and button where the resource
// puts them; the program reacts to the events of its panel; and neither a
// process nor a shared object of its run is left behind, whether it ends by
// itself, on the close event or on an interrupt.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "library/connection/connect.h"
#include "library/events/events.h"
#include "library/images/bitmap.h"
#include "platform/clock.h"
#include "platform/process.h"
#include "platform/runtime_dir.h"
#include "tests/server/server_support.h"
#include "tests/support/fixtures.h"
#include "tools/demo/demo_panel.h"

namespace {

using namespace qe::demo;

std::string demo_binary() { return QE_BINARY_DIR "/bin/qe_demo"; }

// Names in the runtime directory of every demo run started by this test process.
std::vector<std::string> demo_objects() {
  const char* ns = std::getenv("QE_NAMESPACE");
  return qe::platform::runtime_files(qe::platform::namespace_prefix(ns ? ns : "") + "demo");
}

// The number a line "qe_demo: <before><number>" carries, -1 without such a line.
long number_after(const std::string& output, const std::string& before) {
  std::smatch m;
  if (!std::regex_search(output, m, std::regex("qe_demo: " + before + "(-?[0-9]+)"))) return -1;
  return std::stol(m[1]);
}

long server_pid(const std::string& out) { return number_after(out, "connected to display \"[^\"]+\" as task [0-9]+, server pid "); }

struct Rgb {
  int r = -1, g = -1, b = -1;
  friend bool operator==(const Rgb&, const Rgb&) = default;
  int sum() const { return r + g + b; }
};

std::ostream& operator<<(std::ostream& o, const Rgb& c) { return o << '(' << c.r << ',' << c.g << ',' << c.b << ')'; }

// A PNG read with the library's reader; points count from the top left.
class Picture {
 public:
  explicit Picture(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    const std::vector<char> bytes{std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
    ok_ = !bytes.empty() && qe_read_png(bytes.data(), long(bytes.size()), &image_) == 1 && image_.bit_count >= 24;
  }
  ~Picture() { qe_read_png(nullptr, 0, &image_); }
  Picture(const Picture&) = delete;
  Picture& operator=(const Picture&) = delete;

  bool ok() const { return ok_; }
  int width() const { return image_.width; }
  int height() const { return image_.height; }
  Rgb at(int x, int y) const {
    if (!ok_ || x < 0 || y < 0 || x >= image_.width || y >= image_.height) return {};
    const uint8_t* p = image_.rows[y] + size_t(x) * size_t(image_.bit_count / 8);
    return {p[2], p[1], p[0]};  // the reader gives blue, green, red
  }
  // Points of the box (window client coordinates) whose colour is not `c`.
  int count_other(const PanelBox& b, const Rgb& c) const {
    int n = 0;
    for (int y = b.top; y < b.top + b.height; ++y)
      for (int x = b.x; x < b.x + b.width; ++x) n += !(client(x, y) == c);
    return n;
  }
  int count_darker(const PanelBox& b, int below) const {
    int n = 0;
    for (int y = b.top; y < b.top + b.height; ++y)
      for (int x = b.x; x < b.x + b.width; ++x) n += client(x, y).sum() < below;
    return n;
  }
  // The panel sits in the middle of the screen.
  Rgb client(int x, int y) const {
    return at((width() - kPanelWidth) / 2 + x, (height() - kPanelHeight) / 2 + y);
  }

 private:
  image_buffer image_{};
  bool ok_ = false;
};

PanelBox inside(const PanelBox& b, int by) { return {b.x + by, b.top + by, b.width - 2 * by, b.height - 2 * by}; }

class Demo : public ::testing::Test {
 protected:
  // A private display: the demo must not join one of the environment.
  void SetUp() override { unsetenv("QEDISPLAY"); }
  void TearDown() override { EXPECT_EQ(demo_objects(), std::vector<std::string>{}); }
  qe::test::TempDir dir_;
};

TEST_F(Demo, OnceDrawsThePanelIntoAPictureAndLeavesNothingBehind) {
  const std::string png = dir_.file("panel.png");
  qe::test::Captured run = qe::test::run_capture({demo_binary(), "-once", "-picture=" + png}, {}, 30000);
  ASSERT_EQ(run.exit_code, 0) << run.output;
  const std::string& out = run.output;
  EXPECT_NE(out.find("qe_demo: picture " + png + "\n"), std::string::npos) << out;
  const long server = server_pid(out);
  ASSERT_GT(server, 0) << out;
  EXPECT_FALSE(qe::platform::process_alive(pid_t(server)));
  EXPECT_GT(number_after(out, "server [0-9]+ stopped, "), 0) << out;

  Picture p(png);
  ASSERT_TRUE(p.ok());
  EXPECT_EQ(p.width(), 640);
  EXPECT_EQ(p.height(), 480);
  const Rgb screen = p.at(2, 2);
  // The window's colour where nothing stands, the same at two places.
  const Rgb window = p.client(kPanelWidth - 6, kPanelHeight - 6);
  EXPECT_NE(window, screen);
  EXPECT_EQ(p.client(kPanelWidth - 6, kButtonBox.top + 4), window);
  // The caption band: dark blue across the top, its text in white.
  const Rgb band = p.client(kPanelWidth - 4, 4);
  EXPECT_EQ(band, (Rgb{0, 76, 153}));
  EXPECT_GT(p.count_other({0, 0, 250, kTitleBox.height}, band), 200);
  // The button: its frame and its label darker than the window.
  EXPECT_GT(p.count_other({kButtonBox.x, kButtonBox.top, kButtonBox.width, 1}, window), kButtonBox.width / 2);
  EXPECT_GT(p.count_darker(inside(kButtonBox, 3), 200), 30);
  // The switch: its label and its box.
  EXPECT_GT(p.count_other(kSwitchBox, window), 100);
  // The texts: the hint, the label, the footer in the server's bitmap face.
  EXPECT_GT(p.count_other(kHintBox, window), 100);
  EXPECT_GT(p.count_other(kFieldLabelBox, window), 50);
  EXPECT_GT(p.count_other(kFooterBox, window), 100);
  // The edit field: white with its value, 12.5, in it.
  const PanelBox field = inside(kFieldBox, 3);
  EXPECT_EQ(p.client(field.x + field.width - 4, field.top + field.height / 2), (Rgb{255, 255, 255}));
  EXPECT_GT(p.count_darker({field.x, field.top, 40, field.height}, 200), 20);
  // The status box: white with "Ready." in it.
  const PanelBox status = inside(kStatusBox, 3);
  EXPECT_EQ(p.client(status.x + status.width - 4, status.top + status.height / 2), (Rgb{255, 255, 255}));
  EXPECT_GT(p.count_darker(status, 200), 20);
}

// The program in its event loop on a display the test runs, sent the events
// the server sends for its button, switch, edit field and close box.
class DemoEvents : public Demo {
 protected:
  void SetUp() override {
    display_ = qe::test::unique_display("dmev");
    server_ = std::make_unique<qe::test::ServerGuard>(display_, std::vector<std::string>{"-vga=640x480"});
    qe::test::AreaView ready;
    ASSERT_TRUE(ready.open(display_));
    log_ = dir_.file("demo.txt");
    demo_ = qe::test::start_process({demo_binary(), "-hold", "-picture=" + dir_.file("shot.png")},
                                    {{"QEDISPLAY", display_}}, log_);
    ASSERT_GT(demo_, 0);
    ASSERT_TRUE(wait_for("waiting for the panel's events", 1)) << output();
    setenv("QEDISPLAY", display_.c_str(), 1);
    char name[] = "demo_sender";
    char* argv[] = {name, nullptr};
    ASSERT_GE(qe_init_appl(1, argv), 1);
  }
  void TearDown() override {
    qe_deinit_appl();
    if (demo_ > 0 && qe::platform::process_alive(demo_)) kill(demo_, SIGKILL);
    if (demo_ > 0) qe::test::wait_child(demo_, 5000);
    server_.reset();
    unsetenv("QEDISPLAY");
  }
  std::string output() const { return qe::test::slurp(log_); }
  size_t count(const std::string& what) const {
    const std::string out = output();
    size_t n = 0;
    for (size_t at = out.find(what); at != std::string::npos; at = out.find(what, at + 1)) ++n;
    return n;
  }
  bool wait_for(const std::string& what, size_t times) const {
    for (int waited = 0; waited < 20000; waited += 10) {
      if (count(what) >= times) return true;
      qe::platform::sleep_ms(10);
    }
    return false;
  }
  // An event of the panel's tree as the server queues it.
  void send(int code, int key) {
    Qe_event e;
    std::memset(&e, 0xff, sizeof e);
    e.object = code;
    e.rsc = 0;
    e.tree = code < 0 ? -1 : kPanelTree;
    e.button = key;
    e.doubleclick = 0;  // its low half shares a word with the resource
    e.from = -1;
    ASSERT_GE(qe_send_task_event_ext(demo_, &e), 0);
  }

  std::string display_;
  std::unique_ptr<qe::test::ServerGuard> server_;
  std::string log_;
  pid_t demo_ = -1;
};

TEST_F(DemoEvents, ButtonSwitchAndFieldChangeTheStatusAndTheCloseEventEndsTheProgram) {
  constexpr int kMouseLeft = QE_MOUSE_L, kReturn = 13;
  struct Step {
    int code, key;
    const char* status;  // null: the event changes nothing
  };
  const Step steps[] = {
      {kButton, kMouseLeft, "Pump started: button pressed 1 time."},
      {kButton, kMouseLeft, "Pump started: button pressed 2 times."},
      // The server toggles the switch before it reports it: this one it did not.
      {kSwitch, kMouseLeft, "Valve open: off."},
      {kField, '4', nullptr},  // a typed key: the field tells its change
      {kField, kReturn, "Set point entered: 12.5"},
      {kHint, kMouseLeft, nullptr},  // objects without a reaction
  };
  size_t pictures = count("qe_demo: picture ");
  size_t statuses = 0;
  for (const Step& s : steps) {
    SCOPED_TRACE(s.status ? s.status : "no change");
    send(s.code, s.key);
    if (!s.status) continue;
    ASSERT_TRUE(wait_for(std::string("qe_demo: status \"") + s.status + "\"\n", 1)) << output();
    EXPECT_EQ(count("qe_demo: status "), ++statuses) << output();
    ASSERT_TRUE(wait_for("qe_demo: picture ", ++pictures)) << output();
  }
  // The last picture shows the longer status text.
  Picture p(dir_.file("shot.png"));
  ASSERT_TRUE(p.ok());
  const PanelBox status = inside(kStatusBox, 3);
  EXPECT_GT(p.count_darker({status.x + 60, status.top, 100, status.height}, 200), 20);

  send(-8, 0);
  EXPECT_EQ(qe::test::exit_code(qe::test::wait_child(demo_, 10000)), 0) << output();
  EXPECT_NE(output().find("qe_demo: window closed (event -8)"), std::string::npos) << output();
  EXPECT_EQ(count("qe_demo: status "), statuses) << output();
  demo_ = -1;
  EXPECT_TRUE(server_->running());  // a joined display stays up
}

TEST_F(Demo, AnInterruptEndsTheServerAndRemovesTheObjects) {
  std::string log = dir_.file("demo.txt");
  pid_t demo = qe::test::start_process({demo_binary(), "-hold", "-picture=" + dir_.file("p.png")}, {}, log);
  ASSERT_GT(demo, 0);
  std::string out;
  for (int waited = 0; waited < 20000 && out.find("waiting for the panel's events") == std::string::npos;
       waited += 20) {
    qe::platform::sleep_ms(20);
    out = qe::test::slurp(log);
  }
  const long server = server_pid(out);
  ASSERT_GT(server, 0) << out;
  EXPECT_TRUE(qe::platform::process_alive(pid_t(server)));
  EXPECT_FALSE(demo_objects().empty());

  kill(demo, SIGINT);
  int status = qe::test::wait_child(demo, 10000);
  EXPECT_EQ(qe::test::exit_code(status), -1000 - SIGINT) << qe::test::slurp(log);
  EXPECT_FALSE(qe::platform::process_alive(pid_t(server)));
}

}  // namespace
