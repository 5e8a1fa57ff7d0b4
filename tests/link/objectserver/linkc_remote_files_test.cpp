// QeLinkC's file service against a station played on the other end of a
// socket pair: each request's record goes in as the frame being processed,
// its reply comes out on the link. Files live in a temporary directory.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "library/connection/connect.h"
#include "library/core/fifo.h"
#include "library/core/modules.h"
#include "library/files/files.h"
#include "link/frames/link_log.h"
#include "link/objectserver/linkc_frames.h"
#include "link/objectserver/linkc_remote_files.h"
#include "link/objectserver/linkc_session.h"
#include "link/objectserver/linkc_tasks.h"
#include "server/core/api_area_server.h"
#include "server/core/server.h"
#include "server/objects/task_registration.h"
#include "tests/support/child.h"
#include "tests/support/fixtures.h"
#include "tests/support/poll.h"
#include "library/events/events.h"

// A program the service starts: its arguments and display into argv[0].
QE_CHILD(remote_exec_record) {
  std::string line;
  for (int i = 1; i < argc; ++i) line += std::string(argv[i]) + "|";
  const char* d = std::getenv("QEDISPLAY");
  qe::test::write_file(argv[0], line + "QEDISPLAY=" + (d ? d : ""));
  return 0;
}

namespace {

using namespace qe;
using namespace qe::link;
using Bytes = std::vector<uint8_t>;

Bytes i32(uint32_t v) { return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)}; }
Bytes t16(const std::string& t) {
  Bytes b;
  for (char c : t) b.push_back(uint8_t(c)), b.push_back(0);
  b.push_back(0), b.push_back(0);
  return b;
}
Bytes t8(const std::string& t) {
  Bytes b(t.begin(), t.end());
  b.push_back(0);
  return b;
}
Bytes cat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}
int32_t at32(const Bytes& b, size_t i) {
  int32_t v = 0;
  if (i + 4 <= b.size()) std::memcpy(&v, b.data() + i, 4);
  return v;
}
Bytes status8() { return cat({i32(0x1b6), i32(0), i32(0), i32(2024), i32(5), i32(6), i32(7), i32(8)}); }

std::string text_of(const std::string& path) {
  const std::vector<unsigned char> b = qe::test::read_file(path);
  return std::string(b.begin(), b.end());
}

struct Reply {
  int32_t command = 0, task = 0, result = 0, error = 0;
  Bytes rest;  // after the result (and the error number after -1)
};

class LinkcRemoteFiles : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    setenv("QEDISPLAY", ("linkrf" + std::to_string(getpid())).c_str(), 1);
    std::vector<char*> argv{const_cast<char*>("QeLinkC")};
    linkc_create_api_area(int(argv.size()), argv.data());
  }
  static void TearDownTestSuite() {
    qe_shared_memory_close("qeapi");
    qe_free_shared_memory("qeapi");
  }
  void SetUp() override {
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fd), 0);
    link_keep_running(true);
    link_log_capture(true);
    linkc_setup(fd[0], nullptr);
    linkc().debug = true;
    linkc().new_numbering = true;
    linkc_session().started = true;
    linkc_session().remote_file_mode = false;
    for (WriteCacheSlot& s : linkc_write_caches()) s = WriteCacheSlot{};
    dir = tmp.path();
  }
  void TearDown() override {
    for (WriteCacheSlot& s : linkc_write_caches())
      if (s.file != -1) qe_close(s.file);
    for (WriteCacheSlot& s : linkc_write_caches()) s = WriteCacheSlot{};
    for (int32_t i = 1; i < server_area().tasks(); ++i)
      if (server_area().entry(i)->pid != -1) {
        linkc_tasks().freeing = false;
        linkc_free_task(i);
      }
    linkc().ending = false;
    link_log_capture(false);
    ::close(fd[0]), ::close(fd[1]);
  }

  // Runs one request; its record's fields are `fields`.
  void request(int32_t command, Bytes fields) {
    frame = std::move(fields);
    frame.push_back(0);  // so that data() is never null
    linkc().in = FrameCursor{frame.data(), long(frame.size() - 1), 0, false};
    linkc_station_request(command);
  }
  // The next frame's records, after the 6-digit length and the frame head.
  Bytes frame_body() {
    char digits[7] = {};
    if (::read(fd[1], digits, 6) != 6) return {};
    Bytes body(size_t(std::atol(digits)));
    for (size_t got = 0; got < body.size();) {
      const ssize_t k = ::read(fd[1], body.data() + got, body.size() - got);
      if (k <= 0) return {};
      got += size_t(k);
    }
    return body;
  }
  Reply reply() {
    const Bytes body = frame_body();
    Reply r;
    r.task = at32(body, 2);
    r.command = at32(body, 6);
    r.result = at32(body, 10);
    size_t at = 14;
    if (r.result == -1) r.error = at32(body, 14), at = 18;
    if (body.size() > at) r.rest.assign(body.begin() + long(at), body.end());
    return r;
  }
  bool nothing_waits() {
    pollfd p{fd[1], POLLIN, 0};
    return ::poll(&p, 1, 0) == 0;
  }
  int32_t simple(int32_t command, Bytes fields) {
    request(command, std::move(fields));
    const Reply r = reply();
    EXPECT_EQ(r.command, command);
    EXPECT_EQ(r.task, -1);
    last_error = r.error;
    return r.result;
  }
  std::string path(const std::string& name) const { return dir + "/" + name; }
  size_t size_of(const std::string& name) const {
    struct stat st{};
    return ::stat(path(name).c_str(), &st) == 0 ? size_t(st.st_size) : size_t(-1);
  }
  int32_t create(const std::string& name, int32_t flag = 1) {
    return simple(241, cat({t16(path(name)), i32(1536), i32(flag)}));
  }
  int32_t write(int32_t file, const Bytes& data) {
    return simple(242, cat({i32(file), i32(uint32_t(data.size())), data}));
  }
  WriteCacheSlot* slot(int32_t file) {
    for (WriteCacheSlot& s : linkc_write_caches())
      if (s.file == file) return &s;
    return nullptr;
  }

  int fd[2] = {-1, -1};
  Bytes frame;
  qe::test::TempDir tmp;
  std::string dir;
  int32_t last_error = 0;
};

TEST_F(LinkcRemoteFiles, CreatingAndTheWriteCache) {
  qe::test::write_file(path("old"), "keep");
  EXPECT_EQ(create("old", 0), -2);
  EXPECT_EQ(text_of(path("old")), "keep");

  // Five cached files; the sixth is written through at once.
  std::vector<int32_t> files;
  for (int i = 0; i < 6; ++i) files.push_back(create("f" + std::to_string(i)));
  for (int32_t f : files) ASSERT_GE(f, 0);
  for (int32_t f : files) EXPECT_EQ(write(f, Bytes(10, 'a')), 10);
  EXPECT_EQ(size_of("f0"), 0u);
  EXPECT_EQ(size_of("f5"), 10u);
  EXPECT_EQ(slot(files[5]), nullptr);
  EXPECT_TRUE(linkc_session().remote_file_mode);
  // The close writes the held bytes first.
  EXPECT_EQ(simple(243, i32(files[0])), files[0]);
  EXPECT_EQ(size_of("f0"), 10u);
  EXPECT_EQ(slot(files[0]), nullptr);

  // 70,000 bytes: one full buffer goes out, the rest is held.
  Bytes big(70000);
  for (size_t i = 0; i < big.size(); ++i) big[i] = uint8_t(i * 7);
  const int32_t f = create("big");
  ASSERT_GE(f, 0);
  EXPECT_EQ(write(f, big), 70000);
  EXPECT_NE(link_log_taken().find("FlushCach(65536)"), std::string::npos) << link_log_taken();
  EXPECT_EQ(size_of("big"), 65536u);
  ASSERT_NE(slot(f), nullptr);
  EXPECT_EQ(slot(f)->held, 4464);

  // Idle moments: whole 16,384-byte pieces only.
  EXPECT_EQ(write(f, Bytes(40000 - 4464, 'b')), 40000 - 4464);
  linkc_flush_caches();
  EXPECT_EQ(size_of("big"), 65536u + 32768u);
  EXPECT_EQ(slot(f)->held, 7232);
  link_log_capture(false);
  link_log_capture(true);
  EXPECT_EQ(write(f, Bytes(10000 - 7232, 'c')), 10000 - 7232);
  linkc_flush_caches();
  EXPECT_NE(link_log_taken().find("FlushCach(0)"), std::string::npos);
  EXPECT_EQ(slot(f)->held, 10000);

  // A seek sees the held bytes in place.
  EXPECT_EQ(simple(215, cat({i32(f), i32(0), i32(0)})), 0);
  EXPECT_EQ(size_of("big"), 65536u + 32768u + 10000u);
  EXPECT_EQ(simple(243, i32(f)), f);
  std::string content = text_of(path("big"));
  ASSERT_EQ(content.size(), 108304u);
  EXPECT_EQ(Bytes(content.begin(), content.begin() + 70000), big);

  // A write larger than two buffers keeps its order.
  const int32_t g = create("huge");
  Bytes huge(150000);
  for (size_t i = 0; i < huge.size(); ++i) huge[i] = uint8_t(i * 13 + 1);
  EXPECT_EQ(write(g, Bytes(100, 'x')), 100);
  EXPECT_EQ(write(g, huge), 150000);
  EXPECT_EQ(simple(243, i32(g)), g);
  content = text_of(path("huge"));
  ASSERT_EQ(content.size(), 150100u);
  EXPECT_EQ(Bytes(content.begin() + 100, content.end()), huge);

  // LSETFSTAT with -n writes the held bytes, sets the status and closes.
  const int32_t h = create("stat");
  EXPECT_EQ(write(h, Bytes(5, 'z')), 5);
  EXPECT_EQ(simple(244, cat({i32(uint32_t(-h)), i32(1024), i32(0), i32(0), i32(2020), i32(1), i32(2), i32(3),
                             i32(4), t16(path("stat"))})),
            0);
  EXPECT_EQ(size_of("stat"), 5u);
  EXPECT_EQ(slot(h), nullptr);
  EXPECT_NE(::access(path("stat").c_str(), F_OK), -1);
  // A count past the record: -1, nothing written.
  const int32_t k = create("short");
  request(242, cat({i32(k), i32(50), Bytes(10, 'q')}));
  EXPECT_EQ(reply().result, -1);
  EXPECT_EQ(slot(k)->held, 0);
  EXPECT_EQ(simple(243, i32(k)), k);
  EXPECT_EQ(size_of("short"), 0u);
  for (size_t i = 1; i < files.size(); ++i) EXPECT_EQ(simple(243, i32(files[i])), files[i]);
}

// The held bytes reach the file when the session ends.
TEST_F(LinkcRemoteFiles, SessionEndWritesHeldBytes) {
  const int32_t f = create("late");
  EXPECT_EQ(write(f, Bytes(300, 'l')), 300);
  linkc_shutdown(0x80000);
  EXPECT_EQ(size_of("late"), 300u);
  EXPECT_EQ(slot(f), nullptr);
  qe_close(f);
}

TEST_F(LinkcRemoteFiles, RequestsAndReplies) {
  qe::test::write_file(path("src"), std::string(250000, 's'));
  qe::test::write_file(path("dst"), "old");
  struct Case {
    const char* what;
    int32_t command;
    std::function<Bytes()> fields;
    int32_t result;
    int32_t error;  // after -1
  };
  const Case cases[] = {
      {"copy onto an existing file without overwrite", 202,
       [&] { return cat({t16(path("src")), t16(path("dst")), i32(0)}); }, -1, 100},
      {"copy with overwrite gives the size", 202,
       [&] { return cat({t16(path("src")), t16(path("dst")), i32(0x1000000)}); }, 250000, 0},
      {"copy from nothing", 202, [&] { return cat({t16(path("none")), t16(path("n2")), i32(0x1000000)}); }, -1, 5},
      {"last error 0 is 0 without text", 198, [] { return i32(0); }, 0, 0},
      {"unlink of a missing file: errno 2 travels as 5", 245, [&] { return t16(path("none")); }, -1, 5},
      {"seek on a file never opened: other errors as 100", 215, [] { return cat({i32(200), i32(0), i32(0)}); }, -1,
       100},
      {"backslashes in paths are slashes", 246, [&] { return t16(dir + "\\src"); }, 0, 0},
      {"mkdir", 240, [&] { return t16(path("sub")); }, 0, 0},
      {"rename", 253, [&] { return cat({t16(path("sub")), t16(path("sub2"))}); }, 0, 0},
      {"rmdir", 250, [&] { return t16(path("sub2")); }, 0, 0},
      {"device table block", 248, [] { return cat({i32(0x7FFF0002), i32(5)}); }, 16384, 0},
      {"bits 8 to 15 make an ordinary file number", 248, [] { return cat({i32(0x7FFF0102), i32(5)}); }, -1, 100},
      {"a linked station's file number is none of this process's", 215,
       [] { return cat({i32(0x01000005), i32(0), i32(0)}); }, -1, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    request(c.command, c.fields());
    const Reply r = reply();
    EXPECT_EQ(r.command, c.command);
    EXPECT_EQ(r.task, -1);
    EXPECT_EQ(r.result, c.result);
    while (!nothing_waits()) frame_body();  // the data's chunk frames
    if (c.result == -1) {
      EXPECT_EQ(r.error, c.error);
    }
    if (c.command == 198) {
      EXPECT_EQ(at32(r.rest, 0), 0);  // the empty text
    }
  }
  EXPECT_EQ(text_of(path("dst")), std::string(250000, 's'));
  // -1 asks for the session's last error: the failed seek's.
  request(198, i32(uint32_t(-1)));
  Reply r = reply();
  EXPECT_EQ(r.result, EBADF);
  EXPECT_NE(r.rest.size(), 4u);

  // LGETFSTAT: -1 reads a path, another number none.
  request(254, cat({i32(uint32_t(-1)), t16(path("src"))}));
  r = reply();
  EXPECT_EQ(r.result, 0);
  EXPECT_EQ(at32(r.rest, 0), 250000);
  // L_REMOTE_READ_FILE: status with size, then the data in chunk frames.
  qe::test::write_file(path("small"), "hello");
  request(165, t16(path("small")));
  r = reply();
  EXPECT_EQ(r.result, 5);
  EXPECT_EQ(at32(r.rest, 0), 5);
  while (!nothing_waits()) frame_body();
  // L_REMOTE_WRITE_FILE: count, status, path, bytes.
  EXPECT_EQ(simple(188, cat({i32(3), status8(), t16(path("w")), Bytes{'a', 'b', 'c'}})), 0);
  EXPECT_EQ(text_of(path("w")), "abc");
  EXPECT_EQ(simple(188, cat({i32(9), status8(), t16(path("w2")), Bytes{'a'}})), -1);
  EXPECT_EQ(::access(path("w2").c_str(), F_OK), -1);
}

TEST_F(LinkcRemoteFiles, FileListMarksLineEndsAndAnswersAnOlderStation) {
  qe::test::write_file(path("a\nb.txt"), "x");
  qe::test::write_file(path("plain.txt"), "x");
  std::filesystem::create_directory(path("d"));
  for (bool newer : {true, false}) {
    SCOPED_TRACE(newer ? "flag bit 28" : "older station");
    linkc().new_numbering = newer;
    request(newer ? 212 : 229, cat({i32(2), i32(uint32_t(-1)), i32(uint32_t(-1)), i32(0), i32(1), t16(dir),
                                     t16("*.txt none")}));
    const Reply r = reply();
    EXPECT_EQ(r.command, newer ? 212 : 229);
    EXPECT_EQ(r.result, 1);
    EXPECT_EQ(at32(r.rest, 0), 1);  // the directory
    EXPECT_EQ(at32(r.rest, 4), 2);
    std::string list;
    for (int i = 0; i < 4 && list.find("plain") == std::string::npos; ++i) {
      const Bytes more = frame_body();
      for (size_t k = 0; k + 1 < more.size(); k += 2)
        if (more[k] >= 32 && more[k] < 127 && more[k + 1] == 0) list += char(more[k]);
    }
    EXPECT_NE(list.find("a?b.txt"), std::string::npos) << list;
  }
}

TEST_F(LinkcRemoteFiles, ProgramStarts) {
  const std::string out = path("started");
  const std::string self = qe::test::self_exe();
  // The program behind "-e " of a remote start runs with the address as display.
  request(206, cat({i32(1), t16("QeLinkS -host=10.0.0.7 -e " + self + " --qe-child=remote_exec_record " + out + " a"),
                    t16("")}));
  Reply r = reply();
  EXPECT_GT(r.result, 0);
  ASSERT_TRUE(qe::test::poll_for([&] { return !text_of(out).empty(); }, std::chrono::seconds(30)));
  EXPECT_EQ(text_of(out), "a|QEDISPLAY=10.0.0.7");
  EXPECT_EQ(std::string(std::getenv("QEDISPLAY")), server_state().display);

  // One double quote gets its partner.
  const std::string out2 = path("quoted");
  request(206, cat({i32(1), t16(self + " --qe-child=remote_exec_record " + out2 + " \"x y"), t16(dir)}));
  EXPECT_GT(reply().result, 0);
  ASSERT_TRUE(qe::test::poll_for([&] { return !text_of(out2).empty(); }, std::chrono::seconds(30)));
  EXPECT_EQ(text_of(out2), "x y|QEDISPLAY=" + server_state().display);

  // A directory that cannot be entered: -1, nothing started, nowhere moved.
  char before[4096];
  ASSERT_NE(::getcwd(before, sizeof before), nullptr);
  const std::string out3 = path("never");
  request(206, cat({i32(1), t16(self + " --qe-child=remote_exec_record " + out3 + " z"), t16(path("missing"))}));
  r = reply();
  EXPECT_EQ(r.result, -1);
  char after[4096];
  ASSERT_NE(::getcwd(after, sizeof after), nullptr);
  EXPECT_STREQ(before, after);
  EXPECT_EQ(::access(out3.c_str(), F_OK), -1);
}

TEST_F(LinkcRemoteFiles, TaskEventsLookupAndRemoteNfs) {
  constexpr int32_t kClient = 0x4411;
  register_task("client", kClient, -1);
  int32_t slot = -1;
  for (int32_t i = 1; i < server_area().tasks(); ++i)
    if (server_area().entry(i)->pid == kClient) slot = i;
  ASSERT_GT(slot, 0);
  server_area().busy()[slot] = 1;  // no wake-up for a made-up process
  request(247, cat({i32(kClient), i32(uint32_t(-77))}));
  EXPECT_EQ(reply().result, 1);
  const event_block& b = server_area().module(slot)->events;
  ASSERT_EQ(b.fifo.used, 48);
  const raw_event e = raw_event_load(reinterpret_cast<const unsigned char*>(&b.fifo) + QE_FIFO_HEADER_SIZE);
  Qe_event q{};
  EXPECT_EQ(decode_raw_event(e, &q), -77);
  request(247, cat({i32(0x4412), i32(5)}));
  EXPECT_EQ(reply().result, -1);

  // Another display's area with a task "identme".
  const std::string own = server_state().display, other = own + "x";
  const ServerArea saved = server_area();
  qe_set_displayname(other.c_str());
  api_comm_offsets ofs{};
  const long total = qe_calculate_api_communication_offsets(&ofs, 8, 0, 5 * 48, 4000);
  auto* base = static_cast<char*>(qe_create_shared_memory("qeapi", total, 0));
  ASSERT_NE(base, nullptr);
  std::memset(base, 0, size_t(total));
  auto* h = reinterpret_cast<api_area*>(base);
  h->max_tasks = 8, h->data_size = 4000, h->event_size = 5 * 48;
  ServerArea area;
  area.attach(base, size_t(total), ofs, AreaBounds{8, 4000, 5 * 48});
  server_area() = area;
  for (int32_t i = 0; i < 8; ++i) {
    area.entry(i)->pid = -1, area.entry(i)->link_owner = -1;
    init_task_api_rec(i);
  }
  const char16_t name[] = u"identme";
  std::memcpy(area.entry(3)->name, name, sizeof name);
  area.entry(3)->pid = 0x4455;
  area.busy()[3] = 1;
  server_area() = saved;
  qe_set_displayname(own.c_str());

  request(255, cat({i32(uint32_t(-12)), t8(other), t8("identme")}));
  EXPECT_EQ(reply().result, 0x4455);
  EXPECT_EQ(area.module(3)->events.fifo.used, 48);
  request(255, cat({i32(1), t8(other), t8("nobody")}));
  EXPECT_EQ(reply().result, -1);
  request(255, cat({i32(1), t8(other + "none"), t8("identme")}));
  EXPECT_EQ(reply().result, -1);
  EXPECT_EQ(server_area().base(), saved.base());
  qe_set_displayname(other.c_str());
  qe_shared_memory_close("qeapi");
  qe_free_shared_memory("qeapi");
  qe_set_displayname(own.c_str());

  // Rshutdown of the only remote_nfs task: a session with a client goes on.
  request(227, i32(0x4466));
  EXPECT_TRUE(nothing_waits());
  request(228, i32(0x4466));
  EXPECT_EQ(reply().result, 0);
  EXPECT_EQ(link_log_taken().find("connection shutdown (0x6)"), std::string::npos);
  EXPECT_FALSE(linkc().ending);
  // Without the client it ends the session.
  linkc_tasks().freeing = false;
  linkc_free_task(slot);
  request(227, i32(0x4467));
  request(228, i32(0x4467));
  EXPECT_EQ(reply().result, 0);
  EXPECT_NE(link_log_taken().find("connection shutdown (0x6)"), std::string::npos);
}

// Every request cut after every byte: an answer or nothing, never more.
TEST_F(LinkcRemoteFiles, RequestsCutAtEveryField) {
  const std::string p = path("cut");
  const std::vector<std::pair<int32_t, Bytes>> requests = {
      {165, t16(p)},
      {188, cat({i32(2), status8(), t16(p), Bytes{'a', 'b'}})},
      {198, i32(2)},
      {202, cat({t16(p), t16(p + "2"), i32(0)})},
      {212, cat({i32(1), i32(0), i32(0), i32(0), i32(0), t16(dir), t16("*")})},
      {215, cat({i32(1), i32(2), i32(0)})},
      {240, t16(p + "d")},
      {241, cat({t16(p), i32(1536), i32(1)})},
      {242, cat({i32(300), i32(2), Bytes{'a', 'b'}})},
      {244, cat({i32(uint32_t(-300)), status8(), t16(p + "x")})},
      {246, cat({t16(p), i32(0)})},
      {247, cat({i32(1), i32(2)})},
      {248, cat({i32(300), i32(4)})},
      {249, t16(dir)},
      {252, cat({t16(p), i32(1024)})},
      {253, cat({t16(p), t16(p + "r")})},
      {254, cat({i32(uint32_t(-1)), t16(p)})},
      {255, cat({i32(1), t8("nodisplay"), t8("task")})},
  };
  for (const auto& [command, full] : requests) {
    for (size_t n = 0; n <= full.size(); ++n) {
      SCOPED_TRACE(std::to_string(command) + " cut at " + std::to_string(n));
      request(command, Bytes(full.begin(), full.begin() + long(n)));
      const Reply r = reply();
      EXPECT_EQ(r.command, command);
      while (!nothing_waits()) frame_body();  // chunk frames of lists and data
    }
  }
  for (WriteCacheSlot& s : linkc_write_caches())
    if (s.file != -1) linkc_close_file(s.file, nullptr, nullptr);
}

// A station that has not logged in gets nothing done.
TEST_F(LinkcRemoteFiles, NothingBeforeTheSession) {
  linkc_session().started = false;
  request(240, t16(path("early")));
  EXPECT_TRUE(nothing_waits());
  EXPECT_EQ(::access(path("early").c_str(), F_OK), -1);
}

}  // namespace
