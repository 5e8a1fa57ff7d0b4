// Both ends of the display link as real processes: a Sarvint9 on the memory
// display with QeLinkS as its client, a QeLinkC port session on loopback and
// an unchanged client of QeLinkC's display. The test looks into both areas.
#include <crypt.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "library/connection/error_report.h"
#include "library/core/fifo.h"
#include "library/events/events.h"
#include "library/images/bitmap.h"
#include "library/objects/colors.h"
#include "library/objects/lists.h"
#include "library/objects/objects.h"
#include "library/objects/texts.h"
#include "library/objects/windows.h"
#include "library/resources/resources.h"
#include "library/transport/api_area.h"
#include "library/transport/transport.h"
#include "link/station/links_station.h"
#include "tests/link/qelink_pair.h"
#include "tests/link/objectserver/qelinkc_support.h"
#include "tests/server/objects/rsc_fixture.h"
#include "tests/server/server_support.h"
#include "tests/support/poll.h"

namespace qe::link::test {
namespace {

using qe::test::AreaView;
using qe::test::ServerGuard;

constexpr int kSafetyMs = 30000;  // a safety net only; steps go by sequence
constexpr int32_t kTaskIndexShift = 24;

// Runs a request whose slots may point at data in the request's own area:
// `data` goes from slot 8 on, and a slot value -k (2 <= k < 100) stands for
// the address of slot k.
int32_t raw_request(int32_t command, std::vector<int32_t> slots, const std::string& data = "") {
  qe_flush();
  _qe_set_cmds_mode(command);
  if (!data.empty()) std::memcpy(_qe_modul_data_ptr(8), data.data(), data.size());
  for (size_t k = 0; k < slots.size(); ++k)
    _qe_set_modul_data(int(k), slots[k] <= -2 && slots[k] > -100 ? _qe_server_data(-slots[k]) : slots[k]);
  return qe_work_modul(int32_t(slots.size()));
}

constexpr int kSpecialList = 1, kSpecialBitmap = 2;
constexpr int kBitmapType = 33;

// A 16 x 16 grey picture of 24 bits.
std::vector<uint8_t> grey_bmp() {
  constexpr uint32_t kSide = 16, kRow = kSide * 3, kData = kRow * kSide, kSize = 54 + kData;
  std::vector<uint8_t> b(kSize, 0x80);
  auto put = [&](size_t at, uint32_t v, size_t n) { std::memcpy(&b[at], &v, n); };
  b[0] = 'B', b[1] = 'M';
  put(2, kSize, 4), put(6, 0, 4), put(10, 54, 4), put(14, 40, 4), put(18, kSide, 4), put(22, kSide, 4);
  put(26, 1, 2), put(28, 24, 2), put(30, 0, 4), put(34, kData, 4);
  for (size_t at = 38; at < 54; ++at) b[at] = 0;
  return b;
}

// A 766-byte icon image: a black 8 x 8 square at the top left, the rest
// transparent.
std::vector<uint8_t> square_cursor() {
  std::vector<uint8_t> image(766, 0);
  for (size_t i = 126; i < 766; ++i) image[i] = 0xff;
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      const int i = (31 - y) * 32 + x;
      image[size_t(638 + i / 8)] &= uint8_t(~(1u << (i % 8)));
      image[size_t(126 + i / 2)] &= uint8_t((i & 1) ? 0xf0 : 0x0f);
    }
  return image;
}

struct SpecialRow {
  std::string name;
  std::function<std::string(int tree)> run;  // what the calls gave, as text
};

std::string words(std::initializer_list<long> values) {
  std::string s;
  for (long v : values) s += (s.empty() ? "" : " ") + std::to_string(v);
  return s;
}

std::vector<SpecialRow> special_rows() {
  return {
      // 47: a long list comes line by line; a position past its end is its last line.
      {"list", [](int tree) {
         std::u16string text;
         for (int i = 0; i < 1000; ++i) {
           text += u"line ";
           for (char digit : std::to_string(i)) text += char16_t(digit);
           text += u"\n";
         }
         text.pop_back();
         const int r = qe_set_listW(tree, kSpecialList, text.c_str(), -1, 1500, nullptr, 0);
         return words({r, qe_get_length(tree, kSpecialList), qe_get_pos(tree, kSpecialList)});
       }},
      // 128 and 116: a picture, pixels set into it and read back.
      {"pixels", [](int tree) {
         const std::vector<uint8_t> bmp = grey_bmp();
         const int set = qe_set_bitmap(tree, kSpecialBitmap, QE_IMAGE_BMP, bmp.data(), long(bmp.size()));
         std::vector<qe_pixel> pixels(40), back(40);
         for (int i = 0; i < 40; ++i) {
           pixels[size_t(i)] = {};
           pixels[size_t(i)].x = int16_t(i % 16), pixels[size_t(i)].y = int16_t(i / 16);
           pixels[size_t(i)].color = int32_t(uint32_t(i + 1) << 24 | 0x800000);
           pixels[size_t(i)].flags[1] = 255;
           back[size_t(i)] = {};
           back[size_t(i)].x = pixels[size_t(i)].x, back[size_t(i)].y = pixels[size_t(i)].y;
         }
         const int wrote = qe_set_pixels(tree, kSpecialBitmap, pixels.data(), 40);
         const int read = qe_get_pixels(tree, kSpecialBitmap, back.data(), 40);
         long same = 0;
         for (int i = 0; i < 40; ++i) same += back[size_t(i)].color == pixels[size_t(i)].color;
         return words({set, wrote, read, same});
       }},
      // 116 read back with nothing to read and from a tree the server refuses:
      // answered either way.
      {"no pixels", [](int tree) {
         qe_pixel p{};
         return words({qe_get_pixels(tree, kSpecialBitmap, &p, 0), qe_get_pixels(99, 1, &p, 1)});
       }},
      // 82: an outline with a kind-6 and a kind-10 record, each with its
      // 8-bit text in the area. Nobody presses at the server: the move ends
      // as idle, and the requests after it must still be read in step.
      {"shape", [](int) {
         constexpr int kRecords = 20, kTexts = 40;
         qe_flush();
         _qe_set_cmds_mode(82);
         std::memcpy(_qe_modul_data_ptr(kTexts), "six\0\0\0\0\0ten", 12);
         const int32_t records[9] = {2, 0, 0, 6, _qe_server_data(kTexts), 0, 10, _qe_server_data(kTexts + 2), 0};
         std::memcpy(_qe_modul_data_ptr(kRecords), records, sizeof records);
         const int32_t slots[13] = {0, 0, 0, 0, 100, 100, 150, 140, _qe_server_data(8), _qe_server_data(9), 0,
                                    _qe_server_data(kRecords), 3};
         for (int k = 0; k < 13; ++k) _qe_set_modul_data(k, slots[k]);
         const int32_t r = qe_work_modul(13);
         return words({r, _qe_get_return_data(8), _qe_get_return_data(9)});
       }},
      // 137: a cursor allocated, changed and freed.
      {"cursor", [](int) {
         const std::vector<uint8_t> shape = square_cursor();
         const int n = qe_alloc_cursor(shape.data(), -1, -1);
         return words({n > 0, qe_change_cursor(n, shape.data(), -1, -1), qe_free_cursor(n)});
       }},
  };
}

// A client of QeLinkC's display: registers and notes "ready". Scenario
// "events" writes each event it reads ("code object button", one a line)
// into argv[0] until one with object 5 came; "messages" writes a message at
// the station and reads it back. Then it leaves.
QE_CHILD(pair_client) {
  const std::string out = argv[0], scenario = argv[1];
  // "settled" with a display name: the same calls straight at that server.
  if ((scenario == "settled" || scenario == "specials") && argc > 2) ::setenv("QEDISPLAY", argv[2], 1);
  std::vector<char*> words{const_cast<char*>("pairclient"), nullptr};
  if (qe_init_appl(1, words.data()) < 1) return 2;
  std::string lines = "ready\n";
  qe::test::write_file(out, lines);
  if (scenario == "rsload") {
    // Loads argv[2], waits for argv[0] + ".go", then loads it again with and
    // without ".rsc".
    const std::string path = argv[2];
    lines += std::to_string(qe_rs_loadA(path.c_str())) + "\n";
    qe::test::write_file(out, lines);
    if (!qe::test::poll_for([&] { return access((out + ".go").c_str(), F_OK) == 0; }, std::chrono::seconds(30))) return 3;
    lines += std::to_string(qe_rs_loadA(path.c_str())) + " " + std::to_string(qe_rs_loadA((path + ".rsc").c_str())) +
             "\n";
    qe::test::write_file(out, lines);
    qe_deinit_appl();
    return 0;
  }
  if (scenario == "refused") {
    // Refusals reach the callback with the record QeLinkC filled; each line
    // is a result in hex and the command of the record seen since (-1: none).
    static int32_t seen = -1;
    qe_error_action(QE_ERROR_CALLBACK, [](qe_error_record* r) {
      seen = r->command;
      return 0;
    });
    auto line = [&](int32_t result) {
      char b[40];
      std::snprintf(b, sizeof b, "%x %d\n", unsigned(result), int(seen));
      lines += b;
      seen = -1;
    };
    int32_t x = 0, y = 0, width = 0, height = 0;
    line(qe_get_obj_size(99, 1, &x, &y, &width, &height));  // no tree 99 at the station
    line(raw_request(116, {1, 1, 0, 0, 0}));  // no records to read back
    line(raw_request(116, {99, 1, -8, 1, 0}, std::string(12, '\0')));  // a read the station refuses
    int w = 0, h = 0;
    line(qe_get_screen_size(&w, &h) != int32_t(QE_FAILURE) && w > 0);
    qe::test::write_file(out, lines);
    qe_deinit_appl();
    return 0;
  }
  if (scenario == "specials") {
    // One line a row of special requests, as the server that answers them
    // sees them; argv[2] when given is that server's display.
    qe_error_action(QE_ERROR_NOTE, nullptr);
    qe_rs_creatA("specials");
    const int tree = qe_obj_insert(-1, 13, 0, -1, 0, -1, -1);
    qe_obj_insert(tree, 6, 0, kSpecialList, 0, -1, -1);
    qe_obj_insert(tree, kBitmapType, 0, kSpecialBitmap, 0, -1, -1);
    for (const SpecialRow& row : special_rows()) {
      lines += row.name + ": " + row.run(tree) + "\n";
      qe::test::write_file(out, lines);
    }
    lines += "end\n";
    qe::test::write_file(out, lines);
    qe_deinit_appl();
    return 0;
  }
  if (scenario == "settled") {
    // A text object, then: 155 as a raw request and the text it leaves; the
    // memory lists of kinds 0, 3, 8, 9 and 10; 222 to this client's own
    // proxy (redirected only) and to a task the station does not have.
    // Refusals are answers here: no box may wait for a click.
    qe_error_action(QE_ERROR_NOTE, nullptr);
    qe_rs_creatA("settled");
    const int tree = qe_obj_insert(-1, 13, 0, -1, 0, -1, -1);
    qe_obj_insert(tree, 1, 0, 7, 0, -1, -1);
    qe_set_text_unformatedW(tree, 7, u"abc", -1);
    const std::u16string changed = u"xyz\u0141";
    lines += std::to_string(raw_request(155, {tree, 7, -8}, std::string(reinterpret_cast<const char*>(changed.c_str()),
                                                                          (changed.size() + 1) * 2))) + "\n";
    char16_t text[32] = {};
    qe_get_textW(tree, 7, text, -1);
    lines += std::to_string(std::u16string(text) == changed) + "\n";
    qe::test::write_file(out, lines);
    for (int kind : {0, 3, 8, 9, 10}) {
      void* data = nullptr;
      lines += std::to_string(qe_get_memlist(kind, tree, 7, 0, &data)) + " ";
    }
    lines += "\n";
    qe::test::write_file(out, lines);
    if (argc <= 2) {
      const int32_t own = raw_request(222, {int32_t(getpid()), 77});
      lines += std::to_string(own) + " " + std::to_string(raw_request(222, {0xfffff0, 77}));
      qe::test::write_file(out, lines);
      if (own >= 0) {
        const int code = qe_event();
        Qe_event e{};
        qe_get_event_info(&e);
        lines += " " + std::to_string(code) + " " + std::to_string(e.object);
      }
      lines += "\n";
    }
    qe::test::write_file(out, lines);
    qe_deinit_appl();
    return 0;
  }
  if (scenario == "messages") {
    const int32_t id = raw_request(223, {});
    const int32_t written = raw_request(225, {id, -8, 0, 5}, "hello");
    const int32_t read = raw_request(224, {id, -8, 0, 5, -20});
    char got[6] = {};
    std::memcpy(got, _qe_return_data_ptr(8), 5);
    const int32_t writer = _qe_get_return_data(20);
    raw_request(226, {id});
    lines += std::to_string(id != -1) + " " + std::to_string(written) + " " + std::to_string(read) + " " + got + " " +
             std::to_string(writer < 0) + "\n";
    qe::test::write_file(out, lines);
    qe_deinit_appl();
    return 0;
  }
  for (int n = 0; n < 20; ++n) {
    const int code = qe_event();
    Qe_event e{};
    qe_get_event_info(&e);
    lines += std::to_string(code) + " " + std::to_string(e.object) + " " + std::to_string(e.button) + "\n";
    qe::test::write_file(out, lines);
    if (e.object == 5) break;
  }
  qe_deinit_appl();
  return 0;
}

// A client of the station's own display: shares the resource named argv[2]
// (it must be loaded there already) and writes the result into argv[0].
QE_CHILD(station_share) {
  ::setenv("QEDISPLAY", argv[1], 1);
  std::vector<char*> words{const_cast<char*>("stationclient"), nullptr};
  if (qe_init_appl(1, words.data()) < 1) return 2;
  qe::test::write_file(argv[0], std::to_string(qe_rs_shareA(argv[2])));
  qe_deinit_appl();
  return 0;
}

// Queues an event for task t of the station's server as a station program's
// send would: into the task's own event fifo.
bool queue_event(AreaView& area, int32_t t, int32_t object, int32_t button) {
  auto* m = reinterpret_cast<task_module*>(area.module(t));
  Qe_event e{};
  for (int32_t* w = &e.window_id; w <= &e.intern[3]; ++w) *w = -1;
  e.object = object;
  e.button = button;
  e.from = int32_t(getpid());
  unsigned char bytes[48];
  raw_event_store(encode_client_event(e), bytes);
  if (!fifo_write_whole(&m->events.fifo, area.header()->event_size, bytes, sizeof bytes)) return false;
  __atomic_add_fetch(&m->events.count, 1, __ATOMIC_ACQ_REL);
  return true;
}


TEST_F(QeLinkPair, AClientGetsAProxyItsEventsAndLeavesItFree) {
  const std::string out = dir_.file("client.events");
  const pid_t c = start_client(out);
  const int32_t proxy = proxy_of(c);
  ASSERT_GT(proxy, 0);
  const task_entry* e = station_.entry(proxy);
  EXPECT_EQ(e->pid, int32_t(c) | station_index() << kTaskIndexShift);
  EXPECT_EQ(e->link_owner, links_);
  EXPECT_EQ(links_connection_name(*e), "127.0.0.1");
  // QeLinkC keeps the proxy's index in its client's entry.
  const task_entry* local = linkc_entry_of(c);
  ASSERT_NE(local, nullptr);
  EXPECT_EQ(local->wake_window, proxy);

  // A station program's event for the proxy reaches the client.
  ASSERT_TRUE(queue_event(station_, proxy, 5, 0x31));
  ASSERT_EQ(qe::test::exit_code(qe::test::wait_child(c, kSafetyMs)), 0) << slurp(out) << slurp(links_log_);
  clients_.clear();
  EXPECT_NE(slurp(out).find(" 5 49\n"), std::string::npos) << slurp(out);

  // Its departure frees the proxy; the link goes on.
  EXPECT_TRUE(eventually([&] { return e->pid == -1; })) << slurp(links_log_);
  EXPECT_EQ(e->parent, -1);
  EXPECT_EQ(::kill(links_, 0), 0);
  EXPECT_EQ(::kill(linkc_, 0), 0);
}

// A message slot taken, written and read at the station through both ends:
// the answer of 224 lands where the client reads it.
TEST_F(QeLinkPair, AMessageTravelsThereAndBack) {
  const std::string out = dir_.file("client.messages");
  const pid_t c = qe::test::spawn_child("pair_client", {out, "messages"});
  ASSERT_EQ(qe::test::exit_code(qe::test::wait_child(c, kSafetyMs)), 0) << slurp(log()) << slurp(links_log_);
  EXPECT_EQ(slurp(out), "ready\n1 5 5 hello 1\n") << slurp(links_log_);
}

// Points both ends had to agree on, as round trips: 155 read as two int16
// and a text, 105's kinds answered as the station's server answers them,
// and 222's result and event.
TEST_F(QeLinkPair, SettledRequestsRoundTrip) {
  const std::string linked = dir_.file("client.settled"), direct = dir_.file("client.direct");
  const pid_t c = qe::test::spawn_child("pair_client", {linked, "settled"});
  ASSERT_EQ(qe::test::exit_code(qe::test::wait_child(c, kSafetyMs)), 0) << slurp(linked) << slurp(links_log_);
  const pid_t d = qe::test::spawn_child("pair_client", {direct, "settled", station_display_});
  ASSERT_EQ(qe::test::exit_code(qe::test::wait_child(d, kSafetyMs)), 0);
  std::vector<std::string> got, reference;
  for (auto [path, into] : {std::pair{&linked, &got}, {&direct, &reference}}) {
    std::istringstream in(slurp(*path));
    for (std::string l; std::getline(in, l);) into->push_back(l);
  }
  ASSERT_EQ(got.size(), 5u) << slurp(linked) << slurp(links_log_);
  ASSERT_EQ(reference.size(), 4u) << slurp(direct);
  EXPECT_EQ(got[1], "0");
  EXPECT_EQ(got[2], "1") << "the text 155 set is read back";
  EXPECT_EQ(got[3], reference[3]) << "memory lists as the station's server answers them";
  EXPECT_EQ(got[4], "0 -1 77 77") << slurp(links_log_);
}

// Requests the station reads in its own ways, through both link programs,
// beside the same calls straight at the station's server. A row without an
// expected line answers as that server does.
TEST_F(QeLinkPair, SpecialRequestsArriveWholeAtTheStation) {
  const std::string linked = dir_.file("client.specials"), direct = dir_.file("client.specials.direct");
  const pid_t c = qe::test::spawn_child("pair_client", {linked, "specials"});
  ASSERT_EQ(qe::test::exit_code(qe::test::wait_child(c, kSafetyMs)), 0)
      << slurp(linked) << slurp(links_log_) << slurp(log());
  const pid_t d = qe::test::spawn_child("pair_client", {direct, "specials", station_display_});
  ASSERT_EQ(qe::test::exit_code(qe::test::wait_child(d, kSafetyMs)), 0) << slurp(direct);
  auto rows = [](const std::string& path) {
    std::map<std::string, std::string> by_name;
    std::istringstream in(slurp(path));
    for (std::string l; std::getline(in, l);)
      if (const size_t colon = l.find(": "); colon != std::string::npos) by_name[l.substr(0, colon)] = l.substr(colon + 2);
    return by_name;
  };
  const std::map<std::string, std::string> got = rows(linked), reference = rows(direct);
  const std::map<std::string, std::string> expected{
      // The 1,000 lines come in as they arrive; the station keeps the
      // position inside the list (its server alone would take 0).
      {"list", "0 1000 999"},
      // Setting pixels is not waited for: the client hears 0 at once.
      {"pixels", "0 0 40 40"},
  };
  ASSERT_EQ(got.size(), special_rows().size()) << slurp(linked) << slurp(links_log_);
  for (const SpecialRow& row : special_rows()) {
    SCOPED_TRACE(row.name);
    ASSERT_TRUE(got.count(row.name) && reference.count(row.name));
    const auto e = expected.find(row.name);
    EXPECT_EQ(got.at(row.name), e == expected.end() ? reference.at(row.name) : e->second) << slurp(links_log_);
  }
  EXPECT_EQ(::kill(links_, 0), 0) << "the station goes on";
}

// KILL_TASK at a proxy ends the station, and with it QeLinkC's session.
TEST_F(QeLinkPair, KillTaskAtTheProxyEndsBothEnds) {
  const pid_t c = start_client(dir_.file("client.kill"));
  const int32_t proxy = proxy_of(c);
  ASSERT_GT(proxy, 0);
  ASSERT_TRUE(queue_event(station_, proxy, KILL_TASK, 0));
  // QeLinkC ends its local clients with its session.
  EXPECT_NE(qe::test::wait_child(c, kSafetyMs), -1);
  clients_.clear();
  EXPECT_EQ(links_status(), 0) << slurp(links_log_);
  EXPECT_NE(slurp(links_log_).find("software shutdown (0x1000d9)"), std::string::npos) << slurp(links_log_);
  EXPECT_EQ(status_of(linkc_), 0) << slurp(log());
  EXPECT_NE(slurp(log()).find("connection shutdown (0x202)"), std::string::npos) << slurp(log());
}

// A resource of the object server reaches the station's cache byte for
// byte and its server under the object server's name; loaded again, nothing
// travels.
TEST_F(QeLinkPair, AResourceTravelsOnceIntoTheStationsCache) {
  const qe::test::RscFixture f = qe::test::make_rsc_fixture();
  const std::string forms = dir_.path() + "/forms";
  std::filesystem::create_directories(forms);
  const std::map<std::string, std::vector<uint8_t>> parts{
      {".rsc", f.rsc}, {".txt", f.txt}, {".hin", f.hin}, {".def", f.def}};
  for (const auto& [ext, bytes] : parts) ASSERT_TRUE(qe::test::write_file(forms + "/form" + ext, bytes));
  const std::string out = dir_.file("client.rsload");
  const pid_t c = qe::test::spawn_child("pair_client", {out, "rsload", forms + "/form"});
  clients_.push_back(c);
  ASSERT_TRUE(eventually([&] { return slurp(out).find("ready\n") == 0 && slurp(out).size() > 6; }))
      << slurp(log()) << slurp(links_log_);
  EXPECT_GE(std::stoi(slurp(out).substr(6)), 0) << slurp(out) << slurp(links_log_);

  const std::string cache = dir_.path() + "/USER/" + station_display_ + "/REMOTE/127.0.0.1";
  for (const auto& [ext, bytes] : parts) EXPECT_EQ(qe::test::read_file(cache + "/form" + ext), bytes) << ext;

  // The station's server knows the resource by the object server's name.
  const std::string shared = dir_.file("station.share");
  const pid_t s = qe::test::spawn_child("station_share", {shared, station_display_, forms + "/form"});
  ASSERT_EQ(qe::test::exit_code(qe::test::wait_child(s, kSafetyMs)), 0);
  EXPECT_GE(std::stoi(slurp(shared)), 0);

  // A marker of the same size in the cached .def: a transfer would replace it.
  std::vector<uint8_t> marker(f.def.size(), 'M');
  ASSERT_TRUE(qe::test::write_file(cache + "/form.def", marker));
  ASSERT_TRUE(qe::test::write_file(out + ".go", std::string("go")));
  ASSERT_EQ(qe::test::exit_code(qe::test::wait_child(c, kSafetyMs)), 0) << slurp(out) << slurp(links_log_);
  clients_.clear();
  const std::string second = slurp(out).substr(slurp(out).rfind('\n', slurp(out).size() - 2) + 1);
  EXPECT_EQ(second.find('-'), std::string::npos) << slurp(out);
  EXPECT_EQ(qe::test::read_file(cache + "/form.def"), marker);
  // The name with ".rsc" is cached at the same path: nothing else appeared.
  size_t files = 0;
  for (const auto& e : std::filesystem::recursive_directory_iterator(dir_.path() + "/USER/" + station_display_ + "/REMOTE"))
    files += e.is_regular_file();
  EXPECT_EQ(files, 4u);
}

// Requests the station's server refuses come back as failures with a
// record of their own at the client, and the station keeps serving: QeLinkS
// opens no box that would hold the link. A read-back of pixels is answered
// whether or not there is anything to read.
TEST_F(QeLinkPair, RefusedRequestsReachTheClientAndTheLinkGoesOn) {
  const std::string out = dir_.file("client.refused");
  const pid_t c = qe::test::spawn_child("pair_client", {out, "refused"});
  ASSERT_EQ(qe::test::exit_code(qe::test::wait_child(c, kSafetyMs)), 0) << slurp(log()) << slurp(links_log_);
  // The library hands a refusal to the callback and its caller gets -1.
  EXPECT_EQ(slurp(out), "ready\nffffffff 49\nffffffff -1\nffffffff 116\n1 -1\n") << slurp(links_log_);
  EXPECT_EQ(::kill(links_, 0), 0);
}

}  // namespace
}  // namespace qe::link::test
