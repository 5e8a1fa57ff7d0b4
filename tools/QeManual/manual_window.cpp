// The operations the manual's activities share on its main window.
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "library/Sarvint9.h"
#include "library/objects/caption_text.h"
#include "library/objects/lists.h"
#include "library/objects/object_desc.h"
#include "library/vectors/graphic.h"
#include "tools/QeManual/manual_app.h"

extern char** environ;

namespace qe::manual {
namespace {

constexpr int kStopDrawing = 0x2000000;
constexpr int kDisabled = 1;  // handling bit

bool get_desc(int tree, int object, qe::Object* o) { return qe_get_obj_desc(tree, object, o) >= 0; }

void enable(int object, bool on) {
  const bool now = !(qe_get_handling(0, object) & kDisabled);
  if (now != on) qe_set_handling(0, object, kDisabled, on ? 0 : 1);
}

}  // namespace

LayoutEnv ManualState::env() const {
  LayoutEnv e;
  e.metrics = metrics.get();
  e.fonts = fonts;
  e.keywords = cover.keywords;
  e.wrap_pixels = options.wrap_pixels;
  e.book_dir = book_dir;
  e.install_dir = install;
  e.resource = rsc;
  e.text_colour = text_colour;
  return e;
}

void read_page_colours(ManualState& s) {
  const int bg = qe_get_color(-2, 275);
  const int fg = qe_get_color(-2, 285);
  s.background = bg >= 0 ? bg : 15;
  s.text_colour = fg >= 0 ? fg : 0;
}

void set_page_view(ManualState& s, int type, int colour) {
  qe::Object o{};
  if (type == kTextList && s.view_type == kTextList) {
    qe_set_handling(0, kPageView, 6, 1);
    qe_set_attr(0, kPageView, 0x80, 0);
  } else {
    qe_change_typ(0, kPageView, type);
    if (get_desc(0, kPageView, &o)) {
      if (type == kTextList) {
        o.handle |= 0xF;
        o.attr &= ~0x80u;
      } else {
        o.handle &= ~0x4000000u;
        o.handle |= 9;
      }
      o.color = uint8_t(colour == -1 ? s.background : colour);
      qe_set_obj_desc(0, kPageView, &o);
    }
  }
  if (get_desc(0, kPageView, &o)) {
    o.color = uint8_t(colour == -1 ? s.background : colour);
    qe_set_obj_desc(0, kPageView, &o);
  }
  s.view_type = type;
}

void toolbar_state(ManualState& s, int mode) {
  static const bool kOn[4][4] = {{false, false, false, false}, {true, false, false, true}, {true, true, true, true},
                                 {true, false, true, true}};
  if (mode < 0 || mode > 3) return;
  const int objects[4] = {kContentsButton, kSearchButton, kSizeButton, kBookshelfButton};
  for (int i = 0; i < 4; ++i) enable(objects[i], kOn[mode][i]);
  if (mode == 0) {
    enable(kBack, false);
    enable(kForward, false);
  }
  s.toolbar_mode = mode;
}

void renew_widths(ManualState& s) {
  uint8_t metric[304] = {};
  if (qe_get_font_metric(s.body_height(), s.body_type(), metric) >= 0) {
    std::memcpy(s.widths, metric + 48, 256);
    std::memcpy(&s.average_width, metric + 12, 4);
  }
}

void apply_fonts(ManualState& s, int height, int type, bool keep_drawing) {
  s.fonts = FontTable::from_body(height, type);
  qe_set_attr(0, kPageView, kStopDrawing, 1);
  if (s.view_type == kGraphicBox && s.api_mode == 3) s.api_mode = 2;
  if (s.panes == 1 && s.view_type == kTextList && (s.api_mode == 3 || s.api_mode == 0))
    qe_set_line_distance(0, kPageView, 0, 6);
  if (s.view_type == kTextList) qe_set_obj_font(0, kPageView, height, type);
  if (!keep_drawing) qe_set_attr(0, kPageView, kStopDrawing, 0);
}

void organiser_layout(ManualState& s, int panes) {
  qe::Object view{}, card{}, divider{};
  if (!get_desc(0, kPageView, &view) || !get_desc(0, kOrganiser, &card) || !get_desc(0, kDivider, &divider)) return;
  if (s.organiser_gap < 0) {
    s.organiser_gap = view.x - divider.x;
    s.organiser_left = card.x;
  }
  qe_set_elements(0, kOrganiser, 2, 1);
  const int right = view.x + view.width;
  if (panes == 1) {
    qe_set_attr(0, kOrganiser, 0x100, 1);
    qe_set_attr(0, kDivider, 0x100, 1);
    qe_set_handling(0, kDivider, 1, 0);
    view.x = s.organiser_left;
  } else {
    qe_set_attr(0, kOrganiser, 0x100, 0);
    qe_set_attr(0, kDivider, 0x100, 0);
    qe_set_handling(0, kDivider, 1, 1);
    view.x = divider.x + s.organiser_gap;
  }
  qe::Object fresh{};
  if (get_desc(0, kPageView, &fresh)) {
    fresh.x = view.x;
    fresh.width = std::max(1, right - view.x);
    qe_set_obj_desc(0, kPageView, &fresh);
  }
  s.panes = panes;
  if (s.window_open) qe_obj_draw(0, -1);
}

int event_code(int code) { return code >= 0x8000 && code <= 0xFFFF ? int(int16_t(code)) : code; }

int wait_for_event(int timeout_ms) {
  const uint32_t start = qe_get_ticks();
  for (;;) {
    const int code = qe_check_event();
    if (code != -1) return event_code(code);
    if (qe_get_ticks() - start >= uint32_t(timeout_ms)) return kNoEvent;
    qe_tsleep(30);
  }
}

void open_window(ManualState& s) {
  if (s.window_open) return;
  s.window = qe_form_draw(0);
  s.window_open = true;
}

int show_page(ManualState& s, const Text& text, const Text& section, bool force,
              const std::vector<BundleEntry>* bundle) {
  read_page_colours(s);
  if (s.panes == 1) {
    s.api_mode = 2;
    force = true;
  }
  qe_set_elements(0, kPageView, 0xE00, 0);
  int width = 0, height = 0;
  qe_get_work_area(0, kPageView, &width, &height);
  int type = 0, wx = 0, wy = 0, ww = 0, wh = 0, vx = 0, vy = 0, vw = 0, vh = 0;
  // A text list has no view to read: the page starts at its top.
  if (s.view_type == kGraphicBox) qe_get_g_view(0, kPageView, &type, &wx, &wy, &ww, &wh, &vx, &vy, &vw, &vh);
  if (section == u"refresh") set_page_view(s, kGraphicBox, -1);
  LayoutRequest r;
  r.text = &text;
  r.section = section;
  r.force = force;
  r.bundle = bundle;
  r.view_width = width;
  r.view_height = height;
  r.top = vy;
  const LayoutEnv env = s.env();
  const int lowest = s.layout.lay_out(r, env);
  if (lowest == 0) return 0;
  if (section != u"refresh" && !s.walking_history && s.api_mode == 2 && s.history.add(section) &&
      s.history.size() >= 2) {
    qe_set_handling(0, kBack, 1, 0);
    qe_set_handling(0, kForward, 1, 1);
  }
  if (!s.layout.caption().empty()) qe::set_caption_text(0, -1, s.layout.caption());
  // Over a slow link the page is drawn as it comes.
  const int link = qe_is_task_redirected();
  const bool suspend = !(link > 0 && link < 100000);
  if (suspend) qe_set_attr(0, kPageView, kStopDrawing, 1);
  set_page_view(s, kGraphicBox, -1);
  const int page_w = s.layout.page_width();
  qe_set_elements(0, kPageView, 0x1C0, -lowest > height ? 1 : 0);
  qe_set_elements(0, kPageView, 0xE00, page_w > width ? 1 : 0);
  qe_set_attr(0, kPageView, 0x80, 1);
  qe_get_work_area(0, kPageView, &width, &height);
  qe_set_g_view(0, kPageView, 1, 0, lowest, std::max(page_w, width), -lowest, 0, s.layout.top(), width, height);
  const auto& elements = s.layout.elements();
  qe_set_g_obj(0, kPageView, elements.data(), int(elements.size()));
  int colour = s.background;
  if (s.layout.background_rgb() >= 0) {
    const int rgb = s.layout.background_rgb();
    const int c = qe_alloc_color((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
    if (c >= 0) colour = c;
  }
  qe_set_color(0, kPageView, colour);
  if (suspend) {
    qe_set_attr(0, kPageView, kStopDrawing, 0);
    qe_obj_draw(0, kPageView);
  }
  return lowest;
}

void read_cover_keys(ManualState& s) {
  Text cover;
  s.cover = CoverKeys{};
  if (read_help_text(s.book_dir + "/cover.txt", &cover)) s.cover = parse_cover_keys(cover);
  if (!s.cover.caption.empty()) qe::set_caption_text(0, -1, s.cover.caption);
}

void start_copy(const std::vector<std::string>& args) {
  std::vector<std::string> argv{"QeManual"};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<std::string> env;
  for (char** e = environ; e && *e; ++e) env.emplace_back(*e);
  spawn_detached(argv, env, "");
  // Events meant for the copy's first moments are not ours.
  const uint32_t start = qe_get_ticks();
  while (qe_get_ticks() - start < 500) {
    if (qe_check_event() == -1) qe_tsleep(10);
  }
}

void save_settings(ManualState& s) {
  Settings& st = s.settings;
  st.font_height = s.body_height();
  st.font_type = s.body_type();
  int x = 0, y = 0, w = 0, h = 0;
  const int r = qe_get_size_of(s.window, &x, &y, &w, &h);
  st.window_x = x, st.window_y = y, st.window_width = w, st.window_height = h;
  st.window_maximized = r == -9 ? 1 : 0;
  st.windows = s.panes;
  write_settings(s.user_dir + "/QeManual.mem", st);
}

Text pool_text(int id) {
  qe_wchar buffer[512] = {};
  qe_get_textW(-2, id, buffer, -1);
  return Text(buffer);
}

int font_dialog(ManualState& s) {
  qe_set_pos(kFontTree, kSize, size_position(s.body_height()));
  qe_set_pos(kFontTree, kFamily, family_position(s.body_type()));
  const int window = qe_form_draw(kFontTree);
  int code = 0;
  for (;;) {
    code = event_code(qe_event());
    if (code == -2 || code == -3 || code == -8) break;
  }
  qe_form_redraw(window);
  if (code != -3) return 0;
  const int size = qe_get_pvalue(kFontTree, kSize, -1);
  const int type = family_type(qe_get_pos(kFontTree, kFamily));
  qe_set_attr(0, kPageView, kStopDrawing, 1);
  qe_set_attr(0, kContents, kStopDrawing, 1);
  apply_fonts(s, size > 0 ? size : s.body_height(), type, false);
  qe_set_attr(0, kContents, kStopDrawing, 0);
  renew_widths(s);
  return -10;
}

int run_menu(ManualState& s) {
  qe::Object o{};
  qe_get_obj_desc(0, kMenuButton, &o);
  int x = 0, y = 0, w = 0, h = 0;
  qe_get_obj_size(0, kMenuButton, &x, &y, &w, &h);
  const MenuRows rows = menu_rows(s.bookshelf_shown, s.options.no_homepage);
  const auto entry = [](int id, bool on) {
    Text t = pool_text(id);
    if (!on) t.insert(t.begin(), char16_t(1));
    return t;
  };
  const Text bookshelf = entry(kTextBookshelf, rows.bookshelf), open = entry(kTextOpenBook, rows.open),
             search = entry(kTextSearch, rows.search), font = entry(kTextFont, rows.font),
             version = entry(kTextAbout, rows.version);
  const int choice = qe_popupW(8, x, y + h, 0, bookshelf.c_str(), open.c_str(), nullptr, search.c_str(), nullptr,
                               font.c_str(), nullptr, version.c_str());
  switch (choice) {
    case 0:
      return rows.bookshelf ? kGoBookshelf : 0;
    case 1: {
      if (!rows.open) return 0;
      std::vector<char> chosen(2000, '\0');
      const std::string dir = s.install + "/Help";
      if (qe_fselA(nullptr, dir.c_str(), "*.hlp", 1, chosen.data(), 0) != 0 && chosen[0]) start_copy({chosen.data()});
      return 0;
    }
    case 3:
      return rows.search ? 3 : 0;
    case 5:
      return rows.font ? font_dialog(s) : 0;
    case 7:
      qe_version_dialog("Sarvint9 Manual", u"Version 7.4.06 Rev 45", kDate, s.rsc, -3, kIconBook);
      return 0;
    default:
      return 0;
  }
}

int focus_callback(Qe_event* e, intptr_t, void*, int32_t) {
  const int leaving = e->object, wanted = e->dest_name, key = e->button;
  int target = wanted;
  if (leaving == kPageView && wanted == kOrganiser) {
    if (qe_get_pos(0, kOrganiser) == 0) {
      target = kContents;
    } else {
      target = qe_get_length(0, kIndexList) < 2 ? kIndexSearch : kIndexList;
    }
  } else if (leaving == kContents && (key == 29 || key == 9)) {
    target = key == 29 ? kOrganiser : kPageView;
  } else if (leaving == kIndexSearch && (key == 29 || key == 9)) {
    target = key == 29 ? kOrganiser : kIndexList;
  } else if (leaving == kIndexList && (key == 29 || key == 9)) {
    target = key == 9 ? kPageView : kIndexSearch;
  }
  qe_set_keyboard_focus(0, target);
  return 0;
}

void next_body_size(ManualState& s) {
  apply_fonts(s, next_font_size(s.body_height()), s.body_type(), false);
  renew_widths(s);
}

}  // namespace qe::manual
