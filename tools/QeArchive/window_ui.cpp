// The window's answers to the format library, through the archiver's forms.
#include "tools/QeArchive/window_ui.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "library/Sarvint9.h"
#include "library/desktop/file_selector.h"
#include "library/objects/choices.h"
#include "library/objects/dialogs.h"
#include "library/objects/lists.h"
#include "library/objects/objects.h"
#include "library/objects/texts.h"
#include "tools/QeArchive/archive_window.h"

namespace qe {
namespace {

constexpr int kPasswordTree = 14, kPasswordField = 58;
constexpr int kOverwriteTree = 12, kOverwritePath = 47, kOverwriteAll = 49, kSkip = 50, kStop = 51;
constexpr int kMissingTree = 16, kMissingPath = 69, kReplace = 70, kKeepAll = 72, kSkipFile = 73, kKeep = 74;

}  // namespace

int dialog_loop(int tree, bool (*on_event)(int code, void* data), void* data) {
  const int window = qe_form_draw(tree);
  int code;
  for (;;) {
    code = qe_event();
    if (code == -3 || code == -2 || code == -8 || code == QE_KILL_TASK) break;
    if (on_event(code, data)) break;
  }
  qe_form_redraw(window);
  return code;
}

std::string archiver_text(int number) {
  char buffer[1024] = {};
  if (qe_get_textA(-2, number, buffer, 0) < 0) return "";
  return buffer;
}

void set_status(const std::string& text) { qe_set_textA(kMainTree, kStatusLine, text.c_str(), 0); }

// Room for any text the call copies: it writes up to the data size.
size_t text_room() { return size_t(std::max(qe_sizeof_data(), 8192)) + 1; }

std::string field_text(int tree, int object) {
  std::vector<char> value(text_room(), 0);
  if (qe_get_etextA(tree, object, value.data(), nullptr, nullptr) < 0) return "";
  return value.data();
}

void set_field(int tree, int object, const std::string& value, const char* templ) {
  // The call sets all three texts: the field keeps its template and classes.
  std::vector<char> old(text_room(), 0), classes(text_room(), 0), now(text_room(), 0);
  qe_get_etextA(tree, object, now.data(), old.data(), classes.data());
  qe_set_etextA(tree, object, value.c_str(), templ ? templ : old.data(), classes.data());
}

int WindowUi::report(ArchiveText text, const std::string& argument) {
  return qe_dialogA(rsc_, int(text), argument.c_str());
}

// One entry per call: the reader compares, reports a mismatch and asks again.
bool WindowUi::ask_password(std::string* entered) {
  set_field(kPasswordTree, kPasswordField, "");
  qe_set_default_obj(kPasswordTree, -2);
  // Cancel stays the default until something is typed.
  const auto typed = [](int code) {
    if (code == kPasswordField) qe_set_default_obj(kPasswordTree, field_text(kPasswordTree, kPasswordField).empty() ? -2 : -3);
    return false;
  };
  if (run_dialog(kPasswordTree, typed) != -3) return false;
  *entered = field_text(kPasswordTree, kPasswordField);
  return true;
}

OverwriteAnswer WindowUi::ask_overwrite(const std::string& path) {
  qe_set_textA(kOverwriteTree, kOverwritePath, path.c_str(), 0);
  const int code = run_dialog(kOverwriteTree, [](int c) { return c == kOverwriteAll || c == kSkip || c == kStop || c == -5; });
  if (code == kSkip) return OverwriteAnswer::skip;
  if (code == kStop || code == -2 || code == -8) return OverwriteAnswer::cancel;
  if (code == kOverwriteAll) return OverwriteAnswer::overwrite_all;
  return OverwriteAnswer::overwrite;
}

void WindowUi::progress(int row, const std::string& text) {
  if (!rows || row < 0 || row >= int(rows->size())) return;
  const std::string line = (*rows)[size_t(row)] + "\t" + text;
  const char* p = line.c_str();
  qe_change_listA(kMainTree, kTreeList, 2, &p, 1, row, -1, -1);
}

void WindowUi::show_archive(const std::string& name, int count, const std::string& time) {
  char line[1200];
  const std::string format = archiver_text(1);
  std::snprintf(line, sizeof line, format.empty() ? "%s: %ld %s" : format.c_str(), name.c_str(), long(count),
                time.c_str());
  set_status(line);
}

void WindowUi::print(const std::string& text) { set_status(text); }

MissingAnswer WindowUi::missing_file(const std::string& path, std::string* replacement) {
  qe_set_textA(kMissingTree, kMissingPath, (archiver_text(21) + " " + path).c_str(), 0);
  for (int s : {kReplace, kKeepAll, kSkipFile, kKeep}) qe_set_switch(kMissingTree, s, 0);
  const int code = run_dialog(kMissingTree, [](int) { return false; });
  if (code != -3) return MissingAnswer::cancel;
  if (qe_get_switch(kMissingTree, kReplace) > 0) {
    *replacement = choose_name("*");
    return replacement->empty() ? MissingAnswer::keep : MissingAnswer::replace;
  }
  if (qe_get_switch(kMissingTree, kSkipFile) > 0) return MissingAnswer::skip;
  if (qe_get_switch(kMissingTree, kKeepAll) > 0) return MissingAnswer::keep_all;
  return MissingAnswer::keep;
}

std::string WindowUi::choose_name(const std::string& pattern) {
  if (caption > 0) qe_fsel_captionA("%s", archiver_text(std::exchange(caption, 0)).c_str());
  std::vector<char> result(2000, 0);
  const int r = qe_fselA(nullptr, nullptr, pattern.c_str(), 1, result.data(), 0);
  if (r == 0 || r == -1) return "";
  return result.data();
}

void WindowUi::command_started(const std::string& command) { command_output("> " + command); }

void WindowUi::command_output(const std::string& line) {
  const char* p = line.c_str();
  qe_change_listA(kMainTree, kOutputList, 3, &p, 1, -1, 1000000, 1000000);
}

void WindowUi::archive_built(int index, const std::string& row) {
  if (index < 0) return;
  if (built.size() <= size_t(index)) built.resize(size_t(index) + 1);
  built[size_t(index)] = row;
}

}  // namespace qe
