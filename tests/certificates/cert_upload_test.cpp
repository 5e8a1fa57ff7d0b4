// The uploader's upload steps and its traffic dump against the simulated tool.
#include "certificates/uploader/cert_upload.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "certificates/uploader/tool_connection.h"
#include "certificates/uploader/traffic_dump.h"
#include "tests/toollink/toollink_support.h"

namespace {

using namespace qe::uploader;
using qe::test::Simulator;
using Bytes = std::vector<uint8_t>;
namespace fs = std::filesystem;

struct Collect : UploaderReport {
  std::vector<std::string> texts;
  std::vector<std::string> titles;
  std::vector<Icon> icons;
  std::vector<std::pair<int, int>> steps;
  void message(const char* title, const char* text, Icon icon) override {
    titles.push_back(title);
    texts.push_back(text);
    icons.push_back(icon);
  }
  void progress(int position, int range) override { steps.emplace_back(position, range); }
};

Bytes bytes_of(const std::string& hex) {
  Bytes b;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) b.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return b;
}

struct Request {
  uint8_t cmd;
  Bytes payload;
};
std::vector<Request> requests(const Simulator& sim) {
  std::vector<Request> out;
  for (auto& l : sim.log())
    if (l.rfind("5B", 0) == 0) {
      const Bytes f = bytes_of(l);
      out.push_back({f[3], Bytes(f.begin() + 12, f.end())});
    }
  return out;
}

std::vector<uint8_t> commands(const std::vector<Request>& r) {
  std::vector<uint8_t> c;
  for (auto& x : r) c.push_back(x.cmd);
  return c;
}

class CertUpload : public ::testing::Test {
 protected:
  void SetUp() override {
    uploader_startup();
    dir_ = fs::temp_directory_path() / ("tandrel" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override {
    uploader_cleanup();
    ::unsetenv("TANDREL_DUMP");
    ::unsetenv("USER_PATH");
    fs::remove_all(dir_);
  }
  // A certificate file whose package has an image of `image` bytes.
  std::string certificate(size_t image) {
    const std::string path = (dir_ / "cert.p12").string();
    std::ofstream out(path, std::ios::binary);
    for (size_t i = 0; i + 4 < image; ++i) out.put(static_cast<char>(i * 5));
    return path;
  }
  fs::path dir_;
  Collect report_;
};

TEST_F(CertUpload, BlocksAndExecuteRecord) {
  for (size_t image : {1022u, 1023u}) {
    Simulator sim(Simulator::Line::Pty, {}, 3);
    ASSERT_TRUE(sim.running());
    report_ = {};
    EXPECT_EQ(upload_cert_package(certificate(image), "", 3, report_), 0);
    EXPECT_TRUE(report_.texts.empty());
    const auto r = requests(sim);
    const size_t blocks = image == 1022 ? 1 : 2;
    std::vector<uint8_t> want = {160, 165};
    want.insert(want.end(), blocks, 166);
    want.push_back(167);
    ASSERT_EQ(commands(r), want);
    const Bytes& header = r[1].payload;
    ASSERT_EQ(header.size(), 108u);
    EXPECT_EQ(std::string(header.begin(), header.begin() + 4), "OVT0");
    const uint8_t crc_lo = header[104], crc_hi = header[105];
    const Bytes fixture = {0x00, 0x00, 0x03, static_cast<uint8_t>(image & 0xFF), 0xFF, 0xFF, 0xFC,
                           static_cast<uint8_t>(~image & 0xFF), crc_hi, crc_lo, static_cast<uint8_t>(~crc_hi),
                           static_cast<uint8_t>(~crc_lo), 14, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(r.back().payload, fixture);
    if (blocks == 2) {
      const Bytes& last = r[3].payload;
      EXPECT_EQ(last[0] << 8 | last[1], 1);
      EXPECT_EQ(Bytes(last.begin() + 3, last.end()), Bytes(1021, 0));  // past the image: zero
    }
    std::vector<std::pair<int, int>> steps = {{0, static_cast<int>(blocks)}};
    for (size_t i = 1; i <= blocks; ++i) steps.emplace_back(static_cast<int>(i), static_cast<int>(blocks));
    steps.emplace_back(0, 1);
    EXPECT_EQ(report_.steps, steps);
  }
}

TEST_F(CertUpload, FailuresAreReported) {
  const struct {
    std::vector<std::string> scenario;
    int code;
    std::string text;
    std::vector<uint8_t> sent;
  } cases[] = {
      {{"ack-index=1"}, -6, "Upload error", {160, 165, 166}},
      {{"reply=166:FFFFFF"}, -6, "Upload error", {160, 165, 166}},
      {{"error=165:3"}, -5, "Unable to enter admin mode", {160, 165}},
      {{"error=167:3"}, -7, "Can't execute software update", {160, 165, 166, 166, 167}},
  };
  for (const auto& c : cases) {
    Simulator sim(Simulator::Line::Pty, c.scenario, 3);
    report_ = {};
    EXPECT_EQ(upload_cert_package(certificate(2000), "", 3, report_), c.code) << c.text;
    EXPECT_EQ(report_.texts, std::vector<std::string>{c.text});
    EXPECT_EQ(report_.titles, std::vector<std::string>{"Tandrel Cert - 2.1-14-gdf3c4a6"});
    EXPECT_EQ(report_.icons, std::vector<Icon>{Icon::None});
    EXPECT_EQ(commands(requests(sim)), c.sent) << c.text;
    EXPECT_EQ(report_.steps.back(), std::make_pair(0, 1));
  }
}

TEST_F(CertUpload, ConnectionAndBuildFailuresReportOnlyTheirOwn) {
  Simulator sim(Simulator::Line::Pty, {"connect-len=2:132"}, 3);
  EXPECT_EQ(upload_cert_package(certificate(100), "", 3, report_), -2);
  EXPECT_EQ(report_.texts, std::vector<std::string>{"No Tandrel tool detected"});
  EXPECT_EQ(report_.titles, std::vector<std::string>{"Error"});
  report_ = {};
  EXPECT_EQ(upload_cert_package("", "", 3, report_), -3);
  EXPECT_EQ(report_.texts, std::vector<std::string>{"no p12 file selected"});
  EXPECT_EQ(report_.icons, std::vector<Icon>{Icon::Error});
}

TEST_F(CertUpload, ToolGoneInTheMiddle) {
  Simulator sim(Simulator::Line::Pty, {"exit-after=5"}, 3);
  EXPECT_EQ(upload_cert_package(certificate(8000), "pw", 3, report_), -6);
  EXPECT_EQ(report_.texts, std::vector<std::string>{"Upload error"});
}

TEST_F(CertUpload, TrafficDump) {
  ::setenv("USER_PATH", dir_.c_str(), 1);
  ::setenv("TANDREL_DUMP", "1", 1);
  const fs::path file = dir_ / "COM3_57600.dump";
  Simulator sim(Simulator::Line::Pty, {}, 3);
  ASSERT_EQ(upload_cert_package(certificate(100), "", 3, report_), 0);
  ASSERT_TRUE(fs::exists(file));
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  const auto first = fs::file_size(file);
  ASSERT_EQ(upload_cert_package(certificate(100), "", 3, report_), 0);
  EXPECT_GT(fs::file_size(file), first);  // appended
  std::ifstream in(file, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), {});
  EXPECT_NE(text.find("   write ("), std::string::npos);
  EXPECT_NE(text.find("    read ("), std::string::npos);
  EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
  EXPECT_EQ(dump_path("a/../b:c"), (dir_ / "a_.._b_c.dump").string());
}

TEST_F(CertUpload, DumpLines) {
  ::setenv("USER_PATH", dir_.c_str(), 1);
  ::setenv("TANDREL_DUMP", "1", 1);
  TrafficDump* dump = dump_open("COM9:57600");
  ASSERT_NE(dump, nullptr);
  Bytes data(100, 0x41);
  data[64] = 0x0D;
  data[65] = 0x80;
  dump_bytes(dump, "write", data.data(), static_cast<uint32_t>(data.size()));
  dump_close(dump);
  std::ifstream in(dir_ / "COM9_57600.dump", std::ios::binary);
  std::string a, b, rest;
  std::getline(in, a);
  std::getline(in, b);
  EXPECT_FALSE(std::getline(in, rest));
  EXPECT_NE(a.find("(   64): 41 41 "), std::string::npos);
  EXPECT_EQ(a.substr(a.size() - 69), " (" + std::string(64, 'A') + " )\r");
  // The second line of one call: (milliseconds since the first line) then the rest.
  EXPECT_NE(b.find(")    write (   36): 0D 80 41 "), std::string::npos);
  EXPECT_EQ(b.substr(b.size() - 41), " (.." + std::string(34, 'A') + " )\r");
}

TEST_F(CertUpload, NoDumpWithoutTheSettingOrADirectory) {
  ::setenv("USER_PATH", dir_.c_str(), 1);
  Simulator sim(Simulator::Line::Pty, {}, 3);
  ASSERT_EQ(upload_cert_package(certificate(100), "", 3, report_), 0);
  EXPECT_FALSE(fs::exists(dir_ / "COM3_57600.dump"));
  std::ofstream(dir_ / "plain") << "x";
  ::setenv("USER_PATH", (dir_ / "plain" / "sub").c_str(), 1);
  ::setenv("TANDREL_DUMP", "1", 1);
  EXPECT_EQ(upload_cert_package(certificate(100), "", 3, report_), 0);
}

}  // namespace
