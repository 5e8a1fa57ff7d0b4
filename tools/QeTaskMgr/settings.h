// The monitor's settings file "QeTaskMgr.cfg" and its recent profiles.
#pragma once
#include <optional>
#include <string>
#include <vector>

namespace qe::taskmgr {

inline constexpr size_t kRecentProfiles = 9;

struct Placement {
  long x = 0, y = 0, width = 0, height = 0;
};

// Recent profiles, newest first.
class RecentProfiles {
 public:
  // A path used now goes first; one read from the settings goes last. Equal
  // paths (without case) are kept once; at most nine remain.
  void remember(std::string path, bool now);
  const std::vector<std::string>& paths() const { return paths_; }

 private:
  std::vector<std::string> paths_;
};

struct Settings {
  std::string fsel;
  bool show_maximized = false;
  std::optional<Placement> placement;
  RecentProfiles recent;
};

Settings parse_settings(const std::string& text);
std::string settings_text(const Settings& s);
// The placement to resize to on a screen of this size: cut to the screen;
// none when it is smaller than 501 x 401.
std::optional<Placement> placement_to_apply(const Placement& p, long screen_width, long screen_height);

}  // namespace qe::taskmgr
