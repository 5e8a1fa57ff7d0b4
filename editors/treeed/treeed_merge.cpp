#include "editors/treeed/treeed_merge.h"

#include <cstring>
#include <vector>

#include "library/core/heap.h"
#include "library/hmi/hmi.h"
#include "library/text/text.h"

namespace qe::treeed {
namespace {

int find_window(const hmi_project* p, int32_t tree) {
  for (int32_t i = 0; p->windows && i < p->window_count; ++i)
    if (p->windows[i].window_id == tree) return i;
  return -1;
}

// Frees what one record owns, not the array holding it.
void free_record(const hmi_window& w) {
  auto* one = static_cast<hmi_window*>(qe_malloc(sizeof(hmi_window)));
  if (!one) return;
  *one = w;
  XML_FreeWindowObjects(one, 1);
}

// The record's owned parts now belong to someone else.
void forget_record(hmi_window& w) {
  std::memset(&w, 0, sizeof w);
  w.window_id = -1;
}

}  // namespace

void merge_window_record(hmi_project* file, hmi_project* loaded, int32_t tree) {
  if (!file->windows || file->window_count == 0) {
    if (file->windows) qe_free(file->windows);
    file->windows = loaded->windows;
    file->window_count = loaded->window_count;
    loaded->windows = nullptr;
    loaded->window_count = 0;
    return;
  }
  int in_file = find_window(file, tree), in_loaded = find_window(loaded, tree);
  if (in_loaded < 0) {
    if (in_file < 0) return;
    free_record(file->windows[in_file]);
    std::memmove(&file->windows[in_file], &file->windows[in_file + 1],
                 sizeof(hmi_window) * static_cast<size_t>(file->window_count - in_file - 1));
    --file->window_count;
    return;
  }
  hmi_window& from = loaded->windows[in_loaded];
  if (in_file >= 0) {
    free_record(file->windows[in_file]);
    file->windows[in_file] = from;
  } else {
    long old_size = static_cast<long>(sizeof(hmi_window)) * file->window_count;
    auto* grown = static_cast<hmi_window*>(qe_realloc(file->windows, old_size, old_size + long(sizeof(hmi_window))));
    if (!grown) return;
    file->windows = grown;
    file->windows[file->window_count++] = from;
  }
  forget_record(from);
}

int merge_into_project_file(hmi_project* loaded, int32_t tree) {
  if (!loaded || !loaded->file_name) return 0;
  // The whole name: a cut one would name another file.
  std::vector<qe_wchar> path(std::strlen(loaded->file_name) * 3 + 1, 0);
  int old = qe_set_utf8(1);
  mb_to_unicode(loaded->file_name, path.data());
  qe_set_utf8(old);
  hmi_project* file = XML_ReadFileW(path.data());
  if (!file) return 0;
  merge_window_record(file, loaded, tree);
  XML_UpdateNames(file);
  int r = XML_WriteFileW(file, path.data()) == 1 ? 1 : -1;
  XML_FreeStruct(file);
  return r;
}

}  // namespace qe::treeed
