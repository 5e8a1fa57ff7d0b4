#include "editors/resed/resed_files.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <vector>

#include "editors/resed/hmi_model.h"
#include "editors/resed/hmi_variables.h"
#include "editors/resed/resed_recent.h"
#include "editors/resed/resed_start.h"
#include "editors/resed/resed_state.h"
#include "editors/resed/resed_utils.h"
#include "editors/resed/text_encodings.h"
#include "editors/resed/window_list.h"
#include "editors/shared/resource_header_file.h"
#include "library/Sarvint9.h"
#include "library/objects/lists.h"

namespace qe::resed {

uint32_t editor_wait_limit_ms = 60000;

namespace {

constexpr int kFormatWord = 13, kTreeCountWord = 2, kEditionWord = 21;
constexpr int kEditorChanged = 20000, kEditorDone = 10000;

std::string slashes(std::string s) {
  std::replace(s.begin(), s.end(), '\\', '/');
  return s;
}

std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

bool ends_with(const std::string& s, const char* tail) {
  const size_t n = std::strlen(tail);
  return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

bool is_directory(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Unsaved changes before New or Open: false when the user cancelled.
bool common_guard() {
  Designer& d = designer();
  editor_tasks_close_all(30002);
  int32_t info[25] = {};
  if (d.edited_rsc >= 0) qe_get_rsc_info(d.edited_rsc, info);
  if (d.edited_rsc_name.empty() || info[kTreeCountWord] <= 0 || !d.rsc_modified) return true;
  const int answer = qe_dialogA(d.form_rsc, kUnsavedDialog, d.edited_rsc_name.c_str());
  if (answer == kCancel) return false;
  if (answer == kYes) rsc_save();
  return true;
}

// The main window after a load, with or without the HMI model.
void main_window_after_open() {
  Designer& d = designer();
  CurrentRsc form(d.form_rsc);
  qe_set_pos(kMainTree, 457, 0);
  qe_set_pos(kMainTree, 9, 2);
  qe_set_switch(kMainTree, 436, 1);
  qe_set_keyboard_focus(kMainTree, 57);
  if (!d.hmi_model) {
    qe_set_text_unformatedA(kMainTree, 368, "", 0);
    qe_set_attr(kMainTree, 367, 256, 1);
    qe_set_listA(kMainTree, 397, nullptr, 0, 0, nullptr, 1);
    qe_set_listA(kMainTree, 943, nullptr, 0, 0, nullptr, 1);
  } else {
    variable_list_refresh(d.hmi_model, nullptr);
  }
}

}  // namespace

int path_compare(const std::string& a, const std::string& b) {
  const std::string x = slashes(a.substr(0, 255)), y = slashes(b.substr(0, 255));
  return x == y ? 0 : (x < y ? -1 : 1);
}

int name_compare(const std::string& a, const std::string& b) {
  const std::string x = lower(a.substr(0, 255)), y = lower(b.substr(0, 255));
  return x == y ? 0 : (x < y ? -1 : 1);
}

bool is_unsaved_name(const std::string& name) { return name_compare(name, "new") == 0; }

std::string strip_rsc_ending(const std::string& path) {
  if (path.size() > 4 && (ends_with(path, ".rsc") || ends_with(path, ".RSC"))) return path.substr(0, path.size() - 4);
  return path;
}

std::string directory_of(const std::string& path) {
  const size_t cut = path.find_last_of("/\\");
  return cut == std::string::npos ? "" : path.substr(0, cut);
}

int32_t rsc_file_format(const std::string& path) {
  if (path.empty()) {
    int32_t info[25] = {};
    if (qe_get_rsc_info(-1, info) < 0) return -1;
    return info[kFormatWord];
  }
  std::string file = path;
  if (!(file.size() > 4 && (ends_with(file, ".rsc") || ends_with(file, ".RSC")))) file += ".rsc";
  const int id = qe_openA(file.c_str(), 0x400);
  if (id < 0) return -1;
  unsigned char head[100] = {};
  const int n = qe_read(id, head, sizeof head);
  qe_close(id);
  if (n < static_cast<int>(sizeof head)) return -1;
  uint32_t word = 0;
  std::memcpy(&word, head + 52, 4);
  // A top byte in use: the file has the other byte order.
  if (word & 0xFF000000u) word = __builtin_bswap32(word);
  return static_cast<int32_t>(word);
}

int rsc_file_writable(const std::string& path, const std::string& ending) {
  const std::string file = path + "." + ending;
  struct stat st {};
  if (stat(file.c_str(), &st) != 0) return errno == ENOENT ? 1 : 0;
  if (st.st_mode & S_IWUSR) return 1;
  qe_dialogA(designer().form_rsc, kProtectedDialog, file.c_str());
  return 0;
}

std::string rsc_save_as_preset() {
  const Designer& d = designer();
  const std::string& name = d.edited_rsc_name;
  const bool relative = !name.empty() && name[0] != '/' && name[0] != '\\' && !(name.size() > 1 && name[1] == ':');
  if (relative || name.empty()) return d.work_dir + "/" + name;
  if (name.size() > 4 && !ends_with(name, ".rsc")) return name + ".rsc";
  return name;
}

void editor_tasks_close_all(int code) {
  Designer& d = designer();
  if (std::none_of(d.editors.begin(), d.editors.end(), [](const EditorSlot& s) { return s.key != -1; })) return;
  for (EditorSlot& slot : d.editors) {
    if (slot.key == -1 || slot.task == -1) continue;
    if (qe_is_task(slot.task) == -1) {
      slot.task = slot.key = -1;
      continue;
    }
    qe_send_task_event(slot.task, code);
    const uint32_t start = qe_get_ticks();
    while (qe_get_ticks() - start < editor_wait_limit_ms) {
      tsleep(20);
      const int e = qe_check_event();
      if (e == 0) {
        tsleep(192);
        if (qe_is_task(slot.task) == -1) break;
        continue;
      }
      if (e >= kEditorDone) {
        if (e >= kEditorChanged && e < kEditorChanged + 1000) d.rsc_modified = true;
        break;
      }
    }
    slot.task = slot.key = -1;
  }
}

int editor_task_release(int32_t value) {
  const int32_t task = static_cast<int32_t>(static_cast<uint32_t>(value) >> 16);
  int32_t key = value & 0xFFFF;
  if (key >= kEditorChanged) key -= kEditorChanged;
  else if (key >= kEditorDone) key -= kEditorDone;
  if (task != 0) {
    qe_send_task_event(task, value);
    qe_check_event();
    qe_check_event();
  }
  for (EditorSlot& slot : designer().editors) {
    if (slot.key != key) continue;
    slot.task = slot.key = -1;
    slot.name.clear();
    break;
  }
  return 0;
}

int rsc_new() {
  Designer& d = designer();
  if (!common_guard()) return 0;
  if (!d.edited_rsc_name.empty() && d.edited_rsc >= 0) qe_rs_free(d.edited_rsc);
  d.edited_rsc = -1;
  hmi_mode_set(0);
  std::string name = "new";
  for (int n = 1;; ++n) {
    const int shared = qe_rs_shareA(name.c_str());
    if (shared < 0) break;
    qe_rs_free(shared);
    name = "new" + std::to_string(n);
  }
  {
    CurrentRsc keep(-1);
    d.edited_rsc = qe_rs_creat_sharedA(name.c_str());
    d.edited_rsc_name = name;
    d.rsc_modified = false;
    int32_t info[25] = {};
    if (d.edited_rsc >= 0) qe_get_rsc_info(d.edited_rsc, info);
    d.rsc_format = info[kFormatWord];
  }
  resed_set_caption();
  tree_list_build(1, 0);
  return 0;
}

int rsc_open(const std::string& given) {
  Designer& d = designer();
  if (!common_guard()) return 0;
  const std::string caption = designer_text(kOpenCaption);
  qe_fsel_captionA("%s", caption.c_str());
  std::string path = given;
  if (path.empty()) {
    std::vector<char> chosen(1000 + 1, 0);
    const int r = qe_fselA(nullptr, d.work_dir.c_str(), "*.rsc", 1, chosen.data(), 1);
    qe_fsel_captionA(nullptr);
    if (r != 1) return -1;
    path = chosen.data();
  }
  path = slashes(strip_rsc_ending(path));
  d.work_dir = directory_of(path);
  if (d.edited_rsc_name.empty()) {
    qe_fsel_captionA(nullptr);
    return -1;
  }
  hmi_mode_set(0);
  if (d.edited_rsc >= 0) qe_rs_free(d.edited_rsc);
  d.edited_rsc = -1;
  // A file that does not load is not reported: the designer goes on without it.
  qe_set_expert_mode(1);
  const int errors = qe_error_action(QE_ERROR_NOTE, nullptr);
  const int loaded = qe_rs_load_sharedA(path.c_str());
  qe_error_action(errors, nullptr);
  qe_set_expert_mode(0);
  int result = -1;
  if (loaded >= 0) {
    d.edited_rsc = loaded;
    d.rsc_modified = false;
    d.rsc_language = qe_get_language(d.edited_rsc);
    d.edited_rsc_name = path;
    resed_set_caption();
    d.rsc_format = rsc_file_format(d.edited_rsc_name);
    tree_list_build(1, 0);
    recent_files_add(true, path);
    d.hmi_xml_path = hmi_model_load(path);
    d.hmi_mode = d.hmi_model ? 1 : 0;
    result = 1;
  }
  main_window_after_open();
  qe_fsel_captionA(nullptr);
  return result;
}

int rsc_save() {
  Designer& d = designer();
  if (d.edited_rsc < 0) return 0;
  if (is_unsaved_name(d.edited_rsc_name)) return rsc_save_as();
  CurrentRsc edited(d.edited_rsc);
  qe_change_language(d.rsc_language);
  rsc_save_all(d.edited_rsc_name, "");
  return 0;
}

int rsc_save_as() {
  Designer& d = designer();
  editor_tasks_close_all(30002);
  if (d.edited_rsc < 0) return 0;
  const std::string caption = designer_text(kSaveAsCaption);
  qe_fsel_captionA("%s", caption.c_str());
  const std::string preset = rsc_save_as_preset();
  encoding_list_offer(text_file_encoding(d.edited_rsc_name, "txt"));
  std::vector<char> chosen(4096, 0);
  std::memcpy(chosen.data(), preset.data(), std::min(preset.size(), chosen.size() - 1));
  const int r = qe_fselA(nullptr, chosen.data(), "*.rsc", 1, chosen.data(), 256);
  qe_fsel_ext_selectionA(nullptr, nullptr, 0, 0);
  const uint32_t answer = static_cast<uint32_t>(r);
  const bool with_encoding = (answer & 0xFF000000u) == 0x80000000u;
  if (r <= 0 && !with_encoding) {
    qe_fsel_captionA(nullptr);
    return -1;
  }
  std::string encoding;
  if (with_encoding && (answer & 0xFF) < 18) encoding = encoding_table_name(static_cast<int>(answer & 0xFF));
  std::string path = slashes(chosen.data());
  if (is_directory(path)) {
    qe_dialogA(d.form_rsc, kDirectoryDialog, path.c_str());
    qe_fsel_captionA(nullptr);
    return 0;
  }
  {
    CurrentRsc edited(d.edited_rsc);
    qe_change_language(d.rsc_language);
    path = strip_rsc_ending(path);
    if (qe_accessA((path + ".rsc").c_str(), 0) == 0 &&
        qe_dialogA(d.form_rsc, kExistsDialog, path.c_str()) != kYes) {
      qe_fsel_captionA(nullptr);
      return 0;
    }
    if (rsc_save_all(path, encoding) == 0 && qe_rs_renameA(reinterpret_cast<const char*>(intptr_t(d.edited_rsc)),
                                                            path.c_str()) >= 0) {
      d.edited_rsc_name = path;
      resed_set_caption();
    }
  }
  qe_fsel_captionA(nullptr);
  return 0;
}

int rsc_save_all(const std::string& path, const std::string& encoding) {
  Designer& d = designer();
  recent_files_add(true, path);
  const std::string txt_encoding = text_file_encoding(path, "txt");
  const std::string hin_encoding = text_file_encoding(path, "hin");
  bool ok = true;
  for (const char* ending : {"rsc", "txt", "hin", "def", "h"})
    if (ok && !rsc_file_writable(path, ending)) ok = false;
  int32_t info[25] = {};
  qe_get_rsc_info(-1, info);
  if (ok) ok = qe_rs_saveA(path.c_str()) >= 0;
  // A header that cannot be written fails the save like the resource's files.
  if (ok) ok = qe::rscheader::header_generate(path, "", info[kEditionWord]) == 0;
  if (!ok) {
    qe_dialogA(d.form_rsc, kSaveFailedDialog, path.c_str());
    return -1;
  }
  d.rsc_modified = false;
  text_file_reencode(path, "txt", encoding.empty() ? txt_encoding : encoding);
  text_file_reencode(path, "hin", encoding.empty() ? hin_encoding : encoding);
  return 0;
}

}  // namespace qe::resed
