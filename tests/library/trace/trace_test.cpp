#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "library/core/modules.h"
#include "library/files/files.h"
#include "library/trace/trace.h"
#include "library/trace/trace_internal.h"
#include "tests/support/child.h"
#include "tests/support/fixtures.h"

using qe::trace::get32;
using qe::trace::put32;
using qe::test::exit_code;
using qe::test::spawn_child;
using qe::test::wait_child;

namespace {

constexpr int kTasks = 4;
constexpr char kTableModule[] = "TraceTestTable";

void set_name(uint8_t* table, int index, const char* name) {
  uint8_t* e = table + index * qe::trace::kEntrySize;
  for (size_t i = 0; i <= std::strlen(name); ++i) {
    e[2 * i] = static_cast<uint8_t>(name[i]);
    e[2 * i + 1] = 0;
  }
}

uint8_t* attach_area() {
  void* v = modlink("QeTaskMgr", 0, nullptr);
  return v == QE_MODULE_FAILED ? nullptr : static_cast<uint8_t*>(v);
}

uint32_t used(const uint8_t* area) { return get32(area + qe::trace::kUsed); }

// A connected task (index 1) on a display whose server switched the protocol
// on. The task table lives in a module so that child processes can share it.
class Trace : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(InitAppl(), 1);
    table_ = static_cast<uint8_t*>(qe_create_shared_memory(kTableModule, kTasks * qe::trace::kEntrySize, -1));
    ASSERT_NE(table_, nullptr);
    set_name(table_, 1, "Demo");
    ASSERT_EQ(qe::trace_activate_protocol(table_), 1);
    area_ = attach_area();
    ASSERT_NE(area_, nullptr);
    qe::trace_connect(table_, kTasks, 1);
    ASSERT_EQ(qe_enable_proto(1), 1);
  }
  void TearDown() override {
    qe::trace_disconnect();
    munload("QeTaskMgr");
    munload(kTableModule);
  }

  const uint8_t* record(size_t offset) const { return area_ + qe::trace::kData + offset; }

  uint8_t* table_ = nullptr;
  uint8_t* area_ = nullptr;
};

TEST_F(Trace, ActivationSetsSwitchMaskAndFifo) {
  EXPECT_EQ(table_[349], 13);
  EXPECT_EQ(get32(table_ + 344), 0xFDFFu);
  EXPECT_EQ(server_proto_mask(), 0xFDFF);
  EXPECT_EQ(get32(area_ + qe::trace::kCapacity), uint32_t{QE_TRACE_CAPACITY});
  EXPECT_EQ(used(area_), 0u);
}

TEST_F(Trace, RequestWithThreeArgumentsIs24Bytes) {
  int32_t header[8] = {1, 0, 0, 0x1234, 3, 1, 0, 0};
  int32_t slots[3] = {10, -1, 0x7fffffff};
  EXPECT_EQ(qe_write_proto_ctrl(0, header, slots, 3), 1);
  ASSERT_EQ(used(area_), 24u);
  const uint8_t* r = record(0);
  EXPECT_EQ(get32(r), 0xFFEEDDCCu);
  EXPECT_EQ(r[4], 0);     // kind
  EXPECT_EQ(r[5], 1);     // writer
  EXPECT_EQ(r[6], 0x34);  // low byte of the command
  EXPECT_EQ(r[7], 3);
  EXPECT_EQ(get32(r + 8), get32(area_));  // the tick is the area's last tick
  EXPECT_EQ(std::memcmp(r + 12, slots, 12), 0);

  // A second record follows with a later tick.
  EXPECT_EQ(qe_write_proto_ctrl(2, nullptr, slots, 4), 1);
  EXPECT_EQ(used(area_), 24u + 16u);
  EXPECT_GT(static_cast<int32_t>(get32(record(24) + 8) - get32(r + 8)), 0);
}

TEST_F(Trace, RecordShapesByKind) {
  int32_t words[3] = {5, 6, 7};
  struct Case {
    int kind, count;
    uint8_t byte5, byte6, count_byte;
    uint32_t size;
  } cases[] = {
      {8, 99, 0, 1, 3, 24},   // three words, writer in byte 6
      {23, 8, 1, 0, 8, 20},   // other kinds count bytes
      {16, 1, 1, 0, 1, 16},   // word kinds count words
      {68, 0, 1, 0, 0, 12},   // no payload
  };
  uint32_t at = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    ASSERT_EQ(qe_write_proto_ctrl(c.kind, nullptr, words, c.count), 1);
    const uint8_t* r = record(at);
    EXPECT_EQ(r[4], c.kind);
    EXPECT_EQ(r[5], c.byte5);
    EXPECT_EQ(r[6], c.byte6);
    EXPECT_EQ(r[7], c.count_byte);
    EXPECT_EQ(used(area_) - at, c.size);
    at = used(area_);
  }
}

// Records given as int32 words carry the count byte of their kind, and a kind
// of fixed size carries that size whatever it is given: the monitor steps
// from record to record by it.
TEST_F(Trace, WordsTakeTheCountByteOfTheirKind) {
  int32_t words[3] = {5, 6, 7};
  struct Case {
    int kind, words;
    bool raw;  // given straight to qe_write_proto_ctrl as a word count
    uint8_t count_byte;
    uint32_t size;
  } cases[] = {
      {49, 3, false, 12, 24},  // define callback: mode, key, index
      {50, 1, false, 4, 16},   // callback starts
      {51, 1, false, 4, 16},   // callback ends
      {3, 2, false, 8, 20},    // event returned
      {5, 2, false, 8, 20},    // event read
      {23, 2, false, 8, 20},   // result and command
      {1, 1, false, 4, 16},    // sleep ended
      {16, 1, false, 1, 16},   // word kinds count words
      {8, 3, false, 3, 24},    // three words
      {87, 1, false, 3, 24},   // three words, the rest zero
      {49, 3, true, 12, 24},   // a word count read as bytes still gives the whole record
      {47, 2, false, 0, 12},
  };
  uint32_t at = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << c.kind << (c.raw ? " raw" : ""));
    ASSERT_EQ(c.raw ? qe_write_proto_ctrl(c.kind, nullptr, words, c.words)
                    : qe::trace_words(c.kind, nullptr, words, c.words),
              1);
    const uint8_t* r = record(at);
    EXPECT_EQ(r[4], c.kind);
    EXPECT_EQ(r[7], c.count_byte);
    EXPECT_EQ(used(area_) - at, c.size);
    EXPECT_EQ(qe::trace::payload_bytes(c.kind, r[7]) + 12, c.size);
    if (!c.raw && c.size > 12) {
      EXPECT_EQ(get32(r + 12), 5u);
    }
    if (c.kind == 87) {
      EXPECT_EQ(get32(r + 16), 0u);
    }
    at = used(area_);
  }
}

TEST_F(Trace, TextLines) {
  // A 200-unit 16-bit line: 255 payload bytes, "..." at 252, next record 268 on.
  std::u16string long_text(200, u'x');
  ASSERT_EQ(qe_write_proto_ctrl(69, nullptr, long_text.c_str(), -1), 1);
  const uint8_t* r = record(0);
  EXPECT_EQ(r[4], 69);
  EXPECT_EQ(r[7], 255);
  EXPECT_EQ(std::memcmp(r + 12 + 252, "...", 3), 0);
  EXPECT_EQ(r[12 + 250], 'x');
  EXPECT_EQ(used(area_), 268u);

  // 8-bit: ends at CR, a tab becomes a form feed.
  ASSERT_EQ(qe_write_proto_ctrl(17, nullptr, "a\tb\rignored", -1), 1);
  r = record(268);
  EXPECT_EQ(r[7], 3);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(r + 12), 3), "a\fb");

  // Through qe_write_protoA: 16-bit, tab kept, the exit marker a unit of its own.
  uint32_t at = used(area_);
  ASSERT_EQ(qe_write_protoA("%cret\t%d", QE_PROTO_EXIT, 5), 1);
  r = record(at);
  EXPECT_EQ(r[4], 69);
  const uint8_t expect[] = {0x9D, 0, 'r', 0, 'e', 0, 't', 0, '\t', 0, '5', 0};
  ASSERT_EQ(r[7], sizeof expect);
  EXPECT_EQ(std::memcmp(r + 12, expect, sizeof expect), 0);
}

TEST_F(Trace, TextCallRequestBecomesLine) {
  // qe_set_text(3, 7, "hi", 2): objects in slots 0 and 1, value in slot 3, text from slot 4.
  uint8_t slots[64] = {};
  put32(slots, 3);
  put32(slots + 4, 7);
  put32(slots + 12, 2);
  slots[16] = 'h';
  slots[18] = 'i';
  int32_t header[8] = {1, 0, 0, 52, 0, 1, 0, 0};
  ASSERT_EQ(qe_write_proto_ctrl(0, header, slots, 52 << 24 | 5), 1);
  const uint8_t* r = record(0);
  EXPECT_EQ(r[4], 69);
  std::string line;
  for (int i = 0; i < r[7]; i += 2) line += static_cast<char>(r[12 + i]);
  EXPECT_EQ(line, "qe_set_text(3,7,\"hi\",2)");
}

TEST_F(Trace, MaskFiltersAndSkipFlag) {
  int32_t w[2] = {1, 2};
  int32_t deinit[8] = {1, 0, 0, 174, 0, 1, 0, 0};
  ASSERT_EQ(qe_set_proto_mask(1 << 8), 0xFDFF);
  EXPECT_EQ(qe_write_proto_ctrl(0, nullptr, w, 1), 0);     // bit 0 clear
  EXPECT_EQ(qe_write_proto_ctrl(0, deinit, w, 1), 1);      // deinit also with bit 8
  EXPECT_EQ(qe_write_proto_ctrl(23, nullptr, w, 8), 0);    // bit 15 clear
  EXPECT_EQ(qe_write_proto_ctrl(50, nullptr, w, 4), 1);    // no entry: always
  qe_set_proto_mask(1);
  qe::trace_skip_next_request();
  EXPECT_EQ(qe_write_proto_ctrl(0, nullptr, w, 1), 0);
  EXPECT_EQ(qe_write_proto_ctrl(0, nullptr, w, 1), 1);

  // Mask 0 closes the library's view of the area; the switch still counts as on.
  uint32_t before = used(area_);
  qe_set_proto_mask(0);
  EXPECT_EQ(qe_write_proto_ctrl(50, nullptr, w, 4), 0);
  EXPECT_EQ(used(area_), before);
}

TEST_F(Trace, OffOrNotConnectedGivesMinusOne) {
  int32_t w = 1;
  table_[349] = 0;
  EXPECT_EQ(qe_write_proto_ctrl(50, nullptr, &w, 4), -1);
  EXPECT_EQ(qe_write_protoA("x"), -1);
  EXPECT_EQ(qe_set_proto_mask(5), 0);
  table_[349] = 13;
  EXPECT_EQ(qe_enable_proto(0), 0);
  EXPECT_EQ(qe_write_proto_ctrl(50, nullptr, &w, 4), -1);
  qe::trace_disconnect();
  EXPECT_EQ(qe_enable_proto(1), 0);
  EXPECT_EQ(qe_write_proto_ctrl(50, nullptr, &w, 4), -1);
}

TEST_F(Trace, FullTraceStopsOrRestarts) {
  int32_t w = 1;
  const uint32_t nearly_full = QE_TRACE_CAPACITY - 4019;
  put32(area_ + qe::trace::kUsed, nearly_full);

  // Switch bit 2 clear: no record, the used word stays, the protocol stops
  // and the task snapshot is taken.
  table_[349] = 9;
  EXPECT_EQ(qe_write_proto_ctrl(50, nullptr, &w, 4), 1);
  EXPECT_EQ(used(area_), nearly_full);
  EXPECT_EQ(table_[349], 0);
  const uint8_t* snap = area_ + qe::trace::kData + QE_TRACE_CAPACITY;
  EXPECT_NE(get32(snap), 0u);
  EXPECT_EQ(get32(snap + 4), uint32_t{kTasks});
  EXPECT_EQ(get32(snap + 8), 1000u);
  EXPECT_EQ(get32(snap + 20 + 4), 4u);  // "Demo"
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(snap + 20 + 4 * kTasks), 4), "Demo");
  EXPECT_EQ(qe_write_proto_ctrl(50, nullptr, &w, 4), -1);

  // Bit 2 set: the trace starts again from the beginning.
  table_[349] = 13;
  EXPECT_EQ(qe_write_proto_ctrl(50, nullptr, &w, 4), 1);
  EXPECT_EQ(used(area_), 16u);
}

TEST_F(Trace, DamagedAreaIsNotWritten) {
  int32_t w = 1;
  const struct {
    uint32_t used, capacity;
  } cases[] = {{QE_TRACE_CAPACITY + 1, QE_TRACE_CAPACITY}, {0x80000000u, QE_TRACE_CAPACITY}, {0, 0x7ffffff0}};
  for (const auto& c : cases) {
    put32(area_ + qe::trace::kUsed, c.used);
    put32(area_ + qe::trace::kCapacity, c.capacity);
    EXPECT_EQ(qe_write_proto_ctrl(50, nullptr, &w, 4), 0);
    EXPECT_EQ(used(area_), c.used);
  }
  EXPECT_EQ(qe_save_proto("/dev/null", nullptr, 0), 0);
}

TEST_F(Trace, SavedProfileMatchesFixture) {
  // Records laid by hand: two in the used part, a torn one and a whole older
  // one behind it (the trace has restarted), and a snapshot.
  auto put_record = [&](size_t at, uint8_t kind, uint8_t task, uint8_t b6, uint8_t count, uint32_t tick,
                        std::vector<uint8_t> payload) {
    uint8_t* r = area_ + qe::trace::kData + at;
    put32(r, 0xFFEEDDCC);
    r[4] = kind, r[5] = task, r[6] = b6, r[7] = count;
    put32(r + 8, tick);
    std::memcpy(r + 12, payload.data(), payload.size());
  };
  put_record(0, 0, 1, 5, 2, 1000, {7, 0, 0, 0, 8, 0, 0, 0});
  put_record(20, 17, 1, 0, 3, 1001, {'a', 'b', 'c'});
  std::memset(area_ + qe::trace::kData + 36, 0x11, 8);
  put_record(44, 1, 2, 0, 4, 500, {40, 0, 0, 0});
  put32(area_ + qe::trace::kUsed, 36);
  uint8_t* snap = area_ + qe::trace::kData + QE_TRACE_CAPACITY;
  const uint32_t head[] = {999, 4, 1000, 0xFDFF, 13, 8, 4, 0, 0};
  for (size_t i = 0; i < std::size(head); ++i) put32(snap + 4 * i, head[i]);
  std::memcpy(snap + 4 * std::size(head), "Sarvint9Demo", 12);

  qe::test::TempDir dir;
  ASSERT_EQ(qe_save_proto(dir.file("p.api").c_str(), nullptr, 0), 1);
  EXPECT_EQ(qe::test::read_file(dir.file("p.api")),
            qe::test::read_file(qe::test::fixture("library/fixtures/trace_profile.api")));
  EXPECT_EQ(get32(table_ + 344), 0u);  // saving stops the trace

  EXPECT_EQ(qe_save_proto((dir.path() + "/missing/p.api").c_str(), nullptr, 0), 0);
}

TEST_F(Trace, ProfileFromLiveTableWithoutSnapshot) {
  put32(table_ + 344, 0xFDFF | 1 << 15);
  int32_t w = 3;
  ASSERT_EQ(qe_write_proto_ctrl(50, nullptr, &w, 4), 1);
  qe::test::TempDir dir;
  ASSERT_EQ(qe_save_proto(dir.file("p.api").c_str(), nullptr, 0), 1);
  std::vector<unsigned char> f = qe::test::read_file(dir.file("p.api"));
  ASSERT_GE(f.size(), 44u + 4 * kTasks + 12 + 8 + 16);
  EXPECT_EQ(std::string(f.begin(), f.begin() + 32), "Sarvint9 API-profile            ");
  EXPECT_EQ(get32(&f[40]), 16u);  // N
  EXPECT_EQ(get32(&f[48]), uint32_t{kTasks});
  EXPECT_EQ(get32(&f[52]), 8u);  // entry 0 without a name is the server
  EXPECT_EQ(get32(&f[56]), 4u);
  size_t after_names = 52 + 4 * kTasks + 12;
  EXPECT_EQ(std::string(f.begin() + 52 + 4 * kTasks, f.begin() + after_names), "Sarvint9Demo");
  EXPECT_EQ(get32(&f[after_names + 4]), 1000u);  // mask bit 15
  EXPECT_EQ(f.size(), after_names + 8 + 16);
}

TEST(TraceTick, IncreasesAcrossTheWrap) {
  const struct {
    uint32_t last, now, expect;
  } cases[] = {
      {5, 10, 10}, {10, 10, 11}, {10, 5, 11}, {0xFFFFFF00u, 0x10, 0x10}, {0x10, 0xFFFFFF00u, 0x11},
      // The first record of a fresh area takes the count wherever it stands.
      {0, 0xB0000000u, 0xB0000000u}, {0, 0x10, 0x10}, {0, 0, 1},
  };
  for (const auto& c : cases) EXPECT_EQ(qe::trace_next_tick(c.last, c.now), c.expect) << c.last << " " << c.now;
}

// argv: task index. Connects to the shared table and writes one record.
QE_CHILD(trace_writer) {
  if (InitAppl() != 1) return 2;
  void* table = modlink(kTableModule, 0, nullptr);
  if (table == QE_MODULE_FAILED || !table) return 3;
  qe::trace_connect(static_cast<uint8_t*>(table), kTasks, std::atoi(argv[0]));
  if (qe_enable_proto(1) != 1) return 4;
  int32_t w = 77;
  return qe_write_proto_ctrl(50, nullptr, &w, 4) == 1 ? 0 : 5;
}

TEST_F(Trace, TasksOfTwoProcessesShareTheTrace) {
  int32_t w = 1;
  ASSERT_EQ(qe_write_proto_ctrl(50, nullptr, &w, 4), 1);
  pid_t child = spawn_child("trace_writer", {"2"});
  ASSERT_GT(child, 0);
  EXPECT_EQ(exit_code(wait_child(child)), 0);
  ASSERT_EQ(qe_write_proto_ctrl(50, nullptr, &w, 4), 1);
  ASSERT_EQ(used(area_), 48u);
  EXPECT_EQ(record(0)[5], 1);
  EXPECT_EQ(record(16)[5], 2);
  EXPECT_EQ(get32(record(16) + 12), 77u);
  EXPECT_GT(static_cast<int32_t>(get32(record(32) + 8) - get32(record(16) + 8)), 0);
}

// The text lines recorded from byte `from` on, as 8-bit text.
std::vector<std::string> text_lines(const uint8_t* area, uint32_t from = 0) {
  std::vector<std::string> lines;
  for (uint32_t at = from; at < used(area);) {
    const uint8_t* r = area + qe::trace::kData + at;
    std::string line;
    for (int i = 0; i < r[7]; i += 2) line += static_cast<char>(r[12 + i]);
    lines.push_back(line);
    at += 12 + ((r[7] + 3u) & ~3u);
  }
  return lines;
}

TEST_F(Trace, OsCallLines) {
  qe::trace_os_call('7', "/tmp/a", 0, {2, 0x1a4});
  qe::trace_os_call('8', nullptr, 0, {16});
  qe::trace_os_call('@', "a", 0, {}, "b");
  qe::trace_os_result('S', 0, ENOENT);
  std::vector<std::string> lines = text_lines(area_);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], "\fopen(\"/tmp/a\",2,420)");
  EXPECT_EQ(lines[1], "\fclose(16)");
  EXPECT_EQ(lines[2], "\frename(\"a\",\"b\")");
  EXPECT_EQ(lines[3].substr(0, 10), "\x9dreturn = ");
  // The error colour's control sequence 05 2F 39 2F, stored in its 16-bit
  // form (marker 0xFFFF; the lines here show the low bytes).
  EXPECT_EQ(lines[3].substr(10, 4), "\xff/9/");
  EXPECT_NE(lines[3].find("0, No such file or directory"), std::string::npos);

  // Without bit 11 (and not the server) no lines are written.
  qe_set_proto_mask(0xFDFF & ~(1 << 11));
  uint32_t before = used(area_);
  qe::trace_os_call('A', "x", 0, {});
  EXPECT_EQ(used(area_), before);
}

// The file calls write the trace's OS-call lines, named by their code.
TEST_F(Trace, FileCallsWriteTheirOsCallLines) {
  qe::test::TempDir dir;
  const std::string missing = dir.file("missing"), made = dir.file("made");
  uint32_t before = used(area_);
  EXPECT_EQ(qe_openA(missing.c_str(), 0x400), -1);
  EXPECT_EQ(qe_mkdirA(made.c_str()), 0);
  std::vector<std::string> lines = text_lines(area_, before);
  const std::vector<std::string> want = {
      "\fopen(\"" + missing + "\",1024)",
      "\x9dreturn = \xff/9/-1, No such file or directory",
      "\fmkdir(\"" + made + "\")",
      "\x9dreturn = 0",
  };
  EXPECT_EQ(lines, want);

  // Without bit 11 a client's file calls leave no line.
  qe_set_proto_mask(0xFDFF & ~(1 << 11));
  before = used(area_);
  EXPECT_EQ(qe_openA(missing.c_str(), 0x400), -1);
  EXPECT_EQ(used(area_), before);
}

}  // namespace
