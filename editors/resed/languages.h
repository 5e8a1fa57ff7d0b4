// The designer's languages: the list of languages with readable names
// (RSC/lang_dir.txt), the label texts of the window list in the current
// language, the language dialog and the reaction to a language change.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "editors/resed/resed_utils.h"
#include "library/events/events.h"

namespace qe::resed {

constexpr int kLanguageTree = 8, kLanguageSelector = 124;
constexpr size_t kLanguageEntriesMax = 200;
constexpr size_t kLanguageCodeKept = 6;
constexpr size_t kLanguageNameMax = 99;
constexpr int kLabelCount = 38;
constexpr size_t kLabelLengthMax = 100;

// The entries of a language list file's bytes: UTF-16 behind a mark in either
// byte order, else 8-bit text through the library's conversion. Lines with a
// code qe_get_lang_id does not know are left out; at most 200 entries.
std::vector<LanguageEntry> language_list_parse(std::string_view bytes);

// The table as the last language_list_load left it.
const std::vector<LanguageEntry>& language_table();
// Rebuilds the table from lang_dir.txt (the current language's directory
// under RSC first, then RSC itself); without a file, one entry per language
// directory. A file that cannot be read whole leaves the table empty.
// The number of entries.
int language_list_load();

// Loads RSC/QeLanguage once; its id, -1 when it cannot be loaded.
int language_form_load();
// The QeLanguage resource as loaded, -1 before or without it.
int language_rsc();
// Reloads the language table and the labels from the designer's form; 0.
int labels_load();
// Label `label` (0 ... 37); empty for a label without a text.
std::u16string label_text(int label);
// The default font-family name, "Default".
const std::u16string& default_family_name();

// The id of the table entry whose code equals `code` ignoring case (its name
// into `name_out` when given); -1 when there is none.
int language_find(const char* code, std::u16string* name_out);
// The directory of the language's base (the id's low byte) in upper case,
// "ZH" for both Chinese variants; its length, 0 without one.
int language_tag(int id, std::u16string* out);
// The tag of `id` and `name` between text controls, as a language's line.
std::u16string language_line(int id, const std::u16string& name);
// Tag and readable name between text controls, as the window list and the
// language dialog show a language; the language's directory name, or null
// with `out` empty when it has none or is not in the table.
const char* language_label(int id, std::u16string* out);
// The code of the entry whose name a text made by language_label shows;
// 1 found, 0 not.
int language_code_of(std::u16string_view text, std::string* code_out);

// The language dialog (tree 8): 1 when the edited resource changed language.
int language_choose();
// Callback of the language change event -79.
int resed_language_proc(Qe_event* event, intptr_t user, void* data, int32_t length);
// Makes resed_language_proc the task's callback of -79.
void language_change_follow();

}  // namespace qe::resed
