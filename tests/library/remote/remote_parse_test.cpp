#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "library/core/heap.h"
#include "library/remote/remote.h"

namespace {

using namespace qe::remote;

std::string N(const qe_wchar* s) {
  std::string out;
  for (; s && *s; ++s) out += char(*s);
  return out;
}
std::string N(const std::u16string& s) { return N(reinterpret_cast<const qe_wchar*>(s.c_str())); }

std::vector<uint8_t> bytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

// ---- Remote names ----

TEST(RemoteName, PrefixLengthByTable) {
  struct Case {
    const char* path;
    int length;
  } cases[] = {
      {"host>/etc/x", 5}, {"host>c:/x", 5}, {"a/b>c", 0},   {"cmd > out", 0}, {"host>x", 0},
      {">/x", 0},         {"h>/d x>/y", 2}, {"a/>/x", 0},   {"", 0},          {"h>c:", 2},
  };
  for (const Case& c : cases) {
    std::string narrow = c.path;
    EXPECT_EQ(qe_is_remote_nameA(narrow.data()), c.length) << c.path;
    std::u16string wide(narrow.begin(), narrow.end());
    EXPECT_EQ(qe_is_remote_nameW(reinterpret_cast<qe_wchar*>(wide.data())), c.length) << c.path;
  }
}

TEST(RemoteName, BackslashesBecomeSlashesInTheCallersBuffer) {
  char path[] = "h>\\d\\e f\\g";
  EXPECT_EQ(qe_is_remote_nameA(path), 2);
  EXPECT_STREQ(path, "h>/d/e f/g");
  EXPECT_EQ(qe_is_remote_nameA(nullptr), 0);
}

// ---- Device list ----

const char kDeviceFile[] =
    "# stations\r\n"
    "DEVICE: plant>, x, UNIX:, y, z, S_115200:, a, b, ATZ dial\r\n"
    "DEVICE: office>c:, x, NT, y, z, TCP\r\n"
    "DEVICE: odd>, x, BEOS, y, z, FOO\r\n"
    "DEVICE: short>\n";

TEST(DeviceList, EightBitAndSwappedUtf16ReadTheSame) {
  std::vector<uint8_t> swapped = {0xFE, 0xFF};
  for (char c : std::string(kDeviceFile)) swapped.insert(swapped.end(), {0, uint8_t(c)});
  std::vector<uint8_t> native = {0xFF, 0xFE};
  for (char c : std::string(kDeviceFile)) native.insert(native.end(), {uint8_t(c), 0});
  for (const auto& file : {bytes(kDeviceFile), swapped, native}) {
    const std::vector<Device> d = parse_device_list(file);
    ASSERT_EQ(d.size(), 4u);
    EXPECT_EQ(N(d[0].name), "plant>");
    EXPECT_EQ(d[0].os, 1);
    EXPECT_EQ(d[0].link, 10);
    EXPECT_EQ(d[0].modem, "ATZ dial");
    EXPECT_EQ(N(d[1].name), "office>c:");
    EXPECT_EQ(d[1].os, 4);
    EXPECT_EQ(d[1].link, 4);
    EXPECT_EQ(d[1].modem, "");
    // Unknown names take the defaults.
    EXPECT_EQ(d[2].os, 4);
    EXPECT_EQ(d[2].link, 0);
    EXPECT_EQ(N(d[3].name), "short>");
  }
}

TEST(DeviceList, OddBytesAndNoEntries) {
  EXPECT_TRUE(parse_device_list(bytes("")).empty());
  EXPECT_TRUE(parse_device_list(bytes("DEVICE:")).empty());
  const std::vector<uint8_t> odd = {0xFE, 0xFF, 0, 'D', 0};  // a unit cut in half
  EXPECT_TRUE(parse_device_list(odd).empty());
}

// ---- Listings ----

TEST(Listing, LinesBecomeEntriesAndNamesKeepCommas) {
  const std::u16string text =
      u"sub,,2,16877,0,21000,1234\n"
      u"a,b.txt,second,1,33188,250000,21001,1235\r"
      u"plain,,1,33188,-1,0,0\n";
  const std::vector<ListLine> l = parse_listing(text);
  ASSERT_EQ(l.size(), 3u);
  EXPECT_EQ(N(l[0].name), "sub");
  EXPECT_EQ(l[0].kind, 2);
  EXPECT_EQ(l[0].time, 1234);
  EXPECT_EQ(N(l[1].name), "a,b.txt");
  EXPECT_EQ(N(l[1].second), "second");
  EXPECT_EQ(l[1].size, 250000);
  EXPECT_EQ(l[1].date, 21001);
  EXPECT_EQ(l[2].size, -1);
}

TEST(Listing, ShortLinesAndTheTerminatorEndReading) {
  const std::u16string text(u"few,commas,here\nx,,1,2,3,4,5\0y,,1,2,3,4,5\n", 42);
  const std::vector<ListLine> l = parse_listing(text);
  ASSERT_EQ(l.size(), 1u);
  EXPECT_EQ(N(l[0].name), "x");
  EXPECT_TRUE(parse_listing(u",,,,,,").empty());
  // A number of many digits stays a 32-bit word.
  EXPECT_EQ(parse_listing(u"n,,1,1,99999999999999999999999999,0,0")[0].kind, 1);
}

// ---- Device tables ----

struct TableEntry {
  const char16_t *path, *volume, *fs;
  uint32_t os, capacity, free_kb;
};

std::vector<uint8_t> device_table(const std::vector<TableEntry>& rows, bool big_endian) {
  std::vector<uint8_t> t(16384, 0);
  auto put32 = [&](size_t at, uint32_t v) {
    if (big_endian) v = __builtin_bswap32(v);
    std::memcpy(&t[at], &v, 4);
  };
  auto put_text = [&](size_t unit, const char16_t* s) {
    for (size_t i = 0; s[i]; ++i) {
      uint16_t c = s[i];
      if (big_endian) c = __builtin_bswap16(c);
      std::memcpy(&t[2 * (unit + i)], &c, 2);
    }
  };
  for (size_t i = 0; i < rows.size(); ++i) {
    put32(28 * i, 0x1000 + uint32_t(i));  // a pointer word on the station
    put32(28 * i + 12, rows[i].os);
    put32(28 * i + 16, rows[i].capacity);
    put32(28 * i + 20, rows[i].free_kb);
    put_text(512 + 240 * i, rows[i].path);
    put_text(572 + 240 * i, rows[i].volume);
    put_text(692 + 240 * i, rows[i].fs);
  }
  return t;
}

TEST(DeviceTable, BigEndianStationReadsLikeNative) {
  const std::vector<TableEntry> rows = {{u"c:/", u"SYSTEM", u"NTFS", 4, 1000, 500},
                                        {u"/h0", u"", u"RBF", 0, 70000, 12}};
  for (bool big : {false, true}) {
    int count = -1;
    qe_device_entry* e = parse_device_table(device_table(rows, big), &count);
    ASSERT_NE(e, nullptr) << big;
    ASSERT_EQ(count, 2);
    EXPECT_EQ(N(e[0].path), "c:/");
    EXPECT_EQ(N(e[0].volume), "SYSTEM");
    EXPECT_EQ(N(e[0].fs_name), "NTFS");
    EXPECT_EQ(e[0].type, 4);
    EXPECT_EQ(e[0].capacity_kb, 1000);
    EXPECT_EQ(e[1].free_kb, 12);
    EXPECT_EQ(N(e[1].path), "/h0");
    EXPECT_EQ(e[2].path, nullptr);
    qe_free(e);
  }
}

TEST(DeviceTable, WrongSizesAndOverlongContentStayInside) {
  int count = -1;
  EXPECT_EQ(parse_device_table(std::vector<uint8_t>(16383, 0), &count), nullptr);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(parse_device_table(std::vector<uint8_t>(16385, 0), &count), nullptr);
  // Every word set and no terminator in any text: 32 entries, texts cut at their slot.
  std::vector<uint8_t> full(16384, 'A');
  qe_device_entry* e = parse_device_table(full, &count);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(count, 32);
  EXPECT_EQ(N(e[31].path).size(), 59u);
  EXPECT_EQ(N(e[31].volume).size(), 119u);
  qe_free(e);
  // An empty table is a table without devices.
  e = parse_device_table(std::vector<uint8_t>(16384, 0), &count);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(count, 0);
  qe_free(e);
}

// ---- Baud rules and reply errors ----

TEST(RemoteConnect, BaudRules) {
  struct Case {
    int asked, baud;
  } cases[] = {{0, 0},         {2400, 2400},     {-1, -1},     {1, -1},          {4, -1},
               {5, 38400},     {6, 19200},       {7, 9600},    {8, 4800},        {10, 115200},
               {13, 921600},   {57600, 57600},   {921600, 921600}, {3000, -2},   {14, -2},
               {1200, -2},     {-5, -2}};
  for (const Case& c : cases) EXPECT_EQ(connect_baud(c.asked), c.baud) << c.asked;
}

TEST(RemoteConnect, CommandLines) {
  struct Case {
    const char* host;
    int baud;
    const char *mi, *md, *mh;
    const char* line;
  } cases[] = {
      {"10.0.0.9", -1, nullptr, nullptr, nullptr, "QeLinkS -nologo -host=10.0.0.9 -ppid=77 -e remote_nfs_77"},
      {"com2", 38400, nullptr, nullptr, nullptr, "QeLinkS -s=com2 -baud=38400 -ppid=77 -e remote_nfs_77"},
      {"com2", 0, "ATZ", "ATD 123", "", "QeLinkS -s=com2 -mi=\"ATZ\" -md=\"ATD 123\" -ppid=77 -e remote_nfs_77"},
      {"com2", 9600, "-baud=4800", nullptr, nullptr, "QeLinkS -s=com2 -baud=4800 -ppid=77 -e remote_nfs_77"},
      {"a b", -1, nullptr, nullptr, nullptr, ""},
      {"a\"b", -1, nullptr, nullptr, nullptr, ""},
      {"-e", -1, nullptr, nullptr, nullptr, ""},
      {"", -1, nullptr, nullptr, nullptr, ""},
      {"com2", 9600, "AT\"Z", nullptr, nullptr, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(link_command(c.host, c.baud, c.mi, c.md, c.mh, 77), c.line) << c.host;
}

TEST(RemoteReply, ErrorNumbersBySlotZero) {
  struct Case {
    int32_t slot0, error;
  } cases[] = {{1, 112}, {2, 1}, {5, 2}, {6, 29}, {7, 30}, {9, 13}, {0, 13}, {-1, 13}};
  for (const Case& c : cases) EXPECT_EQ(error_of_reply(c.slot0), c.error) << c.slot0;
}

// ---- Remote information ----

task_entry link_entry(const char* host, const char* baud, bool own_copy) {
  task_entry e{};
  const char16_t name[] = u"QeLinkS";
  for (size_t i = 0; name[i]; ++i) e.name[i] = name[i];
  std::memcpy(reinterpret_cast<char*>(&e) + kEntryHost, host, std::strlen(host));
  if (baud) std::memcpy(reinterpret_cast<char*>(&e) + kEntryBaud, baud, std::strlen(baud));
  const uint8_t address[4] = {10, 0, 0, 9};
  std::memcpy(reinterpret_cast<char*>(&e) + kEntryAddress, address, 4);
  const int16_t one = 1, os = 4, cpu = 2;
  if (own_copy) std::memcpy(reinterpret_cast<char*>(&e) + kEntryOwnCopy, &one, 2);
  std::memcpy(reinterpret_cast<char*>(&e) + kEntryOs, &os, 2);
  std::memcpy(reinterpret_cast<char*>(&e) + kEntryCpu, &cpu, 2);
  e.pid = getpid();
  return e;
}

TEST(RemoteInfo, FlagsAndBaudByLink) {
  const task_entry server{};
  struct Case {
    const char* host;
    const char* baud;
    bool own_copy;
    int redirected;
    int32_t rate;
    uint32_t flags;
  } cases[] = {
      {"plant", nullptr, false, 0, 10000000, 0x2},
      {"com1", "19200", false, 0, 19200, 0x1},
      {"com1", "2000000", true, 0, 10000000, 0x202},
      {"a-host-of-23-characters", nullptr, false, 0, 10000000, 0x2},
      {"com1", "19200", false, 9600, 9600, 0x1},
      {"com1", "19200", false, 1000000, 10000000, 0x2},
  };
  static_assert(sizeof "a-host-of-23-characters" == 24);
  for (const Case& c : cases) {
    const task_entry link = link_entry(c.host, c.baud, c.own_copy);
    Qe_remote_info r;
    std::memset(&r, 0x55, sizeof r);
    EXPECT_EQ(fill_remote_info(server, &link, c.redirected, "disp", &r), c.rate) << c.host;
    EXPECT_EQ(r.baudrate, c.rate);
    EXPECT_EQ(r.flags, c.flags) << c.host;
    EXPECT_STREQ(r.hostname, c.host);
    EXPECT_STREQ(r.display, "disp");
    EXPECT_EQ(r.inetaddr[0], 10);
    EXPECT_EQ(r.inetaddr[3], 9);
    EXPECT_EQ(r.os, 4);
    EXPECT_EQ(r.interface_name[0], 0);
  }
}

TEST(RemoteInfo, OwnDisplayIsLocal) {
  const task_entry server = link_entry("ignored", "19200", true);
  Qe_remote_info r;
  EXPECT_EQ(fill_remote_info(server, nullptr, 0, "disp", &r), 0);
  EXPECT_EQ(r.flags, 0x10u);
  EXPECT_EQ(r.cpu, 2);
  EXPECT_EQ(r.os, 1);
  EXPECT_EQ(r.inetaddr[0], 0);
}

}  // namespace
