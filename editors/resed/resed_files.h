// The edited resource's files: new, open, save, save as, and the checks and
// editor hand-backs around them.
#pragma once
#include <cstdint>
#include <string>

namespace qe::resed {

// Dialogs and texts of the designer's form.
constexpr int kSaveFailedDialog = 4, kUnsavedDialog = 5, kExistsDialog = 9, kDirectoryDialog = 11;
constexpr int kProtectedDialog = 46;
constexpr int kSaveAsCaption = 34, kOpenCaption = 36;
constexpr int kYes = -5, kNo = -6, kCancel = -2;

// 0 when two paths name the same file: names are case-sensitive, '\' is '/'.
int path_compare(const std::string& a, const std::string& b);
// 0 when two names are equal ignoring case.
int name_compare(const std::string& a, const std::string& b);
// True for "new" in any case: a resource never saved.
bool is_unsaved_name(const std::string& name);

// The path without a ".rsc"/".RSC" ending (only when it is longer than 4).
std::string strip_rsc_ending(const std::string& path);
// The directory part before the last '/' or '\' (empty without one).
std::string directory_of(const std::string& path);

// The format word (offset 52) of "<path>.rsc" in this machine's order, -1
// when the file cannot be read; an empty path asks the server about the
// current resource.
int32_t rsc_file_format(const std::string& path);
// 1 when "<path>.<ending>" is absent or its owner may write it, else 0 with
// dialog 46.
int rsc_file_writable(const std::string& path, const std::string& ending);
// The save-as selector's preset path.
std::string rsc_save_as_preset();

int rsc_new();
// 1 loaded, -1 not loaded, 0 cancelled at the save question.
int rsc_open(const std::string& path = "");
int rsc_save();
int rsc_save_as();
// 0 saved, -1 failed (dialog 4 shown).
int rsc_save_all(const std::string& path, const std::string& encoding);

// Asks every window editor to hand back its work and waits for it.
void editor_tasks_close_all(int code);
// An editor's answer ((task << 16) | code) frees its slot.
int editor_task_release(int32_t value);

// The longest time one editor is waited for, in milliseconds.
extern uint32_t editor_wait_limit_ms;

}  // namespace qe::resed
