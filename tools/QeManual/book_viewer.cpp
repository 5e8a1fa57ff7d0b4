// The book viewer: contents tree, pages, index register, history and links.
#include <algorithm>

#include "library/Sarvint9.h"
#include "library/objects/lists.h"
#include "library/objects/object_desc.h"
#include "library/vectors/graphic.h"
#include "tools/QeManual/manual_app.h"
#include "tools/QeManual/api_data.h"

namespace qe::manual {
namespace {

constexpr int kLeft = 0x8000FE, kTouch = 0x8000FB, kDown = 0x800016, kCtrlV = 22, kShiftInsert = 0x4001C;

struct Viewer {
  Viewer(ManualState& state, std::string book_path) : s(state), path(std::move(book_path)) {}

  ManualState& s;
  std::string path;
  Text book;
  std::vector<BundleEntry> bundle;
  ContentsTree tree;
  std::vector<IndexEntry> index, shown_index;
  int list = kContents;  // the object that shows the contents
  int normal_cursor = -1, link_cursor = -1;
  bool cover_shown = false;
  bool chapter_shown = false;
  int last_x = -1, last_y = -1;
  bool over_link = false;

  Text line_text(size_t p) const { return tree.line_text(tree.shown()[p], s.rsc, s.body_type()); }

  void fill_list() {
    std::vector<Text> lines;
    for (size_t p = 0; p < tree.shown().size(); ++p) lines.push_back(line_text(p));
    std::vector<const qe_wchar*> rows;
    for (const Text& l : lines) rows.push_back(l.c_str());
    qe_set_listW(0, list, rows.data(), int(rows.size()), 0, nullptr, 1);
  }

  void fill_index(const std::vector<IndexEntry>& entries) {
    shown_index = entries;
    std::vector<const qe_wchar*> rows;
    for (const IndexEntry& e : entries) rows.push_back(e.text.c_str());
    qe_set_listW(0, kIndexList, rows.data(), int(rows.size()), 0, nullptr, 1);
  }

  int make_cursor(int icon, int size) {
    std::vector<uint8_t> shape(766);
    if (qe_get_icon(-3, icon, shape.data()) < 0) return -1;
    return qe_alloc_cursor(shape.data(), size, size);
  }

  void set_cursor(int id) {
    qe::Object o{};
    if (id < 0 || qe_get_obj_desc(0, kPageView, &o) < 0) return;
    o.mouse_form = uint8_t(id);
    qe_set_obj_desc(0, kPageView, &o);
  }

  int lay_out(const Text& section, bool force = false) {
    const int r = show_page(s, book, section, force, &bundle);
    if (r != 0 || section == u"refresh") chapter_shown = chapter_shown || r != 0;
    if (r != 0) cover_shown = false;
    toolbar_state(s, 3);
    return r;
  }

  void show_cover() {
    if (s.panes == 1) s.api_mode = 2;
    toolbar_state(s, 1);
    qe_set_attr(0, kPageView, 0x2002000, 1);
    set_page_view(s, kGraphicBox, -1);
    Text cover;
    if (read_help_text(s.book_dir + "/cover.txt", &cover)) show_page(s, cover, Text(), true, nullptr);
    qe_set_attr(0, kPageView, 0x2000000, 0);
    cover_shown = true;
    chapter_shown = false;
  }

  void toggle(size_t p) {
    const int changed = tree.toggle(p);
    if (changed == 0) return;
    fill_list();
    qe_change_listW(0, list, 0, nullptr, 0, 0, int(p), int(p));
  }

  void open_along(const Text& section) {
    for (size_t dot = section.find(u'.'); dot != Text::npos; dot = section.find(u'.', dot + 1)) {
      const int p = tree.find_shown(section.substr(0, dot));
      if (p < 0) continue;
      const auto& line = tree.tree()[tree.shown()[size_t(p)]];
      if (line.icon == kIconClosed || line.icon == kIconClosedDeep) toggle(size_t(p));
      qe_change_listW(0, list, 0, nullptr, 0, 0, std::max(0, p - 1), p);
    }
  }

  void follow(int x, int y) {
    Text href, target;
    const LayoutEnv env = s.env();
    if (!s.layout.find_link(x, y, env, &href, &target, api_names().empty() ? nullptr : &api_names())) return;
    qe_set_cursor_mode(5);
    if (!href.empty() && href[0] == '#') {
      if (target == u"_blank")
        start_copy({path + to_utf8(href)});
      else
        lay_out(href);
    } else if (!api_names().empty()) {
      std::vector<std::string> args{"Sarvint9", "-s=" + to_utf8(href)};
      if (s.options.no_homepage) args.push_back("-no_homepage");
      start_copy(args);
    } else {
      std::vector<std::string> args{to_utf8(href)};
      if (s.options.no_homepage) args.push_back("-no_homepage");
      start_copy(args);
    }
    qe_set_cursor_mode(0);
  }

  void activate(int object, const Qe_event& e) {
    if (object == kPageView && s.view_type == kGraphicBox) {
      // The graphic event's point is in page coordinates.
      int32_t point[3] = {};
      qe_get_g_event(point);
      if (e.button == kLeft || e.button == kTouch) follow(point[1], point[2]);
      return;
    }
    const int p = e.source_pos >= 0 ? e.source_pos : qe_get_pos(0, list);
    if (p < 0 || size_t(p) >= tree.shown().size()) return;
    const bool click = e.button == kLeft || e.button == kTouch || e.button == 32;
    if (click && e.cursor_x1 != -1 && e.cursor_y1 != -1) {
      const int depth = std::max(0, tree.tree()[tree.shown()[size_t(p)]].level - 1);
      if (e.button == 32 || e.cursor_x1 <= depth + 1) {
        toggle(size_t(p));
        return;
      }
    }
    const bool confirm = ((e.button == kLeft || e.button == kTouch) && (e.source_pos >= 0 || s.view_type == kGraphicBox)) ||
                         e.button == 13;
    if (!confirm) return;
    const Text number = tree.number_of(size_t(p));
    if (number.empty()) {
      if (p == 0) show_cover();
      return;
    }
    if (list == kPageView && s.panes == 1) {
      list = kContents;
    }
    lay_out(number);
  }

  void index_search(const Qe_event& e) {
    qe_wchar field[512] = {};
    if (e.button == 13) {
      const int sel = qe_get_pos(0, kIndexList);
      if (sel >= 0 && size_t(sel) < shown_index.size()) {
        qe_set_text_unformatedW(0, kIndexSearch, shown_index[size_t(sel)].text.c_str(), 0);
        if (!shown_index[size_t(sel)].anchor.empty()) lay_out(shown_index[size_t(sel)].anchor);
      } else {
        qe_get_textW(0, kIndexSearch, field, -1);
        for (const IndexEntry& x : index)
          if (x.text == Text(field) && !x.anchor.empty()) lay_out(x.anchor);
      }
      return;
    }
    if (e.button == kDown) {
      qe_set_keyboard_focus(0, kIndexList);
      qe_change_listW(0, kIndexList, 0, nullptr, 0, 0, 0, 0);
      return;
    }
    if (e.button == kCtrlV || e.button == kShiftInsert) {
      void* clip = nullptr;
      if (qe_clip_read(QE_CLIP_TEXTW, &clip) > 0 && clip) {
        std::vector<int32_t> keys;
        for (const qe_wchar* c = static_cast<const qe_wchar*>(clip); *c && keys.size() < 256; ++c) keys.push_back(*c);
        qe_unget_keys(0, kIndexSearch, keys.data(), int(keys.size()));
        qe_free(clip);
      }
    } else if (e.button > 0) {
      const int32_t key = e.button;
      qe_unget_keys(0, kIndexSearch, &key, 1);
    }
    qe_get_textW(0, kIndexSearch, field, -1);
    fill_index(filter_index(index, Text(field)));
  }

  void track_pointer() {
    if (s.view_type != kGraphicBox) return;
    int column = 0, row = 0, l = 0, m = 0, r = 0;
    if (qe_get_obj_cursor(0, kPageView, &column, &row, &l, &m, &r) < 0) return;
    if (column == last_x && row == last_y && !l) return;
    last_x = column, last_y = row;
    // A graphic box gives the pointer's place in page coordinates.
    const bool on = on_link(column, row);
    if (on != over_link) set_cursor(on ? link_cursor : normal_cursor);
    over_link = on;
    if (!on || !l) return;
    // A button held on a link (a press that began elsewhere gives the page
    // no click) follows it when it comes up over a link.
    while (l) {
      qe_tsleep(100);
      if (qe_get_obj_cursor(0, kPageView, &column, &row, &l, &m, &r) < 0) return;
    }
    last_x = column, last_y = row;
    if (on_link(column, row)) follow(column, row);
  }

  bool on_link(int x, int y) {
    Text href, target;
    return s.layout.find_link(x, y, s.env(), &href, &target, nullptr);
  }

  void history_step(bool back) {
    if (!(back ? s.history.back() : s.history.forward())) return;
    qe_set_keyboard_focus(0, kPageView);
    qe_set_handling(0, kBack, 1, s.history.can_back() ? 0 : 1);
    qe_set_handling(0, kForward, 1, s.history.can_forward() ? 0 : 1);
    s.walking_history = true;
    lay_out(s.history.current(), true);
    s.walking_history = false;
  }

  void relayout() {
    const int link = qe_is_task_redirected();
    if (link > 0 && link <= 100000) return;
    if (chapter_shown)
      lay_out(u"refresh");
    else
      show_cover();
  }

  int run(const Text& section) {
    s.api_mode = 2;
    toolbar_state(s, 3);
    if (s.panes == 1) {
      if (std::find(s.args.begin(), s.args.end(), "-i") != s.args.end()) s.panes = 2;
    }
    list = s.panes == 2 ? kContents : kPageView;
    set_page_view(s, s.panes == 2 ? kGraphicBox : kTextList, -1);
    qe_set_attr(0, kPageView, 0x2000000, 0);
    s.book_dir = path.substr(0, std::min(path.size(), path.find_last_of('/')));
    read_cover_keys(s);
    normal_cursor = make_cursor(kIconNormalCursor, 16);
    link_cursor = make_cursor(kIconLinkCursor, 20);
    set_cursor(normal_cursor);
    if (!read_help_text(path + ".hlp", &book)) return -1;
    bundle = read_bundle(path);
    Text cover;
    const bool has_cover = read_help_text(s.book_dir + "/cover.txt", &cover);
    tree.build(book, s.cover.keywords, has_cover, pool_text(kTextAbout));
    qe_set_listW(0, list, nullptr, 0, 0, nullptr, 1);
    apply_fonts(s, s.body_height(), s.body_type(), false);
    bool laid = false;
    if (!section.empty()) laid = lay_out(section) != 0;
    if (section.empty() || !laid) fill_list();
    if (s.panes == 2 && section.empty()) show_cover();
    qe_set_handling(0, kPageView, 0x2000, 1);
    s.api_mode = s.panes == 2 ? 2 : 3;
    if (s.panes == 2) {
      organiser_layout(s, 2);
      fill_list();
      if (!section.empty()) open_along(section);
    }
    if (!s.window_open) {
      qe_set_attr(0, -1, 2, 1);
      open_window(s);
      if (s.options.full_screen && chapter_shown) relayout();
    }
    index = build_index(book);
    qe_set_handling(0, kOrganiser, 1, 0);
    fill_index(index);
    return loop();
  }

  int loop() {
    for (;;) {
      const int code = wait_for_event(over_link ? 50 : 250);
      Qe_event e{};
      if (code != kNoEvent && code != -1) qe_get_event_info(&e);
      switch (code) {
        case kBookshelfButton:
        case kGoBookshelf:
          return leave(kGoBookshelf);
        case -8:
          return leave(-8);
        case kMenuButton: {
          const int r = run_menu(s);
          if (r == kGoBookshelf) return leave(kGoBookshelf);
          if (r == -10) relayout();
          break;
        }
        case kIndexSearch:
          index_search(e);
          break;
        case kIndexList:
          if (e.doubleclick == -1 || e.button == 13 || e.button == 32 || e.button == kTouch || e.button == kLeft) {
            const int sel = e.source_pos >= 0 ? e.source_pos : qe_get_pos(0, kIndexList);
            if (sel >= 0 && size_t(sel) < shown_index.size() && !shown_index[size_t(sel)].anchor.empty())
              lay_out(shown_index[size_t(sel)].anchor);
          }
          break;
        case kSizeButton:
          next_body_size(s);
          relayout();
          break;
        case -10:
        case -9:
        case -29:
          relayout();
          break;
        case kContentsButton:
        case -87:
          organiser_layout(s, code == -87 || s.panes == 2 ? 1 : 2);
          if (s.panes == 2) {
            list = kContents;
            fill_list();
          }
          if (chapter_shown)
            lay_out(u"refresh", true);
          else
            show_cover();
          break;
        case kBack:
        case kForward:
          history_step(code == kBack);
          break;
        case kPageView:
        case kContents:
          activate(code, e);
          break;
        case -26:
          if (e.button == 32) {
            const int p = qe_get_pos(0, list);
            if (p >= 0) toggle(size_t(p));
          }
          break;
        case -1:
        case kNoEvent:
          if (s.panes == 2 || s.api_mode == 2 || s.api_mode == 3) track_pointer();
          break;
        default:
          break;
      }
    }
  }

  int leave(int answer) {
    int x = 0, y = 0, w = 0, h = 0;
    if (qe_get_obj_size(0, kDivider, &x, &y, &w, &h) >= 0) s.settings.organiser = x;
    if (answer == kGoBookshelf) {
      set_page_view(s, kTextList, -1);
      if (s.panes == 2) organiser_layout(s, 1);
    } else if (!s.section_at_start || s.options.hide) {
      save_settings(s);
    }
    if (normal_cursor >= 0) qe_free_cursor(normal_cursor);
    if (link_cursor >= 0) qe_free_cursor(link_cursor);
    s.layout.clear();
    return answer;
  }
};

}  // namespace

int view_book(ManualState& s, const std::string& book_path, const Text& section) {
  Viewer v(s, book_path);
  s.book_path = book_path;
  return v.run(section);
}

}  // namespace qe::manual
