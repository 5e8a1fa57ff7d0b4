// The mount table, shared by the device functions and the file lists.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace qe {

struct Mount {
  std::string source;  // device or server ("/dev/sda1", "host:/export")
  std::string point;   // mount point, without a trailing '/' (except "/")
  std::string type;    // file-system name ("ext4")
};

// The mounts of this process in mount order, from /proc/self/mounts.
[[nodiscard]] std::vector<Mount> read_mounts();
// The mount that holds an absolute path without symbolic links (realpath):
// the longest mount point that is a prefix of it, the later of equal ones.
[[nodiscard]] std::optional<Mount> mount_of(const std::vector<Mount>& mounts, const std::string& resolved);
// File systems whose files lie on another machine.
[[nodiscard]] bool is_network_fs(const std::string& type);
// realpath() as a string, or nullopt (errno set).
[[nodiscard]] std::optional<std::string> resolved_path(const std::string& path);

}  // namespace qe
