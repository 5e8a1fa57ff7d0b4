// The window: choosing a family fills the name fields, the register page
// decides whether "Convert" can be pressed, and a conversion runs every
// requested height and style, each file reported where it went.
#include "tools/ttf2qef/convert_window.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fontfile/qef_format.h"
#include "form_headers/QeConvertFont.h"
#include "library/Sarvint9.h"
#include "library/objects/choices.h"
#include "library/objects/lists.h"
#include "library/objects/object_desc.h"
#include "library/text/text_internal.h"
#include "tools/ttf2qef/converter.h"
#include "tools/ttf2qef/font_list.h"

namespace qe::ttf2qef {
namespace {

constexpr int kTree = 7;
constexpr int kSelected = 0x10, kDisabled = 0x8;
constexpr int kCancel = -2, kOk = -3, kEventEnd = -7, kEventClose = -8;
constexpr int kSampleColumns = 16, kSampleLines = 16;
static_assert(FONT_LIST == 1 && FACE == 2 && HEIGHT == 3 && PROGRESS == 4 && EXTRA_HEIGHT == 5 && RIGHTS == 7);
static_assert(BOLD == 8 && SAMPLE == 10 && GREY == 11 && ALL_HEIGHTS == 57 && TALLER == 58 && COVERAGE == 59);
static_assert(GLYPH_COUNT == 64 && CELL_HEIGHT == 65 && TOUCH_TOP == 67 && TOUCH_BOTTOM == 69);
static_assert(PROGRESS_FILE == 72 && PAGES == 75 && DIRECTORY == 77 && CONVERT == 78 && FILE_NAME == 80);
static_assert(CUT_TOP == 81 && CUT_BOTTOM == 82 && PROPORTIONAL == 83 && CHOOSE_DIRECTORY == 85 && CHARSET == 86);

struct Window {
  std::vector<platform::FontFamily> families;
  int chosen = -1;
  int charset = 0;
  int taller = 0;
  std::string install;
};

std::string field_text(int object) {
  char text[4096] = {};
  qe_get_textA(kTree, object, text, -1);
  return text;
}

bool switched_on(int object) {
  qe::Object o{};
  return qe_get_obj_desc(kTree, object, &o) >= 0 && (o.stat & kSelected);
}

int event_position() {
  Qe_event e{};
  qe_get_event_info(&e);
  return e.source_pos;
}

void set_selection(int object, int position) {
  qe::Object o{};
  if (qe_get_obj_desc(kTree, object, &o) < 0) return;
  o.v_pos = position;
  qe_set_obj_desc(kTree, object, &o);
  qe_obj_draw(kTree, object);
}

void show_list(const Window& w) {
  std::string text;
  for (const auto& f : w.families) text += list_line(f) + "\n";
  qe_set_listA(kTree, FONT_LIST, text.c_str(), -1, 0, nullptr, 1);
  const int32_t tabs[2] = {240, 400};
  qe_set_tabs(kTree, FONT_LIST, 0, 2, tabs);
}

void choose_family(Window& w, int row) {
  if (row < 0 || row >= static_cast<int>(w.families.size())) return;
  w.chosen = row;
  std::string face;
  for (char c : w.families[static_cast<size_t>(row)].name)
    if (c != ' ') face += c;
  qe_set_textA(kTree, FACE, "%s", 0, face.c_str());
  qe_set_textA(kTree, EXTRA_HEIGHT, "%s", 0, "0");
  w.charset = 0;
  set_selection(CHARSET, 0);
}

// Page 1 holds the settings: only there can a conversion start.
void page_changed(const Window& w) {
  int count = 0, page = 0;
  if (qe_get_registerA(kTree, PAGES, nullptr, nullptr, nullptr, nullptr, &count, &page) < 0) return;
  if (page == 1 && w.chosen >= 0) {
    const bool variable = w.families[static_cast<size_t>(w.chosen)].pitch_and_family & 0x2;
    qe_obj_state(kTree, PROPORTIONAL, variable ? kSelected | kDisabled : 0);
    qe_obj_state(kTree, CONVERT, 0);
  } else {
    qe_obj_state(kTree, CONVERT, kDisabled);
  }
}

void show_progress(int percent) {
  for (int o : {PROGRESS, PROGRESS_FILE}) qe_set_textA(kTree, o, "%d %%", 0, percent);
}

// The first characters from "A" on that the character set admits, 16 a line.
std::string sample_text(const CharsetFilter& filter) {
  std::u16string units;
  int count = 0;
  for (char32_t c = 0x41; c <= 0xFFFD && count < kSampleColumns * kSampleLines; ++c) {
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    if (!filter.admits(c)) continue;
    if (count > 0 && count % kSampleColumns == 0) units += u"\\n";
    units += static_cast<char16_t>(c);
    ++count;
  }
  // UTF-8 for the field, as the server's 8-bit calls take it in UTF-8 mode.
  std::string out;
  for (char16_t u : units) {
    if (u < 0x80) {
      out += static_cast<char>(u);
    } else if (u < 0x800) {
      out += static_cast<char>(0xC0 | u >> 6);
      out += static_cast<char>(0x80 | (u & 0x3F));
    } else {
      out += static_cast<char>(0xE0 | u >> 12);
      out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (u & 0x3F));
    }
  }
  return out;
}

int show_sample(const ConvertRequest& r, const CharsetFilter& filter) {
  std::u16string name(r.family.begin(), r.family.end());
  const int font = qe_load_fontW(reinterpret_cast<const qe_wchar*>(name.c_str()), r.height + r.extra,
                                 r.bold ? kQefStyleBold : 0);
  if (font >= 0) qe_set_obj_font(kTree, SAMPLE, r.height + r.extra, font);
  const int utf8 = qe_set_utf8(1);
  qe_set_textA(kTree, SAMPLE, "%s", 0, sample_text(filter).c_str());
  qe_set_utf8(utf8);
  return font;
}

void show_report(const ConvertReport& report) {
  qe_set_textA(kTree, GLYPH_COUNT, "%d", 0, report.glyphs);
  qe_set_textA(kTree, CELL_HEIGHT, "%d", 0, report.cell_height);
  qe_set_textA(kTree, TOUCH_TOP, "%d", 0, report.touch_top);
  qe_set_textA(kTree, TOUCH_BOTTOM, "%d", 0, report.touch_bottom);
  if (report.coverage >= 0)
    qe_set_textA(kTree, COVERAGE, "%d %%", 0, report.coverage);
  else
    qe_set_textA(kTree, COVERAGE, "%s", 0, "");
}

void finished(const ConvertRequest& r, const ConvertReport& report, bool written, int error) {
  if (!report.rendered) {
    qe_dll_printf("ttf2qef: no font %s of height %d\n", r.family.c_str(), r.height + r.extra);
    return;
  }
  show_report(report);
  if (written) return;
  // Reported, not skipped: the user would otherwise look for a file that is not there.
  qe_dll_printf("ttf2qef: can't create %s, errno=%d\n", report.path.c_str(), error);
  qe_set_textA(kTree, FILE_NAME, "Can't create %s", 0, report.path.c_str());
  qe_dialogboxA("Can't create\n'%s'\nerrno=%d", 0x8002, 9, 0, 0, report.path.c_str(), error);
}

void convert(const Window& w) {
  if (w.chosen < 0) return;
  ConvertRequest r;
  r.family = w.families[static_cast<size_t>(w.chosen)].name;
  r.height = std::atoi(field_text(HEIGHT).c_str());
  r.extra = std::atoi(field_text(EXTRA_HEIGHT).c_str());
  r.cut_top = switched_on(CUT_TOP);
  r.cut_bottom = switched_on(CUT_BOTTOM);
  r.grey = switched_on(GREY);
  r.proportional = switched_on(PROPORTIONAL);
  r.taller_fonts = w.taller;
  r.directory = field_text(DIRECTORY);
  r.face = field_text(FACE);
  // Empty fields take the installation's fonts and the family's own name.
  if (r.directory.empty()) r.directory = w.install + "/FONTS";
  if (r.face.empty())
    for (char c : r.family)
      if (c != ' ') r.face += c;
  std::vector<int> heights{r.height};
  if (switched_on(ALL_HEIGHTS)) heights.assign(std::begin(kStandardHeights), std::end(kStandardHeights));
  int sample_font = -1;
  ConvertRequest current = r;
  RunObserver observer;
  observer.starting = [&](const ConvertRequest& next) {
    current = next;
    qe_set_textA(kTree, FILE_NAME, "%s", 0, output_path(next).c_str());
    if (sample_font >= 0) qe_free_font(sample_font);
    sample_font = show_sample(next, CharsetFilter(w.charset));
    qe_set_textA(kTree, PROGRESS, "%s", 0, "0 %");
    qe_set_textA(kTree, PROGRESS_FILE, "%s", 0, "0 %");
  };
  observer.progress = show_progress;
  observer.finished = [&](const ConvertReport& report, bool written, int error) {
    finished(current, report, written, error);
  };
  convert_heights(r, heights, switched_on(BOLD), w.charset, observer);
  if (sample_font >= 0) qe_free_font(sample_font);
}

void show_rights(const Window& w) {
  if (w.chosen < 0) return;
  const std::string notice = family_rights_notice(w.families[static_cast<size_t>(w.chosen)].name);
  qe_dialogboxA("%s", 0x8000, 14, 0, 0, notice.c_str());
}

void choose_directory(const Window&) {
  char result[2048] = {};
  std::snprintf(result, sizeof result, "%s/", field_text(DIRECTORY).c_str());
  if (qe_fselA(nullptr, nullptr, "*.qef", 1, result, QE_FSEL_CAPTION_SAVE) == 0 || !result[0]) return;
  std::string dir = result;
  // A chosen file stands for its directory.
  if (const size_t slash = dir.find_last_of('/'); slash != std::string::npos && slash + 1 < dir.size())
    dir.erase(slash);
  else if (!dir.empty() && dir.back() == '/' && dir.size() > 1)
    dir.pop_back();
  qe_set_textA(kTree, DIRECTORY, "%s", 0, dir.c_str());
}

// False when the window is to close.
bool on_event(Window& w, int code) {
  switch (code) {
    case FONT_LIST: choose_family(w, event_position()); break;
    case PAGES: page_changed(w); break;
    case CHARSET: w.charset = event_position(); break;
    case TALLER: w.taller = event_position(); break;
    case CONVERT: convert(w); break;
    case RIGHTS: show_rights(w); break;
    case CHOOSE_DIRECTORY: choose_directory(w); break;
    case kCancel:
    case kOk:
    case kEventClose:
    case kEventEnd: return false;
    default: break;
  }
  return true;
}

}  // namespace

int run_converter(int, const std::string& install) {
  Window w;
  w.install = install;
  w.families = listed_families();
  qe_set_text_formating(1);
  qe_set_textA(kTree, DIRECTORY, "%s", 0, (install + "/FONTS").c_str());
  show_list(w);
  qe_obj_state(kTree, CONVERT, kDisabled);
  qe_form_draw(kTree);
  while (on_event(w, qe_event())) {
  }
  return 0;
}

}  // namespace qe::ttf2qef
