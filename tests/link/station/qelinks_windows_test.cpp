// When the QeLinkS program shows its status window: a real station with the
// installation's RSC/QeLinkS against a local Sarvint9 on the memory display,
// the test process playing QeLinkC on loopback and reading the server's
// window list as a client of its own.
#include <sys/stat.h>

#include <chrono>

#include "library/events/events.h"
#include "library/objects/windows.h"
#include "tests/link/station/qelinks_peer.h"
#include "tests/support/poll.h"
#include "tests/support/xvfb.h"

namespace qe::link {
namespace {

using Clock = std::chrono::steady_clock;
constexpr int kStatusWindow = 14;

class Windows {
 public:
  explicit Windows(Rig& rig) : rig_(rig) {
    // The stations find RSC/QeLinkS of the build beside their installation.
    ::symlink(QE_BINARY_DIR "/RSC", (rig.install() + "/RSC").c_str());
    setenv("QEDISPLAY", rig.display().c_str(), 1);
    connected_ = test::connect_as("probe") > 0;
  }
  ~Windows() {
    if (connected_) qe_deinit_appl();
  }
  bool ready() const { return connected_; }

  // The user's answer in the station's dialog, as the button's event.
  static bool press(pid_t pid, int32_t code) {
    Qe_event e;
    std::memset(&e, 0xff, sizeof e);
    e.object = code;
    e.flags = 0;
    e.from = qe_getpid();
    return qe_send_task_event_ext(pid, &e) >= 0;
  }
  int task_of(pid_t pid) {
    for (int32_t i = 1; i < rig_.area().tasks(); ++i)
      if (rig_.area().entry(i)->pid == pid && rig_.area().entry(i)->registration_tick) return i;
    return -1;
  }
  // Windows of tree `tree` the station `pid` has open.
  int open(pid_t pid, int tree = kStatusWindow) {
    const int task = task_of(pid);
    if (task < 0) return 0;
    std::vector<qe_window_stack_rec> recs(64);
    const int n = qe_get_window_stack(recs.data(), int(recs.size()), 0);
    int found = 0;
    for (int i = 0; i < n; ++i)
      if (recs[size_t(i)].word[8] == task && (tree < 0 || recs[size_t(i)].word[5] == tree)) ++found;
    return found;
  }

 private:
  Rig& rig_;
  bool connected_ = false;
};

TEST(QeLinkSWindows, AnAttemptAcceptedSoonNeverOpensTheWindow) {
  Rig rig;
  ASSERT_TRUE(rig.ready());
  Windows windows(rig);
  ASSERT_TRUE(windows.ready());
  Port port;
  port.listen();
  const auto started = Clock::now();
  const pid_t pid = rig.start({"-host=127.0.0.1", port_arg(port), "-debug"});
  const int s = into_session(rig, port, pid);
  ASSERT_GE(s, 0);
  // On a machine too busy to reach the session within the window's delay the
  // window is due, and this case does not apply.
  const bool soon = Clock::now() - started < std::chrono::milliseconds(1200);
  // Keep-alive after 5 s of silence: the session ran well beyond 1,500 ms.
  EXPECT_EQ(take(s, 16).size(), 16u);
  if (soon) EXPECT_EQ(windows.open(pid), 0);
  give(s, frame(217));
  EXPECT_EQ(rig.finish(), 0);
  ::close(s);
}

TEST(QeLinkSWindows, ALateObjectServerOpensItAfterASecondAndAHalfAndTheSessionHidesIt) {
  Rig rig;
  ASSERT_TRUE(rig.ready());
  Windows windows(rig);
  ASSERT_TRUE(windows.ready());
  Port port;
  const auto started = Clock::now();
  const pid_t pid = rig.start({"-host=127.0.0.1", port_arg(port), "-t=0", "-debug"});
  ASSERT_TRUE(test::poll_for([&] { return windows.open(pid) == 1; }, std::chrono::seconds(30)));
  EXPECT_GE(Clock::now() - started, std::chrono::milliseconds(1500));
  port.listen();
  const int s = into_session(rig, port, pid);
  ASSERT_GE(s, 0);
  // Shown 5,000 ms, then gone while the session runs.
  EXPECT_TRUE(test::poll_for([&] { return windows.open(pid) == 0; }, std::chrono::seconds(30)));
  EXPECT_NE(rig.output().find("Status text 17"), std::string::npos);
  give(s, frame(217));
  EXPECT_EQ(rig.finish(), 0);
  ::close(s);
}

TEST(QeLinkSWindows, NoMessagesNeverOpensIt) {
  Rig rig;
  ASSERT_TRUE(rig.ready());
  Windows windows(rig);
  ASSERT_TRUE(windows.ready());
  Port port;
  const auto started = Clock::now();
  const pid_t pid = rig.start({"-host=127.0.0.1", port_arg(port), "-t=0", "-nomsg", "-debug"});
  // Attempts go on well past the moment the window would be due.
  for (size_t n = 1; Clock::now() - started < std::chrono::milliseconds(2500); ++n)
    ASSERT_TRUE(rig.await_output("Try to connect again", n));
  EXPECT_EQ(windows.open(pid, -1), 0);
}

TEST(QeLinkSWindows, ARefusalWaitsInTheWindowUntilTheMessageTimeEnds) {
  Rig rig;
  ASSERT_TRUE(rig.ready());
  Windows windows(rig);
  ASSERT_TRUE(windows.ready());
  Port port;
  const pid_t pid = rig.start({"-host=127.0.0.1", port_arg(port), "-msg_time=2", "-debug"});
  ASSERT_TRUE(test::poll_for([&] { return windows.open(pid) == 1; }, std::chrono::seconds(30)));
  const auto shown = Clock::now();
  EXPECT_EQ(rig.finish(), 1);
  EXPECT_GE(Clock::now() - shown, std::chrono::milliseconds(1500));
  EXPECT_NE(rig.output().find("Status text 29: 127.0.0.1"), std::string::npos) << rig.output();
}

constexpr int kLoginWindow = 11;

Bytes login_reply() {
  Bytes b = accept_reply();
  b[1] = 'l';
  return b;
}

// A station that connected and was asked to log in, its dialog open.
struct Login {
  Rig rig;
  Windows windows{rig};
  Port port;
  pid_t pid = -1;
  int s = -1;
  explicit Login(std::vector<std::string> more = {}) {
    port.listen();
    std::vector<std::string> args{"-host=127.0.0.1", port_arg(port), "-debug"};
    args.insert(args.end(), more.begin(), more.end());
    pid = rig.start(args);
    s = port.take();
    read_request(s);
    give(s, login_reply());
  }
  ~Login() {
    if (s >= 0) ::close(s);
  }
  bool dialog_open(int tree = kLoginWindow, int n = 1) {
    return test::poll_for([&] { return windows.open(pid, tree) == n; }, std::chrono::seconds(30));
  }
};

TEST(QeLinkSLogin, CancelWritesKillAndEndsWithoutASession) {
  Login l;
  ASSERT_TRUE(l.windows.ready());
  ASSERT_TRUE(l.dialog_open());
  ASSERT_TRUE(Windows::press(l.pid, QE_CANCEL_BOX));
  const Bytes kill = take(l.s, 4);
  EXPECT_EQ(std::string(kill.begin(), kill.end()), "KILL");
  EXPECT_EQ(l.rig.finish(), 0);
  EXPECT_EQ(l.rig.output().find("Connected"), std::string::npos) << l.rig.output();
}

TEST(QeLinkSLogin, ARefusalKeepsTheDialogAndTheNextAnswerConnects) {
  Login l;
  ASSERT_TRUE(l.windows.ready());
  ASSERT_TRUE(l.dialog_open());
  ASSERT_TRUE(Windows::press(l.pid, QE_OK_BOX));
  // Empty fields make an empty line; the object server refuses it.
  const std::string line = "login:,;";
  const Bytes first = take(l.s, line.size());
  EXPECT_EQ(std::string(first.begin(), first.end()), line);
  give(l.s, {'o', 'l'});
  // The refusal's box stands over the login window, which stays.
  ASSERT_TRUE(l.dialog_open(-1, 2));
  EXPECT_EQ(l.windows.open(l.pid, kLoginWindow), 1);
  ASSERT_TRUE(Windows::press(l.pid, QE_OK_BOX));
  ASSERT_TRUE(l.dialog_open(-1, 1));
  EXPECT_EQ(l.windows.open(l.pid, kLoginWindow), 1);
  ASSERT_TRUE(Windows::press(l.pid, QE_OK_BOX));
  const Bytes second = take(l.s, line.size());
  EXPECT_EQ(std::string(second.begin(), second.end()), line);
  give(l.s, {'o', 'k'});
  EXPECT_TRUE(l.rig.await_text(l.pid, "connected"));
  EXPECT_EQ(l.windows.open(l.pid, kLoginWindow), 0);
  give(l.s, frame(217));
  EXPECT_EQ(l.rig.finish(), 0);
}

TEST(QeLinkSLogin, SilenceAfterTheLineRefusesTheLogin) {
  Login l({"-msg_time=1"});
  ASSERT_TRUE(l.windows.ready());
  ASSERT_TRUE(l.dialog_open());
  ASSERT_TRUE(Windows::press(l.pid, QE_OK_BOX));
  const auto sent = Clock::now();
  EXPECT_EQ(take(l.s, 8).size(), 8u);
  // A refusal, not a cancel: the attempt ends as failed.
  EXPECT_EQ(l.rig.finish(), 1);
  EXPECT_GE(Clock::now() - sent, std::chrono::milliseconds(4500));
  EXPECT_NE(l.rig.output().find("Login failed"), std::string::npos) << l.rig.output();
  EXPECT_EQ(l.rig.output().find("Connected"), std::string::npos);
}

// Keys through XTEST into the server's X windows.
void keys(const std::vector<std::string>& words) {
  std::vector<std::string> argv{"xdotool"};
  argv.insert(argv.end(), words.begin(), words.end());
  test::run_output(argv);
}

std::string x_window_named(const std::string& name) {
  const std::string ids = test::run_output({"xdotool", "search", "--name", "^" + name});
  return ids.substr(0, ids.find('\n'));
}

TEST(QeLinkSLoginX, TypedCredentialsWithARefusalInBetween) {
  test::Xvfb xvfb;
  if (!xvfb.ok()) GTEST_SKIP() << "no Xvfb";
  Rig rig({{"DISPLAY", xvfb.display()}});
  ASSERT_TRUE(rig.ready());
  Windows windows(rig);
  ASSERT_TRUE(windows.ready());
  setenv("DISPLAY", xvfb.display().c_str(), 1);
  Port port;
  port.listen();
  const pid_t pid = rig.start({"-host=127.0.0.1", port_arg(port), "-user=op", "-debug"});
  const int s = port.take();
  ASSERT_GE(s, 0);
  read_request(s);
  give(s, login_reply());
  ASSERT_TRUE(test::poll_for([&] { return windows.open(pid, kLoginWindow) == 1; }, std::chrono::seconds(30)));
  std::string login;
  ASSERT_TRUE(test::poll_for([&] { return !(login = x_window_named("Login")).empty(); }, std::chrono::seconds(30)))
      << test::run_output({"xwininfo", "-root", "-tree"});
  keys({"windowactivate", "--sync", login});
  // The user and RETURN: on to the password, OK the default.
  keys({"type", "--delay", "40", "op"});
  keys({"key", "Return"});
  keys({"type", "--delay", "40", "wrong"});
  keys({"key", "Return"});
  const std::string wrong = "login:op,wrong;";
  Bytes got = take(s, wrong.size());
  EXPECT_EQ(std::string(got.begin(), got.end()), wrong);
  give(s, {'o', 'l'});
  // The refusal's box; its OK brings back the login window, the password
  // emptied and the user field taking the keys.
  ASSERT_TRUE(test::poll_for([&] { return windows.open(pid, -1) == 2; }, std::chrono::seconds(30)));
  keys({"key", "Return"});
  ASSERT_TRUE(test::poll_for([&] { return windows.open(pid, -1) == 1; }, std::chrono::seconds(30)));
  keys({"windowactivate", "--sync", login});
  keys({"key", "Return"});
  keys({"type", "--delay", "40", "right"});
  keys({"key", "Return"});
  const std::string right = "login:op,right;";
  got = take(s, right.size());
  EXPECT_EQ(std::string(got.begin(), got.end()), right);
  give(s, {'o', 'k'});
  EXPECT_TRUE(rig.await_text(pid, "connected"));
  // The password reaches no line of the station's own.
  EXPECT_EQ(rig.output().find("wrong"), std::string::npos) << rig.output();
  EXPECT_EQ(rig.output().find("right"), std::string::npos) << rig.output();
  give(s, frame(217));
  EXPECT_EQ(rig.finish(), 0);
  ::close(s);
  unsetenv("DISPLAY");
}

// A name the login line cannot carry never leaves: the refusal shows, the
// dialog stays, and ESC cancels.
TEST(QeLinkSLoginX, ASemicolonInTheUserIsNotSent) {
  test::Xvfb xvfb;
  if (!xvfb.ok()) GTEST_SKIP() << "no Xvfb";
  Rig rig({{"DISPLAY", xvfb.display()}});
  ASSERT_TRUE(rig.ready());
  Windows windows(rig);
  ASSERT_TRUE(windows.ready());
  setenv("DISPLAY", xvfb.display().c_str(), 1);
  Port port;
  port.listen();
  const pid_t pid = rig.start({"-host=127.0.0.1", port_arg(port), "-debug"});
  const int s = port.take();
  ASSERT_GE(s, 0);
  read_request(s);
  give(s, login_reply());
  ASSERT_TRUE(test::poll_for([&] { return windows.open(pid, kLoginWindow) == 1; }, std::chrono::seconds(30)));
  std::string login;
  ASSERT_TRUE(test::poll_for([&] { return !(login = x_window_named("Login")).empty(); }, std::chrono::seconds(30)));
  keys({"windowactivate", "--sync", login});
  keys({"type", "--delay", "40", "a;b"});
  keys({"key", "Return"});
  keys({"type", "--delay", "40", "pw"});
  keys({"key", "Return"});
  ASSERT_TRUE(test::poll_for([&] { return windows.open(pid, -1) == 2; }, std::chrono::seconds(30)));
  uint8_t b;
  EXPECT_EQ(::recv(s, &b, 1, MSG_DONTWAIT), -1);
  keys({"key", "Return"});
  ASSERT_TRUE(test::poll_for([&] { return windows.open(pid, -1) == 1; }, std::chrono::seconds(30)));
  EXPECT_EQ(windows.open(pid, kLoginWindow), 1);
  keys({"windowactivate", "--sync", login});
  keys({"key", "Escape"});
  const Bytes kill = take(s, 4);
  EXPECT_EQ(std::string(kill.begin(), kill.end()), "KILL");
  EXPECT_EQ(rig.finish(), 0);
  ::close(s);
  unsetenv("DISPLAY");
}

}  // namespace
}  // namespace qe::link
