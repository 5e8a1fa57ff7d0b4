// Uploading packages with the console program against the simulated tool.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "certificates/package/ovtfile.h"
#include "tests/toollink/toollink_support.h"
#include "toollink/ovtswupdate.h"

namespace {

using qe::test::Outcome;
using qe::test::run_program;
using qe::test::Simulator;
using Bytes = std::vector<uint8_t>;

constexpr uint8_t kEnable = 165, kBlock = 166, kExecute = 167;

Bytes bytes_of(const std::string& hex) {
  Bytes b;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) b.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return b;
}

struct Frame {
  uint8_t cmd;
  Bytes payload;
};

// What the simulator received ('[') and sent ("OUT ]"), in order.
struct Traffic {
  std::vector<Frame> requests, replies;
};

Traffic traffic(const Simulator& sim) {
  Traffic t;
  for (auto& line : sim.log()) {
    const bool out = line.rfind("OUT ", 0) == 0;
    const Bytes f = bytes_of(out ? line.substr(4) : line);
    if (f.size() < 12) continue;
    (out ? t.replies : t.requests).push_back({f[3], Bytes(f.begin() + 12, f.end())});
  }
  return t;
}

std::vector<uint8_t> commands(const std::vector<Frame>& frames) {
  std::vector<uint8_t> c;
  for (auto& f : frames) c.push_back(f.cmd);
  return c;
}

struct PackageShape {
  uint32_t data_length;
  size_t image_bytes;  // bytes that follow the header
  uint16_t hardware = 0;
  std::optional<uint16_t> crc16 = std::nullopt;  // none: the check word of the bytes given
  std::string version = "1.2.3", date = "Dec 14 2026";
  std::string key = "OVT0";
};

Bytes image_byte_pattern(size_t n) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(i % 251);
  return b;
}

uint16_t crc16_of(uint16_t hardware, const Bytes& data) {
  return qe::package::package_crc16(static_cast<uint16_t>(0x2000 + hardware), data.data(), data.size());
}

// A package made by hand: the header as the format lays it out.
Bytes package(const PackageShape& s) {
  Bytes p(108, 0);
  std::memcpy(p.data(), s.key.data(), std::min<size_t>(4, s.key.size()));
  std::memcpy(p.data() + 4, s.version.data(), std::min<size_t>(24, s.version.size()));
  std::memcpy(p.data() + 36, s.date.data(), std::min<size_t>(24, s.date.size()));
  p[68] = static_cast<uint8_t>(s.hardware);
  p[69] = static_cast<uint8_t>(s.hardware >> 8);
  for (int i = 0; i < 4; ++i) p[100 + i] = static_cast<uint8_t>(s.data_length >> (8 * i));
  const Bytes image = image_byte_pattern(s.image_bytes);
  const uint16_t crc16 = s.crc16.value_or(crc16_of(s.hardware, image));
  p[104] = static_cast<uint8_t>(crc16);
  p[105] = static_cast<uint8_t>(crc16 >> 8);
  p.insert(p.end(), image.begin(), image.end());
  return p;
}

// Runs `f` with standard output going to a file; what it printed into `out`.
int with_captured_stdout(const std::function<int()>& f, std::string* out) {
  std::fflush(stdout);
  FILE* capture = std::tmpfile();
  const int saved = ::dup(1);
  ::dup2(::fileno(capture), 1);
  const int rc = f();
  std::fflush(stdout);
  ::dup2(saved, 1);
  ::close(saved);
  std::rewind(capture);
  for (int ch; (ch = std::fgetc(capture)) != EOF;) out->push_back(static_cast<char>(ch));
  std::fclose(capture);
  return rc;
}

class Upload : public ::testing::Test {
 protected:
  void TearDown() override { std::remove(path_.c_str()); }
  Outcome upload(Simulator& sim, const Bytes& pkg, const std::string& serial = "12345678") {
    std::ofstream(path_, std::ios::binary).write(reinterpret_cast<const char*>(pkg.data()), static_cast<long>(pkg.size()));
    return run_program({"-c", sim.uri(), "-u", "-s", serial, "-r", path_});
  }
  std::string path_ = (std::filesystem::temp_directory_path() / ("pkg" + std::to_string(::getpid()))).string();
};

std::string expected_text(const std::string& progress) {
  return "Starting Software update:\n*************************\nVersion   : 1.2.3\nBuild date: Dec 14 2026\n"
         "\nProgress  : " + progress + "\nSW update done!\n";
}

TEST_F(Upload, BlocksByImageSize) {
  const struct {
    uint32_t size;
    size_t blocks;
    std::string progress;
  } cases[] = {{1022, 1, "..100%"}, {1023, 2, "..50%..100%"}, {0, 0, ""}};
  for (const auto& c : cases) {
    Simulator sim(Simulator::Line::Tcp, {});
    ASSERT_TRUE(sim.running());
    const Outcome r = upload(sim, package({c.size, c.size}));
    EXPECT_EQ(r.status, 0) << c.size;
    EXPECT_EQ(r.out, expected_text(c.progress)) << c.size;
    const Traffic t = traffic(sim);
    std::vector<uint8_t> want = {160, 219, kEnable};
    want.insert(want.end(), c.blocks, kBlock);
    want.push_back(kExecute);
    ASSERT_EQ(commands(t.requests), want) << c.size;
    EXPECT_TRUE(t.requests[2].payload.empty()) << "an older tool gets the enable without header";
    const Bytes image = image_byte_pattern(c.size);
    for (size_t i = 0; i < c.blocks; ++i) {
      const Bytes& b = t.requests[3 + i].payload;
      ASSERT_EQ(b.size(), 1024u);
      EXPECT_EQ(b[0] << 8 | b[1], static_cast<int>(i));
      const size_t n = std::min<size_t>(1022, c.size - i * 1022);
      EXPECT_EQ(Bytes(b.begin() + 2, b.begin() + 2 + static_cast<long>(n)),
                Bytes(image.begin() + static_cast<long>(i * 1022), image.begin() + static_cast<long>(i * 1022 + n)));
    }
    // Acknowledgements: the complement of the index.
    if (c.blocks) {
      EXPECT_EQ(t.replies[3].payload, (Bytes{0xFF, 0xFF}));
    }
    const Bytes exec = t.requests.back().payload;
    ASSERT_EQ(exec.size(), 24u);
    if (c.size == 0) {
      EXPECT_EQ(Bytes(exec.begin(), exec.begin() + 8), (Bytes{0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}));
    }
  }
}

TEST_F(Upload, ExecuteRecordMatchesFixture) {
  Simulator sim(Simulator::Line::Tcp, {});
  ASSERT_TRUE(sim.running());
  PackageShape s{1023, 1023};
  s.hardware = 0x0102;  // above 3: the header goes with the enable
  ASSERT_EQ(upload(sim, package(s)).status, 0);
  const uint16_t crc = crc16_of(s.hardware, image_byte_pattern(1023));
  const auto hi = static_cast<uint8_t>(crc >> 8), lo = static_cast<uint8_t>(crc);
  const Bytes fixture = {0x00, 0x00, 0x03, 0xFF, 0xFF, 0xFF, 0xFC, 0x00, hi, lo, static_cast<uint8_t>(~hi),
                         static_cast<uint8_t>(~lo), 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                         0x00, 0x00};
  EXPECT_EQ(traffic(sim).requests.back().payload, fixture);
}

TEST_F(Upload, ProgressSteps) {
  std::string twenty;
  for (int p : {5, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100}) twenty += ".." + std::to_string(p) + "%";
  std::string two_hundred = "0%";
  for (int p = 10; p <= 100; p += 10) two_hundred += ".." + std::to_string(p) + "%";
  const struct {
    uint32_t blocks;
    std::string progress;
  } cases[] = {{3, "..33%..66%..100%"}, {20, twenty}, {200, two_hundred}};
  for (const auto& c : cases) {
    Simulator sim(Simulator::Line::Tcp, {"protocol=12", "upload-fast=1"});
    ASSERT_TRUE(sim.running());
    const Outcome r = upload(sim, package({c.blocks * 1022, c.blocks * 1022}));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, expected_text(c.progress)) << c.blocks;
  }
}

TEST_F(Upload, AcknowledgementFreeOnlyWhenAccepted) {
  const struct {
    std::vector<std::string> scenario;
    uint16_t hardware;
    bool header_sent, acknowledged;
  } cases[] = {
      {{"protocol=12", "upload-fast=1"}, 0, true, false},
      {{"protocol=12"}, 0, true, true},
      {{"upload-fast=1"}, 4, true, false},
      {{"protocol=11", "upload-fast=1"}, 3, false, true},
  };
  for (const auto& c : cases) {
    Simulator sim(Simulator::Line::Tcp, c.scenario);
    ASSERT_TRUE(sim.running());
    PackageShape s{3066, 3066};
    s.hardware = c.hardware;
    const Outcome r = upload(sim, package(s));
    EXPECT_EQ(r.status, 0) << r.out;
    const Traffic t = traffic(sim);
    ASSERT_EQ(commands(t.requests), (std::vector<uint8_t>{160, 219, kEnable, kBlock, kBlock, kBlock, kExecute}));
    const Bytes& enable = t.requests[2].payload;
    if (c.header_sent) {
      ASSERT_EQ(enable.size(), 108u);
      EXPECT_EQ(std::string(enable.begin(), enable.begin() + 4), "OVT0");
      EXPECT_EQ(enable[106], 0x00);
      EXPECT_EQ(enable[107], 0x80);
    } else {
      EXPECT_TRUE(enable.empty());
    }
    // Replies: connect, sub-type, enable, the blocks when acknowledged, execute.
    EXPECT_EQ(t.replies.size(), c.acknowledged ? 7u : 4u);
  }
}

struct FailureCase {
  std::vector<std::string> scenario;
  Bytes pkg;
  std::string serial;
  int status;
  std::string out_has;
  std::vector<uint8_t> sent;  // after connect and sub-type
};

class UploadFailures : public Upload {
 protected:
  void run_cases(const std::vector<FailureCase>& cases) {
    for (const auto& c : cases) {
      Simulator sim(Simulator::Line::Tcp, c.scenario);
      ASSERT_TRUE(sim.running());
      const Outcome r = upload(sim, c.pkg, c.serial);
      EXPECT_EQ(r.status, c.status) << c.out_has;
      EXPECT_NE(r.out.find(c.out_has), std::string::npos) << r.out;
      std::vector<uint8_t> want = {160, 219};
      want.insert(want.end(), c.sent.begin(), c.sent.end());
      EXPECT_EQ(commands(traffic(sim).requests), want) << c.out_has;
      if (c.status) {
        EXPECT_EQ(r.out.find("SW update done!"), std::string::npos);
      }
    }
  }
};

TEST_F(UploadFailures, DuringTheTransfer) {
  run_cases({
      {{"ack-index=1"}, package({2044, 2044}), "12345678", 255, "\nAknw error: 65535 != 0", {kEnable, kBlock}},
      {{"error=167:3"}, package({1, 1}), "12345678", 255, "\nExec error: -10", {kEnable, kBlock, kExecute}},
      {{"error=165:3"}, package({1, 1}), "12345678", 255, "\nInit error: -10", {kEnable}},
  });
}

TEST_F(UploadFailures, SerialChecks) {
  run_cases({
      {{}, package({1022, 1022}), "87654321", 251, "Tool serial mismatch\n", {}},
      // A tool serial of 9 characters without terminator.
      {{"serial=123456789"}, package({1, 1}), "123456789", 0, "SW update done!", {kEnable, kBlock, kExecute}},
      {{"serial=123456789"}, package({1, 1}), "12345678", 251, "Tool serial mismatch", {}},
  });
}

// A package that fails its check never reaches the tool: not even the
// connection's frames go out.
TEST_F(Upload, PackagesFailingTheirCheckAreRefusedBeforeAnyFrame) {
  Bytes short_header = package({1022, 1022});
  short_header.resize(50);
  PackageShape wrong{1022, 1022};
  wrong.crc16 = static_cast<uint16_t>(crc16_of(0, image_byte_pattern(1022)) ^ 0x0100);
  PackageShape other_kind{1022, 1022, 2};
  other_kind.crc16 = crc16_of(0, image_byte_pattern(1022));  // the seed of kind 0
  const struct {
    Bytes pkg;
    std::string fault;
  } cases[] = {
      {package(wrong), "its check word (usCRC16) does not match its data"},
      {package(other_kind), "its check word (usCRC16) does not match its data"},
      {package({3066, 1500}), "its data part ends early"},
      {package({1023, 1022}), "its data part ends early"},
      {package({.data_length = 10, .image_bytes = 10, .key = "OVT1"}), "it does not begin with OVT0"},
      {short_header, "the header is incomplete"},
      {{}, "the header is incomplete"},
  };
  for (const auto& c : cases) {
    Simulator sim(Simulator::Line::Tcp, {});
    ASSERT_TRUE(sim.running());
    const Outcome r = upload(sim, c.pkg);
    EXPECT_EQ(r.status, 255) << c.fault;
    EXPECT_EQ(r.out, "Invalid package " + path_ + ": " + c.fault + "\n");
    EXPECT_TRUE(sim.log().empty()) << c.fault;
  }
}

// The transfer itself, handed a stream by its caller, stops where the image
// ends early, after the blocks it could send.
TEST_F(Upload, TheTransferStopsWhereTheImageEnds) {
  const struct {
    PackageShape shape;
    std::string out;
    size_t blocks;
  } cases[] = {
      {{3066, 1500}, "\nunexpected end of file 1: 478 :3 !!!\n", 1},
      {{1023, 1022}, "\nunexpected end of file 1: 0 :2 !!!\n", 1},
  };
  for (const auto& c : cases) {
    Simulator sim(Simulator::Line::Tcp, {});
    ASSERT_TRUE(sim.running());
    OVTCOMM h{};
    ASSERT_EQ(ovtcomm_open(&h, sim.uri().c_str(), "TEST"), 1);
    for (int i = 0; i < 500 && !(ovtcomm_portStatus(&h) & PORT_STATUS_CONNECTED); ++i) CptSleepDeep(10);
    ovtcomm_setRetryCnt(&h, 2);
    Bytes pkg = package(c.shape);
    FILE* in = fmemopen(pkg.data(), pkg.size(), "rb");
    ASSERT_NE(in, nullptr);
    const COMM_CONNECT_R reply{};
    std::string out;
    const int rc = with_captured_stdout([&] { return OvtSwUpdate(&h, in, &reply); }, &out);
    std::fclose(in);
    ovtcomm_close(&h);
    EXPECT_EQ(rc, 0);
    EXPECT_NE(out.find(c.out), std::string::npos) << out;
    std::vector<uint8_t> want = {kEnable};
    want.insert(want.end(), c.blocks, kBlock);
    EXPECT_EQ(commands(traffic(sim).requests), want);
  }
}

TEST_F(Upload, UnterminatedTextsPrintTheirWholeFields) {
  Simulator sim(Simulator::Line::Tcp, {});
  ASSERT_TRUE(sim.running());
  PackageShape full{1022, 1022};
  full.version = std::string(24, 'v');
  full.date = std::string(24, 'd');
  const Outcome r = upload(sim, package(full));
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("Version   : " + std::string(24, 'v') + "\nBuild date: " + std::string(24, 'd') + "\n"),
            std::string::npos)
      << r.out;
}

TEST(UploadRecords, ExecuteAndLittleEndianHelpers) {
  uint8_t b[2];
  write_le16(b, 0x8001);
  EXPECT_EQ(b[0], 0x01);
  EXPECT_EQ(b[1], 0x80);
  EXPECT_EQ(read_le16(b), 0x8001);
  const uint8_t w[4] = {0x44, 0x33, 0x22, 0x11};
  EXPECT_EQ(read_le32(w), 0x11223344u);
}

}  // namespace
