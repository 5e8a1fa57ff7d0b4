// API profiles: written and read back, the other byte order, junk in front of
// the records, and damaged files.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "tests/support/fixtures.h"
#include "tools/QeTaskMgr/profile.h"

namespace {

using namespace qe::taskmgr;

std::vector<uint8_t> record(int kind, int task, uint32_t tick, std::vector<uint8_t> payload = {}) {
  std::vector<uint8_t> r(12);
  store32(r.data(), kRecordMarker);
  r[4] = static_cast<uint8_t>(kind);
  r[5] = static_cast<uint8_t>(task);
  r[7] = static_cast<uint8_t>(payload.size());
  store32(r.data() + 8, tick);
  r.insert(r.end(), payload.begin(), payload.end());
  return r;
}

Profile sample() {
  Profile p;
  NameSnapshot a, b;
  a.time = 0;
  a.names = {std::string("Sarvint9"), std::string("Client"), std::nullopt};
  b.time = 500;
  b.names = {std::string("Sarvint9"), std::nullopt, std::string("Other")};
  p.snapshots = {a, b};
  p.start_tick = 1000;
  p.tick_unit = 1000;
  for (uint32_t t : {1000u, 1100u, 1200u}) {
    auto r = record(17, 1, t, {'a', 'b', 'c', 'd'});
    p.trace.insert(p.trace.end(), r.begin(), r.end());
  }
  return p;
}

std::string temp_path(const char* name) { return std::string(::testing::TempDir()) + name; }

TEST(Profile, WrittenThenReadGivesTheSame) {
  Profile p = sample();
  std::string path = temp_path("qe_taskmgr_roundtrip.api");
  ASSERT_EQ(write_profile(path, p), 0);
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  Profile q;
  ASSERT_EQ(read_profile(path, &q), 0);
  ASSERT_EQ(q.snapshots.size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(q.snapshots[i].time, p.snapshots[i].time);
    EXPECT_EQ(q.snapshots[i].names, p.snapshots[i].names);
  }
  EXPECT_EQ(q.tick_unit, 1000);
  EXPECT_EQ(q.start_tick, 1000u);
  EXPECT_EQ(q.trace, p.trace);
  EXPECT_FALSE(q.swapped);
  std::remove(path.c_str());
}

// A profile as a machine of the other byte order writes it.
std::string big_endian_profile(const Profile& p) {
  std::string out = "Sarvint9 API-profile";
  out.resize(32, ' ');
  auto word = [&](uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>(v >> shift));
  };
  word(2);
  word(static_cast<uint32_t>(p.snapshots.size()));
  word(static_cast<uint32_t>(p.trace.size()));
  for (const NameSnapshot& s : p.snapshots) {
    word(static_cast<uint32_t>(s.time));
    word(static_cast<uint32_t>(s.count()));
    for (const auto& n : s.names) word(n ? static_cast<uint32_t>(n->size()) : 0);
    for (const auto& n : s.names)
      if (n) out += *n;
  }
  word(p.start_tick);
  word(static_cast<uint32_t>(p.tick_unit));
  for (size_t at = 0; at + 12 <= p.trace.size();) {
    const uint8_t* r = p.trace.data() + at;
    for (int w = 0; w < 3; ++w) word(load32(r + 4 * w));
    size_t payload = record_payload_size(r[4], r[7]);
    out.append(reinterpret_cast<const char*>(r + 12), payload);
    at += 12 + payload;
  }
  return out;
}

TEST(Profile, OtherByteOrderIsSwappedWordByWord) {
  Profile p = sample();
  std::string bytes = big_endian_profile(p);
  Profile q;
  ASSERT_EQ(read_profile_bytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &q), 0);
  EXPECT_TRUE(q.swapped);
  EXPECT_EQ(q.snapshots.size(), 2u);
  EXPECT_EQ(q.start_tick, 1000u);
  EXPECT_EQ(q.tick_unit, 1000);
  ASSERT_GE(q.trace.size(), 12u);
  EXPECT_EQ(load32(q.trace.data()), kSwappedMarker);
  std::vector<uint32_t> ticks;
  walk_trace(q.trace.data(), q.trace.size(), 3, [&](const TraceRecord& r) {
    EXPECT_EQ(r.kind, 17);
    EXPECT_EQ(r.task, 1);
    ticks.push_back(r.tick);
    return true;
  });
  EXPECT_EQ(ticks, (std::vector<uint32_t>{1000, 1100, 1200}));
}

TEST(Profile, JunkBeforeTheFirstMarkerIsDropped) {
  for (size_t junk : {1u, 37u, 100u}) {
    Profile p = sample();
    p.start_tick = 5;
    p.trace.insert(p.trace.begin(), junk, uint8_t{0x5A});
    std::string bytes = profile_bytes(p);
    Profile q;
    ASSERT_EQ(read_profile_bytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &q), 0);
    EXPECT_EQ(q.trace, sample().trace) << junk;
    EXPECT_EQ(q.start_tick, 1000u) << "the first record's tick";
  }
  // More than 100 bytes of junk are kept: the walk skips them later.
  Profile p = sample();
  p.trace.insert(p.trace.begin(), 101, uint8_t{0x5A});
  std::string bytes = profile_bytes(p);
  Profile q;
  ASSERT_EQ(read_profile_bytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &q), 0);
  EXPECT_EQ(q.trace.size(), sample().trace.size() + 1);
}

TEST(Profile, WrapPointDropsTheOlderRecords) {
  std::vector<uint8_t> t;
  for (uint32_t tick : {900u, 950u, 100u, 200u, 300u}) {
    auto r = record(17, 1, tick, {'x', 'y', 'z', 'w'});
    t.insert(t.end(), r.begin(), r.end());
  }
  EXPECT_EQ(find_wrap_point(t.data(), t.size()), 32u);
  EXPECT_EQ(find_wrap_point(t.data(), 32), 0u);
  Profile p = sample();
  p.trace = t;
  std::string bytes = profile_bytes(p);
  Profile q;
  ASSERT_EQ(read_profile_bytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &q), 0);
  EXPECT_EQ(q.trace.size(), 48u);
  EXPECT_EQ(q.start_tick, 100u);
}

TEST(Profile, BadInputGivesMinusOneAndChangesNothing) {
  const std::string good = profile_bytes(sample());
  auto with_word = [&](size_t at, uint32_t v) {
    std::string b = good;
    store32(reinterpret_cast<uint8_t*>(b.data()) + at, v);
    return b;
  };
  // Offsets: 32 version, 36 snapshots, 40 trace length, 44 first snapshot's time, 48 its count, 52 its lengths.
  const std::pair<const char*, std::string> cases[] = {
      {"empty", ""},
      {"other title", "Sarvint8 API-profile" + good.substr(20)},
      {"header only", good.substr(0, 32)},
      {"snapshot count beyond the file", with_word(36, 1000000)},
      {"snapshot count of all ones", with_word(36, 0xFFFFFFFF)},
      {"trace length beyond the file", with_word(40, static_cast<uint32_t>(good.size()))},
      {"trace length of all ones", with_word(40, 0xFFFFFFFF)},
      {"task count beyond the file", with_word(48, 100000)},
      {"name length beyond the file", with_word(52, 0x7FFFFFFF)},
      {"name length of all ones", with_word(56, 0xFFFFFFFF)},
  };
  for (const auto& [what, bytes] : cases) {
    Profile q = sample();
    q.start_tick = 77;
    EXPECT_EQ(read_profile_bytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &q), -1) << what;
    EXPECT_EQ(q.start_tick, 77u) << what;
    EXPECT_EQ(q.snapshots.size(), 2u) << what;
  }
  // Cut anywhere before the last byte.
  for (size_t n = 0; n < good.size(); ++n) {
    Profile q;
    EXPECT_EQ(read_profile_bytes(reinterpret_cast<const uint8_t*>(good.data()), n, &q), -1) << n;
  }
  // Random bytes behind a good title.
  std::mt19937 random(7);
  for (int i = 0; i < 2000; ++i) {
    std::string b = good.substr(0, 32);
    b.resize(32 + random() % 200);
    for (size_t k = 32; k < b.size(); ++k) b[k] = static_cast<char>(random());
    Profile q;
    int r = read_profile_bytes(reinterpret_cast<const uint8_t*>(b.data()), b.size(), &q);
    EXPECT_TRUE(r == 0 || r == -1);
  }
  Profile q;
  EXPECT_EQ(read_profile(temp_path("qe_taskmgr_missing.api"), &q), -1);
}

}  // namespace
