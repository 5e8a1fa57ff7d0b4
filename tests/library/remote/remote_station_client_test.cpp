// The library's remote calls against a real QeLinkS: the test process is the
// station's program (a client of a local Sarvint9 on the memory display) and
// plays QeLinkC on loopback, answering each request as it arrives.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "library/connection/last_error.h"
#include "library/core/heap.h"
#include "library/files/files.h"
#include "library/files/dirs.h"
#include "library/remote/remote.h"
#include "library/remote/remote_requests.h"
#include "library/transport/api_area.h"
#include "library/core/signals.h"
#include "platform/message_port.h"
#include "tests/server/server_support.h"
#include "tests/support/fixtures.h"
#include "tests/support/station_session.h"

namespace {

using namespace qe::test::station;

Bytes t8(const std::string& s) {
  Bytes b(s.begin(), s.end());
  b.push_back(0);
  return b;
}
const qe_wchar* W(const char16_t* s) { return reinterpret_cast<const qe_wchar*>(s); }

// The station's session with the library's calls as its program's.
class Station : public Session {
 public:
  Station() : Session("rms", kAllReplies, {"-p"}) {}
  bool ready() const { return Session::ready() && connected(); }
  int id() const { return station_index() << 24; }
  // Another QeLinkS of this station for the same host.
  pid_t start_second(const std::vector<std::string>& more) { return start_another(more, "second.txt"); }

  // Runs `call` while the test plays QeLinkC: the request's record is
  // returned, `replies` go back.
  Bytes exchange(const std::function<void()>& call, const std::vector<Bytes>& replies) {
    std::thread caller(call);
    Bytes request = next_request(link());
    for (const Bytes& r : replies) give(link(), r);
    caller.join();
    return request;
  }
};

Station* g_station = nullptr;

class RemoteStation : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { g_station = new Station; }
  static void TearDownTestSuite() {
    delete g_station;
    g_station = nullptr;
  }
  void SetUp() override { ASSERT_TRUE(g_station->ready()) << g_station->output(); }
  Station& st() { return *g_station; }
};

TEST_F(RemoteStation, RequestsCarryTheirSlots) {
  const int id = st().id();
  int result = 12345;
  struct Case {
    const char* what;
    std::function<int()> call;
    Bytes record;
    uint32_t reply_number;
    int32_t reply;
    bool carries_id = false;  // the result keeps the connection's bits
  } cases[] = {
      {"open", [&] { return qe_remote_openW(W(u"/f"), 0x400, id); }, cat({le32(252), u16(u"/f"), le32(0x400)}), 252, 7},
      {"creat", [&] { return qe_remote_creatW(W(u"/n"), 0x600, 1, id); },
       cat({le32(241), u16(u"/n"), le32(0x600), le32(1)}), 241, 8},
      {"close", [&] { return qe_remote_close(5, id); }, cat({le32(243), le32(5)}), 243, 0},
      {"seek", [&] { return qe_remote_lseek(5, 10, 2, id); }, cat({le32(215), le32(5), le32(10), le32(2)}), 215, 90},
      {"mkdir", [&] { return qe_remote_mkdirW(W(u"/d"), id); }, cat({le32(240), u16(u"/d")}), 240, 0},
      {"rmdir", [&] { return qe_remote_rmdirW(W(u"/d"), id); }, cat({le32(250), u16(u"/d")}), 250, 0},
      {"unlink", [&] { return qe_remote_unlinkW(W(u"/u"), id); }, cat({le32(245), u16(u"/u")}), 245, 0},
      {"access", [&] { return qe_remote_accessW(W(u"/a"), 0x400, id); }, cat({le32(246), u16(u"/a"), le32(0x400)}),
       246, 0},
      {"rename", [&] { return qe_remote_renameW(W(u"/a"), W(u"/b"), id); },
       cat({le32(253), u16(u"/a"), u16(u"/b")}), 253, 0},
      {"setfstat", [&] { return qe_remote_setfstatW(6, nullptr, 0x600, 1, 2, 2024, 5, 6, 7, 8, id); },
       cat({le32(244), le32(6), le32(0x600), le32(1), le32(2), le32(2024), le32(5), le32(6), le32(7), le32(8),
            u16(u"")}),
       244, 0},
      {"exec", [&] { return qe_remote_execW(W(u"prog x"), nullptr, 1, id); },
       cat({le32(206), le32(1), u16(u"prog x"), u16(u"")}), 206, 4321},
      {"ident", [&] { return qe_remote_identA("", "text", 3, id); }, cat({le32(255), le32(3), t8("HOME"), t8("text")}),
       255, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Bytes got = st().exchange([&] { result = c.call(); }, {frame(cat({le32(c.reply_number), le32(uint32_t(c.reply))}))});
    EXPECT_EQ(got, c.record);
    EXPECT_EQ(result, c.carries_id ? c.reply | id : c.reply);
  }
}

TEST_F(RemoteStation, FailedRepliesMapTheirErrors) {
  struct Case {
    int32_t slot0, error;
  } cases[] = {{1, 112}, {2, 1}, {5, 2}, {6, 29}, {7, 30}, {9, 13}};
  for (const Case& c : cases) {
    int result = 0;
    st().exchange([&] { result = qe_remote_unlinkW(W(u"/x"), st().id()); },
                  {frame(cat({le32(245), le32(uint32_t(-1)), le32(uint32_t(c.slot0))}))});
    EXPECT_EQ(result, -1);
    EXPECT_EQ(qe_get_last_error(), c.error) << c.slot0;
  }
}

TEST_F(RemoteStation, StatusReadsNineValues) {
  int32_t v[9] = {};
  int result = 0;
  Bytes reply = cat({le32(254), le32(0)});
  for (int i = 0; i < 9; ++i) reply = cat({reply, le32(uint32_t(100 + i))});
  const Bytes got = st().exchange(
      [&] { result = qe_remote_getfstatW(-1, W(u"/s"), &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7], &v[8], st().id()); },
      {frame(reply)});
  EXPECT_EQ(got, cat({le32(254), le32(uint32_t(-1)), u16(u"/s")}));
  EXPECT_EQ(result, 0);
  for (int i = 0; i < 9; ++i) EXPECT_EQ(v[i], 100 + i);
}

TEST_F(RemoteStation, ReadsAndWritesMoveTheBytes) {
  Bytes data(300);
  for (size_t i = 0; i < data.size(); ++i) data[i] = uint8_t(i * 7 + 3);
  int result = 0;
  Bytes got = st().exchange([&] { result = qe_remote_write(5, data.data(), int(data.size()), st().id()); },
                            {frame(cat({le32(242), le32(300)}))});
  EXPECT_EQ(got, cat({le32(242), le32(5), le32(300), data}));
  EXPECT_EQ(result, 300);

  // A reply that claims more than asked gives no more than asked.
  Bytes back(100, 0);
  got = st().exchange([&] { result = qe_remote_read(5, back.data(), 100, st().id()); },
                      {frame(cat({le32(248), le32(150)})), chunk(cat({Bytes(data.begin(), data.begin() + 100), Bytes(50, 0xEE)}))});
  EXPECT_EQ(got, cat({le32(248), le32(5), le32(100)}));
  EXPECT_EQ(result, 100);
  EXPECT_EQ(back, Bytes(data.begin(), data.begin() + 100));
}

// A whole file in one request: its bytes come through the bulk module and
// never past the room the caller gave.
TEST_F(RemoteStation, WholeFilesGoInOneRequest) {
  Bytes data(150000);
  for (size_t i = 0; i < data.size(); ++i) data[i] = uint8_t(i * 13 + i / 256);
  const int32_t n = int32_t(data.size());
  Bytes status = cat({le32(uint32_t(n)), le32(0x600), le32(3), le32(4), le32(2024), le32(5), le32(6), le32(7),
                      le32(8)});
  // As QeLinkC answers: a word 0 before the data's chunk frames.
  Bytes read_reply = frame(cat({le32(165), le32(uint32_t(n)), status, le32(0)}));
  for (int32_t at = 0; at < n; at += 30000)
    read_reply = cat({read_reply, chunk(Bytes(data.begin() + at, data.begin() + std::min(n, at + 30000)),
                                        at + 30000 < n)});
  int32_t v[9] = {};
  auto read = [&](Bytes* into, int32_t room) {
    return qe_remote_read_fileW(W(u"/r"), into->data(), room, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6],
                                &v[7], &v[8], st().id());
  };
  int result = 0;
  Bytes back(data.size(), 0);
  EXPECT_EQ(st().exchange([&] { result = read(&back, n); }, {read_reply}), cat({le32(165), u16(u"/r")}));
  EXPECT_EQ(result, n);
  EXPECT_EQ(back, data);
  EXPECT_EQ(v[0], n);
  EXPECT_EQ(v[8], 8);

  // Less room than the file: nothing written, the size it needs told.
  Bytes small(1000, 0xAB);
  std::fill(v, v + 9, 0);
  st().exchange([&] { result = read(&small, 999); }, {read_reply});
  EXPECT_EQ(result, -1);
  EXPECT_EQ(qe_get_last_error(), 122);
  EXPECT_EQ(v[0], n);
  EXPECT_EQ(small, Bytes(1000, 0xAB));

  const Bytes piece(data.begin(), data.begin() + 5000);
  const Bytes got = st().exchange(
      [&] {
        result = qe_remote_creat_and_write_fileW(W(u"/w"), piece.data(), int32_t(piece.size()), 0x600, 1, 2, 2024,
                                                 5, 6, 7, 8, st().id());
      },
      {frame(cat({le32(188), le32(0)}))});
  EXPECT_EQ(got, cat({le32(188), le32(5000), le32(0x600), le32(1), le32(2), le32(2024), le32(5), le32(6), le32(7),
                      le32(8), u16(u"/w"), piece}));
  EXPECT_EQ(result, 0);
  // More than one request can carry fails before anything is sent.
  EXPECT_EQ(qe_remote_creat_and_write_fileW(W(u"/w"), data.data(), n, 0x600, 0, 0, 2024, 5, 6, 7, 8, st().id()), -1);
  EXPECT_EQ(qe_get_last_error(), 223);
}

TEST_F(RemoteStation, ListingsBecomeEntries) {
  const std::u16string text = u"sub,,2,16877,0,1,2\na,b,,1,33188,42,3,4\n";
  const qe_wchar* patterns[] = {W(u"*.c")};
  file_list_entry *dirs = nullptr, *files = nullptr;
  int n_dirs = -1, n_files = -1, result = 0;
  const Bytes got = st().exchange(
      [&] {
        result = qe_remote_get_filelistW(W(u"/d"), patterns, 1, -1, -1, &dirs, &files, &n_dirs, &n_files, 0, st().id());
      },
      {frame(cat({le32(212), le32(0), le32(1), le32(1), le32(uint32_t(text.size() + 1))})), chunk(u16(text))});
  EXPECT_EQ(got, cat({le32(212), le32(1), le32(uint32_t(-1)), le32(uint32_t(-1)), le32(0), le32(1), u16(u"/d"),
                      u16(u"*.c ")}));
  ASSERT_EQ(result, 1);
  ASSERT_EQ(n_dirs, 1);
  ASSERT_EQ(n_files, 1);
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(dirs[0].name)), u"sub");
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(files[0].name)), u"a,b");
  EXPECT_EQ(files[0].size, 42);
  qe_free_file_list(dirs, n_dirs);
  qe_free_file_list(files, n_files);
}

// The file layer's calls on host>path names: the path after the '>' goes to
// the station, a remote id carries the connection, and a remote current
// directory makes relative names remote.
TEST_F(RemoteStation, FileCallsOnStationPathsGoThroughTheLink) {
  const int s = st().link();
  Bytes data(100);
  for (size_t i = 0; i < data.size(); ++i) data[i] = uint8_t(i * 5 + 1);
  Bytes back(100, 0);
  int id = -1, got = -1, closed = -1, changed = -1, relative = -1;
  std::thread caller([&] {
    id = qe_openA("127.0.0.1>/dir/f", 0x400);
    got = qe_read(id, back.data(), int(back.size()));
    closed = qe_close(id);
    changed = qe_chdirA("127.0.0.1>/dir");
    relative = qe_openA("g", 0x400);
    qe_close(relative);
    qe_chdirA("/");
  });
  auto number = [](const Bytes& r) { return r.size() >= 4 ? get32(r.data()) : 0u; };
  Bytes r = next_request(s);
  if (number(r) == 227) r = next_request(s);  // the program joins the link first
  EXPECT_EQ(r, cat({le32(252), u16(u"/dir/f"), le32(0x400)}));
  give(s, frame(cat({le32(252), le32(7)})));
  EXPECT_EQ(next_request(s), cat({le32(248), le32(7), le32(100)}));
  give(s, frame(cat({le32(248), le32(100)})));
  give(s, chunk(data));
  EXPECT_EQ(next_request(s), cat({le32(243), le32(7)}));
  give(s, frame(cat({le32(243), le32(0)})));
  r = next_request(s);
  if (number(r) == 227) r = next_request(s);
  EXPECT_EQ(r, cat({le32(246), u16(u"/dir"), le32(0x40000)}));
  give(s, frame(cat({le32(246), le32(0)})));
  r = next_request(s);
  if (number(r) == 227) r = next_request(s);
  EXPECT_EQ(r, cat({le32(252), u16(u"/dir/g"), le32(0x400)}));
  give(s, frame(cat({le32(252), le32(9)})));
  EXPECT_EQ(next_request(s), cat({le32(243), le32(9)}));
  give(s, frame(cat({le32(243), le32(0)})));
  caller.join();
  EXPECT_EQ(id, 7 | st().id());
  EXPECT_EQ(got, 100);
  EXPECT_EQ(back, data);
  EXPECT_EQ(closed, id);
  EXPECT_EQ(changed, 0);
  EXPECT_EQ(relative, 9 | st().id());
}

bool has_task(const char* name) {
  for (int32_t i = 1; i < qe_get_max_tasks(); ++i)
    if (qe::remote::entry_named(qe_get_task_table()[i], name, false) && qe_get_task_table()[i].pid > 0) return true;
  return false;
}

// A second QeLinkS for a linked host starts its program through the link.
TEST_F(RemoteStation, SecondStationStartsItsProgramThroughTheLink) {
  const int s = st().link();
  const pid_t second = st().start_second({"-e", "prog", "x"});
  ASSERT_GT(second, 0);
  Bytes r = next_request(s);
  if (r.size() >= 4 && get32(r.data()) == 227) r = next_request(s);
  EXPECT_EQ(r, cat({le32(206), le32(1), u16(u"prog x "), u16(u"")}));
  EXPECT_TRUE(has_task("QeLinkRemoteExec"));
  give(s, frame(cat({le32(206), le32(0)})));
  // Its end: a shutdown the link may carry, then exit code 0.
  int status = -1;
  for (int waited = 0; waited < kSafetyMs; waited += 10) {
    if (::waitpid(second, &status, WNOHANG) == second) break;
    pollfd p{s, POLLIN, 0};
    if (::poll(&p, 1, 10) == 1) {
      const Bytes more = next_request(s);
      if (more.size() >= 4 && get32(more.data()) == 228) give(s, frame(cat({le32(228), le32(0), le32(0)})));
    }
  }
  if (status == -1) {
    ::kill(second, SIGKILL);
    ::waitpid(second, nullptr, 0);
  }
  EXPECT_EQ(qe::test::exit_code(status), 0);
}

TEST_F(RemoteStation, LookupAndInformation) {
  EXPECT_EQ(qe_get_remote_idA("127.0.0.1"), st().id());
  Qe_remote_info info;
  EXPECT_EQ(qe_get_remote_info(st().id(), &info), 10000000);
  // A station of the current numbering copies and executes by itself.
  EXPECT_EQ(info.flags, 0x202u);
  EXPECT_EQ(info.inetaddr[0], 127);
  EXPECT_EQ(qe_remote_speed(st().id()), 1000000);
  // An entry that is no station.
  EXPECT_EQ(qe_get_remote_info(st().own() << 24, &info), -1);
}

TEST_F(RemoteStation, DeadLinksAndTheOwnDisplayRefuse) {
  // A stale answer goes before a request; other pending messages stay.
  qe::platform::Message m;
  while (qe::platform::peek_message(&m)) {
  }
  for (uint32_t number : {uint32_t(QE_MSG_ANSWER), 42u}) {
    m = qe::platform::Message{};
    m.message = number;
    ASSERT_TRUE(qe::platform::post_message(getpid(), m));
  }
  // A task that is no link: the link-lost result, mapped.
  qe_set_last_error(0);
  EXPECT_EQ(qe_remote_close(5, st().own() << 24), -1);
  EXPECT_EQ(qe_get_last_error(), 10053);
  std::vector<uint32_t> left;
  while (qe::platform::peek_message(&m)) left.push_back(m.message);
  EXPECT_EQ(left, std::vector<uint32_t>{42});
  for (int command : {227, 228, 197}) {
    ASSERT_NE(qe::remote::begin_request(command), nullptr);
    EXPECT_EQ(qe::remote::send_request(command, QE_REMOTE_OWN_DISPLAY, -1), -1) << command;
  }
  EXPECT_EQ(qe_remote_get_last_error(5, QE_REMOTE_OWN_DISPLAY), nullptr);
}

}  // namespace
