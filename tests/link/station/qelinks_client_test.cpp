// The QeLinkS program against a local Sarvint9 on the memory display, with
// the test process playing QeLinkC on loopback.
#include "tests/link/station/qelinks_peer.h"

namespace qe::link {
namespace {

TEST(QeLinkS, UsageAnywhereOnTheLine) {
  const std::string usage =
      "\nQeLinkS\nVersion: Version 7.4.06 Rev 45, 2022/11/03"
      "\nFunction: display redirection and remote file access (Client)\n\nOptions:"
      "\n-api                    activates API protocol for QeComm\n-debug"
      "\n-c=[on,off]             switch data compression on/off"
      "\n-e                      remote command line separator"
      "\n                        all following args will be used as remote command string"
      "\n-noexit                 disable cancel and close buttons"
      "\n-nologo                 don't draw initial window"
      "\n-nomsg                  don't draw message window"
      "\n-msg_time=[s]           hide error message and terminate after 's' seconds"
      "\n-p                      don't shutdown connection automatically"
      "\n-restart                restart if connection is broken"
      "\n                        only in combination with -t=0"
      "\n-sp=[s]                 show progress window after n seconds (serial connection)"
      "\n-st=[s]                 shutdown timeout, default == 5 sec"
      "\n-t=[s]                  timeout in seconds, 0 means endless"
      "\n-user=[user]            user name\n-password=[password]    password"
      "\n\nOptions for serial connections:\n-baud=[baudrate]        default is 38400"
      "\n-mi=[init string]       Modem init string\n-md=[dial string]       Modem dial string"
      "\n-mh=[hangup string]     Modem hangup string"
      "\n-mt=[s]                 modem timeout, default == 60 sec"
      "\n-p=[parameter block]    3 parameters, each a character\n                        1. Byte size: 8, 7, 6"
      "\n                        2. Parity: n, o, e\n                        3. Stopbits: 1, 2 (1.5 Bit), 3 (2 Bit)"
      "\n-protocol=[type]        no, hardware, xonxoff\n                        default == no\n"
      "\n-s=[serial port]\n\nOptions for TCP/IP connections:\n-host=[hostname]        IP address or name\n";
  // No display: the program must end before it looks for a server.
  const std::vector<std::pair<std::string, std::string>> env{{"QEDISPLAY", "lks_none" + std::to_string(getpid())}};
  for (const auto& args : {std::vector<std::string>{"-?"}, {"-host=x", "-?"}, {"-e", "prog", "-?"}}) {
    std::vector<std::string> argv{station_binary()};
    argv.insert(argv.end(), args.begin(), args.end());
    const test::Captured c = test::run_capture(argv, env);
    EXPECT_EQ(c.exit_code, 0) << args.back();
    EXPECT_EQ(c.output, usage) << args.size();
  }
}

TEST(QeLinkS, ConnectsKeepsTheLinkAliveAndEndsOnKill) {
  Rig rig;
  ASSERT_TRUE(rig.ready());
  Port port;
  port.listen();
  const pid_t pid = rig.start({"-host=127.0.0.1", port_arg(port), "-debug"});
  const int s = port.take();
  ASSERT_GE(s, 0);
  const Request r = read_request(s);
  EXPECT_EQ(r.flags & 0x20, 0u);
  const task_entry* e = rig.entry_of(pid);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(links_task_text(*e), "connecting socket");
  EXPECT_EQ(links_connection_name(*e), "127.0.0.1");
  const auto* bytes = reinterpret_cast<const uint8_t*>(e);
  EXPECT_EQ(Bytes(bytes + kEntryAddress, bytes + kEntryAddress + 4), (Bytes{127, 0, 0, 1}));
  give(s, accept_reply());
  EXPECT_TRUE(rig.await_text(pid, "connected")) << rig.output();
  EXPECT_TRUE(rig.transfer_memory_left("127.0.0.1"));

  // Silence from QeLinkC: the station's keep-alive, kind 2, no task, 219.
  const Bytes keep_alive = take(s, 16);
  ASSERT_EQ(keep_alive.size(), 16u);
  EXPECT_EQ(std::string(keep_alive.begin(), keep_alive.begin() + 6), "000010");
  EXPECT_EQ(keep_alive[7], 2);
  EXPECT_EQ(get32(&keep_alive[8]), 0xFFFFFFFFu);
  EXPECT_EQ(get32(&keep_alive[12]), 219u);

  give(s, frame(217));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(take(s, 16).data()), 16), "KILLKILLKILLKILL");
  EXPECT_EQ(rig.finish(), 0);
  EXPECT_FALSE(rig.transfer_memory_left("127.0.0.1"));
  ::close(s);
}

TEST(QeLinkS, ConnectOnlySendsTheRequestAndEnds) {
  Rig rig;
  ASSERT_TRUE(rig.ready());
  Port port;
  port.listen();
  rig.start({"-connect=127.0.0.1", port_arg(port)});
  const int s = port.take();
  ASSERT_GE(s, 0);
  EXPECT_EQ(read_request(s).flags & 0x20, 0x20u);
  EXPECT_TRUE(closed(s));
  EXPECT_EQ(rig.finish(), 0);
  ::close(s);
}

TEST(QeLinkS, WaitsWhileAnotherStationIsConnecting) {
  Rig rig;
  ASSERT_TRUE(rig.ready());
  // The test process is the first station, caught connecting.
  setenv("QEDISPLAY", rig.display().c_str(), 1);
  ASSERT_GT(test::connect_as("QeLinkS"), 0);
  links().own_index = qe_get_task_table_id();
  links_set_task_text("connecting");
  Port port;
  port.listen();
  const pid_t pid = rig.start({"-host=127.0.0.1", port_arg(port), "-debug"});
  ASSERT_TRUE(rig.await_output("Wait for another station that is connecting"));
  EXPECT_FALSE(port.pending());
  links_set_task_text("connected");
  const int s = into_session(rig, port, pid);
  give(s, frame(217));
  EXPECT_EQ(rig.finish(), 0);
  ::close(s);
  qe_deinit_appl();
}

TEST(QeLinkS, ConnectionErrors) {
  struct Case {
    const char* what;
    std::vector<std::string> args;
    bool default_port;  // the port through the default setting, not "-port="
    size_t listen_after;  // retries before the port listens; 0: never
    int exit;
    std::vector<std::string> shows;
    size_t retries;  // with a port that never listens
  } cases[] = {
      {"refused", {"-host=127.0.0.1"}, true, 0, 1, {"connect() failed, errno = 111", "Status text 29: 127.0.0.1"}, 0},
      {"refused with -port=", {"-host=127.0.0.1"}, false, 0, 1, {"Status text 29: 127.0.0.1"}, 20},
      {"endless", {"-host=127.0.0.1", "-t=0"}, false, 1, 0, {}, 0},
      {"restart is endless", {"-host=127.0.0.1", "-restart"}, false, 22, 0, {}, 0},
      {"unknown host", {"-host=no-such-host.invalid"}, true, 0, 1,
       {"gethostbyname() failed", "Status text 8: no-such-host.invalid"}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Rig rig;
    ASSERT_TRUE(rig.ready());
    Port port;
    std::vector<std::string> args = c.args;
    args.push_back("-debug");
    std::vector<std::pair<std::string, std::string>> env;
    if (c.default_port)
      env.emplace_back("QE_LINK_PORT", std::to_string(port.number));
    else
      args.push_back(port_arg(port));
    const pid_t pid = rig.start(args, env);
    if (c.listen_after > 0) {
      ASSERT_TRUE(rig.await_output("Try to connect again", c.listen_after));
      port.listen();
      const int s = into_session(rig, port, pid);
      give(s, frame(217));
      ::close(s);
    }
    EXPECT_EQ(rig.finish(), c.exit) << rig.output();
    const std::string out = rig.output();
    for (const std::string& text : c.shows) EXPECT_NE(out.find(text), std::string::npos) << text << "\n" << out;
    if (c.listen_after == 0) {
      EXPECT_EQ(count(out, "Try to connect again"), c.retries) << out;
    }
  }
}

TEST(QeLinkS, LostLinks) {
  const Bytes inside{'0', '0', '0', '0', '2', '0', 0, 0, 1, 2};
  const Bytes damaged{'1', '0', '0', '0', '0', '0', 0, 0};
  struct Case {
    const char* what;
    std::vector<std::string> args;
    Bytes send;  // after the session began; then the test closes
    std::vector<std::string> shows;
  } cases[] = {
      {"peer closes", {}, {}, {"connection closed by peer", "Status text 12: 127.0.0.1"}},
      {"closed inside a frame", {}, inside, {"connection closed by peer", "Status text 12: 127.0.0.1"}},
      {"damaged header", {}, damaged, {"protocol header damaged", "Status text 12: 127.0.0.1"}},
      {"first command ends the program", {"-e", "prog", "arg"}, frame(174), {"Status text 30: prog arg"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Rig rig;
    ASSERT_TRUE(rig.ready());
    Port port;
    port.listen();
    std::vector<std::string> args{"-host=127.0.0.1", port_arg(port), "-debug"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const pid_t pid = rig.start(args);
    const int s = into_session(rig, port, pid);
    give(s, c.send);
    // A station that ends by itself is watched to its end before the close.
    const bool ends_by_itself = c.send == damaged || c.send == frame(174);
    if (!ends_by_itself) ::close(s);
    EXPECT_EQ(rig.finish(), 1);
    for (const std::string& text : c.shows) EXPECT_NE(rig.output().find(text), std::string::npos) << rig.output();
    EXPECT_FALSE(rig.transfer_memory_left("127.0.0.1"));
    if (ends_by_itself) ::close(s);
  }
}

// Answers on QeLinkC's listening port that end the attempt.
TEST(QeLinkS, WrongAnswers) {
  struct Case {
    const char* what;
    Bytes answer;
    bool kill_marker;
    int exit;
    std::string shows;
  } cases[] = {
      {"garbage", Bytes(14, 'x'), true, 1, "Received wrong answer"},
      {"port 0", answer(7406, 0, 0), false, 1, "Received wrong answer"},
      {"port 70000", answer(7406, 70000, 0), false, 1, "Received wrong answer"},
      {"too old", answer(4000, 1, 0x20000000), true, 1, "Status text 15: \nQeLinkC: 4000 QeLinkS: 7406"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Rig rig;
    ASSERT_TRUE(rig.ready());
    Port port;
    port.listen();
    rig.start({"-host=127.0.0.1", "-debug"}, {{"QE_LINK_PORT", std::to_string(port.number)}});
    const int s = port.take();
    ASSERT_GE(s, 0);
    read_request(s);
    give(s, c.answer);
    if (c.kill_marker) {
      EXPECT_EQ(take(s, 16), Bytes(kKillMarker, kKillMarker + 16));
    }
    EXPECT_TRUE(closed(s));
    EXPECT_EQ(rig.finish(), c.exit);
    EXPECT_NE(rig.output().find(c.shows), std::string::npos) << rig.output();
    EXPECT_FALSE(rig.transfer_memory_left("127.0.0.1"));
    ::close(s);
  }
}

TEST(QeLinkS, FollowsQeLinkCToTheSessionPort) {
  Rig rig;
  ASSERT_TRUE(rig.ready());
  Port listener, session;
  listener.listen();
  session.listen();
  const pid_t pid = rig.start({"-host=127.0.0.1", "-debug"}, {{"QE_LINK_PORT", std::to_string(listener.number)}});
  const int first = listener.take();
  ASSERT_GE(first, 0);
  read_request(first);
  give(first, answer(7406, session.number, 0));
  EXPECT_TRUE(closed(first));
  ::close(first);
  const int s = session.take();
  ASSERT_GE(s, 0);
  EXPECT_EQ(read_request(s).user, "anonymous");  // the request again
  give(s, accept_reply());
  EXPECT_TRUE(rig.await_text(pid, "connected"));
  EXPECT_NE(rig.output().find("Try to connect to 127.0.0.1 with new port " + std::to_string(session.number)),
            std::string::npos);
  give(s, frame(217));
  EXPECT_EQ(rig.finish(), 0);
  ::close(s);
}

// "ol" asks for the login line; its answer decides.
TEST(QeLinkS, LoginWhenAsked) {
  for (const char* verdict : {"ok", "no"}) {
    SCOPED_TRACE(verdict);
    Rig rig;
    ASSERT_TRUE(rig.ready());
    Port port;
    port.listen();
    const pid_t pid = rig.start({"-host=127.0.0.1", port_arg(port), "-user=u", "-password=secret", "-debug"});
    const int s = port.take();
    ASSERT_GE(s, 0);
    read_request(s);
    Bytes asks = accept_reply();
    asks[1] = 'l';
    give(s, asks);
    const std::string line = "login:u,secret;";
    const Bytes got = take(s, line.size());
    EXPECT_EQ(std::string(got.begin(), got.end()), line);
    give(s, Bytes(verdict, verdict + 2));
    if (verdict[0] == 'o') {
      EXPECT_TRUE(rig.await_text(pid, "connected"));
      give(s, frame(217));
    }
    EXPECT_EQ(rig.finish(), verdict[0] == 'o' ? 0 : 1);
    ::close(s);
  }
}

// Requests of the station's programs arrive as signal 2; before its
// session the station has none to serve and ends.
TEST(QeLinkS, SignalTwoWhileConnectingEndsTheStation) {
  Rig rig;
  ASSERT_TRUE(rig.ready());
  Port port;
  const pid_t pid = rig.start({"-host=127.0.0.1", port_arg(port), "-t=0", "-debug"});
  ASSERT_TRUE(rig.await_output("Try to connect again"));
  ASSERT_TRUE(post_signal(pid, QE_SIG_REQUEST));
  EXPECT_EQ(rig.finish(), 0);
}

std::vector<std::string> command_line(pid_t pid) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/cmdline");
  std::vector<std::string> words;
  for (std::string w; std::getline(f, w, '\0');) words.push_back(w);
  return words;
}

TEST(QeLinkS, RestartsWithANewConnection) {
  Rig rig;
  ASSERT_TRUE(rig.ready());
  Port port;
  port.listen();
  const pid_t first = rig.start({"-restart", "-t=0", "-host=127.0.0.1", port_arg(port), "-password=secret", "-debug"});
  const int s = port.take();
  ASSERT_GE(s, 0);
  EXPECT_EQ(read_request(s).password, "secret");
  for (const std::string& w : command_line(first)) EXPECT_EQ(w.find("secret"), std::string::npos);
  give(s, accept_reply());
  ASSERT_TRUE(rig.await_text(first, "connected"));
  ::close(s);

  const int again = port.take();
  ASSERT_GE(again, 0);
  EXPECT_EQ(read_request(again).password, "secret");
  EXPECT_EQ(rig.finish(), 0);
  pid_t second = -1;
  for (int32_t i = 1; i < rig.area().tasks(); ++i) {
    const task_entry* e = rig.area().entry(i);
    if (e->pid > 0 && e->pid != first && std::u16string(reinterpret_cast<const char16_t*>(e->name)) == u"QeLinkS")
      second = e->pid;
  }
  ASSERT_GT(second, 0);
  rig.adopt(second);
  const std::vector<std::string> words = command_line(second);
  ASSERT_GE(words.size(), 6u);
  EXPECT_EQ(std::vector<std::string>(words.begin() + 1, words.end()),
            (std::vector<std::string>{"-new_connection", "-restart", "-t=0", "-host=127.0.0.1", port_arg(port), "-debug"}));
  give(again, accept_reply());
  give(again, frame(217));
  for (int waited = 0; waited < kSafetyMs && ::kill(second, 0) == 0; waited += 20) platform::sleep_ms(20);
  EXPECT_NE(::kill(second, 0), 0);
  ::close(again);
}

}  // namespace
}  // namespace qe::link
