// Language variants: every translated copy of the edited resource brought up
// to date from the master.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "library/objects/object_desc.h"

namespace qe::resed {

// Tree 31 and its objects.
constexpr int kVariantsTree = 31, kVariantList = 224, kChangeList = 216, kCompareButton = 23, kVariantSave = 27,
              kVariantStatus = 247;
// Dialogs: no language directories, no variant of this resource.
constexpr int kNoLanguageDirsDialog = 32, kNoVariantsDialog = 33;
// Status texts (text pool): merged, up to date, files differ.
constexpr int kMergedText = 4, kUpToDateText = 5, kFilesDifferText = 33;
// Keys of the change list besides window numbers.
constexpr int32_t kTextPoolKey = -2, kIconPoolKey = -3;

// One variant of the master: its path (without ".rsc") and language.
struct VariantCandidate {
  std::string path;
  std::string code;
  int language = -1;
  std::u16string name;  // the language's readable name, else its code
};

// Where the variants of `master` (a path without ".rsc") lie: the master's
// directory when it holds language directories, else its parent. The
// candidates (sorted by name) other than the master whose ".rsc" exists.
// Result: 1, 0 without language directories, -1 when neither directory can
// be read.
int variants_find(const std::string& master, std::string* base_dir, std::vector<VariantCandidate>* out);

// Appends `key` unless the list has it; the list grows as needed. The count.
int changes_add(int32_t key, std::vector<int32_t>& list);
// List 216 of tree 31: mode 1 the whole list, mode 2 the line of `name`
// only. The number of lines, -1 on failure.
int changes_list_show(int mode, const std::string& name, const std::vector<int32_t>& changes, int merged);
// The line names of the change list as shown (sorted); `keys` gets the keys.
std::vector<std::string> changes_lines(const std::vector<int32_t>& changes, int merged, std::vector<int32_t>* keys);

// 0 when two object descriptions match for a variant; not 0 when they differ.
int objects_differ(bool dialog, const Object& a, const Object& b);
// 0 when "<a>.rsc" and "<b>.rsc" have the same size and bytes after their
// header's 100 bytes; 1 otherwise, also when either cannot be read.
int rsc_files_differ(const std::string& a, const std::string& b);
// Copies "<source>.<ending>" over "<target>.<ending>" through a temporary
// file, so a failed copy leaves the target whole; with language >= 0 the
// header word at 56 becomes the language. 0, or -1 on failure.
int rsc_companion_copy(const std::string& source, const std::string& target, const std::string& ending,
                       int language);

// Builds "new_resource" from the master's structure and the variant's
// translations. Its id, or -1 when the variant needs no update (or cannot be
// loaded, or a CANCEL stopped it: `changes` is then empty).
int rsc_merge(int master, const std::string& variant_path, std::vector<int32_t>& changes);

// Compares a variant with the master (`master_path` the master's files):
// the status text to show (merged 4, files differ 33, up to date 5), and in
// *result the merge result or the variant loaded to be saved (-1 none).
int variant_check(int master, const std::string& master_path, const std::string& variant_path,
                  std::vector<int32_t>& changes, int* result);
// Saves `result` as the variant in its language, then puts the master's
// ".rsc" (with the language) and ".def" in place of the variant's; releases
// `result`. 0, or -1 when the save failed.
int variant_save(int result, const std::string& master_path, const VariantCandidate& variant);

// The whole dialog (tree 31); the HMI model is set aside while it runs.
int language_variants_dialog();

}  // namespace qe::resed
