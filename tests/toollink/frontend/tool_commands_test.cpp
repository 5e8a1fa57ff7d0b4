// What the front end hands the console program and reads back: argument
// vectors, port strings, the private exchange folder, the identification
// file, the options word, and running programs through the pipe.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/fixtures.h"
#include "tests/toollink/toollink_support.h"
#include "toollink/frontend/console_run.h"
#include "toollink/frontend/frontend_state.h"
#include "toollink/frontend/tool_actions.h"
#include "toollink/frontend/tool_commands.h"

namespace fs = std::filesystem;
using namespace qe::frontend;

namespace {

// Sets an environment variable for one scope, or clears it (nullptr).
class EnvGuard {
 public:
  EnvGuard(const char* name, const char* value) : name_(name) {
    if (const char* old = getenv(name)) saved_ = old, had_ = true;
    if (value) setenv(name, value, 1);
    else unsetenv(name);
  }
  ~EnvGuard() {
    if (had_) setenv(name_, saved_.c_str(), 1);
    else unsetenv(name_);
  }

 private:
  const char* name_;
  std::string saved_;
  bool had_ = false;
};

ST_ACCU_CONNECTION connection(uint32_t irda, int irda_port, const char* irda_ip, uint32_t rf, int rf_port,
                              const char* rf_ip) {
  ST_ACCU_CONNECTION c{};
  c.eIrdaConn = irda;
  c.ubIrdaPort = uint8_t(irda_port);
  snprintf(c.acIrdaIP, sizeof c.acIrdaIP, "%s", irda_ip);
  c.eRfConn = rf;
  c.ubRfPort = uint8_t(rf_port);
  snprintf(c.acRfIP, sizeof c.acRfIP, "%s", rf_ip);
  return c;
}

std::string port_of(const ST_ACCU_CONNECTION& c, int side, int* result) {
  char port[128] = "";
  *result = OvtFreeChannel(&c, side, port, sizeof port);
  return port;
}

TEST(ToolCommands, PortStrings) {
  const struct {
    const char* name;
    ST_ACCU_CONNECTION c;
    int side;
    int result;
    const char* port;
  } cases[] = {
      {"IRDA serial", connection(ACCU_IRDA_CONN_SERIAL, 7, "", 0, 0, ""), OVT_SIDE_IRDA, 0, "COM7;HS=RTSON"},
      {"RF serial", connection(0, 0, "", ACCU_RF_CONN_SERIAL, 4, ""), OVT_SIDE_RF, 0, "COM4;OFF"},
      {"IRDA address", connection(ACCU_IRDA_CONN_IP, 0, "192.168.0.10", 0, 0, ""), OVT_SIDE_IRDA, 0,
       "192.168.0.10:4001"},
      {"RF address", connection(0, 0, "", ACCU_RF_CONN_IP, 0, "10.0.0.2"), OVT_SIDE_RF, 0, "10.0.0.2:4001"},
      {"no IRDA type", connection(0, 0, "", ACCU_RF_CONN_SERIAL, 4, ""), OVT_SIDE_IRDA, -2, ""},
      {"no RF type", connection(ACCU_IRDA_CONN_SERIAL, 7, "", 0, 0, ""), OVT_SIDE_RF, -2, ""},
  };
  for (const auto& c : cases) {
    int result = 0;
    EXPECT_EQ(port_of(c.c, c.side, &result), c.port) << c.name;
    EXPECT_EQ(result, c.result) << c.name;
  }
  // An address field without its terminator is read within its width.
  ST_ACCU_CONNECTION full = connection(ACCU_IRDA_CONN_IP, 0, "", 0, 0, "");
  memset(full.acIrdaIP, 'a', sizeof full.acIrdaIP);
  int result = 0;
  EXPECT_EQ(port_of(full, OVT_SIDE_IRDA, &result), std::string(sizeof full.acIrdaIP, 'a') + ":4001");
}

TEST(ToolCommands, ArgumentVectors) {
  const std::string exe = console_program();
  EXPECT_EQ(fs::path(exe).filename(), "WinOvtConfig");
  const std::string dir = "/tmp/x y";
  const struct {
    const char* name;
    Command command;
    std::vector<std::string> words;
  } cases[] = {
      {"identify", identify_command("COM7;HS=RTSON", dir), {"-c", "COM7;HS=RTSON", "-i", "-w", dir + "/ovt_id.bin"}},
      {"RF868", ism_command("COM4;OFF", dir), {"-c", "COM4;OFF", "-f", "-r", dir + "/ovt_wlan.bin"}},
      {"RF 15.4", xbee_command("COM4;OFF", dir), {"-c", "COM4;OFF", "-x", "-r", dir + "/ovt_wlan.bin"}},
      {"address", identify_command("192.168.0.10:4001", dir),
       {"-c", "192.168.0.10:4001", "-i", "-w", dir + "/ovt_id.bin"}},
      {"diagnostics in Spanish", diag_command("COM7;HS=RTSON", eLangFromQeLang(4)),
       {"-c", "COM7;HS=RTSON", "-d", "-g", "3"}},
      {"diagnostics again", diag_command("COM7;HS=RTSON", -1), {"-c", "COM7;HS=RTSON", "-d"}},
      {"WLAN", wlan_command("COM7;HS=RTSON", "12345678", dir),
       {"-c", "COM7;HS=RTSON", "-l", "-s", "12345678", "-r", dir + "/ovt_wlan.bin"}},
      {"upload", upload_command("COM7;HS=RTSON", "12345678", dir),
       {"-c", "COM7;HS=RTSON", "-u", "-s", "12345678", "-r", dir + "/ovt_sw.bin"}},
      // A serial from the tool cannot add arguments.
      {"odd serial", upload_command("COM7;HS=RTSON", "12 \"4 -x", dir),
       {"-c", "COM7;HS=RTSON", "-u", "-s", "12 \"4 -x", "-r", dir + "/ovt_sw.bin"}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> words{exe};
    words.insert(words.end(), c.words.begin(), c.words.end());
    EXPECT_EQ(c.command, words) << c.name;
  }
}

TEST(ToolCommands, Languages) {
  const int pairs[][2] = {{0, 1}, {3, 2}, {4, 3}, {12, 4}, {1, 0}, {2, 0}, {-1, 0}, {99, 0}};
  for (const auto& p : pairs) EXPECT_EQ(eLangFromQeLang(p[0]), p[1]) << p[0];
}

TEST(ToolCommands, OptionsWordAndItsNames) {
  COMM_CONNECT_R t{};
  t.toolConfig = char(0x83);
  t.ucWlanType = 0x12;
  t.ucPortWlanTypeEx = uint8_t(0x2A << 2 | 1);
  EXPECT_EQ(OvtGenerateOptions(&t), 0x83u | 0x12u << 12 | 0x2Au << 20);

  using Lines = std::vector<std::string>;
  const struct {
    uint32_t options;
    Lines lines;
  } cases[] = {
      {0x03, {"Configuration\t", "\tTOOL_CFG_IRDA", "\tTOOL_CFG_WLAN"}},
      {0xFF,
       {"Configuration\t", "\tTOOL_CFG_IRDA", "\tTOOL_CFG_WLAN", "\tTOOL_CFG_RF", "\tTOOL_CFG_BLUETOOTH",
        "\tTOOL_CFG_ZIGBEE", "\tTOOL_CFG_IBUTTON", "\tTOOL_CFG_SCANNER"}},
      {0x20, {"Configuration\t"}},  // bit 0x20 has no name
      {0x100, {"IRDA Conf.\t", "\tTOOL_CFG_IRDA_STD"}},
      {0x1000, {"RF Conf.\t", "\tTOOL_CFG_WLAN_HW"}},
      {0x402000, {"RF Conf.\t", "\tTOOL_CFG_CONNECTBLUE"}},
      {0x1002000 | 0x02, {"Configuration\t", "\tTOOL_CFG_WLAN", "RF Conf.\t", "\tTOOL_CFG_DIGI_LAN"}},
      {0x3000, {"RF Conf.\t", "\tUnkown: 0x3000"}},
      {0, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(option_lines(c.options), c.lines) << std::hex << c.options;
}

TEST(ToolCommands, CertificatePackagesNeedAVersionAbove2_1_38) {
  const struct {
    int major, minor, build;
    bool ok;
  } cases[] = {{2, 1, 38, false}, {2, 1, 39, true}, {2, 2, 0, true}, {3, 0, 0, true}, {1, 9, 99, false},
               {2, 0, 200, false}};
  for (const auto& c : cases) {
    COMM_CONNECT_R t{};
    t.ver.unVer.stVer = {uint16_t(c.build), uint8_t(c.minor), uint8_t(c.major)};
    EXPECT_EQ(supports_eap_tls(&t), c.ok) << c.major << "." << c.minor << "." << c.build;
  }
}

TEST(ToolCommands, IdentificationFile) {
  COMM_CONNECT_R r{};
  r.masterID = 0x01020304;
  memcpy(r.toolSerial, "123456789", 9);  // no terminator: all nine characters
  r.ucWlanType = 0x10;
  r.ucPortWlanTypeEx = 0x05;
  r.toolConfig = 0x03;
  r.ver.unVer.stVer = {39, 1, 2};
  memcpy(r.ver.suffix, "abcdefg", 7);
  memset(r.buildDate, 'd', sizeof r.buildDate);
  r.ucCountry = 3;
  r.usSupportedWlanStandards = 0x12345;
  r.usHwType = 0xBEEF;
  uint8_t bytes[OVT_ID_FILE_SIZE];
  qe::toollink::encode_ovt_id(r, 4, bytes);

  COMM_CONNECT_R back{};
  uint32_t subtype = 0;
  ASSERT_TRUE(decode_ovt_id(bytes, sizeof bytes, &back, &subtype));
  EXPECT_EQ(subtype, 4u);
  EXPECT_EQ(back.masterID, r.masterID);
  EXPECT_EQ(field_text(back.toolSerial, sizeof back.toolSerial), "123456789");
  EXPECT_EQ(field_text(back.buildDate, sizeof back.buildDate), std::string(24, 'd'));
  EXPECT_EQ(field_text(back.ver.suffix, sizeof back.ver.suffix), "abcdefg");
  EXPECT_EQ(back.ver.unVer.stVer.build, 39);
  EXPECT_EQ(back.ver.unVer.stVer.majorVersion, 2);
  EXPECT_EQ(COMM_CONNECT_R_portType(&back), 1);
  EXPECT_EQ(back.ucCountry, 3);
  EXPECT_EQ(back.usSupportedWlanStandards, 0x12345u);
  EXPECT_EQ(back.usHwType, 0xBEEF);
  // A cut file is no identification.
  for (size_t size : {size_t(0), size_t(100), size_t(132), size_t(135)})
    EXPECT_FALSE(decode_ovt_id(bytes, size, &back, &subtype)) << size;
}

TEST(ExchangeFolder, PrivateAndGoneAfterwards) {
  qe::test::TempDir root;
  // A long folder name with blanks reaches the console program whole.
  std::string temp = root.path();
  while (temp.size() < 300) temp += "/with blanks";
  fs::create_directories(temp);
  const struct {
    const char* name;
    const char* temp;
    const char* tmpdir;
    std::string below;
  } cases[] = {
      {"TEMP first", temp.c_str(), root.path().c_str(), temp},
      {"else TMPDIR", nullptr, temp.c_str(), temp},
      {"else the system's", nullptr, nullptr, fs::temp_directory_path().string()},
  };
  for (const auto& c : cases) {
    EnvGuard t("TEMP", c.temp), d("TMPDIR", c.tmpdir);
    std::string made;
    {
      ExchangeDir dir;
      ASSERT_TRUE(dir.ok()) << c.name;
      made = dir.path();
      EXPECT_EQ(fs::path(made).parent_path(), fs::path(c.below)) << c.name;
      struct stat st{};
      ASSERT_EQ(lstat(made.c_str(), &st), 0);
      EXPECT_EQ(st.st_mode & 0777, 0700u) << c.name;
      const uint8_t record[12] = {1, 2, 3};
      ASSERT_TRUE(dir.write(OVT_WLAN_FILE, record, sizeof record));
      ASSERT_EQ(lstat(dir.file(OVT_WLAN_FILE).c_str(), &st), 0);
      EXPECT_EQ(st.st_mode & 0777, 0600u);
      EXPECT_EQ(st.st_size, 12);
      // Never over a file that is there, nor through a link.
      EXPECT_FALSE(dir.write(OVT_WLAN_FILE, record, sizeof record));
      ASSERT_EQ(symlink("/tmp/elsewhere", dir.file(OVT_SW_FILE).c_str()), 0);
      EXPECT_FALSE(dir.write(OVT_SW_FILE, record, sizeof record));
      EXPECT_EQ(identify_command("COM7", dir.path()).back(), made + "/ovt_id.bin");
    }
    EXPECT_FALSE(fs::exists(made)) << c.name;
  }
  EnvGuard t("TEMP", (root.path() + "/missing").c_str());
  EXPECT_FALSE(ExchangeDir().ok());
}

TEST(ConsoleRun, ExitCodesAndTheLastLine) {
  const struct {
    const char* name;
    const char* script;
    int result;
    const char* error;
  } cases[] = {
      {"last line kept, blanks cut", "printf 'a\\nlast  \\n'; exit 3", 3, "last"},
      {"a negative code", "echo refused; exit 251", -5, "refused"},
      {"error output too", "echo INIT_TOOL failed >&2; exit 255", -1, "INIT_TOOL failed"},
      {"success", "echo done", 0, "done"},
      {"no input to wait for", "cat; exit 0", 0, ""},
      {"failed without a word", "exit 2", 2, "External command returned error: slRes = 2, acErrBuf = , errno = "},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ExecuteSystemCommand({"/bin/sh", "-c", c.script}), c.result) << c.name;
    EXPECT_EQ(std::string(OvtGetLastErr()).rfind(c.error, 0), 0u) << c.name << ": " << OvtGetLastErr();
  }
  EXPECT_EQ(ExecuteSystemCommand({"/nonexistent/WinOvtConfig", "-i"}), -1);
  EXPECT_STREQ(OvtGetLastErr(), "Could not execute external command");
  // A thousand characters on one line are no trouble.
  EXPECT_EQ(ExecuteSystemCommand({"/bin/sh", "-c", "head -c 1000 /dev/zero | tr '\\0' x; echo; echo end"}), 0);
  EXPECT_STREQ(OvtGetLastErr(), "end");
}

TEST(ConsoleRun, OneStreamAtATime) {
  FILE* first = WinPopenRead({"/bin/sh", "-c", "exit 4"});
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(WinPopenRead({"/bin/true"}), nullptr);
  FILE* other = fopen("/dev/null", "r");
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(WinPclose(other), -1);
  fclose(other);
  EXPECT_EQ(WinPclose(first), 4);
  EXPECT_EQ(WinPclose(first), -1);
  FILE* next = WinPopenRead({"/bin/true"});
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(WinPclose(next), 0);
}

TEST(ModuleActions, Rf868ThroughTheConsoleProgram) {
  qe::test::TempDir temp;
  EnvGuard t("TEMP", temp.path().c_str());
  const struct {
    uint32_t channel, power;
    std::vector<std::string> sent;
  } cases[] = {
      {1, 3, {"+++", "ATS216=2\\r\\n", "ATS206=8\\r\\n", "ATS200=0\\r\\n", "ATS202=0\\r\\n", "ATO\\r\\n"}},
      {2, 2, {"+++", "ATS216=2\\r\\n", "ATS206=8\\r\\n", "ATS200=1\\r\\n", "ATS202=0\\r\\n", "ATO\\r\\n"}},
  };
  for (const auto& c : cases) {
    qe::test::Simulator sim(qe::test::Simulator::Line::Pty, {"--module", "rf868"}, 4);
    ASSERT_TRUE(sim.running());
    const ST_ACCU_CONNECTION rf = connection(0, 0, "", ACCU_RF_CONN_SERIAL, 4, "");
    const ST_ISM ism{0, 0, c.channel, c.power};
    EXPECT_EQ(OvtConfigure868(&rf, &ism), 0) << OvtGetLastErr();
    std::vector<std::string> sent;
    for (const auto& l : sim.log())
      if (l.rfind("CMD ", 0) == 0) sent.push_back(l.substr(4));
    EXPECT_EQ(sent, c.sent);
    EXPECT_TRUE(fs::is_empty(temp.path())) << "the exchange folder goes";
  }
  // No RF connection type: nothing runs.
  const ST_ACCU_CONNECTION irda = connection(ACCU_IRDA_CONN_SERIAL, 7, "", 0, 0, "");
  const ST_ISM ism{};
  EXPECT_EQ(OvtConfigure868(&irda, &ism), -2);
  EXPECT_STREQ(OvtGetLastErr(), "No RF connection type selected!");
  const ST_XBEE xbee{};
  EXPECT_EQ(OvtConfigureXBee(&irda, &xbee), -2);
  EXPECT_TRUE(fs::is_empty(temp.path()));
}

TEST(XBeeChecks, LegalValues) {
  ST_XBEE x{};
  const struct {
    int (*check)(const ST_XBEE*, int);
    int value;
    int valid;
  } cases[] = {
      {OvtCheckXBeeChannel, 10, 1},       {OvtCheckXBeeChannel, 26, 1},    {OvtCheckXBeeChannel, 27, 0},
      {OvtCheckXBeePanId, 0, 1},          {OvtCheckXBeePanId, 0xFFFE, 1},  {OvtCheckXBeePanId, 0xFFFF, 0},
      {OvtCheckXBeeEncryption, 1, 1},     {OvtCheckXBeeEncryption, 2, 0},  {OvtCheckXBeeEncryption, -1, 0},
      {OvtCheckXBeePower, 4, 1},          {OvtCheckXBeePower, 5, 0},       {OvtCheckXBeePower, -2, 0},
  };
  for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(cases[i].check(&x, cases[i].value), cases[i].valid) << i;
}

}  // namespace
