// Devices: the mounted file systems with their sizes, labels and kinds.
#include <sys/stat.h>
#include <sys/statvfs.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "library/files/dirs.h"
#include "library/files/dirs_internal.h"
#include "library/files/files_internal.h"
#include "library/core/heap.h"
#include "library/text/text.h"

namespace qe {

namespace {

// "\040" in the mount table stands for a blank (likewise tab, newline, '\').
std::string unescape_octal(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 3 < text.size()) {
      const char* d = text.c_str() + i + 1;
      if (d[0] >= '0' && d[0] <= '3' && d[1] >= '0' && d[1] <= '7' && d[2] >= '0' && d[2] <= '7') {
        out += static_cast<char>((d[0] - '0') * 64 + (d[1] - '0') * 8 + (d[2] - '0'));
        i += 3;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

// "\x20" in the names of /dev/disk/by-label stands for a blank.
std::string unescape_hex(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text.compare(i, 2, "\\x") == 0 && i + 3 < text.size() &&
        std::isxdigit(static_cast<unsigned char>(text[i + 2])) && std::isxdigit(static_cast<unsigned char>(text[i + 3]))) {
      out += static_cast<char>(std::strtol(text.substr(i + 2, 2).c_str(), nullptr, 16));
      i += 3;
      continue;
    }
    out += text[i];
  }
  return out;
}

bool one_of(const std::string& value, std::initializer_list<const char*> names) {
  for (const char* n : names)
    if (value == n) return true;
  return false;
}

// Kernel views and helpers rather than places to keep files.
bool is_pseudo(const Mount& m) {
  if (one_of(m.type, {"proc", "sysfs", "devpts", "devtmpfs", "tmpfs", "ramfs", "cgroup", "cgroup2", "securityfs",
                      "debugfs", "tracefs", "pstore", "bpf", "mqueue", "hugetlbfs", "configfs", "fusectl",
                      "binfmt_misc", "autofs", "efivarfs", "selinuxfs", "nsfs", "rpc_pipefs", "fuse.portal",
                      "fuse.gvfsd-fuse", "squashfs"}))
    return true;
  for (const char* below : {"/proc", "/sys", "/dev", "/run"})
    if (m.point.compare(0, std::strlen(below), below) == 0 &&
        (m.point.size() == std::strlen(below) || m.point[std::strlen(below)] == '/'))
      return m.point.compare(0, 10, "/run/media") != 0;  // removable media mount there
  return false;
}

int32_t clamp_kb(unsigned long long bytes) {
  return static_cast<int32_t>(std::min<unsigned long long>(bytes / 1000, INT32_MAX));
}

// The label of a device from /dev/disk/by-label, or "".
std::string label_of(const std::string& source) {
  if (source.empty() || source[0] != '/') return {};
  auto device = resolved_path(source);
  if (!device) return {};
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator("/dev/disk/by-label", ec)) {
    auto target = resolved_path(e.path().string());
    if (target && *target == *device) return unescape_hex(e.path().filename().string());
  }
  return {};
}

int device_type(const Mount& m) {
  if (is_network_fs(m.type)) return QE_DEVICE_REMOTE;
  if (one_of(m.type, {"iso9660", "udf"})) return QE_DEVICE_CDROM;
  if (one_of(m.type, {"tmpfs", "ramfs"})) return QE_DEVICE_RAMDISK;
  if (m.source.compare(0, 5, "/dev/") == 0) {
    // A partition's "removable" flag is its disk's.
    if (auto device = resolved_path(m.source)) {
      const std::string name = std::filesystem::path(*device).filename().string();
      std::error_code ec;
      const auto sys = std::filesystem::canonical("/sys/class/block/" + name, ec);
      for (const auto& dir : {sys, sys.parent_path()}) {
        std::ifstream in(dir / "removable");
        int flag = 0;
        if (!ec && in >> flag && flag == 1) return QE_DEVICE_REMOVABLE;
      }
    }
  }
  return QE_DEVICE_FIXED;
}

int fs_word(const std::string& type) {
  if (one_of(type, {"ntfs", "ntfs3"})) return QE_FS_NTFS;
  if (one_of(type, {"vfat", "msdos", "fat", "exfat", "umsdos"})) return QE_FS_FAT;
  return QE_FS_OTHER;
}

struct DeviceInfo {
  std::string label, type;
  int32_t capacity_kb = 0, free_kb = 0;
  int word = QE_FS_OTHER;
};

// Size and kind of the file system that holds an existing path.
std::optional<DeviceInfo> device_info(const std::string& resolved, const std::vector<Mount>& mounts) {
  struct statvfs vfs;
  if (::statvfs(resolved.c_str(), &vfs) != 0) return std::nullopt;
  DeviceInfo info;
  info.capacity_kb = clamp_kb(static_cast<unsigned long long>(vfs.f_blocks) * vfs.f_frsize);
  info.free_kb = clamp_kb(static_cast<unsigned long long>(vfs.f_bavail) * vfs.f_frsize);
  if (auto m = mount_of(mounts, resolved)) {
    info.label = label_of(m->source);
    info.type = m->type;
    info.word = fs_word(m->type);
  }
  return info;
}

// Copies at most `max` units of a text (without cutting a surrogate pair).
std::u16string cut(const std::u16string& text, size_t max) {
  if (text.size() <= max) return text;
  size_t n = max;
  if (n > 0 && text[n - 1] >= 0xD800 && text[n - 1] <= 0xDBFF) --n;
  return text.substr(0, n);
}

std::u16string wide_or_empty(const std::string& native) { return wide_from_native(native).value_or(u""); }

std::string root_text(const std::string& point) { return point == "/" ? point : point + "/"; }

// The resolved form of a caller's 16-bit path, or nullopt (errno set).
std::optional<std::string> resolve(const qe_wchar* path) {
  auto native = native_path(path);
  if (!native) return std::nullopt;
  return resolved_path(native->empty() ? "/" : *native);
}

}  // namespace

std::vector<Mount> read_mounts() {
  std::vector<Mount> mounts;
  std::ifstream in("/proc/self/mounts");
  std::string line;
  while (std::getline(in, line)) {
    char source[4096], point[4096], type[256];
    if (std::sscanf(line.c_str(), "%4095s %4095s %255s", source, point, type) != 3) continue;
    Mount m{unescape_octal(source), unescape_octal(point), unescape_octal(type)};
    while (m.point.size() > 1 && m.point.back() == '/') m.point.pop_back();
    mounts.push_back(std::move(m));
  }
  return mounts;
}

std::optional<Mount> mount_of(const std::vector<Mount>& mounts, const std::string& resolved) {
  const Mount* best = nullptr;
  for (const auto& m : mounts) {
    const bool holds = m.point == "/" || (resolved.compare(0, m.point.size(), m.point) == 0 &&
                                          (resolved.size() == m.point.size() || resolved[m.point.size()] == '/'));
    if (holds && (!best || m.point.size() >= best->point.size())) best = &m;
  }
  if (!best) return std::nullopt;
  return *best;
}

bool is_network_fs(const std::string& type) {
  return one_of(type, {"nfs", "nfs4", "cifs", "smb3", "smbfs", "ncpfs", "afs", "9p", "ceph", "glusterfs",
                       "lustre", "davfs", "fuse.sshfs", "sshfs", "fuse.rclone"});
}

std::optional<std::string> resolved_path(const std::string& path) {
  char* real = ::realpath(path.c_str(), nullptr);
  if (!real) return std::nullopt;
  std::string out = real;
  std::free(real);
  return out;
}

}  // namespace qe

using namespace qe;

extern "C" {

QE_API int qe_get_device_infoW(const qe_wchar* path, qe_wchar* volume, int32_t* capacity_kb, int32_t* free_kb) {
  const bool want_volume = _qe_addr_check(reinterpret_cast<intptr_t>(volume));
  if (want_volume) volume[0] = 0;
  std::optional<DeviceInfo> info;
  if (auto resolved = resolve(path)) info = device_info(*resolved, read_mounts());
  if (!info) {
    fail(errno ? errno : ENOENT);
    if (capacity_kb) *capacity_kb = 1000000;
    if (free_kb) *free_kb = 1000000;
    return -1;
  }
  const std::u16string label = cut(wide_or_empty(info->label), 100);
  if (want_volume) unicode_cpy(volume, label.c_str());
  if (capacity_kb) *capacity_kb = info->capacity_kb;
  if (free_kb) *free_kb = info->free_kb;
  proto_line("volume name:\"" + text8(label.c_str()) + "\"");
  char line[64];
  std::snprintf(line, sizeof line, "capacity: %d kB", static_cast<int>(info->capacity_kb));
  proto_line(line);
  std::snprintf(line, sizeof line, "free: %d kB", static_cast<int>(info->free_kb));
  proto_line(line);
  return info->word;
}

QE_API int qe_get_device_infoA(const char* path, char* volume, int32_t* capacity_kb, int32_t* free_kb) {
  const bool want_volume = _qe_addr_check(reinterpret_cast<intptr_t>(volume));
  if (want_volume) volume[0] = 0;
  auto wide = wide_path(path);
  if (!wide) {
    if (capacity_kb) *capacity_kb = 1000000;
    if (free_kb) *free_kb = 1000000;
    return -1;
  }
  qe_wchar label[101];
  const int result = qe_get_device_infoW(wide->c_str(), label, capacity_kb, free_kb);
  if (result != -1 && want_volume) {
    // At most 100 bytes, cut before a character that would not fit whole.
    std::u16string text = label;
    std::string narrow = text8(text.c_str());
    while (narrow.size() > 100) {
      text.pop_back();
      narrow = text8(text.c_str());
    }
    std::memcpy(volume, narrow.c_str(), narrow.size() + 1);
  }
  return result;
}

QE_API qe_device_entry* qe_get_device_tableW(int unused, int* count) {
  (void)unused;
  if (count) *count = 0;
  struct Row {
    Mount mount;
    DeviceInfo info;
  };
  const std::vector<Mount> mounts = read_mounts();
  std::vector<Row> rows;
  for (size_t i = 0; i < mounts.size(); ++i) {
    const Mount& m = mounts[i];
    if (is_pseudo(m) || root_text(m.point).size() > QE_DEVICE_PATH_MAX) continue;
    // A later mount on the same point hides this one.
    if (std::any_of(mounts.begin() + static_cast<long>(i) + 1, mounts.end(),
                    [&](const Mount& later) { return later.point == m.point; }))
      continue;
    struct stat st;
    if (::stat(m.point.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) continue;  // files bound into place
    auto info = device_info(m.point, mounts);
    if (!info) continue;
    rows.push_back({m, *info});
    if (rows.size() == QE_DEVICE_MAX) break;
  }
  if (rows.empty()) return nullptr;

  // The entries, the closing entry, then 240 units of text per device: path
  // (60), volume (120) and file-system name (60).
  constexpr size_t kPathUnits = 60, kVolumeUnits = 120, kFsUnits = 60;
  constexpr size_t kTextUnits = kPathUnits + kVolumeUnits + kFsUnits;
  const size_t n = rows.size();
  const size_t entries_bytes = (n + 1) * sizeof(qe_device_entry);
  auto* block = static_cast<unsigned char*>(qe_alloc(static_cast<long>(entries_bytes + n * kTextUnits * 2)));
  if (!block) return nullptr;
  auto* entries = reinterpret_cast<qe_device_entry*>(block);
  auto* texts = reinterpret_cast<qe_wchar*>(block + entries_bytes);
  for (size_t i = 0; i < n; ++i) {
    const Row& r = rows[i];
    qe_device_entry& e = entries[i];
    e.path = texts + i * kTextUnits;
    e.volume = e.path + kPathUnits;
    e.fs_name = e.volume + kVolumeUnits;
    unicode_cpy(e.path, cut(wide_or_empty(root_text(r.mount.point)), QE_DEVICE_PATH_MAX).c_str());
    unicode_cpy(e.volume, cut(wide_or_empty(r.info.label), QE_DEVICE_VOLUME_MAX).c_str());
    unicode_cpy(e.fs_name, cut(wide_or_empty(r.mount.type), QE_DEVICE_FS_MAX).c_str());
    e.type = device_type(r.mount);
    e.capacity_kb = r.info.capacity_kb;
    e.free_kb = r.info.free_kb;
    e.spare = 0;
  }
  if (count) *count = static_cast<int>(n);
  return entries;
}

QE_API const qe_wchar* GetVolumeRootNameW(const qe_wchar* path) {
  static std::u16string root;
  root.clear();
  if (auto resolved = resolve(path))
    if (auto m = mount_of(read_mounts(), *resolved)) root = wide_or_empty(root_text(m->point));
  return root.c_str();
}

QE_API const char* GetVolumeRootNameA(const char* path) {
  static std::string root;
  root.clear();
  if (auto wide = wide_path(path)) root = text8(GetVolumeRootNameW(wide->c_str()));
  return root.c_str();
}

}  // extern "C"
