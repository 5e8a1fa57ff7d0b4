#include "editors/resed/resed_recent.h"

#include <algorithm>

#include "editors/resed/resed_files.h"
#include "editors/resed/resed_settings.h"
#include "editors/resed/resed_start.h"
#include "library/Sarvint9.h"
#include "library/objects/plain_text.h"

namespace qe::resed {
namespace {

constexpr int kMenuItem = 16;
constexpr int kSeparator = 0x1000000;

}  // namespace

bool is_archive_path(const std::string& path, const std::string& install_dir) {
  if (path.find("SARVINT9/TMP/ARCHIVE") != std::string::npos) return true;
  if (install_dir.empty()) return false;
  std::string own = install_dir;
  std::replace(own.begin(), own.end(), '\\', '/');
  while (!own.empty() && own.back() == '/') own.pop_back();
  return path.find(own + "/TMP/ARCHIVE") != std::string::npos;
}

bool recent_enter(RecentFiles& list, bool to_front, std::string path, const std::string& install_dir) {
  if (list.suppress > 0) return false;
  std::replace(path.begin(), path.end(), '\\', '/');
  const size_t end = path.find_first_of("\r\n");
  if (end != std::string::npos) path.resize(end);
  if (path.size() > kPathMax) path.resize(kPathMax);
  if (path.empty() || is_archive_path(path, install_dir)) return false;
  // Every path once: an equal entry gives up its place, its menu object stays
  // for the entries that move up.
  std::vector<int> objects;
  for (const RecentEntry& e : list.entries) objects.push_back(e.menu_object);
  auto& v = list.entries;
  v.erase(std::remove_if(v.begin(), v.end(), [&](const RecentEntry& e) { return path_compare(e.path, path) == 0; }),
          v.end());
  if (to_front) {
    v.insert(v.begin(), RecentEntry{path, -1});
    if (v.size() > kRecentShown) v.resize(kRecentShown);
  } else {
    if (v.size() >= kRecentShown) return false;
    v.push_back(RecentEntry{path, -1});
  }
  for (size_t i = 0; i < v.size(); ++i) v[i].menu_object = i < objects.size() ? objects[i] : -1;
  return true;
}

std::string recent_menu_text(size_t index, const std::string& path) {
  return std::to_string(index + 1) + "  " + path;
}

int recent_files_add(bool to_front, const std::string& path) {
  Designer& d = designer();
  if (!recent_enter(d.recent, to_front, path, d.install_dir)) return 0;
  CurrentRsc form(d.form_rsc);
  RecentFiles& list = d.recent;
  if (!list.menu_ready) {
    const int separator = qe_obj_insert(kMainTree, kMenuItem, 0, -1, 0, 0, 5);
    if (separator >= 0) qe_set_attr(kMainTree, separator, kSeparator, 1);
    // The entries go in above it, so that it parts them from the items below.
    list.menu_ready = true;
    list.next_position = 5;
  }
  for (size_t i = 0; i < list.entries.size(); ++i) {
    RecentEntry& e = list.entries[i];
    if (e.menu_object < 0) {
      e.menu_object = qe_obj_insert(kMainTree, kMenuItem, 0, -1, 0, 0, list.next_position++);
      if (e.menu_object >= 0) qe_set_handling(kMainTree, e.menu_object, 9, 1);
    }
    if (e.menu_object >= 0) set_text_as_is(kMainTree, e.menu_object, recent_menu_text(i, e.path), -1);
  }
  if (to_front) resed_write_settings();
  return 0;
}

}  // namespace qe::resed
