// Byte order of tool payloads by command, against hand-made bytes.
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <random>
#include <utility>
#include <vector>

#include "tests/toollink/toollink_support.h"
#include "toollink/datapack.h"
#include "toollink/payload_records.h"
#include "toollink/payload_tables.h"
#include "toollink/sim_comm.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Fields = std::initializer_list<std::pair<size_t, int>>;

Bytes pattern(size_t n, uint8_t seed) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(i * 7 + seed);
  return b;
}

void put_be16(Bytes& b, size_t at, unsigned v) {
  b[at] = static_cast<uint8_t>(v >> 8);
  b[at + 1] = static_cast<uint8_t>(v);
}

// A size-prefixed record of `size` bytes with its size word set.
Bytes record(size_t size, uint8_t seed) {
  Bytes b = pattern(size, seed);
  put_be16(b, 0, static_cast<unsigned>(size));
  return b;
}

// `b` with the fields at `base` + offset swapped by hand.
Bytes swapped(Bytes b, Fields fields, size_t base = 0) {
  for (auto [ofs, width] : fields) {
    uint8_t* p = b.data() + base + ofs;
    if (width == 2) std::swap(p[0], p[1]);
    if (width == 4) {
      std::swap(p[0], p[3]);
      std::swap(p[1], p[2]);
    }
  }
  return b;
}

Bytes cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

const Fields kParameterSet = {{2, 2},  {4, 2},  {6, 2},  {8, 2},  {10, 2}, {12, 2}, {14, 2},
                              {16, 2}, {18, 2}, {20, 2}, {22, 2}, {24, 2}, {26, 2}, {32, 2},
                              {34, 2}, {36, 2}, {38, 2}, {40, 2}, {42, 2}};
const Fields kStageResult = {{2, 2},  {4, 4},  {8, 4},  {12, 2}, {14, 2}, {16, 2},
                             {18, 2}, {24, 2}, {26, 2}, {28, 4}, {52, 2}, {54, 2}};
const Fields kRundown = {{2, 2}, {4, 2}, {6, 2}, {8, 4}, {20, 4}, {24, 2}};

class Conversion : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(DataPackInit(), 0); }
  void TearDown() override { DataPackClean(); }
};

Bytes parameter_set(uint8_t sequence, uint8_t seed) {
  Bytes p = record(sizeof(BT_PARAMETERSET), seed);
  p[offsetof(BT_PARAMETERSET, FasteningSequence)] = sequence;
  return p;
}

Bytes application(uint8_t stages) {
  Bytes a = record(sizeof(BT_APPLICATION), 3);
  a[offsetof(BT_APPLICATION, stages)] = stages;
  return a;
}

Bytes stage(uint8_t sequence, uint8_t seed) {
  Bytes s = record(sizeof(BT_STAGE_RESULT), seed);
  s[offsetof(BT_STAGE_RESULT, sequence)] = sequence;
  return s;
}

Bytes rundown(uint8_t stages) {
  Bytes r = record(sizeof(BT_RUNDOWN), 11);
  r[offsetof(BT_RUNDOWN, lastStage)] = stages;
  return r;
}

struct Case {
  const char* what;
  bool reply;
  uint8_t cmd;        // request command
  uint8_t reply_cmd;  // for replies
  Bytes request;      // request payload (extended replies)
  Bytes in;
  Bytes expected;
};

TEST_F(Conversion, ByCommand) {
  const Bytes connect = pattern(sizeof(COMM_CONNECT), 1);
  const Bytes app0 = application(0), set11 = parameter_set(11, 5);
  const Bytes header = record(sizeof(COMM_GET_RESULT_EX_R), 9), rd2 = rundown(2), rd0 = rundown(0);
  const Bytes st47 = stage(47, 21), st11 = stage(11, 33);
  const Bytes linking = record(16, 40), partid = record(32, 50);
  const Bytes error = pattern(16, 60);
  const Bytes led = cat({{107, 1, 0, 0}, pattern(sizeof(COMM_REMOTE_LED_CONTROL), 70)});
  const Bytes hw = pattern(sizeof(ST_HWCONFIG), 80);
  const Bytes input = pattern(8, 90);
  const Case cases[] = {
      {"CONNECT request", false, 160, 0, {}, connect, swapped(connect, {{4, 4}, {8, 2}, {46, 2}, {48, 2}})},
      {"GET_APPLICATION_EX reply, stages 0", true, 76, 254, {}, cat({app0, set11}),
       cat({swapped(app0, {{6, 2}, {12, 2}}), swapped(set11, kParameterSet)})},
      {"GET_RESULT_EX reply", true, 70, 254, {}, cat({header, rd2, st47, st11}),
       cat({swapped(header, {{4, 4}, {8, 4}}), swapped(rd2, kRundown),
            swapped(swapped(st47, kStageResult), {{32, 2}, {34, 2}}), swapped(st11, kStageResult)})},
      {"GET_RESULT_EX2 reply", true, 71, 254, {}, cat({linking, partid, header, rd0}),
       cat({linking, partid, swapped(header, {{4, 4}, {8, 4}}), swapped(rd0, kRundown)})},
      {"error reply to CONNECT", true, 160, 255, {}, error, swapped(error, {{2, 2}, {4, 4}, {8, 4}})},
      {"error reply to SET_TIME", true, 41, 255, {}, error, swapped(error, {{2, 2}, {4, 4}, {8, 4}})},
      {"LED control request", false, 219, 0, {}, led,
       swapped(led, {{0, 2}, {2, 2}, {4, 2}, {12, 4}, {16, 2}, {24, 4}, {28, 2}, {36, 4}}, 4)},
      {"tool type reply", true, 219, 254, {104, 1, 0, 0}, {1, 2, 3, 4}, {4, 3, 2, 1}},
      {"tool type reply to another item", true, 219, 254, {104, 2, 0, 0}, {1, 2, 3, 4}, {1, 2, 3, 4}},
      {"SET_HW_CONFIG request", false, 122, 0, {}, hw,
       swapped(hw, {{0, 2},   {2, 2},   {4, 2},   {6, 2},   {72, 4},  {88, 4},  {92, 4},
                    {96, 4},  {100, 4}, {104, 4}, {108, 4}, {112, 4}, {116, 2}, {118, 2}, {120, 2}})},
      {"empty SET_INPUT", false, 45, 0, {}, {}, {}},
      {"SET_INPUT", false, 45, 0, {}, {1, 2, 3}, {2, 1, 3}},
      {"INIT_TOOL has no table", false, 1, 0, {}, input, input},
      {"reply other than OK or error", true, 160, 7, {}, input, input},
  };
  for (const auto& c : cases) {
    Bytes b = c.in;
    b.push_back(0xEE);  // a byte past the payload stays
    if (c.reply)
      qe::toollink::convert_reply(c.cmd, c.request.data(), c.request.size(), c.reply_cmd, b.data(), c.in.size());
    else
      qe::toollink::convert_request(c.cmd, b.data(), c.in.size());
    EXPECT_EQ(b.back(), 0xEE) << c.what;
    b.pop_back();
    EXPECT_EQ(b, c.expected) << c.what;
  }
}

TEST_F(Conversion, FramesCarryTheirLengths) {
  static T_MSG request, reply;
  request.cmd = 219;
  request.length = 0x0400;  // 4 as built: big-endian
  const uint8_t ext[] = {104, 1, 0, 0};
  std::memcpy(request.data, ext, 4);
  reply.cmd = 254;
  reply.length = 4;  // as received: host order
  const uint8_t type[] = {0, 0, 0, 3};
  std::memcpy(reply.data, type, 4);
  SimOnRpl(&request, &reply);
  COMM_TOOL_TYPE t;
  std::memcpy(&t, reply.data, 4);
  EXPECT_EQ(t.type, 3u);

  request.cmd = 160;
  request.length = sizeof(COMM_CONNECT);
  COMM_CONNECT c{};
  c.sessionID = 0x1234;
  c.usHwType = 0xFFFE;
  std::memcpy(request.data, &c, sizeof c);
  SimOnMsg(&request);
  EXPECT_EQ(request.data[0], 0x34);  // the session stays in host order
  EXPECT_EQ(request.data[offsetof(COMM_CONNECT, usHwType)], 0xFF);
  EXPECT_EQ(request.data[offsetof(COMM_CONNECT, usHwType) + 1], 0xFE);
}

TEST_F(Conversion, ParameterSetsBySequence) {
  const Bytes app = application(1);
  const Bytes seq51 = parameter_set(51, 7), seq11 = parameter_set(11, 9);
  Bytes b = cat({app, seq51, seq11});
  qe::toollink::convert_request(75, b.data(), b.size());
  const Bytes expected =
      cat({swapped(app, {{6, 2}, {12, 2}}),
           swapped(swapped(seq51, kParameterSet), {{48, 2}, {50, 2}, {52, 2}, {54, 2}, {56, 2}, {58, 2}, {60, 2},
                                                   {62, 2}, {64, 2}, {66, 2}, {68, 2}, {70, 2}}),
           swapped(seq11, kParameterSet)});
  EXPECT_EQ(b, expected);

  // A TQFL set of sequence 47 through an extended request of group 101, item 1.
  Bytes tqapp = record(sizeof(BT_APPLICATION_TQFL), 13);
  tqapp[offsetof(BT_APPLICATION_TQFL, stages)] = 0;
  Bytes tq = record(sizeof(BT_PARAMETERSET_TQFL), 17);
  tq[offsetof(BT_PARAMETERSET_TQFL, FasteningSequence)] = 47;
  const Bytes ext = {101, 1, 0, 0};
  Bytes e = cat({ext, tqapp, tq});
  qe::toollink::convert_request(219, e.data(), e.size());
  const Fields base = {{4, 4},  {8, 4},  {12, 4}, {16, 4}, {20, 4}, {24, 2}, {26, 2}, {28, 2}, {30, 2}, {32, 2},
                       {34, 2}, {36, 2}, {38, 2}, {44, 2}, {46, 2}, {48, 2}, {50, 2}, {52, 4}, {56, 2}};
  const Bytes tq_expected =
      swapped(swapped(tq, base), {{64, 4}, {68, 4}, {72, 4}, {76, 4}, {80, 2}, {82, 2}, {84, 4}});
  EXPECT_EQ(e, cat({ext, swapped(tqapp, {{6, 2}, {12, 4}}), tq_expected}));
}

// Every table, and every command, restores bytes converted twice.
TEST_F(Conversion, TwiceRestores) {
  std::mt19937 rng(5);
  Bytes b(700);
  for (const auto& t : payload_tables::all()) {
    for (auto& x : b) x = static_cast<uint8_t>(rng());
    const Bytes before = b;
    Endian(t.table, b.data());
    Endian(t.table, b.data());
    EXPECT_EQ(b, before) << t.name;
  }
  for (int cmd = 0; cmd < 256; ++cmd) {
    for (int reply_cmd : {-1, 254, 255}) {
      for (auto& x : b) x = static_cast<uint8_t>(rng());
      const size_t len = rng() % b.size();
      const Bytes request = {static_cast<uint8_t>(100 + rng() % 8), static_cast<uint8_t>(1 + rng() % 2), 0, 0};
      const Bytes before = b;
      for (int i = 0; i < 2; ++i) {
        if (reply_cmd < 0) qe::toollink::convert_request(static_cast<uint8_t>(cmd), b.data(), len);
        else
          qe::toollink::convert_reply(static_cast<uint8_t>(cmd), request.data(), 4, static_cast<uint8_t>(reply_cmd),
                                      b.data(), len);
      }
      EXPECT_EQ(b, before) << cmd << " " << reply_cmd;
    }
  }
}

const Fields kLogbook = {{2, 2}, {4, 4}, {8, 4}, {12, 4}, {16, 4}, {84, 4}, {104, 4}};

// Payloads from a tool: nothing outside them is read or written.
TEST_F(Conversion, BadRecordsAndShortPayloads) {
  qe::test::SyslogListener syslog;
  const Bytes longer = record(120, 1), next = record(108, 2);
  Bytes tiny = record(108, 3);
  put_be16(tiny, 0, 1);
  Bytes cut = record(108, 4);
  cut.resize(50);
  const Bytes connect_r = pattern(52, 5);
  const Bytes huge = cat({record(108, 6), Bytes(1025 - 108, 0)});
  Bytes past = cat({record(108, 2), record(20, 7)});
  put_be16(past, 108, 300);
  const Bytes past_expected =
      cat({swapped(Bytes(past.begin(), past.begin() + 108), kLogbook),
           swapped(Bytes(past.begin() + 108, past.end()), {{2, 2}, {4, 4}, {8, 4}, {12, 4}, {16, 4}})});
  const struct {
    const char* what;
    uint8_t cmd;
    Bytes in;
    Bytes expected;
  } cases[] = {
      {"a record longer than its type", 7, cat({longer, next}),
       cat({swapped(longer, kLogbook), swapped(next, kLogbook)})},
      {"a stored size of 1 ends the walk", 7, cat({next, tiny, next}), cat({swapped(next, kLogbook), tiny, next})},
      {"a record cut short", 7, cut, swapped(cut, {{2, 2}, {4, 4}, {8, 4}, {12, 4}, {16, 4}})},
      {"a CONNECT reply of 52 bytes", 160, connect_r, swapped(connect_r, {{16, 4}})},
      {"1025 bytes stay as they are", 7, huge, huge},
      {"a stored size past the end", 7, past, past_expected},
  };
  for (const auto& c : cases) {
    Bytes b = c.in;
    b.insert(b.end(), 8, 0xEE);
    qe::toollink::convert_reply(c.cmd, nullptr, 0, 254, b.data(), c.in.size());
    EXPECT_EQ(Bytes(b.end() - 8, b.end()), Bytes(8, 0xEE)) << c.what;
    b.resize(c.in.size());
    EXPECT_EQ(b, c.expected) << c.what;
  }
  EXPECT_TRUE(syslog.wait_for("DataUnpack lenght too small (1/108)", 1000));
}

TEST_F(Conversion, NamedTables) {
  EXPECT_EQ(payload_tables::all().size(), 108u);
  EXPECT_EQ(payload_tables::find("__ST_COMM_CONNECT"), payload_tables::ST_COMM_CONNECT);
  EXPECT_EQ(payload_tables::find("__ST_NOTHING"), nullptr);
  for (const auto& t : payload_tables::all()) {
    size_t n = 0;
    while (t.table[n].ulSize != 0) ++n;
    EXPECT_GT(n, 0u) << t.name;
  }
}

}  // namespace
