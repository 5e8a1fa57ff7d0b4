#include "toollink/frontend/settings_file.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "toollink/datapack.h"
#include "toollink/frontend/frontend_state.h"
#include "toollink/frontend/ovtcrypt.h"

namespace {

constexpr unsigned char kMagic[8] = {'O', 'V', 'T', 'C', 'F', 'G', 0, 0};
constexpr uint32_t kSizes[5] = {sizeof(ST_ACCU_CONNECTION), sizeof(ST_WLAN), sizeof(ST_ISM), sizeof(ST_XBEE),
                                sizeof(ST_CFG)};

std::string g_user_path;

std::string config_home() {
  const char* xdg = getenv("XDG_CONFIG_HOME");
  if (xdg && *xdg == '/') return xdg;
  const char* home = getenv("HOME");
  if (home && *home) return std::string(home) + "/.config";
  return {};
}

bool read_whole(const char* path, std::vector<uint8_t>& out) {
  int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  uint8_t chunk[512];
  ssize_t n;
  // The file is at most 12 + 1024 bytes; anything past that is not read.
  while ((n = read(fd, chunk, sizeof chunk)) > 0 && out.size() <= 12 + OVT_SETTINGS_MAX_STREAM)
    out.insert(out.end(), chunk, chunk + n);
  close(fd);
  return n >= 0;
}

void* record_at(ST_PARA_SAVE& s, int i) {
  void* records[5] = {&s.stConnect, &s.stWlan, &s.stIsm, &s.stXBee, &s.stCfg};
  return records[i];
}

// Every stored record must lie inside the stream: the unpacker itself would
// take a size running past the end as what is left.
bool stream_well_formed(const uint8_t* data, uint32_t length) {
  uint32_t at = 0;
  for (int i = 0; i < 5; ++i) {
    if (length - at < 2) return false;
    uint32_t size = (static_cast<uint32_t>(data[at]) << 8) | data[at + 1];
    if (size < 2 || size > length - at) return false;
    at += size;
  }
  return true;
}

bool unpack_records(const uint8_t* data, uint32_t length, ST_PARA_SAVE& out) {
  if (!stream_well_formed(data, length)) return false;
  DATAPACK dp = DataPackLock(DATAPACK_MODE_GET);
  if (dp < 0) return false;
  bool ok = DataPackSetData(dp, data, length) >= 0;
  for (int i = 0; ok && i < 5; ++i) ok = DataUnpack(dp, record_at(out, i), kSizes[i]) >= 0;
  return DataPackUnlock(dp) >= 0 && ok;
}

// The file's body after the magic: the length and the enciphered stream.
bool parse_file(const std::vector<uint8_t>& file, ST_PARA_SAVE& out) {
  if (file.size() < 12 || memcmp(file.data(), kMagic, 8) != 0) return false;
  uint32_t length = file[8] | (file[9] << 8) | (file[10] << 16) | (static_cast<uint32_t>(file[11]) << 24);
  if (length > OVT_SETTINGS_MAX_STREAM || file.size() - 12 < length) return false;
  std::vector<uint8_t> body(file.begin() + 12, file.begin() + 12 + length);
  OvtDecrypt(body.data(), length, aucCryptKey_m, OVT_CRYPT_KEY_LEN, aulCryptTable_m);
  return unpack_records(body.data(), length, out);
}

// The packed, enciphered stream; empty when no DataPack serves.
std::vector<uint8_t> pack_records() {
  ST_PARA_SAVE s{};
  s.stConnect = stConnect_m;
  s.stWlan = stWlan_m;
  s.stIsm = stIsm_m;
  s.stXBee = stXBee_m;
  s.stCfg.ulCfg = ulCfg_m;
  DATAPACK dp = DataPackLock(DATAPACK_MODE_SET);
  if (dp < 0) return {};
  bool ok = true;
  for (int i = 0; ok && i < 5; ++i) ok = DataPack(dp, record_at(s, i), kSizes[i]) >= 0;
  std::vector<uint8_t> out;
  int length = ok ? DataPackGetLen(dp) : -1;
  if (length > 0 && length <= OVT_SETTINGS_MAX_STREAM) {
    out.resize(static_cast<size_t>(length));
    if (DataPackGetData(dp, out.data(), static_cast<uint32_t>(out.size())) != length) out.clear();
  }
  if (DataPackUnlock(dp) < 0) out.clear();
  if (!out.empty()) OvtCrypt(out.data(), static_cast<uint32_t>(out.size()), aucCryptKey_m, OVT_CRYPT_KEY_LEN, aulCryptTable_m);
  return out;
}

bool write_all(int fd, const void* data, size_t size) {
  auto* p = static_cast<const uint8_t*>(data);
  while (size > 0) {
    ssize_t n = write(fd, p, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

bool make_folder(const std::string& path) {
  if (mkdir(path.c_str(), 0700) == 0 || errno == EEXIST) return true;
  OvtSetLastErr("Could not create directory: %s", strerror(errno));
  return false;
}

bool records_unchanged() {
  return memcmp(&stConnect_m, &stParaSave_m.stConnect, sizeof stConnect_m) == 0 &&
         memcmp(&stWlan_m, &stParaSave_m.stWlan, sizeof stWlan_m) == 0 &&
         memcmp(&stIsm_m, &stParaSave_m.stIsm, sizeof stIsm_m) == 0 &&
         memcmp(&stXBee_m, &stParaSave_m.stXBee, sizeof stXBee_m) == 0;
}

}  // namespace

namespace qe::frontend {
bool parse_settings(const uint8_t* data, size_t size, ST_PARA_SAVE* out) {
  std::vector<uint8_t> file(data, data + size);
  ST_PARA_SAVE loaded{};
  if (!parse_file(file, loaded)) return false;
  *out = loaded;
  return true;
}
}  // namespace qe::frontend

void WinUpdateFilePath(void) {
  std::string base = config_home();
  g_user_path = base.empty() ? std::string()
                             : base + "/" OVT_SETTINGS_FOLDER "/" OVT_SETTINGS_SUBFOLDER "/" OVT_SETTINGS_NAME;
}

const char* WinGetFilePath(void) {
  WinUpdateFilePath();
  return g_user_path.c_str();
}

int LoadLastSettings(void) {
  memset(&stParaSave_m, 0, sizeof stParaSave_m);
  // The per-user file wins; the one in the program's directory (the current
  // one) is only a starting point and is never written.
  std::string path = WinGetFilePath();
  std::vector<uint8_t> file;
  if (path.empty() || !read_whole(path.c_str(), file)) {
    path = OVT_SETTINGS_NAME;
    file.clear();
    if (!read_whole(path.c_str(), file)) return 0;
  }
  ST_PARA_SAVE loaded{};
  if (!parse_file(file, loaded)) {
    OvtSetLastErr("The settings file %s is damaged: the defaults apply", path.c_str());
    return 0;
  }
  stParaSave_m = loaded;
  return 1;
}

int WinCreateFile(char* tempPath, int size) {
  std::string base = config_home();
  if (base.empty()) {
    OvtSetLastErr("APPDATA directory not found. Please put that in the environment!");
    return -1;
  }
  std::string folder = base + "/" OVT_SETTINGS_FOLDER;
  if (!make_folder(base) || !make_folder(folder) || !make_folder(folder + "/" OVT_SETTINGS_SUBFOLDER)) return -1;
  std::string temp = std::string(WinGetFilePath()) + ".XXXXXX";
  if (!tempPath || temp.size() >= static_cast<size_t>(size)) return -1;
  memcpy(tempPath, temp.c_str(), temp.size() + 1);
  int fd = mkostemp(tempPath, O_CLOEXEC);  // made 0600
  if (fd < 0) OvtSetLastErr("Could not create file: %s", strerror(errno));
  return fd;
}

int SaveLastSettings(void) {
  if (records_unchanged()) return 0;
  char temp[4096];
  int fd = WinCreateFile(temp, sizeof temp);
  if (fd < 0) return -1;
  // Written beside the file and renamed over it: a failed save keeps the
  // earlier file whole.
  std::vector<uint8_t> stream = pack_records();
  uint8_t length[4];
  for (int i = 0; i < 4; ++i) length[i] = static_cast<uint8_t>(stream.size() >> (8 * i));
  bool ok = !stream.empty() && write_all(fd, kMagic, sizeof kMagic) && write_all(fd, length, 4) &&
            write_all(fd, stream.data(), stream.size());
  if (close(fd) != 0) ok = false;
  if (ok && rename(temp, WinGetFilePath()) == 0) return 0;
  if (stream.empty()) OvtSetLastErr("The settings could not be packed");
  else OvtSetLastErr("Could not write %s: %s", WinGetFilePath(), strerror(errno));
  unlink(temp);
  return -1;
}
