// Decoding trace records into the monitor's three columns.
#include <gtest/gtest.h>

#include <cstring>
#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "library/objects/texts.h"
#include "library/transport/commands.h"
#include "tools/QeTaskMgr/trace_decode.h"
#include "tools/QeTaskMgr/trace_names.h"

namespace {

using namespace qe::taskmgr;

std::u16string icon(int colour, int number) {
  qe_wchar b[16] = {};
  int n = qe_make_text_iconW(b, -1, colour, number);
  return std::u16string(b, b + n) + u" ";
}

std::u16string command(int number) {
  char b[QE_FUNCTION_NAME_SIZE] = {};
  qe_get_function_name(number, b);
  return widen(b);
}

// The resource texts the decoder formats, as a fixture form gives them.
std::u16string fixture_text(int n) {
  static const std::map<int, std::u16string> texts = {
      {4, u"registered without a name"}, {19, u"serving %s"}, {20, u"serving"},
      {26, u"request sent"},            {70, u"deregistered"}, {13, u"answer to %s"},
      {14, u"answer"},                  {21, u"event %s"},     {35, u"killed %s"}};
  auto it = texts.find(n);
  return it == texts.end() ? u"" : it->second;
}

struct Writer {
  std::vector<uint8_t> bytes;
  void junk(const char* s) { bytes.insert(bytes.end(), s, s + std::strlen(s)); }
  void record(int kind, int task, int partner, int count, uint32_t tick, const std::vector<uint8_t>& payload) {
    uint8_t head[12];
    store32(head, kRecordMarker);
    head[4] = static_cast<uint8_t>(kind);
    head[5] = static_cast<uint8_t>(task);
    head[6] = static_cast<uint8_t>(partner);
    head[7] = static_cast<uint8_t>(count < 0 ? payload.size() : static_cast<size_t>(count));
    store32(head + 8, tick);
    bytes.insert(bytes.end(), head, head + 12);
    bytes.insert(bytes.end(), payload.begin(), payload.end());
    while (bytes.size() % 4) bytes.push_back(0);  // as the library pads them
  }
  static std::vector<uint8_t> words(std::initializer_list<int32_t> w) {
    std::vector<uint8_t> out(4 * w.size());
    size_t i = 0;
    for (int32_t v : w) store32(out.data() + 4 * i++, static_cast<uint32_t>(v));
    return out;
  }
  static std::vector<uint8_t> text8(const std::string& s) { return {s.begin(), s.end()}; }
  static std::vector<uint8_t> text16(const std::u16string& s) {
    std::vector<uint8_t> out;
    for (char16_t c : s) {
      out.push_back(static_cast<uint8_t>(c));
      out.push_back(static_cast<uint8_t>(c >> 8));
    }
    return out;
  }
};

struct Decoded {
  LineStore lines;
  WalkEnd end{};
  TraceDecoder decoder{fixture_text};
  SnapshotList snapshots;
};

void decode(Decoded& d, const std::vector<uint8_t>& bytes, int max_tasks) {
  d.decoder.start(static_cast<size_t>(max_tasks), false);
  d.end = walk_trace(bytes.data(), bytes.size(), max_tasks, [&](const TraceRecord& r) {
    if (r.kind != 48) d.decoder.decode_trace_record(d.lines, static_cast<int32_t>(r.tick), r, d.snapshots, 1000);
    return true;
  });
}

SnapshotList three_tasks() {
  NameSnapshot s;
  s.names = {std::string("Sarvint9"), std::string("ClientA -x"), std::string("\"ClientB\" y")};
  return {s};
}

TEST(TraceDecode, HandMadeBufferGivesTheRows) {
  using W = Writer;
  W w;
  w.junk("xyz\xCC\xDD");
  w.record(0, 1, 52, 2, 1000, W::words({5, 7}));
  w.junk("\x01\x02\x03");
  w.record(0, 1, 160, 1, 2000, W::words({3}));
  w.record(7, 1, 0, 0, 2100, {});
  w.record(23, 2, 0, 8, 2200, W::words({42, 13}));
  w.record(18, 2, 0, -1, 2300, W::text8("qe_init_appl(\"ClientB x\",1) = 2"));
  w.record(69, 1, 0, -1, 2400, W::text16(u"\x0C" u"f_x(1)\nmore\r\n"));
  w.record(8, 0, 1, 3, 2500, W::words({0, 0, 0}));
  w.record(68, 1, 0, 0, 2600, {});
  w.record(21, 0, 0, 3, 2700, W::words({7, 0, 0}));  // a task beyond the names
  w.record(5, 3, 0, 8, 2800, W::words({-2, -1}));    // task 3 of 3 ends the walk
  w.record(3, 1, 0, 8, 2900, W::words({-2, -1}));

  Decoded d;
  d.snapshots = three_tasks();
  decode(d, w.bytes, 3);
  EXPECT_EQ(d.end, WalkEnd::kTaskLimit);

  struct Row {
    const char16_t* time;
    std::u16string server, clients;
  };
  const std::u16string call = icon(-3, 25);
  const Row rows[] = {
      {u"0:00.001.000", u"", call + command(52) + u"(5,7)\t\t"},
      {u"0:00.002.000", u"", call + command(160) + u"(3)\t\t"},
      {u"0:00.002.100", u"", u"\x12" + icon(-3, 21) + u"request sent\t\t"},
      {u"0:00.002.200", u"", u"\x11\t" + icon(-3, 22) + u"return = 0x2a\t"},
      {u"0:00.002.300", u"", u"\x11\t" + icon(-3, 28) + u"qe_init_appl(\"ClientB x\",1) = 2\t"},
      {u"0:00.002.400", u"", u"\x12" + call + u"f_x(1)\\0x0amore\t\t"},
      {u"0:00.002.500", icon(-3, 22) + icon(-3, 23) + u"serving \"ClientA\"", u"\x11\x11\t\t"},
      {u"0:00.002.600", u"\x11", u"\x15" + icon(-1, 0x8002) + u"deregistered\t\t"},
      {u"0:00.002.700", u"\x12", u"\t\t"},
  };
  ASSERT_EQ(d.lines.count(), std::size(rows));
  for (size_t i = 0; i < std::size(rows); ++i) {
    EXPECT_EQ(std::u16string(d.lines.time(i)), rows[i].time) << i;
    EXPECT_EQ(std::u16string(d.lines.server(i)), rows[i].server) << i;
    EXPECT_EQ(std::u16string(d.lines.clients(i)), rows[i].clients) << i;
  }
}

TEST(TraceDecode, DialogRequestAndItsSendNestOnce) {
  Writer w;
  w.record(0, 1, 160, 1, 10, Writer::words({3}));
  w.record(7, 1, 0, 0, 20, {});
  Decoded d;
  d.snapshots = three_tasks();
  decode(d, w.bytes, 3);
  EXPECT_EQ(d.decoder.tracks().depth(1), 1);
  EXPECT_EQ(d.decoder.pending_dialog(), -1);
}

TEST(TraceDecode, CutRecordEndsTheWalk) {
  Writer w;
  w.record(0, 1, 52, 2, 10, Writer::words({1, 2}));
  w.record(17, 1, 0, 200, 20, Writer::text8("short"));  // claims 200 bytes
  Decoded d;
  d.snapshots = three_tasks();
  decode(d, w.bytes, 3);
  EXPECT_EQ(d.end, WalkEnd::kCut);
  EXPECT_EQ(d.lines.count(), 1u);
}

TEST(TraceDecode, CallTest) {
  const std::pair<const char*, bool> cases[] = {
      {"f(x)", true},  {"a f(x)", false}, {")(", false},   {"f(g(x))", true}, {"f(x", false},
      {"no call", false}, {"x.y(1)", false}, {"", false}, {"f(x))(", false}};
  for (const auto& [text, call] : cases) {
    EXPECT_EQ(looks_like_call(text, std::strlen(text)), call) << text;
    std::u16string wide = widen(text);
    EXPECT_EQ(looks_like_call(wide.c_str(), wide.size()), call) << text;
  }
  EXPECT_FALSE(looks_like_call("f(x)", 3));  // stops at the count
}

TEST(TraceDecode, SecondsAndResourceFormats) {
  EXPECT_EQ(seconds_text(2500), u"2,50");
  EXPECT_EQ(seconds_text(3000), u"3");
  EXPECT_EQ(format_text(u"%s took %ld ms (%d%%)", {std::u16string(u"x"), 12L, 5L}), u"x took 12 ms (5%)");
  EXPECT_EQ(format_text(u"%s %s %d", {}), u"  0");  // missing arguments read as empty and 0
  EXPECT_EQ(format_text(u"0x%x|%5s|%-3d|", {255L, std::u16string(u"ab"), 7L}), u"0xff|   ab|7  |");
}

TEST(TraceDecode, ResourceTextsCachedUntilLanguageChanges) {
  int fetched = 0;
  std::u16string word = u"one";
  TraceDecoder decoder([&](int) {
    ++fetched;
    return word;
  });
  EXPECT_EQ(decoder.resource_text(26), icon(-3, 21) + u"one");
  word = u"two";
  EXPECT_EQ(decoder.resource_text(26), icon(-3, 21) + u"one");
  decoder.drop_texts();
  EXPECT_EQ(decoder.resource_text(26), icon(-3, 21) + u"two");
  EXPECT_EQ(decoder.resource_text(40), u"two");
  EXPECT_EQ(fetched, 3);
}

TEST(TraceDecode, InitRecordsNameTasksOfAProfileWithoutNames) {
  Writer w;
  w.record(18, 1, 0, -1, 100, Writer::text8("qe_init_appl(\"Pump -v\",2"));
  w.record(9, 0, 1, 3, 200, Writer::words({0, 0, 0}));
  Decoded d;
  NameSnapshot s;
  s.names.resize(3);
  s.names[0] = "Sarvint9";
  d.snapshots = {s};
  d.decoder.start(3, true);
  walk_trace(w.bytes.data(), w.bytes.size(), 3, [&](const TraceRecord& r) {
    d.decoder.decode_trace_record(d.lines, static_cast<int32_t>(r.tick), r, d.snapshots, 1000);
    return true;
  });
  ASSERT_EQ(d.snapshots.size(), 2u);
  EXPECT_EQ(d.snapshots[1].names[1], std::optional<std::string>("\"Pump -v"));
  EXPECT_EQ(std::u16string(d.lines.server(1)), icon(-3, 21) + u"answer to \"Pump\"");
}

TEST(TraceDecode, SwappedRecordsReadTheirWords) {
  uint8_t rec[24] = {};
  store32(rec, kSwappedMarker);
  rec[4] = 3 /* count */, rec[5] = 0, rec[6] = 1 /* task */, rec[7] = 8 /* kind */;
  store32(rec + 8, swap32(77));
  store32(rec + 12, swap32(5));
  int seen = 0;
  walk_trace(rec, sizeof rec, 3, [&](const TraceRecord& r) {
    ++seen;
    EXPECT_TRUE(r.swapped);
    EXPECT_EQ(r.kind, 8);
    EXPECT_EQ(r.task, 1);
    EXPECT_EQ(r.count, 3);
    EXPECT_EQ(r.tick, 77u);
    EXPECT_EQ(r.word(0), 5);
    return true;
  });
  EXPECT_EQ(seen, 1);
}

}  // namespace

namespace {

// Random buffers with markers sprinkled in: every row stays within its bounds.
TEST(TraceDecode, RandomBuffersStayWithinTheirBounds) {
  std::mt19937 random(11);
  NameSnapshot s;
  s.names = {std::string("Sarvint9"), std::string(300, 'n'), std::nullopt, std::string("\"q r")};
  for (int round = 0; round < 300; ++round) {
    std::vector<uint8_t> bytes(64 + random() % 4000);
    for (uint8_t& b : bytes) b = static_cast<uint8_t>(random());
    for (int m = 0; m < 40; ++m) {
      size_t at = random() % (bytes.size() - 4);
      store32(bytes.data() + at, random() % 5 ? kRecordMarker : kSwappedMarker);
      if (at + 6 < bytes.size()) bytes[at + 5] = static_cast<uint8_t>(random() % 5);
    }
    LineStore lines;
    TraceDecoder decoder([](int) { return std::u16string(2000, u'%') + u"s%s%s%d%ld%x%c%5s"; });
    decoder.start(64, round % 2 == 0);
    SnapshotList snaps{s};
    walk_trace(bytes.data(), bytes.size(), 64, [&](const TraceRecord& r) {
      decoder.decode_trace_record(lines, static_cast<int32_t>(r.tick), r, snaps, 1000);
      return true;
    });
    for (size_t i = 0; i < lines.count(); ++i) {
      std::u16string server = lines.server(i), clients = lines.clients(i);
      EXPECT_LE(server.size(), kRowUnits);
      EXPECT_LE(clients.size(), kRowUnits);
    }
  }
}

TEST(TraceDecode, MarksAreBoundedPerCell) {
  // 40 client tasks, each 31 deep: the server's bars and a client's prefix are cut, their tabs stay.
  Writer w;
  for (int t = 1; t < 42; ++t)
    for (int d = 0; d < 40; ++d) w.record(17, t, 0, -1, 10, Writer::text8("\x0C" "open"));
  for (int d = 0; d < 60; ++d) w.record(17, 0, 0, -1, 10, Writer::text8("\x0C" "open"));
  w.record(17, 42, 0, -1, 20, Writer::text8("last"));
  w.record(17, 1, 0, -1, 30, Writer::text8("first"));
  Decoded d;
  NameSnapshot s;
  s.names.assign(43, std::string("T"));
  d.snapshots = {s};
  decode(d, w.bytes, 43);
  ASSERT_GE(d.lines.count(), 2u);
  std::u16string last = d.lines.clients(d.lines.count() - 2);
  size_t tabs = std::count(last.begin(), last.end(), u'\t');
  EXPECT_EQ(tabs, 42u) << "41 tasks before it and its own";
  size_t marks = std::count(last.begin(), last.end(), kMarkPass);
  EXPECT_LE(marks, kClientPrefix);
  std::u16string bars = d.lines.server(d.lines.count() - 1);
  EXPECT_EQ(bars.size(), 31u) << "the server's depth, within 49";
}

}  // namespace
