#include "toollink/frontend/settings_file.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <random>
#include <string>
#include <vector>

#include "tests/support/fixtures.h"
#include "toollink/datapack.h"
#include "toollink/frontend/frontend_state.h"
#include "toollink/frontend/ovtcrypt.h"

namespace {

using Bytes = std::vector<unsigned char>;

// The cipher in its closed form, written apart from the product's loop.
Bytes closed_form(Bytes data) {
  const auto* table = reinterpret_cast<const uint8_t*>(aulCryptTable_m);
  for (size_t i = 0; i < data.size(); ++i) {
    for (size_t n = 0; n <= std::min<size_t>(i, OVT_CRYPT_KEY_LEN - 1); ++n) data[i] ^= aucCryptKey_m[n];
    for (size_t n = 0; n <= std::min<size_t>(i, 3); ++n) data[i] ^= table[((i - n) % 256) * 4 + n];
  }
  return data;
}

void append_record(Bytes& stream, const void* record, size_t size) {
  Bytes r(static_cast<const unsigned char*>(record), static_cast<const unsigned char*>(record) + size);
  r[0] = static_cast<unsigned char>(size >> 8);
  r[1] = static_cast<unsigned char>(size);
  stream.insert(stream.end(), r.begin(), r.end());
}

Bytes plain_stream(const ST_PARA_SAVE& s) {
  Bytes stream;
  append_record(stream, &s.stConnect, sizeof s.stConnect);
  append_record(stream, &s.stWlan, sizeof s.stWlan);
  append_record(stream, &s.stIsm, sizeof s.stIsm);
  append_record(stream, &s.stXBee, sizeof s.stXBee);
  append_record(stream, &s.stCfg, sizeof s.stCfg);
  return stream;
}

// A whole file by hand: magic, little-endian length, enciphered stream.
Bytes settings_file(const Bytes& plain, uint32_t length) {
  Bytes file = {'O', 'V', 'T', 'C', 'F', 'G', 0, 0};
  for (int i = 0; i < 4; ++i) file.push_back(static_cast<unsigned char>(length >> (8 * i)));
  Bytes body = closed_form(plain);
  file.insert(file.end(), body.begin(), body.end());
  return file;
}

ST_PARA_SAVE sample_records() {
  ST_PARA_SAVE s{};
  s.stConnect.eIrdaConn = ACCU_IRDA_CONN_IP;
  strcpy(s.stConnect.acIrdaIP, "10.1.2.3");
  s.stConnect.eRfDev = ACCU_RF_DEV_WLAN;
  s.stConnect.ubRfPort = 2;
  strcpy(s.stWlan.acSsid, "hall-7");
  strcpy(s.stWlan.acKey, "secret key");
  s.stWlan.ulIp = 0xC0A8000A;
  s.stWlan.usWlanMode = 0x7F;
  s.stIsm.eBaseChannel = 3;
  s.stXBee.usPanId = 0x1234;
  s.stCfg.ulCfg = 0x55;
  return s;
}

void take_records(const ST_PARA_SAVE& s) {
  stConnect_m = s.stConnect;
  stWlan_m = s.stWlan;
  stIsm_m = s.stIsm;
  stXBee_m = s.stXBee;
  ulCfg_m = s.stCfg.ulCfg;
}

// A user's configuration folder and a program directory, both empty.
class SettingsFile : public ::testing::Test {
 protected:
  void SetUp() override {
    DataPackInit();
    setenv("XDG_CONFIG_HOME", (dir_.path() + "/config").c_str(), 1);
    mkdir(program_dir_.c_str(), 0755);
    ASSERT_NE(getcwd(old_cwd_, sizeof old_cwd_), nullptr);
    ASSERT_EQ(chdir(program_dir_.c_str()), 0);
    memset(&stParaSave_m, 0, sizeof stParaSave_m);
    take_records(ST_PARA_SAVE{});
    acErrBuf[0] = 0;
  }
  void TearDown() override {
    ASSERT_EQ(chdir(old_cwd_), 0);
    unsetenv("XDG_CONFIG_HOME");
  }
  std::string user_file() const { return dir_.path() + "/config/Halvorn Tool Group/TDTCU/SettingsV4.bin"; }

  qe::test::TempDir dir_;
  std::string program_dir_ = dir_.path() + "/program";
  char old_cwd_[4096];
};

TEST(SettingsCipher, TwiceRestoresAndMatchesTheClosedForm) {
  std::mt19937 rng(7);
  Bytes data(300);
  for (auto& b : data) b = static_cast<unsigned char>(rng());
  Bytes once = data;
  ASSERT_EQ(OvtCrypt(once.data(), 300, aucCryptKey_m, OVT_CRYPT_KEY_LEN, aulCryptTable_m), 0);
  EXPECT_EQ(once, closed_form(data));
  Bytes back = once;
  ASSERT_EQ(OvtDecrypt(back.data(), 300, aucCryptKey_m, OVT_CRYPT_KEY_LEN, aulCryptTable_m), 0);
  EXPECT_EQ(back, data);
  ASSERT_EQ(OvtCrypt(once.data(), 300, aucCryptKey_m, OVT_CRYPT_KEY_LEN, aulCryptTable_m), 0);
  EXPECT_EQ(once, data);
  EXPECT_EQ(OvtCrypt(nullptr, 3, aucCryptKey_m, 8, aulCryptTable_m), -1);
  EXPECT_EQ(OvtDecrypt(data.data(), 3, nullptr, 8, aulCryptTable_m), -1);
}

TEST_F(SettingsFile, HandMadeFileLoadsIntoTheRecords) {
  ST_PARA_SAVE s = sample_records();
  Bytes plain = plain_stream(s);
  ASSERT_EQ(plain.size(), 532u);
  qe::test::write_file(program_dir_ + "/SettingsV4.bin", settings_file(plain, 532));
  ASSERT_EQ(LoadLastSettings(), 1);
  EXPECT_STREQ(stParaSave_m.stConnect.acIrdaIP, "10.1.2.3");
  EXPECT_EQ(stParaSave_m.stConnect.ubRfPort, 2);
  EXPECT_STREQ(stParaSave_m.stWlan.acKey, "secret key");
  EXPECT_EQ(stParaSave_m.stWlan.ulIp, 0xC0A8000Au);
  EXPECT_EQ(stParaSave_m.stIsm.eBaseChannel, 3u);
  EXPECT_EQ(stParaSave_m.stXBee.usPanId, 0x1234);
  EXPECT_EQ(stParaSave_m.stCfg.ulCfg, 0x55u);
}

TEST_F(SettingsFile, SaveWritesThePinnedBytesPrivately) {
  take_records(sample_records());
  ASSERT_EQ(SaveLastSettings(), 0) << OvtGetLastErr();
  Bytes written = qe::test::read_file(user_file());
  EXPECT_EQ(written, settings_file(plain_stream(sample_records()), 532));
  // Pinned: a change of key or table would make every earlier file unreadable.
  EXPECT_EQ(written, qe::test::read_file(qe::test::fixture("toollink/frontend/fixtures/SettingsV4.bin")));
  struct stat st;
  ASSERT_EQ(stat(user_file().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  for (std::string folder : {"/config/Halvorn Tool Group", "/config/Halvorn Tool Group/TDTCU"}) {
    ASSERT_EQ(stat((dir_.path() + folder).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u) << folder;
  }
  // Saving does not move the loaded copy along.
  EXPECT_EQ(stParaSave_m.stWlan.ulIp, 0u);
  ASSERT_EQ(LoadLastSettings(), 1);
  EXPECT_STREQ(stParaSave_m.stWlan.acSsid, "hall-7");
}

TEST_F(SettingsFile, OnlyTheOptionsWordChangedWritesNothing) {
  ulCfg_m = 0x1234;
  ASSERT_EQ(SaveLastSettings(), 0);
  EXPECT_NE(access(user_file().c_str(), F_OK), 0);
}

TEST_F(SettingsFile, ProgramDirectoryFileIsReadOnlyWithoutAUserFile) {
  Bytes program_file = settings_file(plain_stream(sample_records()), 532);
  qe::test::write_file(program_dir_ + "/SettingsV4.bin", program_file);
  ASSERT_EQ(LoadLastSettings(), 1);
  take_records(stParaSave_m);
  stWlan_m.ulIp = 0x0A000001;
  ASSERT_EQ(SaveLastSettings(), 0) << OvtGetLastErr();
  EXPECT_EQ(qe::test::read_file(program_dir_ + "/SettingsV4.bin"), program_file);
  // Now the user's file wins.
  ASSERT_EQ(LoadLastSettings(), 1);
  EXPECT_EQ(stParaSave_m.stWlan.ulIp, 0x0A000001u);
}

TEST_F(SettingsFile, DamagedFilesLoadAsNone) {
  Bytes good = settings_file(plain_stream(sample_records()), 532);
  std::vector<std::pair<std::string, Bytes>> cases;
  for (size_t cut = 0; cut < good.size(); ++cut)
    cases.emplace_back("cut at " + std::to_string(cut), Bytes(good.begin(), good.begin() + long(cut)));
  Bytes wrong_magic = good;
  wrong_magic[3] = 'x';
  cases.emplace_back("wrong magic", wrong_magic);
  Bytes too_long = good;
  too_long[8] = 0x01, too_long[9] = 0x04;  // 1025
  too_long.resize(12 + 1025, 0);
  cases.emplace_back("length 1025", too_long);
  ST_PARA_SAVE s = sample_records();
  Bytes plain = plain_stream(s);
  plain[532 - 8] = 0, plain[532 - 7] = 9;  // the options record claims one byte past the end
  cases.emplace_back("record past the stream", settings_file(plain, 532));
  for (const auto& [name, bytes] : cases) {
    qe::test::write_file(program_dir_ + "/SettingsV4.bin", bytes);
    memset(&stParaSave_m, 0xAA, sizeof stParaSave_m);
    acErrBuf[0] = 0;
    EXPECT_EQ(LoadLastSettings(), 0) << name;
    EXPECT_NE(strstr(OvtGetLastErr(), "SettingsV4.bin"), nullptr) << name;
    EXPECT_EQ(memcmp(&stParaSave_m, Bytes(sizeof stParaSave_m, 0).data(), sizeof stParaSave_m), 0) << name;
  }
  unlink((program_dir_ + "/SettingsV4.bin").c_str());
  EXPECT_EQ(LoadLastSettings(), 0);
}

TEST_F(SettingsFile, FailedSaveKeepsTheEarlierFile) {
  take_records(sample_records());
  ASSERT_EQ(SaveLastSettings(), 0);
  Bytes before = qe::test::read_file(user_file());
  // Every DataPack taken: nothing can be packed.
  std::vector<DATAPACK> held;
  for (DATAPACK d; (d = DataPackLock(DATAPACK_MODE_SET)) >= 0;) held.push_back(d);
  stIsm_m.eBaseChannel = 9;
  EXPECT_EQ(SaveLastSettings(), -1);
  for (DATAPACK d : held) DataPackUnlock(d);
  EXPECT_EQ(qe::test::read_file(user_file()), before);
  EXPECT_EQ(qe::test::read_file(user_file()).size(), 12u + 532u);
}

TEST_F(SettingsFile, NoConfigurationHome) {
  unsetenv("XDG_CONFIG_HOME");
  const char* home = getenv("HOME");
  std::string saved = home ? home : "";
  unsetenv("HOME");
  EXPECT_STREQ(WinGetFilePath(), "");
  stIsm_m.eBaseChannel = 1;
  EXPECT_EQ(SaveLastSettings(), -1);
  EXPECT_STREQ(OvtGetLastErr(), "APPDATA directory not found. Please put that in the environment!");
  if (home) setenv("HOME", saved.c_str(), 1);
}

}  // namespace
