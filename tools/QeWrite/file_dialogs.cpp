#include "tools/QeWrite/file_dialogs.h"

#include <algorithm>

#include "library/connection/connect.h"
#include "library/core/heap.h"
#include "library/desktop/file_selector.h"
#include "library/files/files.h"
#include "library/objects/lists.h"
#include "library/objects/object_desc.h"
#include "library/objects/objects.h"
#include "library/objects/popups.h"
#include "library/objects/texts.h"
#include "library/objects/windows.h"
#include "library/resources/resources.h"
#include "library/transport/api_area.h"
#include "library/text/text.h"
#include "tools/QeWrite/editor_text.h"
#include "tools/QeWrite/encodings.h"
#include "tools/QeWrite/colouring.h"

namespace qe::write {
namespace {

constexpr int kTextPool = -2;
constexpr int kRecentGet = 8, kRecentAdd = 4;
constexpr int kFselChosenWithIndex = int(0x80000000u);
constexpr int kPreviewColour = -1;  // BACKGND: the object's own background
constexpr int kUnreadableColour = 35;
constexpr size_t kPathUnits = 1024;

Text wide(const std::string& s) {
  qe_wchar* w = qe_alloc_wcs_filename_from_mb(s.c_str());
  Text out = w ? Text(w) : Text();
  qe_free(w);
  return out;
}

std::string narrow(const qe_wchar* s) {
  char* n = qe_alloc_mb_filename_from_wcs(s);
  std::string out = n ? n : "";
  qe_free(n);
  return out;
}

// A text of the own resource's text table, the current resource kept.
Text own_text(int rsc, int number) {
  const int before = qe_rs_name();
  if (rsc >= 0) qe__rs_change(rsc);
  std::vector<qe_wchar> buffer(size_t(std::max(qe_sizeof_data(), 4096)), 0);
  const int r = qe_get_textW(kTextPool, number, buffer.data(), -1);
  if (rsc >= 0 && before >= 0) qe__rs_change(before);
  return r < 0 ? Text() : Text(buffer.data());
}

void split_path(FileSession& s, const std::string& path) {
  const size_t slash = path.rfind('/');
  s.directory = slash == std::string::npos ? std::string() : path.substr(0, slash);
  s.name = slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

void show_file_name(const FileSession& s) {
  if (s.data_module || s.pid_given) return;
  const Text name = wide(s.name);
  // A caption is a format: a '%' of the name stands doubled.
  Text caption = u"QeWrite  ";
  for (char16_t c : name) caption += c == u'%' ? Text(u"%%") : Text(1, c);
  qe_set_captionW(s.window, -1, caption.c_str());
  qe_set_task_iconnameW(name.c_str());
}

namespace {

bool file_exists(const std::string& path) {
  return qe_getstatA(path.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                     nullptr) == 0;
}

std::vector<Text> table_lines(const LineTable& t) {
  std::vector<Text> out;
  for (int32_t i = 0; i < t.count; ++i) out.emplace_back(line_at(t, i));
  return out;
}

// The preview's view of the editor: its format is put back after each preview.
const FileSession* g_preview_session = nullptr;
const TextFormat* g_preview_format = nullptr;

}  // namespace

std::string session_path(const FileSession& s) {
  if (s.name.empty()) return s.directory;
  return s.directory.empty() ? s.name : s.directory + "/" + s.name;
}

std::string choose_file(FileSession& s, TextFormat& format, const std::string& start, int flags) {
  const Text filter = own_text(s.own_rsc, filter_text_number(s.name, s.pid_given));
  const Text caption = own_text(s.own_rsc, kEncodingCaptionText);
  std::vector<const qe_wchar*> entries;
  for (const Text& t : s.encodings.texts) entries.push_back(t.c_str());
  qe_fsel_ext_selectionW(caption.c_str(), entries.data(), int(entries.size()),
                         list_index(s.encodings, current_encoding(format)));
  std::vector<qe_wchar> result(size_t(std::max(qe_sizeof_data(), int(2 * kPathUnits))) / 2 + kPathUnits, 0);
  const Text initial = wide(start);
  std::copy_n(initial.c_str(), std::min(initial.size(), result.size() - 1), result.begin());
  const Text directory = wide(s.directory);
  const int r = qe_fselW(nullptr, directory.c_str(), filter.empty() ? nullptr : filter.c_str(), filter.empty() ? 0 : 1,
                         result.data(), flags);
  if (r < 1 && (uint32_t(r) & 0xFF000000u) != uint32_t(kFselChosenWithIndex)) return {};
  // The selector answers with the list's index: the list is sorted by name.
  if (r & kFselChosenWithIndex) select_encoding(format, list_position(s.encodings, r & 0xFF));
  return narrow(result.data());
}

bool save_as(Editor& e, FileSession& s, TextFormat& format, const Asker& ask, SaveWhat what, std::vector<Text> block) {
  const std::string chosen = choose_file(s, format, session_path(s), kFselSaveFlags);
  if (chosen.empty()) return false;
  if (file_exists(chosen) && ask(kDialogReplace, chosen) == kAnswerNo) return false;
  std::vector<Text> lines = what == SaveWhat::block ? std::move(block) : table_lines(e.table);
  // The chosen file is written whole: what did not load is not in it, and it is no module.
  TextFormat written = format;
  written.incomplete = false;
  const SaveOutcome r = save_file(chosen, lines, written, ask, what);
  if (r != SaveOutcome::saved) return false;
  if (what == SaveWhat::whole_text) {
    format = written;
    split_path(s, chosen);
    show_file_name(s);
  }
  return true;
}

bool open_text(Editor& e, FileSession& s, TextFormat& format, const Asker& ask, OpenMode mode, Position at) {
  // A slow link would carry every previewed file: no preview there.
  if (const int baud = qe_is_task_redirected(); baud == 0 || baud > kSlowLinkBaud) {
    set_preview_source(&s, &format);
    qe_fsel_previewW(kPreviewType, preview_file);
  }
  std::string path;
  if (mode == OpenMode::recent) {
    std::vector<qe_wchar> chosen(kPathUnits + 1, 0);
    if (qe_menu_memory_objW(kRecentGet, chosen.data(), -1, -1, -1) <= 0 || !chosen[0]) return false;
    path = narrow(chosen.data());
  } else {
    path = choose_file(s, format, s.directory, kFselOpenFlags);
  }
  qe_fsel_previewW(0, nullptr);
  set_preview_source(nullptr, nullptr);
  if (path.empty()) return false;
  if (mode == OpenMode::insert) {
    std::string bytes;
    if (!read_file(path, bytes)) return false;
    return insert_file(e, at, bytes) == 0;
  }
  if (!s.data_module) {
    Text recent = wide(path);
    qe_menu_memory_objW(kRecentAdd, recent.data(), -1, -1, -1);
    split_path(s, path);
  }
  std::vector<Text> lines;
  const int mode_before = e.insert_mode;
  e.insert_mode = 1;
  e.colours.on = colouring_before_load(s, format);
  const bool loaded = load_file(path, format, ask, lines);
  e.insert_mode = mode_before;
  if (!loaded) lines.clear();
  replace_text(e, lines);
  show_file_name(s);
  hand_over_lines(e);
  return loaded;
}

bool colouring_before_load(const FileSession& s, TextFormat& format) {
  if (s.data_module || !colouring_for_name(wide(s.name).c_str())) return false;
  // The colourer reads bytes as they are, so the file is read as "ascii".
  select_encoding(format, kEncodingAscii);
  return true;
}

void set_preview_source(const FileSession* s, const TextFormat* format) {
  g_preview_session = s;
  g_preview_format = format;
}

void set_object_lines(int tree, int object, const std::vector<Text>& lines) {
  Text all;
  for (size_t i = 0; i < lines.size(); ++i) all += (i ? u"\n" : u"") + lines[i];
  // A final line end closes the last line: an empty last line needs one of its own.
  if (lines.size() > 1 && lines.back().empty()) all += u"\n";
  qe_set_listW(tree, object, all.c_str(), -1, 0, nullptr, 3);
}

int preview_file(const qe_wchar* path, int32_t index, int32_t rsc, int32_t window, int32_t object) {
  // The editor's own table, journal and format stay as they are: the preview
  // loads into tables of its own.
  TextFormat format = g_preview_format ? *g_preview_format : TextFormat{};
  format.preview = true;
  format.hex_view = false;
  if (g_preview_session) select_encoding(format, list_position(g_preview_session->encodings, index));
  const int before = qe_rs_name();
  if (rsc >= 0) qe__rs_change(rsc);
  Object d{};
  const bool described = qe_get_obj_desc(window, object, &d) >= 0;
  std::vector<Text> lines;
  const bool loaded = path && load_file(narrow(path), format, {}, lines);
  if (described) {
    d.color = uint8_t(loaded ? kPreviewColour : kUnreadableColour);
    qe_set_obj_desc(window, object, &d);
  }
  set_object_lines(window, object, loaded ? lines : std::vector<Text>{});
  if (before >= 0) qe__rs_change(before);
  // The encoding the editor had is the library's again.
  if (g_preview_format) qe_set_encoding(g_preview_format->encoding.c_str(), 0);
  return 0;
}

}  // namespace qe::write
