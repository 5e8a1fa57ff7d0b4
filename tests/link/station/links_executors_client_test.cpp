// Executors that compose their request themselves, against a station server
// linking the server's code whose handlers of those commands record what
// arrives: the test plays QeLinkC for a real QeLinkS and compares each
// request the server saw and each answer QeLinkS sent back.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "link/frames/command_layouts.h"
#include "link/station/links_family.h"
#include "server/core/command_table.h"
#include "server/objects/task_registration.h"
#include "server/vector/gbox/element_stream.h"
#include "tests/link/station/qelinks_peer.h"
#include "tests/server/objects/fixture_server.h"

namespace qe::link {
namespace {

constexpr int32_t kClientPid = 5151;
constexpr uint32_t kAnsweredTasks = 0x80;

void append(Bytes& b, const Bytes& more) { b.insert(b.end(), more.begin(), more.end()); }
Bytes cat(std::initializer_list<Bytes> parts) {
  Bytes b;
  for (const Bytes& p : parts) append(b, p);
  return b;
}
Bytes le16(uint16_t v) { return {uint8_t(v), uint8_t(v >> 8)}; }
Bytes text8(const std::string& t) {
  Bytes b(t.begin(), t.end());
  b.push_back(0);
  return b;
}
Bytes units(const std::u16string& t) {
  Bytes b;
  for (char16_t c : t) append(b, le16(c));
  append(b, {0, 0});
  return b;
}
// A 12-byte element: kind, then the words at 4 and 8.
Bytes element(uint8_t kind, uint32_t w4, uint32_t w8) { return cat({Bytes{kind, 0, 0, 0}, le32(w4), le32(w8)}); }

// Set while a test plays an object server of the other byte order.
bool g_other = false;
Bytes be32(uint32_t v) { return {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)}; }
Bytes be16(uint16_t v) { return {uint8_t(v >> 8), uint8_t(v)}; }
Bytes w32(uint32_t v) { return g_other ? be32(v) : le32(v); }

Bytes records(int32_t task, const std::vector<Bytes>& recs) {
  Bytes body = w32(uint32_t(task));
  for (const Bytes& r : recs) append(body, r);
  char head[16];
  std::snprintf(head, sizeof head, "%06zu", body.size() + 2);
  Bytes f(head, head + 6);
  append(f, {0, 0});
  append(f, body);
  return f;
}
Bytes record(int32_t command, std::initializer_list<Bytes> fields = {}) {
  Bytes r = w32(uint32_t(command));
  for (const Bytes& f : fields) append(r, f);
  return r;
}
// One bulk chunk record: command, element count, more flag, the data.
Bytes bulk(int32_t command, uint32_t count, uint32_t more, const Bytes& data) {
  return records(kClientPid, {cat({w32(uint32_t(command)), w32(count), w32(more), data})});
}

// ---- the station's server: the recording handlers ----

std::string g_record_path;

void note(const std::string& line) { std::ofstream(g_record_path, std::ios::app) << line << "\n"; }

// The request's arguments: "@" for an address inside the task's area, and
// for any pointer in slot `pointer`.
std::string args_of(const Call& c, int pointer = -1) {
  std::string s = std::to_string(c.command);
  for (int k = 0; k < c.count; ++k) {
    const int32_t a = c.arg[k];
    s += " " + (a != 0 && (k == pointer || c.resolve(a, 4)) ? std::string("@") : std::to_string(a));
  }
  return s;
}

std::string element_note(const StreamElement& e) {
  std::string t;
  for (char16_t u : e.text) t += char(u);
  return " e:" + std::to_string(e.e.code & 0x3f) + "," + t + e.name;
}

// The element array of slot 2 goes by the client's own pointer: "@" for any.
int32_t record_elements(Call& c) {
  std::vector<StreamElement> in;
  std::string line = args_of(c, 2);
  if (c.arg[2] != 0 && c.arg[3] > 0)
    (void)receive_chunked_phase(true, [&](const uint8_t* chunk, int32_t items, size_t room) {
      return items >= 0 && parse_element_chunk(chunk, items, room, false, &in);
    });
  for (const StreamElement& e : in) line += element_note(e);
  note(line);
  return 0;
}

int32_t record_font_size(Call& c) {
  note(args_of(c));
  (void)c.reply(c.arg[2], 11);
  (void)c.reply(c.arg[3], 22);
  if (c.arg[4] != 0)
    if (auto* p = static_cast<uint8_t*>(c.resolve(c.arg[4], 304)))
      for (int i = 0; i < 304; ++i) p[i] = uint8_t(i);
  return 5;
}

int32_t record_move_box(Call& c) {
  std::string line = args_of(c);
  const int32_t n = c.arg[12];
  const auto* r = n > 0 ? static_cast<const uint8_t*>(c.resolve(c.arg[11], size_t(12 * n))) : nullptr;
  for (int32_t k = 0; r && k < n; ++k) {
    int32_t word;
    std::memcpy(&word, r + 12 * k + 4, 4);
    const char* text = word != 0 ? static_cast<const char*>(c.resolve(word, 3)) : nullptr;
    line += " e:" + std::to_string(r[12 * k] & 0x3f) + "," + (text ? std::string(text, strnlen(text, 3)) : "");
  }
  note(line);
  (void)c.reply(c.arg[8], 101);
  (void)c.reply(c.arg[9], 102);
  return 1;
}

int32_t record_obj_typs(Call& c) {
  note(args_of(c));
  const int32_t n = std::min(c.arg[4], 3);
  auto* types = static_cast<int16_t*>(c.resolve(c.arg[1], size_t(2 * n)));
  auto* numbers = static_cast<int16_t*>(c.resolve(c.arg[2], size_t(2 * n)));
  for (int32_t k = 0; types && numbers && k < n; ++k) types[k] = int16_t(k + 1), numbers[k] = int16_t(10 * (k + 1));
  return n;
}

int32_t record_get_marks(Call& c) {
  note(args_of(c));
  const int32_t n = c.arg[4];
  if (auto* p = static_cast<uint8_t*>(c.resolve(c.arg[2], size_t(std::max(n, 1)))))
    for (int32_t i = 0; i < n; ++i) p[i] = uint8_t(i + 1);
  return n;
}

int32_t record_set_marks(Call& c) {
  std::string line = args_of(c) + " m:";
  const int32_t n = c.arg[4];
  if (const auto* p = static_cast<const uint8_t*>(c.resolve(c.arg[2], size_t(std::max(n, 1)))))
    for (int32_t i = 0; i < n; ++i) line += (i ? "," : "") + std::to_string(p[i]);
  note(line);
  return 0;
}

// Tree 1: marks 1, 2, 3.., the values 7 and 9 and "hi" behind the marks;
// another tree: "long" in the task's own long-text object.
int32_t record_ltext(Call& c) {
  note(args_of(c));
  (void)c.reply(c.arg[6], 7);
  (void)c.reply(c.arg[7], 9);
  const int32_t marks = std::max(c.arg[5], 0);
  if (auto* p = static_cast<uint8_t*>(c.resolve(c.arg[4], size_t(marks) + 6))) {
    for (int32_t i = 0; i < marks; ++i) p[i] = uint8_t(i + 1);
    if (c.arg[0] == 1) {
      std::memcpy(p + marks, u"hi", 6);
      return 2;
    }
    std::memset(p + marks, 0, 2);
  }
  const std::string name = "qe_ltext" + std::to_string(c.task);
  if (auto* m = static_cast<char16_t*>(qe_create_shared_memory(name.c_str(), 400, 0))) {
    std::memcpy(m, u"long", 10);
    qe_shared_memory_close(name.c_str());
  }
  return 4;
}

int32_t record_bitmap(Call& c) {
  note(args_of(c));
  if (auto* p = static_cast<uint8_t*>(c.resolve(c.arg[3], 54)))
    for (int i = 0; i < 54; ++i) p[i] = uint8_t(100 + i);
  return 54;
}

// Family commands: the request's arguments, the texts at the probe's text
// slots (units above 0x7f as <hex>), the 32-bit words of an array slot; the
// output slots get 100 + their slot, the result is 7.
struct Probe {
  int32_t command;
  uint32_t texts = 0, outs = 0;  // slot masks
  int words = -1, count = -1;  // the array's slot and its count's slot
};
const Probe kProbes[] = {
    {1},        {24},      {52, 1u << 2},  {141, 1u << 2}, {144, 1u << 4},
    {49, 0, 0x3cu}, {195, 0, 0xeu}, {42, 0, 0, 4, 3}, {139, 0, 0, 2, 3}, {125, 0, 0xcu},
    {13},       {88, 0, 0x1eu}, {61, 0x1cu}, {192, 0, 0xcu}, {17, 1u << 1}, {40}, {77},
};

std::string text_at(const Call& c, int32_t address) {
  std::string t;
  for (int i = 0;; ++i) {
    const auto* u = static_cast<const char16_t*>(c.resolve(int64_t(address) + 2 * i, 2));
    if (!u || *u == 0) return t;
    char hex[12];
    std::snprintf(hex, sizeof hex, "<%x>", unsigned(*u));
    t += *u < 0x80 ? std::string(1, char(*u)) : std::string(hex);
  }
}

int32_t record_probe(Call& c) {
  const Probe* p = nullptr;
  for (const Probe& q : kProbes)
    if (q.command == c.command) p = &q;
  std::string line = args_of(c);
  for (int k = 0; p && k < 16; ++k)
    if (p->texts & (1u << k)) line += " t" + std::to_string(k) + ":" + text_at(c, c.arg[k]);
  if (p && p->words >= 0) {
    line += " n:";
    const int32_t n = std::max(c.arg[p->count], 0);
    const auto* w = static_cast<const int32_t*>(c.resolve(c.arg[p->words], size_t(4 * std::max(n, 1))));
    for (int32_t i = 0; w && i < n; ++i) line += (i ? "," : "") + std::to_string(w[i]);
  }
  for (int k = 0; p && k < 16; ++k)
    if (p->outs & (1u << k)) (void)c.reply(c.arg[k], 100 + k);
  note(line);
  return 7;
}

std::string shown(const char16_t* t, long n) {
  std::string out;
  for (long i = 0; i < n && t[i]; ++i) {
    char hex[12];
    std::snprintf(hex, sizeof hex, "<%x>", unsigned(t[i]));
    out += t[i] == u'\n' ? std::string("|") : t[i] < 0x80 ? std::string(1, char(t[i])) : std::string(hex);
  }
  return out;
}

// One sent phase: words for 4-byte items, else UTF-16 text.
std::string phase(bool first, bool words) {
  std::string out;
  (void)receive_chunked_phase(first, [&](const uint8_t* chunk, int32_t items, size_t room) {
    if (items < 0) return false;
    if (words) {
      for (int32_t i = 0; i < items && size_t(4 * i + 4) <= room; ++i) {
        int32_t w;
        std::memcpy(&w, chunk + 4 * i, 4);
        out += (out.empty() ? "" : ",") + std::to_string(w);
      }
    } else {
      std::u16string t(size_t(std::min<size_t>(size_t(items), room / 2)), u'\0');
      std::memcpy(t.data(), chunk, t.size() * 2);
      out += shown(t.c_str(), long(t.size()));
    }
    return true;
  });
  return out;
}

// 181: the parameter words and the texts, one phase each.
int32_t record_para(Call& c) {
  std::string line = "181 " + std::to_string(c.arg[0]) + " " + std::to_string(c.arg[1]) + " n:" +
                     std::to_string(c.arg[4]) + " " + std::to_string(c.arg[5]) + " flags:" + std::to_string(c.arg[6]);
  if (c.arg[4] > 0) {
    line += " w:" + phase(true, true);
    line += " t:" + phase(false, false);
  }
  note(line);
  return 0;
}

// 47: the list's lines as one text; its length and its ends.
int32_t record_list(Call& c) {
  std::string line = "47 pos:" + std::to_string(c.arg[4]) + " kind:" + std::to_string(c.arg[6]);
  if (c.arg[7] != -1) {
    const std::string t = phase(true, false);
    const size_t lines = size_t(std::count(t.begin(), t.end(), '|'));
    line += " lines:" + std::to_string(lines) + " " + t.substr(0, t.find('|')) + ".." +
            t.substr(t.size() > 1 ? t.rfind('|', t.size() - 2) + 1 : 0);
  }
  note(line);
  return 0;
}

// 99: the dialog text's length and ends.
int32_t record_dialog_text(Call& c) {
  const std::string t = phase(true, false);
  note("99 " + std::to_string(c.arg[0]) + " " + std::to_string(c.arg[1]) + " n:" + std::to_string(t.size()) + " " +
       t.substr(0, 3) + ".." + t.substr(t.size() > 3 ? t.size() - 3 : 0));
  return 0;
}

// 3: identifiers, the images when counted, the names.
int32_t record_icon_list(Call& c) {
  std::string line = "3 " + std::to_string(c.arg[0]) + " " + std::to_string(c.arg[1]) + " n:" +
                     std::to_string(c.arg[4]) + " d:" + std::to_string(c.arg[8]);
  if (c.arg[4] > 0) {
    line += " ids:" + phase(true, true);
    if (c.arg[6] != 0) line += " images:" + std::to_string(phase(false, true).size() > 0);
    line += " names:" + phase(false, false);
  }
  note(line);
  return 0;
}

// 116: the pixels as they came; reading them back gives colour 10 x; tree 9
// refuses.
int32_t record_pixels(Call& c) {
  const int32_t n = std::max(c.arg[3], 0);
  std::string line = "116 " + std::to_string(c.arg[0]) + " n:" + std::to_string(n) + " flag:" + std::to_string(c.arg[4]);
  auto* p = static_cast<uint8_t*>(c.resolve(c.arg[2], size_t(12 * std::max(n, 1))));
  for (int32_t i = 0; p && i < n; ++i) {
    int16_t x;
    std::memcpy(&x, p + 12 * i, 2);
    if (i < 3 || i == n - 1) line += " " + std::to_string(x);
    const int32_t colour = 10 * x;
    if (c.arg[4] == 0) std::memcpy(p + 12 * i + 4, &colour, 4);
  }
  note(line);
  return c.arg[0] == 9 ? -1 : n;
}

// 138: the entries' numbers and texts.
int32_t record_popup(Call& c) {
  const int32_t n = std::max(c.arg[1], 0);
  std::string line = "138 n:" + std::to_string(n);
  const auto* w = static_cast<const int32_t*>(c.resolve(c.arg[0], size_t(28 * std::max(n, 1))));
  for (int32_t i = 0; w && i < n; ++i) line += " " + text_at(c, w[7 * i]) + "=" + std::to_string(w[7 * i + 4]);
  note(line);
  return n > 0 && w ? w[7 * (n - 1) + 4] : -1;
}

// 76: the description's fields as the server got them.
int32_t record_desc(Call& c) {
  const auto* d = static_cast<const uint8_t*>(c.resolve(c.arg[2], 80));
  std::string line = "76 " + std::to_string(c.arg[0]) + " " + std::to_string(c.arg[1]);
  for (int i = 0; d && i < 80; ++i)
    if (d[i]) line += " " + std::to_string(i) + ":" + std::to_string(d[i]);
  note(line);
  return 0;
}

QE_CHILD(recording_station_server) {
  g_record_path = std::getenv("QE_TEST_RECORD");
  test::run_fixture_server([] {
    set_command_handler(9, record_elements);
    set_command_handler(73, record_elements);
    set_command_handler(68, record_font_size);
    set_command_handler(82, record_move_box);
    set_command_handler(180, record_obj_typs);
    set_command_handler(18, record_get_marks);
    set_command_handler(98, record_set_marks);
    set_command_handler(101, record_ltext);
    set_command_handler(27, record_bitmap);
    for (const Probe& p : kProbes) set_command_handler(p.command, record_probe);
    for (int32_t command : {137, 125}) set_command_handler(command, record_probe);
    set_command_handler(128, [](Call& c) {
      note(args_of(c, 3));  // the data goes by the client's pointer
      return int32_t(0);
    });
    set_command_handler(181, record_para);
    set_command_handler(47, record_list);
    set_command_handler(48, [](Call& c) {
      note(args_of(c));
      return int32_t(0);
    });
    set_command_handler(99, record_dialog_text);
    set_command_handler(3, record_icon_list);
    set_command_handler(116, record_pixels);
    set_command_handler(138, record_popup);
    set_command_handler(76, record_desc);
    set_command_handler(17, record_probe);
  });
}

// ---- the test: QeLinkC's end ----

struct Answer {
  int32_t command = -1;
  Bytes values;  // after the command
};

// The next answer but keep-alives; none when the safety net runs out.
Answer next_answer(int s) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kSafetyMs);
  while (std::chrono::steady_clock::now() < until) {
    const Bytes head = take(s, 8);
    if (head.size() != 8) return {};
    const Bytes body = take(s, size_t(std::stol(std::string(head.begin(), head.begin() + 6)) - 2));
    if (body.size() < 8) return {};
    const int32_t command = int32_t(get32(&body[4]));
    if (command != 219) return {command, Bytes(body.begin() + 8, body.end())};
  }
  return {};
}

class StationExecutors : public ::testing::Test {
 protected:
  void SetUp() override {
    display_ = test::unique_display("lkx");
    record_ = dir_.file("record.txt");
    setenv("QE_TEST_RECORD", record_.c_str(), 1);
    setenv("QEDISPLAY", display_.c_str(), 1);
    unsetenv("DISPLAY");  // the display in memory
    server_ = test::spawn_child("recording_station_server");
    ASSERT_GT(server_, 0);
    ASSERT_TRUE(area_.open(display_));
    port_.listen();
    log_ = dir_.file("station.txt");
    station_ = test::start_process({station_binary(), "-host=127.0.0.1", port_arg(port_), "-debug"},
                                   {{"QEDISPLAY", display_}, {"SARVINT9", dir_.path()}, {"USER_PATH", dir_.path()}},
                                   log_);
    s_ = port_.take();
    ASSERT_GE(s_, 0);
    read_request(s_);
    give(s_, cat({Bytes{'o', 'k'}, w32(7406), w32(kAnsweredTasks)}));
    give(s_, records(kClientPid, {record(173, {text8("client"), w32(kClientPid), w32(0xFFFFFFFF)})}));
    const Answer registered = next_answer(s_);
    ASSERT_EQ(registered.command, 173) << test::slurp(log_);
    ASSERT_EQ(registered.values.size(), 4u);
    proxy_ = int32_t(get32(registered.values.data()));
  }
  void TearDown() override {
    if (s_ >= 0) {
      give(s_, records(0, {record(217)}));
      EXPECT_EQ(test::exit_code(test::wait_child(station_, kSafetyMs)), 0) << test::slurp(log_);
      ::close(s_);
    }
    ::kill(server_, SIGKILL);
    test::wait_child(server_, kSafetyMs);
    qe_set_displayname(display_.c_str());
    qe_free_shared_memory("qeapi");
    unsetenv("QEDISPLAY");
  }
  // The lines the server recorded since the last call.
  std::vector<std::string> recorded() {
    std::vector<std::string> lines;
    std::istringstream in(test::slurp(record_));
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    std::vector<std::string> fresh(lines.begin() + long(std::min(seen_, lines.size())), lines.end());
    seen_ = lines.size();
    return fresh;
  }
  // The answers that come before the one to 4, sent behind them already.
  std::vector<Answer> answers_before_4() {
    std::vector<Answer> got;
    for (Answer a = next_answer(s_); a.command != 4 && a.command != -1; a = next_answer(s_)) got.push_back(a);
    return got;
  }
  // Sends 4 behind what went before: the answers that came first.
  std::vector<Answer> flush() {
    give(s_, records(kClientPid, {record(4)}));
    return answers_before_4();
  }
  // One answer with these values after its command, or none when empty.
  void expect_answer(const std::vector<Answer>& got, const Bytes& answer) {
    if (answer.empty()) {
      EXPECT_TRUE(got.empty());
      return;
    }
    ASSERT_EQ(got.size(), 1u) << test::slurp(log_);
    EXPECT_EQ(got[0].values, answer);
  }
  // Records with their bulk parts or chunk frames: the acknowledgement bytes
  // they get, their one answer and the requests the server saw.
  struct SentCase {
    const char* what;
    std::vector<Bytes> send;
    std::vector<std::string> requests;
    Bytes answer;  // after the command; empty: none
    size_t acknowledgements = 0;  // bytes of bulk transfers
  };
  void run(const SentCase& c) {
    SCOPED_TRACE(c.what);
    for (const Bytes& b : c.send) give(s_, b);
    EXPECT_EQ(take(s_, c.acknowledgements), Bytes(c.acknowledgements, 0));
    expect_answer(flush(), c.answer);
    EXPECT_EQ(recorded(), c.requests) << test::slurp(log_);
  }

  test::TempDir dir_;
  std::string display_, record_, log_;
  pid_t server_ = -1, station_ = -1;
  AreaView area_;
  Port port_;
  int s_ = -1;
  int32_t proxy_ = -1;
  size_t seen_ = 0;
};

Bytes font_table() {
  Bytes b(304);
  for (size_t i = 0; i < b.size(); ++i) b[i] = uint8_t(i);
  return b;
}
Bytes int16s(std::initializer_list<int16_t> v) {
  Bytes b;
  for (int16_t x : v) append(b, le16(uint16_t(x)));
  return b;
}

TEST_F(StationExecutors, RequestsCarryTheirSlotsAndAnswersTheirReturnData) {
  const Bytes pattern54 = [] {
    Bytes b(54);
    for (size_t i = 0; i < b.size(); ++i) b[i] = uint8_t(100 + i);
    return b;
  }();
  struct Case {
    const char* what;
    Bytes rec;
    std::string request;  // as the server saw it
    std::vector<Answer> answers;  // before the answer to 4 behind the record
  } cases[] = {
      {"font size", record(68, {Bytes{12}, Bytes{0xFF}, Bytes{0}}), "68 12 -1 @ @ 0",
       {{68, cat({le32(5), le32(11), le32(22)})}}},
      {"font size with its table", record(68, {Bytes{12}, Bytes{3}, Bytes{1}}), "68 12 3 @ @ @",
       {{68, cat({le32(5), font_table()})}}},
      {"move box", record(82, {le32(0), le32(1), le32(2), le32(3), le32(4), le32(5), le32(6), le32(7), le32(8)}),
       "82 1 2 3 4 5 6 7 8 @ @ 0 0 0", {{82, cat({le32(1), le32(101), le32(102)})}}},
      {"move shape with texts",
       record(82, {le32(2), le32(5), le32(6), le32(7), le32(8), element(6, 1, 0), text8("ab"), element(1, 3, 4)}),
       "82 0 0 0 0 5 6 7 8 @ @ 0 @ 2 e:6,ab e:1,", {{82, cat({le32(1), le32(101), le32(102)})}}},
      {"object types", record(180, {le32(3), le32(0), le32(4)}), "180 3 @ @ 0 4",
       {{180, cat({le32(3), int16s({1, 2, 3}), int16s({10, 20, 30})})}}},
      {"marks read", record(18, {le16(1), le16(2), le16(0), le16(4)}), "18 1 2 @ 0 4",
       {{18, cat({le32(4), Bytes{1, 2, 3, 4}})}}},
      {"marks set", record(98, {le16(1), le16(2), le16(0), le16(3), Bytes{7, 8, 9}}), "98 1 2 @ 0 3 m:7,8,9", {}},
      {"long text, marks and values inline", record(101, {le16(1), le16(0), le32(2), le32(3)}), "101 1 0 2 0 @ 3 @ @",
       {{101, cat({le32(2), Bytes{1, 2, 3}, le32(7), le32(9), le32(0xFFFFFFFF), units(u"hi")})}}},
      {"long text as chunk frames", record(101, {le16(2), le16(0), le32(0)}), "101 2 0 0 0 @ 0 @ @",
       {{101, cat({le32(4), le32(4)})}, {216, cat({le32(0), Bytes{'l', 0, 'o', 0, 'n', 0, 'g', 0}})}}},
      {"bitmap of 54 bytes", record(27, {le32(1), le32(2), le32(1), le32(0)}), "27 1 2 1 @",
       {{27, le32(54)}, {216, cat({le32(0), pattern54})}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    give(s_, records(kClientPid, {c.rec, record(4)}));
    const std::vector<Answer> got = answers_before_4();
    ASSERT_EQ(got.size(), c.answers.size()) << test::slurp(log_);
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].command, c.answers[i].command);
      EXPECT_EQ(got[i].values, c.answers[i].values);
    }
    EXPECT_EQ(recorded(), std::vector<std::string>{c.request}) << test::slurp(log_);
  }
  // The long text's object is gone once it travelled.
  const std::string name = "qe_ltext" + std::to_string(proxy_);
  EXPECT_EQ(qe_shared_memory_open(name.c_str()), nullptr);
}

// Elements inline or as bulk records, each piece handed to the server as it
// comes: request 9, then changes at the elements so far.
TEST_F(StationExecutors, ElementsGoToTheServerPieceByPiece) {
  const Bytes two = cat({element(29, 1, 0), units(u"hi"), element(1, 3, 4)});
  struct Case {
    const char* what;
    std::vector<Bytes> send;
    std::vector<std::string> requests;
    bool acknowledged = false;  // the bulk records' acknowledgement byte comes back
  } cases[] = {
      {"73 inline", {records(kClientPid, {record(73, {le32(1), le32(2), le32(2), le32(5), le32(0x102), le32(1)}), two})},
       {"73 1 2 @ 2 5 258 e:29,hi e:1,"}},
      {"73 without elements", {records(kClientPid, {record(73, {le32(1), le32(2), le32(2), le32(5), le32(0x100), le32(0)})})},
       {"73 1 2 0 2 5 256"}},
      {"73 as bulk",
       {records(kClientPid, {record(73, {le32(1), le32(2), le32(3), le32(5), le32(2), le32(0)})}), bulk(73, 2, 1, two),
        bulk(73, 1, 0, element(1, 7, 8))},
       {"73 1 2 @ 2 5 2 e:29,hi e:1,", "73 1 2 @ 1 7 2 e:1,"},
       true},
      {"9 in three pieces",
       {records(kClientPid, {record(9, {le32(1), le32(2), le32(4)})}), bulk(9, 2, 1, two),
        bulk(9, 1, 1, element(1, 7, 8)), bulk(9, 1, 0, element(1, 9, 9))},
       {"9 1 2 @ 2 e:29,hi e:1,", "73 1 2 @ 1 2 3 e:1,", "73 1 2 @ 1 3 3 e:1,"},
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const Bytes& b : c.send) give(s_, b);
    if (c.acknowledged) {
      EXPECT_EQ(take(s_, 1), Bytes{0});
    }
    give(s_, records(kClientPid, {record(4)}));
    const Answer a = next_answer(s_);
    EXPECT_EQ(a.command, 4);
    EXPECT_EQ(recorded(), c.requests) << test::slurp(log_);
  }
}

// Records of the family rule: the fields in their row's order become the
// library call's arguments, and the call's outputs its answer.
TEST_F(StationExecutors, FamilyRecordsBecomeTheLibrarysCalls) {
  const std::string task = std::to_string(proxy_);
  struct Case {
    const char* what;
    Bytes rec;
    std::string request;
    Bytes answer;  // after the answer's command; empty: none before 4
  } cases[] = {
      {"every slot", record(1, {le32(3), le32(5)}), "1 3 5", le32(7)},
      {"int16 fields", record(24, {le16(1), le16(2), le16(3), le16(0xFFFF), le16(5)}), "24 1 2 3 -1 5", {}},
      {"a text with a mark is taken as it is", record(52, {le16(1), le16(2), units(u"a%sb\u20ac"), le32(0)}),
       "52 1 2 @ 0 t2:a%sb<20ac>", {}},
      {"help with a mark", record(141, {le16(1), le16(2), units(u"50%d")}), "141 1 2 @ t2:50%d", {}},
      {"help without a text", record(141, {le16(1), le16(2), le32(0xFFFFFFFF)}), "141 1 2 @ t2:", {}},
      {"change text: two int16 and a text", record(155, {le16(1), le16(2), units(u"%n")}), "52 1 2 @ -1 t2:%n", {}},
      {"spin control", record(144, {le16(1), le16(2), le16(9), le16(4), units(u"x")}), "144 1 2 9 4 @ t4:x", {}},
      {"outputs in the value array", record(49, {le16(1), le16(2)}), "49 1 2 @ @ @ @",
       cat({le32(7), le32(102), le32(103), le32(104), le32(105)})},
      {"colour components as bytes", record(195, {le16(4)}), "195 4 @ @ @", cat({le32(7), Bytes{101, 102, 103}})},
      {"tabs fewer than counted", record(42, {le16(1), le16(2), le16(0), le16(5), le32(10), le32(20)}),
       "42 1 2 0 2 @ n:10,20", {}},
      {"keys fewer than counted", record(139, {le16(1), le16(2), le16(9), le32(65), le32(66)}), "139 1 2 @ 2 n:65,66",
       {}},
      {"work area: 0x4000 moves to the second field", record(125, {le16(0x4001), le16(2)}), "125 1 1073741826 @ @",
       cat({le32(7), le32(102), le32(103)})},
      {"work area: top four bits set keep it", record(125, {le16(0xF001), le16(2)}), "125 -4095 2 @ @",
       cat({le32(7), le32(102), le32(103)})},
      {"form drawn with its position and flags", record(13, {le32(5), le32(1), le32(2)}),
       "13 5 " + task + " 1 2 -1", le32(7)},
      {"size of: the kind as int32", record(88, {le32(70000)}), "88 70000 @ @ @ @",
       cat({le32(7), le32(101), le32(102), le32(103), le32(104)})},
      {"slider", record(192, {le16(3), le16(4)}), "192 3 4 @ @", cat({le32(7), le32(102), le32(103)})},
      {"a resource number the library would take for a name", record(40, {le32(0x05000000)}),
       "40 83886080 " + task, {}},
      {"task icon of a resource", record(77, {le32(2), le32(3), le32(5), le32(6)}), "77 2 3 5 6 " + task, {}},
      {"task icon of its bytes", record(77, {le32(1), Bytes(766, 0)}), "77 1 @ 0 0 " + task, {}},
      {"task icon of a number past any resource", record(77, {le32(2), le32(0x7fff0000), le32(0), le32(0)}), "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A count past its data reads to the frame's end: the record goes alone.
    give(s_, records(kClientPid, {c.rec}));
    expect_answer(flush(), c.answer);
    EXPECT_EQ(recorded(), c.request.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.request})
        << test::slurp(log_);
  }
}

Bytes pixel(int16_t x, int16_t y, uint32_t colour) { return cat({le16(uint16_t(x)), le16(uint16_t(y)), le32(colour), Bytes{1, 2, 3, 0}}); }
// A chunk frame (216) with its more flag.
Bytes chunk(uint32_t more, const Bytes& data) { return records(kClientPid, {cat({w32(216), w32(more), data})}); }
Bytes utf16(const std::u16string& t) {
  Bytes b;
  for (char16_t c : t) append(b, le16(c));
  return b;
}

// Records whose executors read counts, bulk parts and packed arrays; what the
// station's server received and what came back.
TEST_F(StationExecutors, SpecialRecordsReadWhatArrived) {
  std::u16string lines;
  for (int i = 0; i < 1000; ++i) lines += u"line" + std::u16string(1, char16_t(u'0' + i % 10)) + u"\r\n";
  const std::u16string long_text(5000, u'x');
  Bytes ten_pixels;
  for (int16_t x = 1; x <= 10; ++x) append(ten_pixels, pixel(x, 2, 0));
  // 181's register form: kinds in bits 12-15, values in 16-23, characters in the low 16 bits.
  const uint32_t packed[2] = {0x00051041u, 0x00072042u};
  const SentCase cases[] = {
      {"116 reads back the records set before",
       {records(kClientPid, {record(116, {le32(1), le32(2), le32(2), le32(0), pixel(5, 6, 0), pixel(7, 8, 0)})})},
       {"116 1 n:2 flag:0 5 7"},
       cat({le32(2), pixel(5, 6, 50), pixel(7, 8, 70)})},
      {"116 with count 0 is answered -1 without records",
       {records(kClientPid, {record(116, {le32(1), le32(2), le32(0), le32(0)})})}, {}, le32(0xFFFFFFFF)},
      {"116 whose read fails is answered with its result only",
       {records(kClientPid, {record(116, {le32(9), le32(2), le32(1), le32(0), pixel(5, 6, 0)})})},
       {"116 9 n:1 flag:0 5"}, le32(0xFFFFFFFF)},
      {"116 counting 100000 sets the ten that came",
       {records(kClientPid, {record(116, {le32(1), le32(2), le32(100000), le32(1), ten_pixels})})},
       {"116 1 n:10 flag:1 1 2 3 10"}, {}},
      {"138 counting past its entries opens those that came",
       {records(kClientPid, {record(138, {le32(5), le32(10), le32(20), le32(0), utf16(u"one"), le16(0), le16(0),
                                          le32(0), le32(11), utf16(u"two"), le16(0), le16(0), le32(0), le32(12),
                                          utf16(u"three"), le16(0), le16(0), le32(0), le32(13)})})},
       {"138 n:3 one=11 two=12 three=13"}, le32(13)},
      {"137 allocates with a shape",
       {records(kClientPid, {record(137, {le32(0xFFFFFFFF), le32(5), le32(6), Bytes(766, 0)})})}, {"137 -1 @ 5 6"},
       le32(7)},
      {"137 changes with a shape", {records(kClientPid, {record(137, {le32(3), le32(5), le32(6), Bytes(766, 0)})})},
       {"137 3 @ 5 6"}, le32(7)},
      {"137 frees without one", {records(kClientPid, {record(137, {le32(3), le32(0), le32(0), le32(0)})})},
       {"137 3 0 -1 -1"}, le32(7)},
      {"181 with only 0x10000000 sends texts and no words",
       {records(kClientPid, {record(181, {le32(1), le32(2), le32(3), le32(0), le32(3), le32(0x10000000)})}),
        chunk(0, utf16(u"a\nb\n"))},
       {"181 1 2 n:2 0 flags:0 w:0,0 t:a|b|"}, le32(0)},
      {"181 register form unpacks its words",
       {records(kClientPid, {record(181, {le32(1), le32(2), le32(2), le32(0), le32(0), le32(0xE0000000u)})}),
        chunk(0, cat({le32(packed[0]), le32(packed[1])}))},
       {"181 1 2 n:2 0 flags:-536870912 w:" + std::to_string(packed[0]) + "," + std::to_string(packed[1]) + " t:||"},
       le32(0)},
      {"181 with texts fewer than its count sets those that came",
       {records(kClientPid, {record(181, {le32(1), le32(2), le32(3), le32(0), le32(3), le32(0x10000000)})}),
        chunk(0, utf16(u"a\n"))},
       {"181 1 2 n:1 0 flags:0 w:0 t:a|"}, le32(0)},
      {"128 with its bitmap acknowledged",
       {records(kClientPid, {record(128, {le32(1), le32(2), le32(5), le32(8), le32(1)})}),
        bulk(128, 8, 0, Bytes(8, 0x41))},
       {"128 1 2 5 @ 8"}, {}, 1},
      {"128 of a negative kind unacknowledged",
       {records(kClientPid, {record(128, {le32(1), le32(2), le32(0xFFFFFFFB), le32(8), le32(1)})}),
        bulk(128, 8, 0, Bytes(8, 0x41))},
       {"128 1 2 -5 @ 8"}, {}, 0},
      // Emptied first, then the lines of each record as it arrives.
      {"47 with 1000 lines sets position 1500 to 999",
       {records(kClientPid, {record(47, {le16(1), le16(2), le32(1500), le16(2), le32(int32_t(lines.size())), le32(0)})}),
        bulk(47, uint32_t(lines.size() / 2), 1, utf16(lines.substr(0, lines.size() / 2))),
        bulk(47, uint32_t(lines.size() - lines.size() / 2), 0, utf16(lines.substr(lines.size() / 2)))},
       {"47 pos:0 kind:2", "47 pos:100000000 kind:20 lines:500 line0..line9|",
        "47 pos:100000000 kind:20 lines:500 line0..line9|", "48 1 2 999"},
       {}, 1},
      {"47 of a kind above 3 takes its lines in one call, its position as sent",
       {records(kClientPid, {record(47, {le16(1), le16(2), le32(7), le16(10), le32(8), le32(0)})}),
        bulk(47, 8, 0, utf16(u"a\r\nb\r\nc\r\n"))},
       {"47 pos:7 kind:10 lines:3 a..c|"}, {}, 1},
      {"99 brings 5000 units whole",
       {records(kClientPid, {record(99, {le32(0xFFFFFFFF), le32(4), le32(5000)})}),
        chunk(1, utf16(long_text.substr(0, 3000))), chunk(0, utf16(long_text.substr(3000)))},
       {"99 -1 4 n:5000 xxx..xxx"}, {}},
      {"3 names split at CR LF",
       {records(kClientPid, {record(3, {le16(1), le16(2), le16(2), le16(0), le32(0xFFFF0001u), le32(8), le32(0)})}),
        bulk(3, 8, 0, cat({le32(0x11), le32(0x22)})), bulk(3, 8, 0, utf16(u"ab\r\ncd"))},
       {"3 1 2 n:2 d:1 ids:17,34 names:ab|cd|"}, le32(0), 2},
  };
  for (const SentCase& c : cases) run(c);
}

// An object server of the other byte order: every number and UTF-16 unit of
// its records arrives swapped and is swapped back before the server sees it.
class StationExecutorsOtherOrder : public StationExecutors {
 protected:
  StationExecutorsOtherOrder() { g_other = true; }
  ~StationExecutorsOtherOrder() override { g_other = false; }
};

// An 80-byte description with the given fields, each in this host's order or
// the other one: (offset, size, value).
struct DescField {
  int at, size;
  uint32_t value;
};
Bytes description(const std::vector<DescField>& fields, bool other) {
  Bytes d(80, 0);
  for (const DescField& f : fields) {
    const Bytes v = f.size == 2 ? (other ? be16(uint16_t(f.value)) : le16(uint16_t(f.value)))
                                : (other ? be32(f.value) : le32(f.value));
    std::copy(v.begin(), v.end(), d.begin() + f.at);
  }
  return d;
}
std::string desc_note(int tree, int object, const Bytes& d) {
  std::string line = "76 " + std::to_string(tree) + " " + std::to_string(object);
  for (size_t i = 0; i < d.size(); ++i)
    if (d[i]) line += " " + std::to_string(i) + ":" + std::to_string(d[i]);
  return line;
}
Bytes utf16_be(const std::u16string& t) {
  Bytes b;
  for (char16_t c : t) append(b, be16(c));
  return b;
}

TEST_F(StationExecutorsOtherOrder, NumbersAndUnitsArriveSwappedBack) {
  // A type-10 object keeps one 32-bit field at 56 and 16-bit ones at 60 and
  // 62; a button two 32-bit fields at 48 and four 16-bit ones from 56.
  const std::vector<DescField> text_object = {{0, 2, 10},       {2, 2, 0x0102}, {4, 4, 0x01020304}, {16, 4, 0x05060708},
                                             {32, 2, 0x0a0b},   {56, 4, 0x11121314}, {60, 2, 0x1516}, {62, 2, 0x1718},
                                             {64, 2, 0x191a},   {66, 2, 0x1b1c}};
  const std::vector<DescField> button = {{0, 2, 3},          {2, 2, 0x0102},     {4, 4, 0x01020304},
                                        {16, 4, 0x05060708}, {32, 2, 0x0a0b},     {48, 4, 0x21222324},
                                        {52, 4, 0x25262728}, {56, 2, 0x292a},     {58, 2, 0x2b2c},
                                        {60, 2, 0x2d2e},     {62, 2, 0x2f30},     {64, 2, 0x3132}};
  Bytes etext;
  for (int i = 0; i < 256; ++i) append(etext, be16(i < 3 ? char16_t(u'A' + i) : 0));
  std::u16string lines = u"one\r\ntwo\r\n";
  const SentCase cases[] = {
      {"76 of a type-10 object", {records(kClientPid, {record(76, {be16(1), be16(2), description(text_object, true)})})},
       {desc_note(1, 2, description(text_object, false))}, {}},
      {"76 of a button", {records(kClientPid, {record(76, {be16(1), be16(3), description(button, true)})})},
       {desc_note(1, 3, description(button, false))}, {}},
      {"17's 512 bytes", {records(kClientPid, {record(17, {be32(4), etext})})}, {"17 4 @ t1:ABC"}, {}},
      {"3's identifiers",
       {records(kClientPid, {record(3, {be16(1), be16(2), be16(2), be16(0), be32(0x00010001u), be32(4), be32(0)})}),
        bulk(3, 8, 0, cat({be32(0x11), be32(0x22)})), bulk(3, 4, 0, utf16_be(u"a\nb\n"))},
       {"3 1 2 n:2 d:65537 ids:17,34 names:a|b|"}, le32(0), 2},
      {"99's text",
       {records(kClientPid, {record(99, {be32(0xFFFFFFFF), be32(4), be32(6)})}), chunk(0, utf16_be(u"abcdef"))},
       {"99 -1 4 n:6 abc..def"}, {}},
      {"116's records",
       {records(kClientPid, {record(116, {be32(1), be32(2), be32(2), be32(0), be16(5), be16(6), be32(0), Bytes{1, 2, 3, 0},
                                          be16(7), be16(8), be32(0), Bytes{1, 2, 3, 0}})})},
       {"116 1 n:2 flag:0 5 7"}, cat({le32(2), pixel(5, 6, 50), pixel(7, 8, 70)})},
      {"47's lines",
       {records(kClientPid, {record(47, {be16(1), be16(2), be32(1), be16(2), be32(uint32_t(lines.size())), be32(0)})}),
        bulk(47, uint32_t(lines.size()), 0, utf16_be(lines))},
       {"47 pos:0 kind:2", "47 pos:100000000 kind:20 lines:2 one..two|", "48 1 2 1"}, {}, 1},
  };
  for (const SentCase& c : cases) run(c);
}

// Every family record whose texts say "none" (0 and -1): the library gets
// no text and the station goes on serving.
TEST_F(StationExecutors, TextsThatAreNoneReachTheLibraryAsNone) {
  int32_t commands[256];
  const int n = links_family_commands(commands, 256);
  for (const uint32_t none : {0u, 0xFFFFFFFFu}) {
    for (int i = 0; i < n; ++i) {
      const CommandLayout* row = command_layout(commands[i]);
      if (!row || row->all_slots) continue;
      Bytes rec = le32(uint32_t(commands[i]));
      bool texts = false;
      for (const LayoutField& f : row->request) {
        if (f.kind == FieldKind::kEnd) break;
        switch (f.kind) {
          case FieldKind::kI16: append(rec, le16(1)); break;
          case FieldKind::kI8: rec.push_back(1); break;
          case FieldKind::kText8:
          case FieldKind::kText16:
          case FieldKind::kText16Null: append(rec, le32(none)), texts = true; break;
          case FieldKind::kBytes: append(rec, Bytes(size_t(f.n), 0)); break;
          default: append(rec, le32(1)); break;
        }
      }
      if (!texts) continue;
      SCOPED_TRACE(testing::Message() << "command " << commands[i] << " with " << int32_t(none));
      give(s_, records(kClientPid, {rec}));
      give(s_, records(kClientPid, {record(4)}));
      Answer a = next_answer(s_);
      if (a.command == commands[i]) a = next_answer(s_);
      EXPECT_EQ(a.command, 4) << test::slurp(log_);
    }
  }
  recorded();
}

}  // namespace
}  // namespace qe::link
