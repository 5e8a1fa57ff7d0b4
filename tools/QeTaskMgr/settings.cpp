#include "tools/QeTaskMgr/settings.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>

namespace qe::taskmgr {
namespace {

constexpr size_t kFselMax = 1000;
constexpr size_t kNumberMax = 79;

bool same_without_case(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// The numbers of a "PLACEMENT:" line: each from after the last ":" before
// it up to "," or the end, at most 79 characters.
std::vector<long> numbers(const std::string& line) {
  std::vector<long> out;
  size_t at = line.rfind(':');
  at = at == std::string::npos ? 0 : at + 1;
  while (out.size() < 4 && at <= line.size()) {
    size_t end = line.find(',', at);
    if (end == std::string::npos) end = line.size();
    std::string field = line.substr(at, std::min(end - at, kNumberMax));
    out.push_back(std::strtol(field.c_str(), nullptr, 10));
    at = end + 1;
  }
  return out;
}

}  // namespace

void RecentProfiles::remember(std::string path, bool now) {
  std::replace(path.begin(), path.end(), '\\', '/');
  path = path.substr(0, path.find_first_of("\r\n"));
  if (path.empty()) return;
  paths_.erase(std::remove_if(paths_.begin(), paths_.end(), [&](const std::string& p) { return same_without_case(p, path); }),
               paths_.end());
  if (now)
    paths_.insert(paths_.begin(), path);
  else
    paths_.push_back(path);
  if (paths_.size() > kRecentProfiles) paths_.resize(kRecentProfiles);
}

Settings parse_settings(const std::string& text) {
  Settings s;
  s.show_maximized = text.find("SHOW_MAXIMIZED") != std::string::npos;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    at = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind("FSEL:", 0) == 0) {
      s.fsel = line.substr(5, kFselMax);
    } else if (line.rfind("PLACEMENT:", 0) == 0) {
      std::vector<long> n = numbers(line);
      if (n.size() == 4) s.placement = Placement{n[0], n[1], n[2], n[3]};
    } else if (line.rfind("PATH:", 0) == 0) {
      s.recent.remember(line.substr(5), false);
    }
  }
  return s;
}

std::string settings_text(const Settings& s) {
  std::string out = "FSEL:" + s.fsel + "\n";
  if (s.show_maximized) out += "SHOW_MAXIMIZED:\n";
  if (s.placement) {
    char b[128];
    std::snprintf(b, sizeof b, "PLACEMENT:%ld,%ld,%ld,%ld\n", s.placement->x, s.placement->y, s.placement->width,
                  s.placement->height);
    out += b;
  }
  for (const std::string& p : s.recent.paths()) out += "PATH:" + p + "\n";
  return out;
}

std::optional<Placement> placement_to_apply(const Placement& p, long screen_width, long screen_height) {
  Placement q = p;
  q.x = std::max(q.x, 0L);
  q.y = std::max(q.y, 0L);
  if (q.x + q.width > screen_width) q.width = screen_width - q.x;
  if (q.y + q.height > screen_height) q.height = screen_height - q.y;
  if (q.width < 501 || q.height < 401) return std::nullopt;
  return q;
}

}  // namespace qe::taskmgr
