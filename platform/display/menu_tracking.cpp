// An open menu: the bar's titles and the popups under them take the pointer
// and the keys until a choice, Escape or a press elsewhere ends it; and the
// modal track_popup, which keeps dispatching events meanwhile.
#include <algorithm>

#include "platform/message_port.h"

#include "platform/display/menu_impl.h"
#include "platform/version_profile.h"

namespace qe::platform {
namespace {

constexpr int kColorMenu = 4;
constexpr int kColorBtnShadow = 16;

Rgb profile_color(int index) {
  Rgb c{};
  system_color(index, &c);
  return c;
}

bool selectable(const MenuItem& it) {
  return !(it.flags & (menu_flag::kSeparator | menu_flag::kGrayed));
}

int item_at(const std::vector<Rect>& rects, Point local) {
  for (size_t i = 0; i < rects.size(); ++i)
    if (rects[i].contains(local)) return int(i);
  return -1;
}

}  // namespace

bool MenuHost::Impl::start(WindowId w, int title, bool open, bool keyboard) {
  const Strip* s = strip(w);
  if (track || !s || !client || !client->menu_loop(w, true, false)) return false;
  track = Track{w, s->bar, -1, {}, keyboard};
  model.release_capture();  // the menu takes the pointer, as a capture would
  model.backend().grab_menu(w, true);
  select_title(title, open);
  return true;
}

// A key while the menu is open shows the mnemonics from then on.
void MenuHost::Impl::show_cues() {
  if (!track || track->cues) return;
  track->cues = true;
  if (Strip* s = strip(track->owner); s && track->bar != kNoMenu) paint_strip(track->owner, *s);
  for (Level& l : track->levels) paint_level(l);
}

void MenuHost::Impl::select_title(int title, bool open) {
  close_from(0);
  Strip* s = strip(track->owner);
  const Menu* bar = find(track->bar);
  if (!s || !bar) return finish(std::nullopt);
  const int n = int(std::min(bar->items.size(), s->titles.size()));
  if (n == 0) return finish(std::nullopt);
  track->title = (title % n + n) % n;
  paint_strip(track->owner, *s);
  const MenuItem& it = bar->items[size_t(track->title)];
  if (!open) return;
  if (!(it.flags & menu_flag::kPopup)) {
    if (selectable(it)) finish(it.id);  // a title without a popup is a command itself
    return;
  }
  const Rect r = strip_rect(track->owner, *s);
  open_level(it.submenu, s->titles[size_t(track->title)].translated(r.left, r.top), false);
}

// A popup under `anchor` (or beside it), kept on the screen: above the anchor
// when there is no room below, moved left when there is none to the right.
bool MenuHost::Impl::open_level(MenuId m, const Rect& anchor, bool beside) {
  const Menu* menu = find(m);
  if (!menu || menu->items.empty()) return false;
  Level l;
  l.menu = m;
  int32_t width = 0, y = 1;
  for (const MenuItem& it : menu->items) {
    const Size sz = measure(track->owner, m, it, false);
    l.rects.push_back(Rect::from_xywh(1, y, std::max(0, sz.w), std::max(0, sz.h)));
    y += std::max(0, sz.h);
    width = std::max(width, sz.w);
  }
  for (Rect& r : l.rects) r.right = r.left + width;
  const Size size{width + 2, y + 1};
  const Size screen = model.backend().screen().size;
  Point at = beside ? Point{anchor.right, anchor.top} : Point{anchor.left, anchor.bottom};
  if (at.y + size.h > screen.h) at.y = (beside ? anchor.bottom : anchor.top) - size.h;
  if (at.x + size.w > screen.w) at.x = beside ? anchor.left - size.w : screen.w - size.w;
  at = {std::max(at.x, 0), std::max(at.y, 0)};
  l.area = Rect::from_xywh(at.x, at.y, size.w, size.h);
  WindowStyle style;
  style.owner = track->owner;
  style.decoration.frame = FrameKind::None;
  l.window = model.create(l.area, WindowKind::Popup, u"", style);
  if (l.window == kNoWindow) return false;
  model.show(l.window, ShowCommand::ShowNoActivate);
  track->levels.push_back(std::move(l));
  paint_level(track->levels.back());
  return true;
}

void MenuHost::Impl::close_from(size_t level) {
  while (track && track->levels.size() > level) {
    const WindowId w = track->levels.back().window;
    track->levels.pop_back();
    model.destroy(w);
  }
}

// COLOR_MENU with a COLOR_BTNSHADOW border; every item is the owner's drawing.
void MenuHost::Impl::paint_level(Level& l) {
  Canvas* c = model.canvas(l.window);
  const Menu* menu = find(l.menu);
  if (!c || !menu) return;
  c->reset_clip();
  const Rect all = Rect::from_size({int32_t(l.area.width()), int32_t(l.area.height())});
  c->fill_rect(all, profile_color(kColorBtnShadow));
  c->fill_rect({1, 1, all.right - 1, all.bottom - 1}, profile_color(kColorMenu));
  for (size_t i = 0; i < l.rects.size() && i < menu->items.size(); ++i)
    draw(track->owner, l.menu, menu->items[i], *c, l.rects[i], int(i) == l.hot ? item_state::kSelected : 0);
  model.validate(l.window, nullptr);  // drawn here: no Paint for the owner's sink
}

void MenuHost::Impl::set_hot(Level& l, int hot) {
  const Menu* menu = find(l.menu);
  Canvas* c = model.canvas(l.window);
  if (hot == l.hot || !menu || !c) return;
  const int old = l.hot;
  l.hot = hot;
  for (int i : {old, hot})
    if (i >= 0 && size_t(i) < l.rects.size() && size_t(i) < menu->items.size())
      draw(track->owner, l.menu, menu->items[size_t(i)], *c, l.rects[size_t(i)],
           i == hot ? item_state::kSelected : 0);
}

// Return, a release or an Execute on an item: its popup opens, or it is chosen.
void MenuHost::Impl::activate_item(size_t level, int index) {
  Level& l = track->levels[level];
  const Menu* menu = find(l.menu);
  if (!menu || index < 0 || size_t(index) >= menu->items.size()) return;
  const MenuItem it = menu->items[size_t(index)];
  if (!selectable(it)) return;
  set_hot(l, index);
  if (!(it.flags & menu_flag::kPopup)) return finish(it.id);
  close_from(level + 1);
  const Rect r = track->levels[level].rects[size_t(index)].translated(l.area.left, l.area.top);
  open_level(it.submenu, r, true);
}

// Windows' order: the leave of the menu loop, then the command.
void MenuHost::Impl::finish(std::optional<uint32_t> chosen) {
  if (!track) return;
  const Track t = *track;
  close_from(0);
  track.reset();
  model.backend().grab_menu(t.owner, false);
  if (Strip* s = strip(t.owner)) paint_strip(t.owner, *s);
  if (modal) modal = false, modal_chosen = chosen.has_value();
  const bool alive = model.client_rect(t.owner).has_value();
  if (client && alive) client->menu_loop(t.owner, false, t.bar == kNoMenu);
  if (chosen && alive) {
    Event e;
    e.type = EventType::MenuCommand;
    e.window = t.owner;
    e.command = *chosen;
    model.queue_event(e);
  }
  model.flush();
}

// ---------------------------------------------------------------------------
// Input while a menu is open, and the presses and keys that open one.

bool MenuHost::Impl::on_pointer(Point p, int what, MouseButton b) {
  if (!track) {
    if (what == 2 && swallow_release) {
      swallow_release = false;
      return true;
    }
    if (what == 2 || (what == 1 && b != MouseButton::Left) || model.capture() != kNoWindow) return false;
    // Only a point on some strip needs the (dearer) look at the stack.
    const bool on_a_strip = std::any_of(strips.begin(), strips.end(), [&](const auto& e) {
      return strip_rect(e.first, e.second).contains(p);
    });
    const WindowHit hit = on_a_strip ? model.window_at(p) : WindowHit{};
    Strip* s = hit.kind == HitKind::Own ? strip(WindowId(hit.window)) : nullptr;
    const Rect r = s ? strip_rect(hit.window, *s) : Rect{};
    const int title = s ? item_at(s->titles, {p.x - r.left, p.y - r.top}) : -1;
    if (what == 0 || !s || !s->track_left || title < 0) {
      set_hover(hit.window, title);
      return false;
    }
    swallow_release = true;
    start(hit.window, title, true, false);
    return true;
  }
  // The release of the press that opened the menus reaches the tracker: it
  // is not owed to anyone any more.
  if (what == 2) swallow_release = false;
  for (size_t i = track->levels.size(); i-- > 0;) {
    Level& l = track->levels[i];
    if (!l.area.contains(p)) continue;
    const int index = item_at(l.rects, {p.x - l.area.left, p.y - l.area.top});
    const Menu* menu = find(l.menu);
    const bool usable = menu && index >= 0 && size_t(index) < menu->items.size() &&
                        selectable(menu->items[size_t(index)]);
    if (what == 2 && usable) activate_item(i, index);
    else if (what != 2) {
      if (usable && index != l.hot) close_from(i + 1);
      set_hot(track->levels[i], usable ? index : -1);
    }
    return true;
  }
  if (Strip* s = strip(track->owner); s && track->bar != kNoMenu) {
    const Rect r = strip_rect(track->owner, *s);
    const int title = r.contains(p) ? item_at(s->titles, {p.x - r.left, p.y - r.top}) : -1;
    if (title >= 0) {
      if (what == 1 && title == track->title && !track->levels.empty()) finish(std::nullopt);
      else if (title != track->title && (what == 1 || !track->levels.empty())) select_title(title, true);
      else if (what == 1) select_title(title, true);
      if (what == 1) swallow_release = true;
      return true;
    }
  }
  if (what == 1) {
    finish(std::nullopt);  // a press elsewhere closes the menus and reaches no window
    swallow_release = true;
  }
  return true;
}

bool MenuHost::Impl::on_key(uint32_t key, bool down) {
  // Keys pressed for the menu have their releases taken too.
  const auto held = std::find(menu_keys.begin(), menu_keys.end(), key);
  if (!down && held != menu_keys.end()) {
    menu_keys.erase(held);
    return true;
  }
  if (track && down && held == menu_keys.end()) menu_keys.push_back(key);
  if (!track) {
    const bool alt = key == vk::kMenu || key == vk::kLMenu || key == vk::kRMenu;
    if (down) {
      alt_alone = alt;
      if (key != vk::kF1 + 9) return false;
    } else if (!alt || !alt_alone) {
      return false;
    }
    alt_alone = false;
    WindowId w = model.focus();
    if (!strip(w)) w = model.active();
    if (!start(w, 0, false, true) || !down) return false;  // Alt's release still reaches the window
    menu_keys.push_back(key);  // F10 is the menu's
    return true;
  }
  if (!down) return true;
  show_cues();
  const bool in_bar = track->bar != kNoMenu;
  Level* l = track->levels.empty() ? nullptr : &track->levels.back();
  const Menu* menu = l ? find(l->menu) : nullptr;
  switch (key) {
    case vk::kEscape:
      if (!l || (!in_bar && track->levels.size() == 1)) finish(std::nullopt);
      else close_from(track->levels.size() - 1);
      break;
    case vk::kUp:
    case vk::kDown: {
      if (!l) {
        if (in_bar) select_title(track->title, true);
        break;
      }
      const int n = int(menu->items.size()), step = key == vk::kDown ? 1 : -1;
      for (int i = 1, at = l->hot < 0 && step < 0 ? 0 : l->hot; i <= n; ++i) {
        const int k = ((at + step * i) % n + n) % n;
        if (selectable(menu->items[size_t(k)])) {
          set_hot(*l, k);
          break;
        }
      }
      break;
    }
    case vk::kLeft:
    case vk::kRight: {
      const bool right = key == vk::kRight;
      if (right && l && l->hot >= 0 && (menu->items[size_t(l->hot)].flags & menu_flag::kPopup))
        activate_item(track->levels.size() - 1, l->hot);
      else if (!right && track->levels.size() > 1) close_from(track->levels.size() - 1);
      else if (in_bar) select_title(track->title + (right ? 1 : -1), l != nullptr);
      break;
    }
    case vk::kReturn:
      if (l && l->hot >= 0) activate_item(track->levels.size() - 1, l->hot);
      else if (!l && in_bar) select_title(track->title, true);
      break;
    default: break;
  }
  return true;
}

// A typed character goes to menu_char: the open popup's, else the bar's
// (with Alt, or while the bar is selected).
bool MenuHost::Impl::on_text(std::u16string_view text, bool alt) {
  if (!client) return false;
  if (!track) {
    if (!alt) return false;
    WindowId w = model.focus();
    if (!strip(w)) w = model.active();
    const Strip* s = strip(w);
    if (!s) return false;
    bool taken = false;
    for (char16_t c : text) {
      const MenuCharAnswer a = client->menu_char(w, s->bar, c);
      if (a.action == MenuCharAction::Execute || a.action == MenuCharAction::Select)
        taken = start(w, int(a.index), a.action == MenuCharAction::Execute, true) || taken;
      else if (a.action == MenuCharAction::Close)
        taken = true;  // the owner took the character itself
      if (track) break;
    }
    return taken;
  }
  show_cues();
  for (char16_t c : text) {
    if (!track) break;
    const bool in_popup = !track->levels.empty();
    const MenuId m = in_popup ? track->levels.back().menu : track->bar;
    const MenuCharAnswer a = client->menu_char(track->owner, m, c);
    if (!track) break;
    const int index = int(a.index);
    switch (a.action) {
      case MenuCharAction::Close: finish(std::nullopt); break;
      case MenuCharAction::Execute:
        if (in_popup) activate_item(track->levels.size() - 1, index);
        else select_title(index, true);
        break;
      case MenuCharAction::Select:
        if (in_popup) set_hot(track->levels.back(), index);
        else select_title(index, false);
        break;
      case MenuCharAction::Ignore: break;
    }
  }
  return true;
}

void MenuHost::Impl::on_destroyed(WindowId w) {
  if (track) {
    bool ours = track->owner == w;
    for (const Level& l : track->levels) ours = ours || l.window == w;
    // A popup destroyed from outside must not be destroyed again.
    if (ours && track->owner != w)
      std::erase_if(track->levels, [&](const Level& l) { return l.window == w; });
    if (ours) finish(std::nullopt);
  }
  if (hot_window == w) hot_window = kNoWindow, hot_title = -1;
  if (strip(w)) {
    const Rect gone = strip_rect(w, *strip(w));
    strips.erase(w);
    model.backend().present_strip(w, gone, nullptr, Region(gone));
  }
}

// ---------------------------------------------------------------------------

bool MenuHost::track_popup(MenuId popup, Point screen, WindowId owner, EventSink& sink) {
  Impl& d = *impl_;
  const Impl::Menu* menu = d.find(popup);
  if (d.track || !menu || menu->bar || menu->items.empty() || !d.client || !d.model.client_rect(owner))
    return false;
  if (!d.client->menu_loop(owner, true, true)) return false;
  d.track = Impl::Track{owner, kNoMenu, -1, {}, false};
  d.model.release_capture();
  d.model.backend().grab_menu(owner, true);
  d.modal = true;
  d.modal_chosen = false;
  if (!d.open_level(popup, Rect{screen.x, screen.y, screen.x, screen.y}, false)) d.finish(std::nullopt);
  // The port's waits must end for the display's input too.
  if (d.model.backend().fd() >= 0) watch_fd(d.model.backend().fd());
  d.model.flush();
  while (d.track) {
    int n = d.model.deliver_events(sink);
    for (Message m; d.track && peek_message(&m); ++n) {
      Event e;
      e.type = EventType::PortMessage;
      e.window = m.window;
      e.message = m;
      sink.on_event(e);
    }
    d.model.deliver_paints(sink);
    d.model.flush();
    if (!d.track || n > 0 || d.model.events_pending()) continue;
    Message m;
    const Wait w = wait_message(&m, -1);
    if (w == Wait::Error) {
      d.finish(std::nullopt);
    } else if (w == Wait::Message) {
      Event e;
      e.type = EventType::PortMessage;
      e.window = m.window;
      e.message = m;
      sink.on_event(e);
    }
  }
  // The command was queued after the loop's leave: it goes out before we return.
  d.model.deliver_events(sink);
  return d.modal_chosen;
}

// The model's side.
bool MenuHost::intercept_pointer(Point p, int what, MouseButton b) { return impl_->on_pointer(p, what, b); }
bool MenuHost::intercept_key(uint32_t key, bool down) { return impl_->on_key(key, down); }
bool MenuHost::intercept_text(std::u16string_view text, bool alt) { return impl_->on_text(text, alt); }
void MenuHost::window_destroyed(WindowId w) { impl_->on_destroyed(w); }
void MenuHost::pointer_left(WindowId w) {
  if (impl_->hot_window == w) impl_->set_hover(kNoWindow, -1);
}
// The screen is gone: an open menu ends, and a modal track_popup returns.
void MenuHost::session_ended() { impl_->finish(std::nullopt); }

}  // namespace qe::platform
