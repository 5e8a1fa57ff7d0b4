// The upload package: check values, the certificate package, the converter's
// writers and the S-record reader, against hand-made packages.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "certificates/package/ovtfile.h"

namespace {

using namespace qe::package;
using Bytes = std::vector<uint8_t>;

std::string temp_path(const std::string& name) {
  return (std::filesystem::temp_directory_path() / (name + std::to_string(::getpid()))).string();
}

void write_file(const std::string& path, const Bytes& bytes) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<long>(bytes.size()));
}
void write_file(const std::string& path, const std::string& text) { write_file(path, Bytes(text.begin(), text.end())); }

Bytes read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

Bytes file_of(size_t size) {
  Bytes b(size);
  for (size_t i = 0; i < size; ++i) b[i] = static_cast<uint8_t>(i * 7 + 3);
  return b;
}

uint16_t le16(const Bytes& b, size_t at) { return static_cast<uint16_t>(b[at] | b[at + 1] << 8); }
uint32_t le32(const Bytes& b, size_t at) {
  return static_cast<uint32_t>(b[at] | b[at + 1] << 8 | b[at + 2] << 16) | static_cast<uint32_t>(b[at + 3]) << 24;
}

struct Collect : PackageReporter {
  std::vector<std::string> texts;
  void report(const char* text) override { texts.push_back(text); }
};

TEST(PackageChecks, KnownValues) {
  const struct {
    uint16_t start;
    uint16_t crc;
  } cases[] = {{0x2000, 0x5721}, {0x2001, 0x9770}, {0x2002, 0x9780}, {0x200E, 0x9440}};
  for (const auto& c : cases) EXPECT_EQ(package_crc16(c.start, "abc", 3), c.crc) << std::hex << c.start;
  EXPECT_EQ(package_crc32c(0x12345678u + 14, "abc", 3), 0xAD225A6Du);
}

TEST(PackageHeader, EncodesLittleEndianAtItsOffsets) {
  OVT_FILE_HDR h = new_header();
  h.usHardware = 0x0102;
  h.ulCRC32 = 0x0A0B0C0D;
  h.ulDataLength = 0x11223344;
  h.usCRC16 = 0x5566;
  h.usOptions = 0x8000;
  uint8_t b[OVT_FILE_HDR_SIZE];
  encode_header(h, b);
  const Bytes v(b, b + sizeof b);
  EXPECT_EQ(std::string(b, b + 4), "OVT0");
  EXPECT_EQ(le16(v, 68), 0x0102);
  EXPECT_EQ(le32(v, 84), 0x0A0B0C0Du);
  EXPECT_EQ(le32(v, 100), 0x11223344u);
  EXPECT_EQ(le16(v, 104), 0x5566);
  EXPECT_EQ(v[106], 0x00);
  EXPECT_EQ(v[107], 0x80);
  const OVT_FILE_HDR back = decode_header(b);
  EXPECT_EQ(back.ulDataLength, h.ulDataLength);
  EXPECT_EQ(back.usOptions, h.usOptions);
}

class CertPackage : public ::testing::Test {
 protected:
  void TearDown() override { std::remove(path_.c_str()); }
  std::string path_ = temp_path("cert.p12");
};

TEST_F(CertPackage, WithoutPasswordOneRecord) {
  const Bytes cert = file_of(100);
  write_file(path_, cert);
  Collect r;
  const Bytes p = build_cert_package(path_, "", r);
  ASSERT_EQ(p.size(), 108u + 104u);
  EXPECT_TRUE(r.texts.empty());
  const Bytes data(p.begin() + 108, p.end());
  EXPECT_EQ(Bytes(data.begin(), data.begin() + 4), (Bytes{0x00, 0x00, 0x64, 0x01}));
  EXPECT_EQ(Bytes(data.begin() + 4, data.end()), cert);
  EXPECT_EQ(le16(p, 68), 14);
  EXPECT_EQ(le32(p, 100), 104u);
  EXPECT_EQ(le16(p, 104), package_crc16(0x200E, data.data(), data.size()));
  EXPECT_EQ(le32(p, 84), package_crc32c(0x12345678u + 14, data.data(), data.size()));
  // Every field a writer does not name is zero.
  for (size_t i = 4; i < 68; ++i) EXPECT_EQ(p[i], 0) << i;
  for (size_t i = 70; i < 84; ++i) EXPECT_EQ(p[i], 0) << i;
  for (size_t i = 88; i < 100; ++i) EXPECT_EQ(p[i], 0) << i;
  EXPECT_EQ(le16(p, 106), 0);
}

TEST_F(CertPackage, PasswordRecordComesFirstScrambled) {
  const Bytes cert = file_of(100);
  write_file(path_, cert);
  Collect r;
  const Bytes p = build_cert_package(path_, "pw", r);
  ASSERT_EQ(p.size(), 108u + 4 + 2 + 4 + 100);
  const Bytes data(p.begin() + 108, p.end());
  EXPECT_EQ(Bytes(data.begin(), data.begin() + 4), (Bytes{0x00, 0x00, 0x02, 0x02}));
  EXPECT_EQ(data[4], 'p' ^ cert[98] ^ kCertPasswordMask);
  EXPECT_EQ(data[5], 'w' ^ cert[99] ^ kCertPasswordMask);
  EXPECT_EQ(Bytes(data.begin() + 6, data.begin() + 10), (Bytes{0x00, 0x00, 0x64, 0x01}));
  EXPECT_EQ(le32(p, 100), 110u);
  EXPECT_EQ(build_cert_package(path_, "pw", r), p);  // byte for byte the same
}

TEST_F(CertPackage, LimitsAndRefusals) {
  const struct {
    size_t file_size;  // 0: no file at all
    std::string password;
    std::string path;  // "" for path_
    std::string error;  // "" when accepted
  } cases[] = {
      {100, std::string(31, 'x'), "", ""},
      {100, std::string(32, 'x'), "", "password is too long"},
      {32768, "", "", ""},
      {32769, "", "", "file is too big"},
      {2, "abc", "", "password is too long"},  // would scramble from before the file
      {2, "ab", "", ""},
      {100, "", "-", "no p12 file selected"},
      {0, "", "", "unable to open p12 file"},
  };
  for (const auto& c : cases) {
    std::remove(path_.c_str());
    if (c.file_size) write_file(path_, file_of(c.file_size));
    Collect r;
    const Bytes p = build_cert_package(c.path == "-" ? "" : path_, c.password, r);
    if (c.error.empty()) {
      EXPECT_EQ(p.size(), 108 + 4 + c.file_size + (c.password.empty() ? 0 : 4 + c.password.size()));
      EXPECT_TRUE(r.texts.empty());
    } else {
      EXPECT_TRUE(p.empty()) << c.error;
      EXPECT_EQ(r.texts, std::vector<std::string>{c.error});
    }
  }
}

TEST_F(CertPackage, UnreadableFileIsReported) {
  Collect r;
  EXPECT_TRUE(build_cert_package(std::filesystem::temp_directory_path().string(), "", r).empty());
  EXPECT_EQ(r.texts, std::vector<std::string>{"failed to read file"});
}

TEST(EapPackage, OneCertificateAndKey) {
  const std::string path = temp_path("bundle") + ".eap";
  uint8_t sub[32];
  std::memset(sub, 0xEE, sizeof sub);
  sub[11] = 2;
  Bytes entries = {0, 0, 10};
  const Bytes cert = file_of(10), key = file_of(20);
  entries.insert(entries.end(), cert.begin(), cert.end());
  entries.insert(entries.end(), {0, 0, 20});
  entries.insert(entries.end(), key.begin(), key.end());
  ASSERT_EQ(write_eap_package(path.c_str(), sub, entries.data(), entries.size()), 30);
  const Bytes p = read_file(path);
  ASSERT_EQ(p.size(), 108u + 68u);
  EXPECT_EQ(Bytes(p.begin() + 108, p.begin() + 112), (Bytes{0x00, 0x20, 0x00, 0x01}));
  EXPECT_EQ(p[108 + 11], 2);
  EXPECT_EQ(p[108 + 4], 0xEE);  // the caller's bytes stay
  EXPECT_EQ(le32(p, 100), 68u);
  EXPECT_EQ(le16(p, 68), 2);
  EXPECT_EQ(le16(p, 104), package_crc16(0x2002, p.data() + 108, 68));
  EXPECT_EQ(le32(p, 84), 0u);
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // An existing readable file is narrowed too.
  ::chmod(path.c_str(), 0644);
  ASSERT_EQ(write_eap_package(path.c_str(), sub, entries.data(), entries.size()), 30);
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  std::remove(path.c_str());
  EXPECT_EQ(write_eap_package((temp_path("no-such-dir") + "/b.eap").c_str(), sub, entries.data(), entries.size()),
            39);
}

TEST(RawPackage, VersionAndFields) {
  const std::string in = temp_path("raw.bin"), out = temp_path("raw.ovt");
  const Bytes body = file_of(300);
  write_file(in, body);
  ASSERT_EQ(write_raw_package(in.c_str(), out.c_str(), "1.2.3"), 0);
  const Bytes p = read_file(out);
  ASSERT_EQ(p.size(), 408u);
  EXPECT_STREQ(reinterpret_cast<const char*>(p.data() + 4), "CB 1.2.3");
  EXPECT_EQ(le32(p, 28), 0x01020003u);
  EXPECT_EQ(le32(p, 32), 3u);
  EXPECT_EQ(le16(p, 68), 1);
  EXPECT_EQ(le32(p, 100), 300u);
  EXPECT_EQ(le16(p, 104), package_crc16(0x2001, body.data(), body.size()));
  EXPECT_EQ(Bytes(p.begin() + 108, p.end()), body);
  std::remove(out.c_str());

  const struct {
    const char* input;
    const char* output;
    const char* version;
    int result;
  } cases[] = {
      {in.c_str(), out.c_str(), "1.2", -7},
      {in.c_str(), out.c_str(), "x", -7},
      {"/no/such/input", out.c_str(), "1.2.3", -2},
      {in.c_str(), "/no/such/dir/out.ovt", "1.2.3", -8},
      {in.c_str(), "/dev/full", "1.2.3", -9},
  };
  for (const auto& c : cases) EXPECT_EQ(write_raw_package(c.input, c.output, c.version), c.result) << c.version;
  EXPECT_FALSE(std::filesystem::exists(out));
  std::remove(in.c_str());
}

// One S2 record with its check byte.
std::string s2(uint32_t address, const Bytes& data, int damage = 0) {
  Bytes rec = {static_cast<uint8_t>(data.size() + 4), static_cast<uint8_t>(address >> 16),
               static_cast<uint8_t>(address >> 8), static_cast<uint8_t>(address)};
  rec.insert(rec.end(), data.begin(), data.end());
  unsigned sum = 0;
  for (uint8_t b : rec) sum += b;
  rec.push_back(static_cast<uint8_t>(~sum + damage));
  std::string text = "S2";
  char hex[3];
  for (uint8_t b : rec) {
    std::snprintf(hex, sizeof hex, "%02X", b);
    text += hex;
  }
  return text + "\r\n";
}

Bytes version_area(const std::string& date) {
  Bytes v(0x28, 0);
  v[0] = 2;
  v[1] = 1;
  v[2] = 0;
  v[3] = 39;
  std::memcpy(v.data() + 0x0C, date.data(), std::min<size_t>(date.size(), 24));
  v[0x24] = 'M';
  v[0x26] = 'M';
  return v;
}

class SrecPackage : public ::testing::Test {
 protected:
  void TearDown() override {
    std::remove(src_.c_str());
    std::remove(out_.c_str());
  }
  std::string src_ = temp_path("fw.s19"), out_ = temp_path("fw.ovt");
  Collect reports_;
};

TEST_F(SrecPackage, ImageVersionAndDate) {
  write_file(src_, "S00600004844521B\r\n" + s2(0, {1, 2, 3, 4}) + s2(0xF00, version_area("Dec 12 2026 (RC1)")) +
                       s2(0x80000, {9, 9}) + "S804000000FB\r\n");
  ASSERT_EQ(write_srec_package(src_.c_str(), out_.c_str(), false, reports_), 1);
  const Bytes p = read_file(out_);
  ASSERT_EQ(le32(p, 100), 0xF28u);
  ASSERT_EQ(p.size(), 108u + 0xF28);
  EXPECT_STREQ(reinterpret_cast<const char*>(p.data() + 4), "2.01.39");
  EXPECT_EQ(le32(p, 28), 0x02010027u);
  EXPECT_EQ(le32(p, 32), 39u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(p.data() + 36)), "Dec 12 2026 (RC1)");
  EXPECT_EQ(le16(p, 68), 0);
  EXPECT_EQ(le16(p, 104), package_crc16(0x2000, p.data() + 108, 0xF28));
  EXPECT_EQ(Bytes(p.begin() + 108, p.begin() + 112), (Bytes{1, 2, 3, 4}));
  EXPECT_EQ(p[108 + 0xF25], 0);
}

TEST_F(SrecPackage, TestFlagRewrites) {
  write_file(src_, s2(0xF00, version_area("(RC1)")));
  ASSERT_EQ(write_srec_package(src_.c_str(), out_.c_str(), true, reports_), 1);
  const Bytes p = read_file(out_);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(p.data() + 36)), "TEST RC1");
  EXPECT_EQ(p[108 + 0xF25], 1);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(p.data() + 108 + 0xF0C)), "TEST RC1");
}

TEST_F(SrecPackage, BadRecordsLeaveNoFile) {
  const std::string cases[] = {
      s2(0, {1, 2}) + s2(0x10, {3, 4}, 1),        // one wrong check byte
      s2(0, {1, 2}).substr(0, 9),                 // ends inside a record
      "S2080000000102030XE9\r\n",                 // not hex
      "S2030000FC\r\n",                           // no room for an address
  };
  for (const auto& c : cases) {
    write_file(src_, c);
    EXPECT_EQ(write_srec_package(src_.c_str(), out_.c_str(), false, reports_), 0) << c;
    EXPECT_FALSE(std::filesystem::exists(out_)) << c;
  }
  write_file(src_, s2(0, {1}));
  EXPECT_EQ(write_srec_package(src_.c_str(), "/dev/full", false, reports_), 0);
}

// The image ends at the highest end of its records; data past 512 KB refuses
// the whole image instead of being cut off.
TEST_F(SrecPackage, ImageLimit) {
  const struct {
    std::string records;
    SrecRead read;
    uint32_t length;
  } cases[] = {
      {s2(0x7FFFE, {1, 2}), SrecRead::Ok, 0x80000},
      {s2(0x7FFFF, {7}), SrecRead::Ok, 0x80000},
      {s2(0x7FFFE, {1, 2, 3}), SrecRead::PastImage, 0x80001},
      {s2(0x7FFFE, {1, 2, 3, 4}) + s2(0, {5}), SrecRead::PastImage, 0x80002},
      {s2(0x100, Bytes(32, 1)) + s2(0x110, {2, 2}), SrecRead::Ok, 0x120},  // a later, shorter record inside it
      {s2(0x80000, {9, 9}) + s2(0x10, {1}), SrecRead::Ok, 0x11},            // above the highest address: skipped
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> image;
    uint32_t length = 0;
    EXPECT_EQ(read_srec_image(reinterpret_cast<const uint8_t*>(c.records.data()), c.records.size(), image, &length),
              c.read)
        << c.records;
    EXPECT_EQ(length, c.length) << c.records;
    EXPECT_EQ(image.size(), kSrecImageSize);
    write_file(src_, c.records);
    std::remove(out_.c_str());
    reports_.texts.clear();
    const bool ok = c.read == SrecRead::Ok;
    EXPECT_EQ(write_srec_package(src_.c_str(), out_.c_str(), false, reports_), ok ? 1 : 0) << c.records;
    EXPECT_EQ(std::filesystem::exists(out_), ok) << c.records;
    if (ok) {
      EXPECT_EQ(read_file(out_).size(), OVT_FILE_HDR_SIZE + c.length) << c.records;
      EXPECT_TRUE(reports_.texts.empty()) << c.records;
    } else {
      ASSERT_EQ(reports_.texts.size(), 1u) << c.records;
      EXPECT_NE(reports_.texts[0].find(std::to_string(c.length) + " bytes"), std::string::npos) << reports_.texts[0];
    }
  }
}

TEST(SrecImage, LongVersionText) {
  std::vector<uint8_t> image;
  uint32_t length = 0;
  // A long text at 0xF04 is cut so that the version keeps its terminator.
  Bytes v = version_area("");
  std::memset(v.data() + 4, 'x', 8);
  const std::string area = s2(0xF00, v) + s2(0xF0C, Bytes(24, 'y'));
  ASSERT_EQ(read_srec_image(reinterpret_cast<const uint8_t*>(area.data()), area.size(), image, &length), SrecRead::Ok);
  const std::string src = temp_path("long.s19"), out = temp_path("long.ovt");
  write_file(src, area);
  Collect reports;
  ASSERT_EQ(write_srec_package(src.c_str(), out.c_str(), false, reports), 1);
  const Bytes p = read_file(out);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(p.data() + 4)), "2.01.39xxxxxxxxyyyyyyyy");
  std::remove(src.c_str());
  std::remove(out.c_str());
}

}  // namespace
