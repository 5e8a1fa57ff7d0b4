// The C skeleton of the window selected in the designer's list: the unnamed
// resource saved first, the wizard, the text, the file and its editor.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "editors/resed/resed_files.h"
#include "editors/resed/resed_state.h"
#include "editors/resed/resed_utils.h"
#include "editors/resed/skeleton/skeleton.h"
#include "editors/resed/skeleton/skeleton_wizard.h"
#include "editors/resed/tree_codes.h"
#include "editors/resed/window_list.h"
#include "library/Sarvint9.h"

namespace qe::resed {
namespace skeleton {
namespace {

constexpr int kSaveFirstDialog = 18, kOverwriteDialog = 16, kNotWrittenDialog = 529;
constexpr int kUnnamedText = 24, kSelectorCaption = 35;
constexpr int kWindowList = 57;
constexpr int kSelectorFlags = 288;
constexpr size_t kSelectorRoom = 4096;

// The C file chosen in the file selector, "" when none; `source_path` follows it.
std::string choose_file() {
  Designer& d = designer();
  const std::string caption = designer_text(kSelectorCaption);
  qe_fsel_captionA("%s", caption.c_str());
  std::vector<char> chosen(kSelectorRoom, 0);
  d.source_path.copy(chosen.data(), chosen.size() - 1);
  const int answer = qe_fselA(nullptr, d.source_path.c_str(), "*.c", 1, chosen.data(), kSelectorFlags);
  qe_fsel_captionA(nullptr);
  chosen.back() = 0;
  std::string path = chosen.data();
  if (answer != 1 || path.empty()) return {};
  for (char& c : path)
    if (c == '\\') c = '/';
  d.source_path = directory_of(path);
  return path;
}

}  // namespace

bool skeleton_write(const std::string& path, const std::string& bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += size_t(n);
  }
  return ::close(fd) == 0 && done == bytes.size();
}

std::string editor_command(const std::string& path) {
  if (path.empty() || path.find('"') != std::string::npos) return {};
  return "QeWrite \"" + path + "\"";
}

int skeleton_generate_for(const std::string& window_name) {
  Designer& d = designer();
  SkeletonChoices choices;
  if (!skeleton_wizard(&choices)) return 0;
  SkeletonText text;
  if (skeleton_text(d.edited_rsc, window_name, d.edited_rsc_name, choices, &text) != 0) return 0;
  const std::string path = choose_file();
  if (path.empty()) return 0;
  if (::access(path.c_str(), F_OK) == 0 && qe_dialogA(d.form_rsc, kOverwriteDialog, path.c_str()) != kYes) return 0;
  const std::string bytes = skeleton_file(text, choices, directory_of(path), d.edited_rsc_name);
  if (!skeleton_write(path, bytes)) {
    qe_dialogA(d.form_rsc, kNotWrittenDialog, path.c_str());
    return 0;
  }
  const std::string command = editor_command(path);
  if (!command.empty()) qe_systemA(command.c_str(), 1);
  return 0;
}

}  // namespace skeleton

int skeleton_generate() {
  Designer& d = designer();
  if (d.edited_rsc < 0) return 0;
  int line = -1;
  {
    CurrentRsc form(d.form_rsc);
    line = qe_get_pos(kMainTree, skeleton::kWindowList);
  }
  std::u16string name;
  if (line < 0 || tree_row_name(&name, line) != 0 || name.empty()) return 0;
  if (is_unsaved_name(d.edited_rsc_name)) {
    const std::string unnamed = designer_text(skeleton::kUnnamedText);
    if (qe_dialogA(d.form_rsc, skeleton::kSaveFirstDialog, unnamed.c_str()) == kCancel) return -1;
    if (rsc_save_as() < 0 || is_unsaved_name(d.edited_rsc_name)) return -1;
  }
  return skeleton::skeleton_generate_for(narrow(name));
}

}  // namespace qe::resed
