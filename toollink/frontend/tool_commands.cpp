#include "toollink/frontend/tool_commands.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr size_t kToolRecordSize = 132;

uint32_t le32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }
uint16_t le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

std::string temp_root() {
  for (const char* name : {"TEMP", "TMPDIR"}) {
    const char* value = getenv(name);
    if (value && *value) return value;
  }
  return "/tmp";
}

struct RfName {
  uint32_t value;
  const char* name;
};
constexpr RfName kRfNames[] = {
    {0, "\tnone"},
    {0x1000, "\tTOOL_CFG_WLAN_HW"},
    {0x2000, "\tTOOL_CFG_WLAN_DIGI"},
    {0x4000, "\tTOOL_CFG_WLAN_HW_2"},
    {0x8000, "\tTOOL_CFG_XBEE"},
    {0x10000, "\tTOOL_CFG_BLUEGIGA"},
    {0x202000, "\tTOOL_CFG_CONNECTBLUE_A"},
    {0x401000, "\tTOOL_CFG_CONNECTBLUE_B"},
    {0x402000, "\tTOOL_CFG_CONNECTBLUE"},
    {0x804000, "\tTOOL_CFG_WLAN_HW_54G"},
    {0x1002000, "\tTOOL_CFG_DIGI_LAN"},
};

}  // namespace

extern "C" {

int OvtFreeChannel(const ST_ACCU_CONNECTION* c, int side, char* port, int size) {
  if (!c || !port || size < 1) return -2;
  const bool irda = side == OVT_SIDE_IRDA;
  const uint32_t kind = irda ? c->eIrdaConn : c->eRfConn;
  char address[sizeof c->acIrdaIP + 1];
  snprintf(address, sizeof address, "%.*s", int(sizeof c->acIrdaIP), irda ? c->acIrdaIP : c->acRfIP);
  if (kind == ACCU_IRDA_CONN_SERIAL)
    snprintf(port, size_t(size), "%s%d;%s", "COM", irda ? c->ubIrdaPort : c->ubRfPort, irda ? "HS=RTSON" : "OFF");
  else if (kind == ACCU_IRDA_CONN_IP)
    snprintf(port, size_t(size), "%s:4001", address);
  else
    return -2;
  return 0;
}

uint32_t OvtGenerateOptions(const COMM_CONNECT_R* tool) {
  if (!tool) return 0;
  return uint32_t(uint8_t(tool->toolConfig)) | uint32_t(tool->ucWlanType) << 12 |
         uint32_t(COMM_CONNECT_R_wlanTypeEx(tool)) << 20;
}

int eLangFromQeLang(int language) {
  switch (language) {
    case 0: return 1;
    case 3: return 2;
    case 4: return 3;
    case 12: return 4;
    default: return 0;
  }
}

int OvtCheckXBeeChannel(const ST_XBEE*, int value) { return value < 27 ? 1 : 0; }
int OvtCheckXBeePanId(const ST_XBEE*, int value) { return value >= 0 && value < 0xFFFF ? 1 : 0; }
int OvtCheckXBeeEncryption(const ST_XBEE*, int value) { return value == 0 || value == 1 ? 1 : 0; }
int OvtCheckXBeePower(const ST_XBEE*, int value) { return value >= 0 && value <= 4 ? 1 : 0; }

}  // extern "C"

namespace qe::frontend {

std::string console_program() {
  char self[4096];
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return "WinOvtConfig";
  self[n] = 0;
  char* slash = strrchr(self, '/');
  if (!slash) return "WinOvtConfig";
  slash[1] = 0;
  return std::string(self) + "WinOvtConfig";
}

Command ovt_command(const std::string& port, const std::vector<std::string>& options) {
  Command c{console_program(), "-c", port};
  c.insert(c.end(), options.begin(), options.end());
  return c;
}

std::string command_text(const Command& command) {
  std::string text;
  for (const auto& word : command) {
    if (!text.empty()) text += ' ';
    text += word.find_first_of(" \t\"") == std::string::npos ? word : "\"" + word + "\"";
  }
  return text;
}

ExchangeDir::ExchangeDir() {
  std::string pattern = temp_root() + "/ovtqecfg.XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back(0);
  if (mkdtemp(name.data())) path_ = name.data();
}

ExchangeDir::~ExchangeDir() {
  if (path_.empty()) return;
  // Only the folder's own files: the console program writes nothing else.
  if (DIR* d = opendir(path_.c_str())) {
    while (dirent* e = readdir(d))
      if (strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0) unlink((path_ + "/" + e->d_name).c_str());
    closedir(d);
  }
  rmdir(path_.c_str());
}

bool ExchangeDir::write(const char* name, const void* data, size_t size) const {
  if (path_.empty()) return false;
  const int fd = open(file(name).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  const auto* p = static_cast<const uint8_t*>(data);
  size_t left = size;
  while (left > 0) {
    const ssize_t n = ::write(fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    p += n;
    left -= size_t(n);
  }
  return close(fd) == 0 && left == 0;
}

bool decode_ovt_id(const uint8_t* b, size_t size, COMM_CONNECT_R* t, uint32_t* subtype) {
  if (!b || size < OVT_ID_FILE_SIZE || !t) return false;
  COMM_CONNECT_R r{};
  r.masterID = le32(b);
  memcpy(r.toolSerial, b + 4, sizeof r.toolSerial);
  r.ucWlanType = b[13];
  r.ucPortWlanTypeEx = b[14];
  r.toolConfig = char(b[15]);
  r.ver.unVer.ver = le32(b + 16);
  memcpy(r.ver.suffix, b + 20, sizeof r.ver.suffix);
  r.ver.ucProtocolLayer = b[27];
  memcpy(r.buildDate, b + 28, sizeof r.buildDate);
  memcpy(r.acSeq, b + 52, sizeof r.acSeq);
  r.ulToolCfgEx = le32(b + 84);
  r.ucCountry = b[88];
  r.ucToolConnectionState = b[89];
  r.ucToolType = b[90];
  r.ucDummy = b[91];
  r.usSupportedWlanStandards = le32(b + 92);
  r.ulDummy2 = le32(b + 96);
  r.ulSNumber = le32(b + 100);
  memcpy(r.ucRevision, b + 104, sizeof r.ucRevision);
  for (int i = 0; i < 4; ++i) r.aulFeatureList[i] = le32(b + 112 + 4 * i);
  r.usHwType = le16(b + 128);
  r.usHwRevision = le16(b + 130);
  *t = r;
  if (subtype) *subtype = le32(b + kToolRecordSize);
  return true;
}

std::string field_text(const char* field, size_t width) { return std::string(field, strnlen(field, width)); }

std::vector<std::string> option_lines(uint32_t options) {
  static const struct {
    uint32_t bit;
    const char* name;
  } kConfig[] = {{0x01, "\tTOOL_CFG_IRDA"},     {0x02, "\tTOOL_CFG_WLAN"},   {0x04, "\tTOOL_CFG_RF"},
                 {0x08, "\tTOOL_CFG_BLUETOOTH"}, {0x10, "\tTOOL_CFG_ZIGBEE"}, {0x40, "\tTOOL_CFG_IBUTTON"},
                 {0x80, "\tTOOL_CFG_SCANNER"}};
  std::vector<std::string> lines;
  if (options & 0xFF) {
    lines.emplace_back("Configuration\t");
    for (const auto& c : kConfig)
      if (options & c.bit) lines.emplace_back(c.name);
  }
  if (options & 0xF00) {
    lines.emplace_back("IRDA Conf.\t");
    if (options & 0x100) lines.emplace_back("\tTOOL_CFG_IRDA_STD");
  }
  if (const uint32_t rf = options & 0x3FFF000) {
    lines.emplace_back("RF Conf.\t");
    const char* name = nullptr;
    for (const auto& n : kRfNames)
      if (n.value == rf) name = n.name;
    char unknown[40];
    snprintf(unknown, sizeof unknown, "\tUnkown: 0x%lx", static_cast<unsigned long>(rf));
    lines.emplace_back(name ? name : unknown);
  }
  return lines;
}

bool supports_eap_tls(const COMM_CONNECT_R* t) {
  const auto& v = t->ver.unVer.stVer;
  if (v.majorVersion != 2) return v.majorVersion > 2;
  if (v.minorVersion != 1) return v.minorVersion > 1;
  return v.build > 38;
}

}  // namespace qe::frontend
