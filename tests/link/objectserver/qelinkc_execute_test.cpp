// A QeLinkC port session serving real clients: its probe of the link, the
// station's command, requests forwarded or answered here, and the departure
// of a client, against a station played on the other end of the TCP link.
#include <atomic>
#include <filesystem>
#include <condition_variable>
#include <memory>
#include <optional>
#include <sstream>
#include <mutex>
#include <thread>

#include "library/connection/connect.h"
#include "library/connection/error_report.h"
#include "library/connection/last_error.h"
#include "library/core/modules.h"
#include "library/objects/objects.h"
#include "library/objects/texts.h"
#include "library/objects/windows.h"
#include "library/qe_types.h"
#include "library/resources/resources.h"
#include "library/transport/transport.h"
#include "link/frames/answered_commands.h"
#include "tests/link/objectserver/qelinkc_support.h"
#include "tests/server/objects/rsc_fixture.h"

namespace qe::link::test {
namespace {

Bytes i32(uint32_t v) { return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)}; }
Bytes cat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// A frame of the station as it would arrive: header, task word, command, fields.
Bytes station_frame(uint32_t command, const Bytes& fields) {
  const Bytes body = cat({{0, 0}, i32(0), i32(command), fields});
  char d[8];
  std::snprintf(d, sizeof d, "%06ld", long(body.size()));
  return cat({Bytes(d, d + 6), body});
}
// The station's answer to a load whose parts it holds: the status byte 1 in
// a chunk frame, then the result.
Bytes cached_load(uint32_t result) { return cat({station_frame(216, cat({i32(0), {1}})), station_frame(43, i32(result))}); }

// The station: records every frame's records and answers the commands of its
// script; an answered command it has no line for gets result 0.
class Station {
 public:
  struct Line {
    uint32_t command;
    size_t request_bytes;  // the record's size, command included: it ends the frame (0: begins it)
    Bytes answer;  // result and fields
    bool raw = false;  // the answer's bytes go as they are, without a frame
  };
  explicit Station(int fd) : fd_(fd), thread_([this] { run(); }) {}
  ~Station() {
    {
      std::lock_guard<std::mutex> g(held_m_);
      stop_ = true;
    }
    held_cv_.notify_all();
    thread_.join();
  }
  void script(Line line) {
    std::lock_guard<std::mutex> g(m_);
    lines_.push_back(std::move(line));
  }
  std::vector<Bytes> frames() {
    std::lock_guard<std::mutex> g(m_);
    return frames_;
  }
  // Frames whose records begin with the command.
  size_t count(uint32_t command) {
    size_t n = 0;
    for (const Bytes& f : frames()) n += f.size() >= 4 && at32(f, 0) == command;
    return n;
  }
  bool saw(uint32_t command) {
    return eventually([&] { return count(command) > 0; });
  }
  bool closed() const { return closed_; }
  // Ends the link instead of answering the first frame that holds the command.
  void close_on(uint32_t command) { close_on_ = command; }
  // Keeps the answer to frames that hold the command until release().
  void hold(uint32_t command) { hold_ = command; }
  // Bytes sent now, beside the script.
  void send_raw(const Bytes& b) { (void)::send(fd_, b.data(), b.size(), MSG_NOSIGNAL); }
  void release() {
    {
      std::lock_guard<std::mutex> g(held_m_);
      hold_ = 0;
    }
    held_cv_.notify_all();
  }

 private:
  // A frame, once begun, arrives whole within 30 s; between frames the
  // station waits until the test ends.
  bool read_exact(uint8_t* p, size_t n, bool begun) {
    size_t got = 0;
    const auto end = std::chrono::steady_clock::now() + kBound;
    while (got < n && !stop_ && (!begun || std::chrono::steady_clock::now() < end)) {
      pollfd q{fd_, POLLIN, 0};
      if (::poll(&q, 1, 100) <= 0) continue;
      const ssize_t k = ::recv(fd_, p + got, n - got, 0);
      if (k <= 0) return false;
      got += size_t(k);
    }
    return got == n;
  }
  void answer(uint32_t command, const Bytes& fields) {
    const Bytes body = cat({{0, 0}, i32(0), i32(command), fields});
    char d[8];
    std::snprintf(d, sizeof d, "%06ld", long(body.size()));
    const Bytes frame = cat({Bytes(d, d + 6), body});
    (void)::send(fd_, frame.data(), frame.size(), MSG_NOSIGNAL);
  }
  void run() {
    while (!stop_) {
      uint8_t digits[7] = {};
      if (!read_exact(digits, 6, false)) break;
      Bytes body(size_t(std::atol(reinterpret_cast<char*>(digits))));
      if (!read_exact(body.data(), body.size(), true)) break;
      if (body.size() < 6) continue;
      const Bytes records(body.begin() + 6, body.end());
      std::optional<Line> reply;
      {
        std::lock_guard<std::mutex> g(m_);
        frames_.push_back(records);
        for (const Line& l : lines_)
          if (records.size() >= std::max<size_t>(l.request_bytes, 4) &&
              at32(records, l.request_bytes ? records.size() - l.request_bytes : 0) == l.command)
            reply = l;
      }
      if (close_on_ && contains(records, i32(close_on_))) {
        ::shutdown(fd_, SHUT_RDWR);
        break;
      }
      {
        // A held command is answered once the test releases it.
        std::unique_lock<std::mutex> g(held_m_);
        held_cv_.wait_for(g, kBound, [&] { return !hold_ || !contains(records, i32(hold_)) || stop_; });
      }
      if (reply && reply->raw) (void)::send(fd_, reply->answer.data(), reply->answer.size(), MSG_NOSIGNAL);
      else if (reply) answer(reply->command, reply->answer);
      else if (records.size() >= 4 && at32(records, 0) != 173 && linkc_command_awaits_answer(int32_t(at32(records, 0))))
        answer(at32(records, 0), Bytes(64, 0));
    }
    closed_ = !stop_;
  }

  int fd_;
  std::mutex m_;
  std::vector<Line> lines_;
  std::vector<Bytes> frames_;
  std::atomic<bool> stop_{false}, closed_{false};
  std::atomic<uint32_t> close_on_{0}, hold_{0};
  std::mutex held_m_;
  std::condition_variable held_cv_;
  std::thread thread_;
};

// A client of the session's display: runs the calls of its scenario and
// writes their results, one a line, into the file argv[0].
QE_CHILD(linkc_call_client) {
  const std::string out = argv[0], scenario = argv[1];
  std::vector<char*> words{const_cast<char*>("callclient"), nullptr};
  if (qe_init_appl(1, words.data()) < 1) return 2;
  qe_error_action(1, nullptr);
  std::string lines;
  auto note = [&](long v) { lines += std::to_string(v) + "\n"; };
  auto raw = [](int32_t command, std::vector<int32_t> slots) {
    _qe_set_cmds_mode(command);
    for (size_t k = 0; k < slots.size(); ++k) _qe_set_modul_data(int(k), slots[k]);
    return qe_work_modul(int32_t(slots.size()));
  };
  if (scenario == "size") {
    int x = 0, y = 0, w = 0, h = 0;
    note(qe_get_obj_size(1, 2, &x, &y, &w, &h));
    note(x), note(y), note(w), note(h);
  } else if (scenario == "local") {
    note(qe_get_color(-1, 5));
    note(raw(108, {1, 2, 0, 0, 0, 0, 0}));
    note(qe_get_last_error());
    qe_error_record record{};
    note(read_error_record(&record));
    note(record.command), note(record.error), note(record.count), note(record.args[0]), note(record.args[1]);
    note(qe_shared_memory_create("linkcmem", 4096, 0) != nullptr);
    int x = 0, y = 0, w = 0, h = 0;
    note(qe_get_obj_size(1, 2, &x, &y, &w, &h));  // the marker after them
  } else if (scenario == "batch") {
    for (int v : {10, 11, 12}) note(qe_set_pos(1, 2, v));
    int x = 0, y = 0, w = 0, h = 0;
    note(qe_get_obj_size(1, 2, &x, &y, &w, &h));
  } else if (scenario == "filters") {
    note(qe_set_state(5, 6, 1, 1));
    note(raw(std::atoi(argv[2]), {1, 2, 3}));
    int x = 0, y = 0, w = 0, h = 0;
    note(qe_get_obj_size(1, 2, &x, &y, &w, &h));
  } else if (scenario == "rsload" || scenario == "rsshared") {
    const int local = scenario == "rsload" ? qe_rs_loadA(argv[2]) : qe_rs_load_sharedA(argv[2]);
    note(local);
    note(qe_rs_free(local));
  } else if (scenario == "language") {
    // Mode 4 names two resources, mode 3 only the first; -1 stays.
    const int local = qe_rs_loadA(argv[2]);
    note(local);
    qe_set_language(local, local, 4);
    qe_set_language(local, -1, 3);
    int x = 0, y = 0, w = 0, h = 0;
    note(qe_get_obj_size(1, 2, &x, &y, &w, &h));
  } else if (scenario == "textfrom") {
    // Object 8 takes object 7's text; reading it back needs no round trip.
    note(qe_rs_creatA("textfrom") >= 0);
    const int tree = qe_obj_insert(-1, 13, 0, -1, 0, -1, -1);
    note(qe_obj_insert(tree, 1, 0, 7, 0, -1, -1));
    note(qe_obj_insert(tree, 1, 0, 8, 0, -1, -1));
    qe_set_text_unformatedW(tree, 7, u"copied", -1);
    qe_set_text_from(tree, 8, -1, tree, 7);
    char16_t got[32] = {};
    qe_get_textW(tree, 8, got, -1);
    note(std::u16string(got) == u"copied");
  } else if (scenario == "rskeep") {
    // Loads the resource and keeps it until the file argv[3] appears.
    note(qe_rs_load_sharedA(argv[2]));
    qe::test::write_file(out + ".loaded", "1");
    (void)qe::test::poll_for([&] { return access(argv[3], F_OK) == 0; }, std::chrono::seconds(30));
  } else if (scenario == "sametext") {
    note(qe_rs_creatA("sametext") >= 0);
    const int tree = qe_obj_insert(-1, 13, 0, -1, 0, -1, -1);
    note(tree >= 0);
    note(qe_obj_insert(tree, 1, 0, 7, 0, -1, -1));
    for (const char* text : {"same", "same", "other"}) note(qe_set_textA(tree, 7, text, -1));
    int x = 0, y = 0, w = 0, h = 0;
    note(qe_get_obj_size(1, 2, &x, &y, &w, &h));
  } else if (scenario == "widetext") {
    // The second text differs from the first only in a unit's high byte.
    note(qe_rs_creatA("widetext") >= 0);
    const int tree = qe_obj_insert(-1, 13, 0, -1, 0, -1, -1);
    note(tree >= 0);
    note(qe_obj_insert(tree, 1, 0, 7, 0, -1, -1));
    for (const char16_t* text : {u"a\u0141", u"a\u0141", u"a\u0241"}) note(qe_set_text_unformatedW(tree, 7, text, -1));
    int x = 0, y = 0, w = 0, h = 0;
    note(qe_get_obj_size(1, 2, &x, &y, &w, &h));
  } else if (scenario == "station_only") {
    note(raw(40, {-7, qe_get_task_table_id()}));
    note(qe_get_color(-1, 5));
  }
  qe::test::write_file(out, lines);
  qe_deinit_appl();
  return 0;
}

// The station's command: writes its arguments and the display variable.
QE_CHILD(linkc_station_command) {
  std::string line;
  for (int i = 0; i < argc; ++i) line += std::string(argv[i]) + "|";
  const char* d = std::getenv("QEDISPLAY");
  qe::test::write_file(std::getenv("QE_TEST_COMMAND_LOG"), line + "QEDISPLAY=" + (d ? d : ""));
  return 0;
}

std::string dump(const std::vector<Bytes>& frames) {
  std::string s;
  for (const Bytes& f : frames) {
    s += "\n";
    for (uint8_t b : f) s += std::to_string(b) + " ";
  }
  return s;
}

std::vector<long> numbers(const std::string& text) {
  std::vector<long> v;
  std::istringstream in(text);
  for (long n; in >> n;) v.push_back(n);
  return v;
}

class QeLinkCExecute : public QeLinkCProgram {
 protected:
  // A port session with its station logged in; the station answers the probe.
  void open(const std::string& command = "") {
    port_ = free_port();
    pid_ = start({"-port=" + std::to_string(port_), "-display=" + display_});
    fd_ = connect_when_ready(port_);
    ASSERT_GE(fd_, 0);
    send_bytes(fd_, request(kReqNewNumbering, kStationVersion, "u", "right", command));
    ASSERT_EQ(receive(fd_, 10).size(), 10u);
    station_ = std::make_unique<Station>(fd_);
    station_->script({219, 4, {}});
  }
  void TearDown() override {
    station_.reset();
    if (fd_ >= 0) ::close(fd_);
    QeLinkCProgram::TearDown();
  }
  // Runs a client to its end; its result lines.
  std::vector<long> client(const std::string& scenario, const std::string& more = "0") {
    const std::string out = dir_.file("client." + scenario);
    const pid_t c = qe::test::spawn_child("linkc_call_client", {out, scenario, more});
    const int status = qe::test::wait_child(c, 30000);
    EXPECT_EQ(qe::test::exit_code(status), 0) << slurp(log());
    return numbers(slurp(out));
  }

  long port_ = 0;
  pid_t pid_ = -1;
  int fd_ = -1;
  std::unique_ptr<Station> station_;
};

TEST_F(QeLinkCExecute, TheStartProbesTheLinkWithAtMostElevenNoOperations) {
  open();
  ASSERT_TRUE(logged("Response time: ")) << slurp(log()) << station_->frames().size();
  const size_t probes = station_->count(219);
  EXPECT_GE(probes, 1u);
  EXPECT_LE(probes, 11u);
  // Each probe travels alone.
  for (const Bytes& f : station_->frames()) {
    if (at32(f, 0) == 219) EXPECT_EQ(f, i32(219));
  }
  EXPECT_EQ(slurp(log()).find(" us") != std::string::npos, true);
}

TEST_F(QeLinkCExecute, AnAnsweredCallTravelsAndTheStationsValuesReachTheClient) {
  open();
  ASSERT_TRUE(logged("Response time: ")) << slurp(log()) << station_->frames().size();
  station_->script({49, 8, cat({i32(1), i32(10), i32(20), i32(300), i32(400)})});
  EXPECT_EQ(client("size"), (std::vector<long>{1, 10, 20, 300, 400}));
  size_t asked = 0;
  for (const Bytes& f : station_->frames())
    if (f.size() >= 8 && at32(f, f.size() - 8) == 49) {
      ++asked;
      EXPECT_EQ(Bytes(f.end() - 4, f.end()), (Bytes{1, 0, 2, 0}));
    }
  EXPECT_EQ(asked, 1u);
  // The client's departure travels as 174 and frees its slot; the session goes on.
  EXPECT_TRUE(station_->saw(174));
  EXPECT_FALSE(station_->closed());
}

TEST_F(QeLinkCExecute, LocalAnswersSendNothingToTheStation) {
  open();
  ASSERT_TRUE(logged("Response time: ")) << slurp(log()) << station_->frames().size();
  station_->script({49, 8, cat({i32(1), i32(1), i32(2), i32(3), i32(4)})});
  const std::vector<long> got = client("local");
  ASSERT_EQ(got.size(), 11u);
  EXPECT_EQ(got[0], -1) << "196 without the station's colour queries";
  EXPECT_EQ(got[1], -1) << "108 fails without image lists";
  EXPECT_EQ(got[2], 0x3113) << "the library keeps the error word's low half";
  // The server's error record in task 0's area: command, error word, count, arguments.
  EXPECT_EQ(std::vector<long>(got.begin() + 3, got.begin() + 9), (std::vector<long>{1, 108, 0x00073113, 7, 1, 2}));
  EXPECT_EQ(got[9], 1) << "the memory is made here";
  EXPECT_EQ(got[10], 1);
  for (uint32_t command : {196u, 108u, 55u}) EXPECT_EQ(station_->count(command), 0u) << command;
  for (const Bytes& f : station_->frames()) {
    for (uint32_t command : {196u, 108u, 55u}) {
      if (f.size() >= 4) EXPECT_NE(at32(f, 0), command);
    }
  }
  qe_free_shared_memory("linkcmem");
}

TEST_F(QeLinkCExecute, QueuedCallsTravelWithTheAnsweredOneInOneFrame) {
  open();
  ASSERT_TRUE(logged("Response time: ")) << slurp(log());
  station_->script({49, 8, cat({i32(1), i32(1), i32(2), i32(3), i32(4)})});
  EXPECT_EQ(client("batch"), (std::vector<long>{0, 0, 0, 1}));
  const Bytes expected = cat({i32(48), {1, 0, 2, 0}, i32(10), i32(48), {1, 0, 2, 0}, i32(11), i32(48), {1, 0, 2, 0},
                              i32(12), i32(49), {1, 0, 2, 0}});
  size_t found = 0;
  for (const Bytes& f : station_->frames()) found += contains(f, expected);
  EXPECT_EQ(found, 1u);
}

// An object QeLinkC does not know keeps its state at the station too; a
// command outside the table goes as it is, queued when nothing answers it.
TEST_F(QeLinkCExecute, FiltersAndUnknownCommands) {
  uint32_t unknown = 0;
  for (uint32_t c = 231; c < 250 && !unknown; ++c)
    if (!linkc_command_awaits_answer(int32_t(c))) unknown = c;
  ASSERT_NE(unknown, 0u);
  open();
  ASSERT_TRUE(logged("Response time: ")) << slurp(log());
  station_->script({49, 8, cat({i32(1), i32(1), i32(2), i32(3), i32(4)})});
  EXPECT_EQ(client("filters", std::to_string(unknown)), (std::vector<long>{0, 0, 1}));
  EXPECT_EQ(station_->count(51), 0u);
  bool forwarded = false;
  for (const Bytes& f : station_->frames()) forwarded |= contains(f, cat({i32(unknown), i32(1)}));
  EXPECT_TRUE(forwarded) << dump(station_->frames());
}

size_t occurrences(const std::vector<Bytes>& frames, const Bytes& part) {
  size_t n = 0;
  for (const Bytes& f : frames)
    for (auto at = f.begin(); (at = std::search(at, f.end(), part.begin(), part.end())) != f.end(); ++at) ++n;
  return n;
}
Bytes units(const std::string& text) {
  Bytes b;
  for (char c : text) b.push_back(uint8_t(c)), b.push_back(0);
  return cat({b, {0, 0}});
}

// A text object set to the text it shows already costs no traffic.
TEST_F(QeLinkCExecute, TheSameTextTravelsOnce) {
  open();
  ASSERT_TRUE(logged("Response time: ")) << slurp(log());
  station_->script({49, 8, cat({i32(1), i32(1), i32(2), i32(3), i32(4)})});
  EXPECT_EQ(client("sametext"), (std::vector<long>{1, 1, 7, 0, 0, 0, 1})) << "the inserted object keeps its local number" << slurp(log());
  EXPECT_EQ(occurrences(station_->frames(), cat({{7, 0}, units("same")})), 1u) << dump(station_->frames());
  EXPECT_EQ(occurrences(station_->frames(), cat({{7, 0}, units("other")})), 1u) << dump(station_->frames());
}

// The station's notice that a client's proxy was killed (command 0 for the
// client's process) ends that client here, in the middle of its wait.
TEST_F(QeLinkCExecute, TheStationsKillNoticeEndsItsClient) {
  open();
  ASSERT_TRUE(logged("Response time: ")) << slurp(log());
  station_->hold(49);
  const std::string out = dir_.file("client.killed");
  const pid_t c = qe::test::spawn_child("linkc_call_client", {out, "size", "0"});
  ASSERT_TRUE(station_->saw(49));
  const Bytes body = cat({{0, 0}, i32(uint32_t(c)), i32(0), i32(0)});
  char d[8];
  std::snprintf(d, sizeof d, "%06ld", long(body.size()));
  station_->send_raw(cat({Bytes(d, d + 6), body}));
  const int status = qe::test::wait_child(c, 30000);
  station_->release();
  EXPECT_NE(status, -1) << slurp(log());
  EXPECT_NE(qe::test::exit_code(status), 0);
  EXPECT_EQ(slurp(out), "");
}

// Texts are compared unit by unit: one differing only above 0xFF travels.
TEST_F(QeLinkCExecute, ATextDifferingAboveByteRangeTravels) {
  open();
  ASSERT_TRUE(logged("Response time: ")) << slurp(log());
  station_->script({49, 8, cat({i32(1), i32(1), i32(2), i32(3), i32(4)})});
  EXPECT_EQ(client("widetext"), (std::vector<long>{1, 1, 7, 0, 0, 0, 1})) << slurp(log());
  EXPECT_EQ(occurrences(station_->frames(), cat({{7, 0}, {'a', 0, 0x41, 0x01, 0, 0}})), 1u) << dump(station_->frames());
  EXPECT_EQ(occurrences(station_->frames(), cat({{7, 0}, {'a', 0, 0x41, 0x02, 0, 0}})), 1u) << dump(station_->frames());
}

// A client whose process ends while the station works on its request: the
// answer finds nobody, and the next client is served as usual.
TEST_F(QeLinkCExecute, AClientDyingBeforeItsAnswerLeavesTheSessionServing) {
  open();
  ASSERT_TRUE(logged("Response time: ")) << slurp(log());
  station_->script({49, 8, cat({i32(1), i32(10), i32(20), i32(300), i32(400)})});
  station_->hold(49);
  const pid_t doomed = qe::test::spawn_child("linkc_call_client", {dir_.file("client.doomed"), "size", "0"});
  ASSERT_TRUE(station_->saw(49));
  ::kill(doomed, SIGKILL);
  qe::test::wait_child(doomed, 30000);
  station_->release();
  EXPECT_EQ(client("size"), (std::vector<long>{1, 10, 20, 300, 400})) << slurp(log());
  EXPECT_FALSE(station_->closed());
  EXPECT_EQ(::kill(pid_, 0), 0) << slurp(log());
}

// Once a task has made a station-only resource current, even the rows the
// table would answer here go to the station.
TEST_F(QeLinkCExecute, AStationOnlyResourceSendsEveryCommandOn) {
  open();
  ASSERT_TRUE(logged("Response time: ")) << slurp(log());
  station_->script({196, 12, i32(77)});
  EXPECT_EQ(client("station_only"), (std::vector<long>{0, 77})) << dump(station_->frames());
  bool changed = false;
  for (const Bytes& f : station_->frames()) changed |= contains(f, cat({i32(40), i32(0x7ffffff9)}));
  EXPECT_TRUE(changed) << "bit 31 cleared in the forwarded resource" << dump(station_->frames());
}

TEST_F(QeLinkCExecute, AStationLeavingWhileTheDepartureTravelsEndsTheSessionAfterIt) {
  open();
  ASSERT_TRUE(logged("Response time: ")) << slurp(log());
  station_->script({49, 8, cat({i32(1), i32(1), i32(2), i32(3), i32(4)})});
  station_->close_on(174);
  client("size");
  EXPECT_EQ(status_of(pid_), 0);
  const std::string out = slurp(log());
  EXPECT_NE(out.find("connection shutdown (0x5)"), std::string::npos) << out;
}

// The resource is loaded here too: the client keeps QeLinkC's number, the
// station hears of its own.
TEST_F(QeLinkCExecute, ALoadedResourceIsNumberedHereAndMappedToTheStations) {
  open();
  ASSERT_TRUE(logged("Response time: ")) << slurp(log());
  station_->script({43, 0, cached_load(9), true});
  station_->script({41, 0, i32(1)});
  const std::vector<long> got = client("rsload", QE_TEST_SOURCE_DIR "/tools/QeLibGen/fixtures/form.rsc");
  ASSERT_EQ(got.size(), 2u);
  EXPECT_GE(got[0], 0);
  EXPECT_NE(got[0], 9);
  bool freed = false;
  for (const Bytes& f : station_->frames()) freed |= contains(f, cat({i32(41), i32(9)}));
  EXPECT_TRUE(freed) << dump(station_->frames());
}

// A text copied from another object is the copy's too: reading it back
// is answered here, while the copy itself travels.
TEST_F(QeLinkCExecute, ACopiedTextIsReadBackWithoutARoundTrip) {
  open();
  ASSERT_TRUE(logged("Response time: ")) << slurp(log());
  EXPECT_EQ(client("textfrom"), (std::vector<long>{1, 7, 8, 1})) << slurp(log());
  EXPECT_EQ(station_->count(91), 0u) << dump(station_->frames());
  bool copied = false;
  // 24 with object 8 and the source resource -1, each as 16 bits.
  for (const Bytes& f : station_->frames()) copied |= contains(f, i32(24)) && contains(f, Bytes{8, 0, 0xff, 0xff});
  EXPECT_TRUE(copied) << dump(station_->frames());
}

// A language switch names the resources by the station's numbers.
TEST_F(QeLinkCExecute, ALanguageSwitchTravelsWithTheStationsResourceNumbers) {
  open();
  ASSERT_TRUE(logged("Response time: ")) << slurp(log());
  station_->script({43, 0, cached_load(9), true});
  const std::vector<long> got = client("language", QE_TEST_SOURCE_DIR "/tools/QeLibGen/fixtures/form.rsc");
  ASSERT_EQ(got.size(), 2u) << slurp(log());
  ASSERT_GE(got[0], 0);
  ASSERT_NE(got[0], 9);
  bool both = false, first = false;
  for (const Bytes& f : station_->frames()) {
    both |= contains(f, cat({i32(67), i32(9), i32(9), i32(4)}));
    first |= contains(f, cat({i32(67), i32(9), i32(0xFFFFFFFF), i32(3)}));
  }
  EXPECT_TRUE(both) << dump(station_->frames());
  EXPECT_TRUE(first) << dump(station_->frames());
}

// The load's record carries what the local load found; the parts follow as
// chunk frames as the station's status byte asks, the .def whenever it has
// a size, in the order .rsc, .txt, .def, .hin.
TEST_F(QeLinkCExecute, ALoadSendsThePartsTheStationAsksFor) {
  const qe::test::RscFixture f = qe::test::make_rsc_fixture();
  const std::string base = dir_.path() + "/forms/form";
  std::filesystem::create_directories(dir_.path() + "/forms");
  for (const auto& [ext, bytes] : {std::pair{".rsc", &f.rsc}, {".txt", &f.txt}, {".hin", &f.hin}, {".def", &f.def}})
    ASSERT_TRUE(qe::test::write_file(base + ext, *bytes));
  open();
  ASSERT_TRUE(logged("Response time: ")) << slurp(log());
  struct Case {
    uint8_t status;
    std::vector<const std::vector<uint8_t>*> parts;
  } cases[] = {
      {0x60, {&f.txt, &f.def, &f.hin}},
      {0x40, {&f.def, &f.hin}},
      {0x00, {&f.rsc, &f.txt, &f.def, &f.hin}},
      {0x01, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.status));
    const size_t before = station_->frames().size();
    station_->script({43, 0, cat({station_frame(216, cat({i32(0), {c.status}})), station_frame(43, i32(9))}), true});
    const std::vector<long> got = client("rsload", base);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_GE(got[0], 0);
    const std::vector<Bytes> frames = station_->frames();
    std::vector<Bytes> sent;
    bool open_part = false;
    for (size_t i = before; i < frames.size(); ++i) {
      const Bytes& r = frames[i];
      if (r.size() >= 4 && at32(r, 0) == 43) {
        const std::vector<uint8_t> name(base.begin(), base.end());
        EXPECT_TRUE(contains(r, cat({i32(43), name, {0}, name, {'.', 'r', 's', 'c', 0}, name, {'.', 't', 'x', 't', 0},
                                     name, {'.', 'h', 'i', 'n', 0}})));
        EXPECT_TRUE(contains(r, cat({i32(uint32_t(f.rsc.size())), i32(uint32_t(f.txt.size())),
                                     i32(uint32_t(f.hin.size())), i32(uint32_t(f.def.size())), i32(0), i32(7)})));
      }
      if (r.size() < 8 || at32(r, 0) != 216) continue;
      if (!open_part) sent.emplace_back();
      sent.back().insert(sent.back().end(), r.begin() + 8, r.end());
      open_part = at32(r, 4) != 0;
    }
    ASSERT_EQ(sent.size(), c.parts.size()) << dump(frames);
    for (size_t k = 0; k < sent.size(); ++k) EXPECT_EQ(sent[k], *c.parts[k]) << k;
  }
}

// Another client still uses the resource: freeing it answers 0 and the
// station keeps its copy.
TEST_F(QeLinkCExecute, FreeingAResourceAnotherClientUsesStaysHere) {
  open();
  ASSERT_TRUE(logged("Response time: ")) << slurp(log());
  station_->script({43, 0, cached_load(9), true});
  const std::string rsc = QE_TEST_SOURCE_DIR "/tools/QeLibGen/fixtures/form.rsc";
  const std::string out = dir_.file("client.rskeep"), stop = dir_.file("stop");
  const pid_t keeper = qe::test::spawn_child("linkc_call_client", {out, "rskeep", rsc, stop});
  ASSERT_TRUE(eventually([&] { return !slurp(out + ".loaded").empty(); }));
  const std::vector<long> got = client("rsshared", rsc);
  qe::test::write_file(stop, "1");
  EXPECT_EQ(qe::test::exit_code(qe::test::wait_child(keeper, 30000)), 0);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[1], 0);
  EXPECT_EQ(station_->count(41), 0u) << dump(station_->frames());
  for (const Bytes& f : station_->frames()) EXPECT_FALSE(contains(f, cat({i32(41), i32(9)})));
}

TEST_F(QeLinkCExecute, AStationAnsweringGarbageEndsTheSessionAndNoClientIsLeftWaiting) {
  open();
  ASSERT_TRUE(logged("Response time: ")) << slurp(log());
  const std::string garbage = "zz9!??qqqqqqqqqq";
  station_->script({49, 8, Bytes(garbage.begin(), garbage.end()), true});
  const pid_t c = qe::test::spawn_child("linkc_call_client", {dir_.file("client.size"), "size", "0"});
  const int status = qe::test::wait_child(c, 30000);
  EXPECT_NE(status, -1) << "the client was left waiting";
  EXPECT_EQ(status_of(pid_), 1);
  EXPECT_NE(slurp(log()).find("connection shutdown (0x203)"), std::string::npos) << slurp(log());
}

TEST_F(QeLinkCExecute, TheStationsCommandStartsFromItsWordsWithTheDisplaySet) {
  const std::string record = dir_.file("command");
  ::setenv("QE_TEST_COMMAND_LOG", record.c_str(), 1);
  const std::string command = qe::test::self_exe() + " --qe-child=linkc_station_command x";
  open(command);
  ASSERT_TRUE(logged("Starting \"" + command + "\""));
  ASSERT_TRUE(eventually([&] { return slurp(record).find("QEDISPLAY=") != std::string::npos; }));
  const std::string line = slurp(record);
  EXPECT_NE(line.find("x|QEDISPLAY=" + display_), std::string::npos) << line;
  ::unsetenv("QE_TEST_COMMAND_LOG");
}

TEST_F(QeLinkCExecute, CommandsThatAreNotStartedOrCannotStart) {
  const struct {
    const char* command;
    bool ends;
  } cases[] = {
      {"remote_nfsprobe x", false},
      {"/nonexistent/linkc-program x", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    SetUp();
    open(c.command);
    ASSERT_TRUE(logged("Response time: ")) << slurp(log()) << station_->frames().size();
    if (c.ends) {
      EXPECT_EQ(status_of(pid_), 1);
      EXPECT_NE(slurp(log()).find("connection shutdown (0x3)"), std::string::npos) << slurp(log());
    } else {
      EXPECT_EQ(slurp(log()).find("Starting"), std::string::npos);
      EXPECT_EQ(::kill(pid_, 0), 0);
    }
    station_.reset();
    ::close(fd_);
    fd_ = -1;
  }
}

}  // namespace
}  // namespace qe::link::test
