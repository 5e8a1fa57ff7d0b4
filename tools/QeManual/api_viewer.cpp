#include "tools/QeManual/api_viewer.h"

#include <sys/stat.h>

#include <algorithm>
#include <memory>

#include "library/Sarvint9.h"
#include "library/objects/lists.h"
#include "tools/QeManual/api_data.h"
#include "tools/QeManual/manual_app.h"
#include "tools/QeManual/topic_index.h"

namespace qe::manual {
namespace {

// Object numbers are unique within the resource: the names list is 8, since
// 3 is the main window's search button.
constexpr int kSearchTree = 3, kSearchList = 8, kSearchField = 7;
constexpr int kConstantTree = 4, kHeaderPath = 10, kConstantName = 12, kConstantValue = 16, kFunctions = 18,
              kShow = 19;
constexpr int kTextClassification = 4;
constexpr int kLeft = 0x8000FE, kTouch = 0x8000FB, kDown = 0x800016, kCtrlF = 6, kF3 = 0x400003, kCtrlV = 22,
              kShiftInsert = 0x4001C;
constexpr size_t kSearchLength = 100;
const Text kClassification = u"Klass()";

bool starts_with(const Text& t, const Text& head) { return t.size() >= head.size() && t.compare(0, head.size(), head) == 0; }
bool ends_with(const Text& t, char16_t c) { return !t.empty() && t.back() == c; }

void set_lines(int tree, int object, const std::vector<Text>& lines, int top, int selected) {
  std::vector<const qe_wchar*> rows;
  for (const Text& l : lines) rows.push_back(l.c_str());
  const Text empty;
  rows.push_back(empty.c_str());
  qe_set_listW(tree, object, rows.data(), int(rows.size()), 0, nullptr, 1);
  qe_change_listW(tree, object, QE_LIST_CHANGE_POS, nullptr, 0, 0, std::max(0, top), selected);
}

// The key of an edit event put back into a field, or the clipboard's text.
void type_into(int tree, int object, const Qe_event& e) {
  if (e.button == kCtrlV || e.button == kShiftInsert) {
    void* clip = nullptr;
    if (qe_clip_read(QE_CLIP_TEXTW, &clip) > 0 && clip) {
      std::vector<int32_t> keys;
      for (const qe_wchar* c = static_cast<const qe_wchar*>(clip); *c && keys.size() < 256; ++c) keys.push_back(*c);
      qe_unget_keys(tree, object, keys.data(), int(keys.size()));
      qe_free(clip);
    }
  } else if (e.button > 0) {
    const int32_t key = e.button;
    qe_unget_keys(tree, object, &key, 1);
  }
}

Text field_text(int tree, int object) {
  std::vector<qe_wchar> b(1024, 0);
  qe_get_textW(tree, object, b.data(), -1);
  return Text(b.data());
}

struct Viewer {
  Viewer(ManualState& state, std::string book) : s(state), path(std::move(book)) {}

  ManualState& s;
  std::string path;
  ApiNames& names = current_api();
  TopicIndex index;
  std::unique_ptr<TopicSections> sections;
  std::vector<Text> cla;
  Constants constants;
  bool constants_loaded = false;
  std::string header_path;
  Text search;
  std::vector<Text> shown;
  int target = kPageView;
  std::vector<Text> groups;  // the classification as shown, with its opened groups
  bool cover_shown = false;
  std::vector<IndexEntry> name_entries, shown_names;
  History history;
  bool walking = false;

  LineFormatter& formatter() {
    LineFormatter& f = current_formatter();
    f.mode = s.api_mode;
    f.body_type = s.body_type();
    f.text_colour = s.text_colour;
    f.resource = s.rsc;
    f.keywords = s.cover.keywords;
    return f;
  }

  int fail(const std::string& file) {
    qe_dialogA(s.rsc, kCantOpenDialog, file.c_str());
    return kApiBookUnreadable;
  }

  int open() {
    const std::string hlp = find_help_file(path, ".hlp");
    if (hlp.empty()) return fail(path + ".hlp");
    TextLines con;
    if (!read_text_lines(path + ".con", &con)) return fail(path + ".con");
    names = make_api_names(con.lines);
    const IndexResult r = load_topic_index(path, user_index_base(s.user_dir, path), names.names, &index);
    if (r == IndexResult::failed) return fail(hlp);
    sections = std::make_unique<TopicSections>(path, &names.names, &index);
    s.book_dir = path.substr(0, std::min(path.size(), path.find_last_of('/')));
    read_cover_keys(s);
    TextLines classes;
    if (read_text_lines(path + ".cla", &classes))
      for (Text& l : classes.lines) cla.push_back(l.substr(0, l.find(u'\t')));
    for (const Text& n : names.names)
      if (!n.empty()) name_entries.push_back(IndexEntry{Text(), n});
    return 0;
  }

  // Characters of a line that fit the view, by the body font's widths.
  int line_width(const Text& t) const {
    int w = 0;
    for (char16_t c : t) w += c < 256 ? s.widths[c] : s.body_height();
    return w;
  }

  std::vector<Text> pieces(const Text& line, int limit) const {
    std::vector<Text> out;
    Text rest = line;
    while (line_width(rest) >= limit && rest.size() > 2) {
      size_t n = 0;
      int w = 0;
      while (n < rest.size() && w + (rest[n] < 256 ? s.widths[rest[n]] : s.body_height()) < limit) w += rest[n] < 256 ? s.widths[rest[n]] : s.body_height(), ++n;
      n = std::max<size_t>(n, 2);
      const size_t cut = rest.find_last_of(u"\t ,-.;", n - 1);
      const size_t take = cut != Text::npos && cut > 0 ? cut + 1 : n;
      out.push_back(rest.substr(0, take));
      rest = rest.substr(take);
    }
    out.push_back(rest);
    return out;
  }

  int constant_dialog(const Text& name) {
    if (!constants_loaded) {
      constants = load_constants(s.install, &header_path);
      constants_loaded = true;
    }
    const Text* value = constant_value(constants, name);
    if (!value) return -1;
    qe_set_text_unformatedA(kConstantTree, kHeaderPath, shown_header_path(header_path).c_str(), 0);
    qe_set_text_unformatedW(kConstantTree, kConstantName, name.c_str(), 0);
    qe_set_text_unformatedW(kConstantTree, kConstantValue, value->c_str(), 0);
    std::vector<std::string> refs;
    const int i = names.find(name);
    if (i >= 0 && size_t(i) < index.references.size())
      for (uint16_t r : index.references[size_t(i)]) refs.push_back(to_utf8(names.names[r]));
    std::vector<const char*> rows;
    for (const std::string& r : refs) rows.push_back(r.c_str());
    qe_set_listA(kConstantTree, kFunctions, rows.data(), int(rows.size()), 0, nullptr, 1);
    qe_set_handling(kConstantTree, kShow, 1, refs.empty() ? 1 : 0);
    const int window = qe_form_draw(kConstantTree);
    int answer = -1;
    for (;;) {
      const int code = event_code(qe_event());
      Qe_event e{};
      qe_get_event_info(&e);
      if (code == kFunctions || code == kShow) {
        if (refs.empty()) break;
        const int p = code == kFunctions ? e.source_pos : qe_get_pos(kConstantTree, kFunctions);
        if (code == kFunctions && p < 0) continue;
        if (p >= 0 && size_t(p) < refs.size()) {
          search = to_text(refs[size_t(p)]);
          answer = 0;
        }
        break;
      }
      if (code == -2 || code == -8) break;
    }
    qe_form_redraw(window);
    return answer;
  }

  // 1 shown, 0 nothing found, -1 nothing shown.
  int display(const Text& name, bool select) {
    toolbar_state(s, 2);
    std::vector<Text> source;
    Text topic = name;
    if (name == u"README") {
      source = names.names;
      s.api_mode = kModeNames;
    } else if (starts_with(name, u"Klass")) {
      s.api_mode = kModeGroups;
      search = pool_text(kTextClassification);
      if (s.panes == 2) target = kContents;
      if (!groups.empty()) {
        shown = groups;
        set_lines(0, target, shown, 0, 0);
        return 1;
      }
      source = cla;
    } else {
      const std::vector<Text>* lines = nullptr;
      bool error = false;
      if (!sections->section(name, &lines, &error)) {
        if (error) return kApiBookUnreadable;
        return constant_dialog(name);
      }
      s.api_mode = kModeTopic;
      // The topic: the first line with the marker and the name, up to the next marker line.
      size_t first = lines->size();
      for (size_t i = 0; i < lines->size() && first == lines->size(); ++i)
        if ((*lines)[i].find(name + kTopicMarker) != Text::npos) first = i;
      if (first == lines->size()) return constant_dialog(name);
      size_t end = first + 1;
      while (end < lines->size() && (*lines)[end].find(kTopicMarker) == Text::npos) ++end;
      source.assign(lines->begin() + long(first), lines->begin() + long(end));
      search = source.front().substr(0, kSearchLength);
    }
    if (source.empty()) return -1;
    int width = 0, height = 0;
    qe_get_work_area(0, target, &width, &height);
    const int limit = std::max(4 * std::max(1, s.average_width), width - 32);
    LineFormatter& f = formatter();
    f.reset();
    std::vector<Text> out;
    if (s.api_mode == kModeGroups) {
      Text head{u' '};
      head += icon_sequence(s.rsc, 2);
      head += control_sequence(s.body_type() + 2, s.text_colour, 0);
      head += u' ';
      head += pool_text(kTextAbout);
      out.push_back(head);
    }
    int selected = -1;
    for (const Text& line : source) {
      if (s.api_mode == kModeGroups && !ends_with(line, u':')) continue;
      if (line.empty()) {
        out.push_back(Text());
        continue;
      }
      const std::vector<Text> parts = pieces(line, limit);
      for (const Text& p : parts) {
        const int n = int(out.size()) - (s.api_mode == kModeGroups ? 1 : 0);
        const Text* t = s.api_mode == kModeNames ? nullptr : &topic;
        out.push_back(s.api_mode == kModeNames ? f.linked(p, nullptr, parts.size() == 1, false)
                                               : f.format(p, t, n, parts.size() == 1, false));
        if (select && selected < 0) {
          Text plain_line = plain(out.back());
          while (!plain_line.empty() && (plain_line[0] == kHalfSpace || plain_line[0] == u' ')) plain_line.erase(0, 1);
          if (starts_with(plain_line, name) &&
              (plain_line.size() == name.size() || !(std::isalnum(plain_line[name.size()]) || plain_line[name.size()] == u'_')))
            selected = int(out.size()) - 1;
        }
      }
    }
    shown = out;
    if (s.api_mode == kModeGroups) groups = shown;
    qe_set_attr(0, target, 0x2000000, 1);
    qe_set_handling(0, target, 6, 1);
    set_lines(0, target, shown, 0, selected >= 0 ? selected : 0);
    qe_set_attr(0, target, 0x2000000, 0);
    qe_obj_draw(0, target);
    return 1;
  }

  int show_topic(const Text& name, bool select, int to) {
    cover_shown = false;
    target = to;
    if (s.panes == 2 && to == kContents)
      s.api_mode = kModeGroups;
    else if (to == kPageView)
      s.api_mode = kModeTopic;
    if (to == kPageView && s.api_mode == kModeTopic && name != kClassification && !starts_with(name, u"Klass"))
      set_page_view(s, kTextList, -1);
    int r = display(name, select);
    if (r == kApiBookUnreadable) return r;
    if (r == 0) {
      s.api_mode = kModeTopic;
      target = kPageView;
      set_page_view(s, kTextList, -1);
      r = display(search, select);
      if (r == kApiBookUnreadable) return r;
      if (r == 0) return 0;
    }
    if (r == 1 && !walking) {
      history.add(name.substr(0, name.find(u' ')));
      qe_set_handling(0, kBack, 1, history.size() >= 2 && history.can_back() ? 0 : 1);
      qe_set_handling(0, kForward, 1, history.can_forward() ? 0 : 1);
    }
    return r;
  }

  void show_cover() {
    cover_shown = true;
    set_page_view(s, kGraphicBox, -1);
    Text cover;
    if (read_help_text(s.book_dir + "/cover.txt", &cover)) show_page(s, cover, Text(), true, nullptr);
  }

  // The search dialog: the chosen name in `search`, true when one was chosen.
  bool search_dialog(const Text& start) {
    const auto fill = [&](const Text& text) {
      shown_names = filter_index(name_entries, text);
      std::vector<const qe_wchar*> rows;
      for (const IndexEntry& e : shown_names) rows.push_back(e.text.c_str());
      qe_set_listW(kSearchTree, kSearchList, rows.data(), int(rows.size()), 0, nullptr, 1);
    };
    qe_set_text_unformatedW(kSearchTree, kSearchField, start.c_str(), 0);
    fill(start);
    const int window = qe_form_draw(kSearchTree);
    qe_set_keyboard_focus(kSearchTree, kSearchField);
    bool chosen = false;
    for (;;) {
      const int code = event_code(qe_event());
      Qe_event e{};
      qe_get_event_info(&e);
      if (code == -2 || code == -8) break;
      const auto current = [&] {
        const int p = qe_get_pos(kSearchTree, kSearchList);
        return p >= 0 && size_t(p) < shown_names.size() ? shown_names[size_t(p)].text : Text();
      };
      if (code == kSearchField) {
        if (e.button == 13) {
          search = current();
          chosen = !search.empty();
          if (chosen) break;
          continue;
        }
        if (e.button == kDown) {
          qe_set_keyboard_focus(kSearchTree, kSearchList);
          const int p = qe_get_pos(kSearchTree, kSearchList);
          qe_change_listW(kSearchTree, kSearchList, QE_LIST_CHANGE_POS, nullptr, 0, 0, 0, p + 1);
          continue;
        }
        type_into(kSearchTree, kSearchField, e);
        fill(field_text(kSearchTree, kSearchField));
      } else if (code == kSearchList) {
        if (e.source_pos >= 0 && size_t(e.source_pos) < shown_names.size()) {
          search = shown_names[size_t(e.source_pos)].text;
          chosen = true;
          break;
        }
        qe_set_text_unformatedW(kSearchTree, kSearchField, current().c_str(), 0);
      } else if (code == -3) {
        search = current();
        chosen = !search.empty();
        if (chosen) break;
      }
    }
    qe_form_redraw(window);
    if (search.size() > kSearchLength) search.resize(kSearchLength);
    return chosen;
  }

  // Opens or closes the classification group of line `p` of the list.
  void toggle_group(int object, size_t p) {
    if (p >= shown.size()) return;
    Text& line = shown[p];
    size_t icon_at = line.find(kIconMark);
    const int icon = icon_at == Text::npos ? -1 : icon_of(line, icon_at);
    if (icon != 1 && icon != 3) return;
    Text group = plain(line);
    while (!group.empty() && (group[0] == kHalfSpace || group[0] == u' ')) group.erase(0, 1);
    size_t at = cla.size();
    for (size_t i = 0; i < cla.size() && at == cla.size(); ++i)
      if (!group.empty() && cla[i].find(group) != Text::npos) at = i;
    std::vector<Text> members;
    for (size_t i = at + 1; i < cla.size() && cla[i].find(u':') == Text::npos; ++i)
      if (!cla[i].empty()) members.push_back(cla[i]);
    const Text new_icon = icon_sequence(s.rsc, icon == 1 ? 3 : 1);
    line.replace(icon_at, kIconLength, new_icon);
    if (icon == 1) {
      LineFormatter& f = formatter();
      f.mode = kModeGroups;
      std::vector<Text> formatted;
      for (const Text& m : members) formatted.push_back(f.format(m, &kClassification, 1, true, false));
      shown.insert(shown.begin() + long(p) + 1, formatted.begin(), formatted.end());
    } else {
      const size_t n = std::min(members.size(), shown.size() - p - 1);
      shown.erase(shown.begin() + long(p) + 1, shown.begin() + long(p + 1 + n));
    }
    groups = shown;
    set_lines(0, object, shown, std::max(0, int(p) - 1), int(p));
  }

  Text word_at(const Text& line, int column) const {
    Text t = plain(line);
    for (char16_t& c : t)
      if (c == kHalfSpace) c = u' ';
    if (column < 0 || size_t(column) >= t.size() || t[size_t(column)] <= u' ') return Text();
    size_t a = size_t(column), b = size_t(column);
    auto in_word = [](char16_t c) { return std::isalnum(c) || c == u'_'; };
    while (a > 0 && in_word(t[a - 1])) --a;
    while (b < t.size() && in_word(t[b])) ++b;
    return t.substr(a, b - a);
  }

  int activate(int object, const Qe_event& e) {
    const int p = e.source_pos >= 0 ? e.source_pos : qe_get_pos(0, object);
    if (p < 0 || size_t(p) >= shown.size()) return 0;
    const bool click = e.button == kLeft || e.button == kTouch;
    const bool confirm = e.doubleclick == -1 || ((s.api_mode == kModeTopic || s.api_mode == kModeGroups || s.panes == 2) && click);
    const Text& line = shown[size_t(p)];
    Text word;
    if (s.api_mode == kModeTopic && object == kPageView) {
      if (!confirm) return 0;
      word = word_at(line, e.cursor_x1);
      if (names.find(word) < 0) return 0;  // no name: nothing new
    } else if (p == 0 && s.api_mode == kModeGroups && object == kContents) {
      show_cover();
      return 0;
    } else if (line.find(kIconMark) != Text::npos && (e.button == 13 || e.button == 32 || click) &&
               icon_of(line, line.find(kIconMark)) != 2) {
      toggle_group(object, size_t(p));
      return 0;
    } else {
      if (!(e.doubleclick == -1 || e.button == 13 || confirm)) return 0;
      Text t = plain(line);
      for (char16_t& c : t)
        if (c == kHalfSpace) c = u' ';
      size_t end = 0;
      const int start = word_scan(t, 0, &end);
      if (start < 0) return 0;
      word = t.substr(size_t(start), end - size_t(start));
    }
    while (!word.empty() && (word.back() == u',' || word.back() == u';' || word.back() == u':' || word.back() == u'.'))
      word.pop_back();
    if (word.empty()) return 0;
    return show_topic(word, true, kPageView);
  }

  int back() {
    qe_set_keyboard_focus(0, kPageView);
    if (!history.can_back()) {
      walking = true;
      const int r = show_topic(u"Klassifizierung der Befehle", false, s.panes == 2 ? kContents : kPageView);
      walking = false;
      qe_set_handling(0, kBack, 1, 1);
      qe_set_handling(0, kForward, 1, history.empty() ? 1 : 0);
      return r;
    }
    history.back();
    walking = true;
    const int r = show_topic(history.current(), true, kPageView);
    walking = false;
    qe_set_handling(0, kBack, 1, history.can_back() ? 0 : 1);
    qe_set_handling(0, kForward, 1, 0);
    return r;
  }

  int forward() {
    if (!history.can_forward()) return 0;
    qe_set_keyboard_focus(0, kPageView);
    history.forward();
    walking = true;
    const int r = show_topic(history.current(), true, kPageView);
    walking = false;
    qe_set_handling(0, kBack, 1, 0);
    qe_set_handling(0, kForward, 1, history.can_forward() ? 0 : 1);
    return r;
  }

  int search_and_show(const Text& start) {
    if (!search_dialog(start)) return 0;
    const int r = show_topic(search, true, kPageView);
    qe_set_handling(0, kForward, 1, 1);
    return r;
  }

  int leave(int answer) {
    if (answer == kGoBookshelf) {
      if (s.panes == 2) {
        qe_set_attr(0, kContents, 0x2000100, 1);
        qe_set_attr(0, kPageView, 0x2000100, 1);
        organiser_layout(s, 1);
        qe_set_attr(0, kContents, 0x100, 0);
        qe_set_attr(0, kPageView, 0x100, 0);
      }
    } else if (answer == -8) {
      save_settings(s);
    }
    if (answer != kGoBookshelf) {
      for (int c : {s.background, s.text_colour})
        if (c >= 150) qe_free_color(c);
    }
    current_api() = ApiNames{};
    search.clear();
    return answer;
  }

  int loop() {
    for (;;) {
      const int code = wait_for_event(250);
      if (code == kNoEvent || code == -1) continue;
      Qe_event e{};
      qe_get_event_info(&e);
      int r = 0;
      if ((e.button == kCtrlF || e.button == kF3) && code != kSearchField && code != kIndexSearch) {
        r = search_and_show(Text());
      } else {
        switch (code) {
          case kBack: r = back(); break;
          case kForward: r = forward(); break;
          case kContentsButton:
          case -87:
            organiser_layout(s, code == -87 || s.panes == 2 ? 1 : 2);
            if (s.panes == 2) {
              if (s.api_mode == kModeGroups) show_cover();
              if (qe_get_length(0, kContents) < 5) r = show_topic(kClassification, false, kContents);
            }
            break;
          case kFindButton:
          case kSearchButton: r = search_and_show(Text()); break;
          case kOrganiser:
            if (qe_get_pos(0, kOrganiser) == 1 && qe_get_length(0, kIndexList) <= 0) {
              std::vector<const qe_wchar*> rows;
              for (const Text& n : names.names) rows.push_back(n.c_str());
              qe_set_listW(0, kIndexList, rows.data(), int(rows.size()), 0, nullptr, 1);
            }
            break;
          case kIndexList:
            if (e.doubleclick == -1 || e.button == 13 || e.button == 32 || e.button == kTouch || e.button == kLeft) {
              const int p = e.source_pos >= 0 ? e.source_pos : qe_get_pos(0, kIndexList);
              if (p >= 0 && size_t(p) < names.names.size()) {
                qe_set_text_unformatedW(0, kIndexSearch, names.names[size_t(p)].c_str(), 0);
                r = show_topic(names.names[size_t(p)], true, kPageView);
              }
            }
            break;
          case kIndexSearch:
            if (e.button == 13) r = show_topic(field_text(0, kIndexSearch), true, kPageView);
            break;
          case kPageView:
          case kContents: r = activate(code, e); break;
          case kSizeButton:
            next_body_size(s);
            [[fallthrough]];
          case -10:
          case -9:
          case -29: {
            const int link = qe_is_task_redirected();
            if (link > 0 && link < 100000) break;
            if (cover_shown)
              show_cover();
            else if (!history.empty() && (s.api_mode == kModeTopic || s.api_mode == kModeGroups)) {
              walking = true;
              r = show_topic(history.current(), false, target);
              walking = false;
            }
            break;
          }
          case -48: {
            qe_change_obj_size(0, e.object, e.cursor_x1, e.cursor_y1, e.cursor_x2, e.cursor_y2, 0);
            break;
          }
          case kBookshelfButton:
          case kGoBookshelf: return leave(kGoBookshelf);
          case kMenuButton: {
            const int m = run_menu(s);
            if (m == kGoBookshelf) return leave(kGoBookshelf);
            if (m == 3) r = search_and_show(Text());
            break;
          }
          case -8: return leave(-8);
          case -2: return leave(-2);
          default:
            if (e.button == 32 && (e.object == kPageView || e.object == kContents)) r = activate(e.object, e);
            break;
        }
      }
      if (r == kApiBookUnreadable) return r;
    }
  }

  int run() {
    const int opened = open();
    if (opened != 0) return opened;
    s.api_mode = kModeTopic;
    if (s.panes == 1 && std::find(s.args.begin(), s.args.end(), "-i") != s.args.end()) s.panes = 2;
    organiser_layout(s, s.panes);
    set_page_view(s, kTextList, -1);
    apply_fonts(s, s.body_height(), s.body_type(), false);
    int r = 0;
    if (!s.options.expression_given) {
      r = show_topic(kClassification, false, s.panes == 2 ? kContents : kPageView);
      if (s.panes == 2) show_cover();
    } else {
      const Text expression = to_text(s.options.expression);
      if (names.find(expression) >= 0)
        r = show_topic(expression, true, kPageView);
      else
        r = search_and_show(expression);
    }
    if (r == kApiBookUnreadable) return r;
    return loop();
  }
};

}  // namespace

int run_api_viewer(ManualState& state, const std::string& book_path) {
  Viewer v(state, book_path);
  state.book_path = book_path;
  return v.run();
}

}  // namespace qe::manual
