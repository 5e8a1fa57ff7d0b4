// The edited window's record merged into the project as the file holds it.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "editors/treeed/treeed_merge.h"
#include "library/core/heap.h"
#include "library/hmi/hmi.h"

using qe::treeed::merge_window_record;

namespace {

// A project whose windows have these ids; each record's flags carry `tag`.
hmi_project* project(const std::vector<int32_t>& ids, uint32_t tag) {
  auto* p = static_cast<hmi_project*>(qe_malloc(sizeof(hmi_project)));
  std::memset(p, 0, sizeof *p);
  if (ids.empty()) return p;
  p->windows = static_cast<hmi_window*>(qe_malloc(long(sizeof(hmi_window) * ids.size())));
  std::memset(p->windows, 0, sizeof(hmi_window) * ids.size());
  for (size_t i = 0; i < ids.size(); ++i) {
    p->windows[i].window_id = ids[i];
    p->windows[i].flags = tag;
    const char* n = "W";
    p->windows[i].name = static_cast<char*>(qe_malloc(2));
    std::memcpy(p->windows[i].name, n, 2);
  }
  p->window_count = static_cast<int32_t>(ids.size());
  return p;
}

std::vector<std::pair<int32_t, uint32_t>> windows(const hmi_project* p) {
  std::vector<std::pair<int32_t, uint32_t>> out;
  for (int32_t i = 0; i < p->window_count; ++i) out.emplace_back(p->windows[i].window_id, p->windows[i].flags);
  return out;
}

}  // namespace

TEST(TreeEdMerge, TheEditedWindowsRecordIsReplacedAppendedOrRemoved) {
  using W = std::vector<std::pair<int32_t, uint32_t>>;
  struct Case {
    const char* what;
    std::vector<int32_t> file, loaded;
    W want;
  } cases[] = {
      {"both have it: the loaded one replaces", {1, 3, 5}, {3, 9}, {{1, 0xF}, {3, 0x1}, {5, 0xF}}},
      {"only the editor has it: appended", {1, 5}, {3}, {{1, 0xF}, {5, 0xF}, {3, 0x1}}},
      {"only the file has it: removed", {1, 3, 5}, {9}, {{1, 0xF}, {5, 0xF}}},
      {"neither: unchanged", {1, 5}, {9}, {{1, 0xF}, {5, 0xF}}},
      {"an empty file takes all", {}, {3, 9}, {{3, 0x1}, {9, 0x1}}},
  };
  for (const Case& c : cases) {
    hmi_project* file = project(c.file, 0xF);
    hmi_project* loaded = project(c.loaded, 0x1);
    merge_window_record(file, loaded, 3);
    EXPECT_EQ(windows(file), c.want) << c.what;
    // Both free cleanly: nothing is owned twice.
    XML_FreeStruct(file);
    XML_FreeStruct(loaded);
  }
}

TEST(TreeEdMerge, AProjectWithoutAReadableFileMergesNothing) {
  hmi_project* loaded = project({3}, 1);
  EXPECT_EQ(qe::treeed::merge_into_project_file(loaded, 3), 0);  // no file name
  loaded->file_name = static_cast<char*>(qe_malloc(64));
  std::strcpy(loaded->file_name, "/nonexistent/treeed/project.xml");
  EXPECT_EQ(qe::treeed::merge_into_project_file(loaded, 3), 0);
  EXPECT_EQ(loaded->window_count, 1);
  XML_FreeStruct(loaded);
}
