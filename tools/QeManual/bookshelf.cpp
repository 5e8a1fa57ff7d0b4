// The bookshelf: every book installed for the task's language, by title.
#include <strings.h>

#include <algorithm>

#include "library/Sarvint9.h"
#include "library/objects/lists.h"
#include "tools/QeManual/manual_app.h"

namespace qe::manual {
namespace {

struct ShelfBook {
  Text title;
  std::string path;  // book path
};

bool title_before(const ShelfBook& a, const ShelfBook& b) { return shelf_title_before(a.title, b.title); }

bool exists(const std::string& path) { return qe_accessA(path.c_str(), 0) == 0; }

std::vector<ShelfBook> list_books(ManualState& s) {
  std::vector<ShelfBook> books;
  const std::string help = s.install + "/Help";
  file_list_entryA* dirs = nullptr;
  int count = 0;
  if (qe_get_file_listA(help.c_str(), nullptr, 0, -1, -1, &dirs, nullptr, &count, nullptr, -1) != 1) return books;
  const std::string lang = shelf_language(qe_get_language(-1));
  for (int i = 0; i < count; ++i) {
    std::string d = dirs[i].name ? dirs[i].name : "";
    if (d.empty() || d == "." || d == "..") continue;
    if (d == "sarvint9" || d == "SARVINT9") d = "Sarvint9";
    const std::string dir = help + "/" + (dirs[i].name ? dirs[i].name : "");
    std::string lang_dir = existing_language_dir(dir, lang);
    if (lang_dir.empty()) lang_dir = existing_language_dir(dir, "EN");
    if (lang_dir.empty()) continue;
    const std::string file = lang_dir + "/" + (dirs[i].name ? dirs[i].name : "") + ".hlp";
    if (!exists(file)) continue;
    Text cover_text;
    read_help_text(lang_dir + "/cover.txt", &cover_text);
    const CoverKeys keys = parse_cover_keys(cover_text);
    Text title = !keys.bookname.empty() ? keys.bookname : !keys.caption.empty() ? keys.caption : to_text(d);
    books.push_back({title, file.substr(0, file.size() - 4)});
  }
  qe_free_file_list(dirs, count);
  std::stable_sort(books.begin(), books.end(), title_before);
  return books;
}

void show_shelf(ManualState& s, const std::vector<ShelfBook>& books) {
  std::vector<Text> lines{Text()};
  for (const ShelfBook& b : books) {
    Text line{kHalfSpace};
    line += icon_sequence(s.rsc, kIconBook);
    line += kHalfSpace;
    line += control_sequence(19, 2, 16);
    line += b.title;
    lines.push_back(line);
  }
  set_page_view(s, kTextList, -1);
  qe_set_attr(0, kPageView, 0x2000100, 1);
  qe_set_obj_font(0, kPageView, 16, 56);
  qe_set_line_distance(0, kPageView, 0, 16);
  qe_set_handling(0, kPageView, 2, 1);
  std::vector<const qe_wchar*> rows;
  for (const Text& l : lines) rows.push_back(l.c_str());
  qe_set_listW(0, kPageView, rows.data(), int(rows.size()), 0, nullptr, 1);
  qe_set_attr(0, kPageView, 0x2000000, 0);
  qe_obj_draw(0, kPageView);
}

}  // namespace

std::string run_bookshelf(ManualState& s) {
  s.bookshelf_shown = true;
  organiser_layout(s, 1);
  toolbar_state(s, 0);
  std::vector<ShelfBook> books = list_books(s);
  open_window(s);
  show_shelf(s, books);
  for (;;) {
    const int code = event_code(qe_event());
    Qe_event e{};
    qe_get_event_info(&e);
    if (code == -8) return {};
    if (code == -79) {
      books = list_books(s);
      show_shelf(s, books);
      continue;
    }
    if (code == kMenuButton) {
      run_menu(s);
      continue;
    }
    if (code != kPageView) continue;
    const bool confirmed = e.button == 13 || (e.cursor_y1 != 0 && e.cursor_y1 != -1 && e.cursor_x1 != 1);
    if (!confirmed) continue;
    const int line = e.source_pos >= 0 ? e.source_pos : qe_get_pos(0, kPageView);
    if (line < 1 || line > int(books.size())) continue;  // the empty first line opens nothing
    s.book_path = books[size_t(line - 1)].path;
    apply_fonts(s, s.body_height(), s.body_type(), false);
    s.bookshelf_shown = false;
    s.panes = 2;
    qe_set_handling(0, kContentsButton, 1, 0);
    qe_set_attr(0, kContents, 0x2000000, 0);
    qe_set_keyboard_focus(0, kContents);
    return s.book_path;
  }
}

}  // namespace qe::manual
