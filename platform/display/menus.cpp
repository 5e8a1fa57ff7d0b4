// Menus and bar strips: the menus' items, a bar attached above a window's
// client area, its layout at the owner's measured sizes and its drawing.
#include <algorithm>

#include "platform/display/menu_impl.h"
#include "platform/version_profile.h"

namespace qe::platform {
namespace {

constexpr int kColorMenuBar = 30;
constexpr int kSmCyMenu = 15;

Rgb profile_color(int index) {
  Rgb c{};
  system_color(index, &c);
  return c;
}

}  // namespace

void MenuHost::Impl::draw(WindowId w, MenuId m, const MenuItem& it, Canvas& c, const Rect& r,
                          uint32_t states) {
  if (!client) return;
  if (it.flags & menu_flag::kGrayed) states |= item_state::kGrayed;
  if (it.flags & menu_flag::kChecked) states |= item_state::kChecked;
  // Mnemonics are underlined only once the keyboard is steering the menu.
  if (!track || !track->cues) states |= item_state::kNoAccel;
  c.set_clip(r);
  client->draw_item(w, m, it.id, c, r, states);
  c.reset_clip();
}

Rect MenuHost::Impl::strip_rect(WindowId w, const Strip& s) const {
  const Rect client = model.client_rect(w).value_or(Rect{});
  return {client.left, client.top - s.height, client.right, client.top};
}

// Titles left to right at their measured sizes, in rows as wide as the
// client area; a row is as high as its highest title (SM_CYMENU without any).
void MenuHost::Impl::lay_out(WindowId w, Strip& s) {
  const Menu* bar = find(s.bar);
  const int32_t width = int32_t(model.client_rect(w).value_or(Rect{}).width());
  s.titles.clear();
  int32_t x = 0, y = 0, row = 0;
  size_t first = 0;  // the current row's first title
  auto end_row = [&] {
    for (size_t i = first; i < s.titles.size(); ++i) s.titles[i].bottom = y + row;
    first = s.titles.size();
    y += row, x = 0, row = 0;
  };
  for (const MenuItem& it : bar ? bar->items : std::vector<MenuItem>{}) {
    const Size sz = measure(w, s.bar, it, true);
    const int32_t iw = std::clamp(sz.w, 0, 4096), ih = std::clamp(sz.h, 0, 1024);
    if (x > 0 && x + iw > width) end_row();
    s.titles.push_back(Rect::from_xywh(x, y, iw, ih));
    x += iw;
    row = std::max(row, ih);
  }
  end_row();
  const int32_t height = s.titles.empty() ? system_metric(kSmCyMenu) : y;
  s.height = std::clamp(height, 1, 1024);
  if (!s.store || s.store->width() != width || s.store->height() != s.height) {
    s.store = Surface::create(model.backend().store_format(), {std::max(width, 1), s.height});
    if (s.store && s.store->format() == PixelFormat::Index8)
      s.store->set_palette(model.system_palette().colors());
    s.canvas = s.store ? std::make_unique<Canvas>(*s.store) : nullptr;
  }
}

void MenuHost::Impl::paint_strip(WindowId w, Strip& s) {
  if (!s.canvas) return;
  s.canvas->reset_clip();
  s.canvas->fill_rect(s.store->bounds(), profile_color(kColorMenuBar));
  const Menu* bar = find(s.bar);
  const size_t n = bar ? std::min(bar->items.size(), s.titles.size()) : 0;
  for (size_t i = 0; i < n; ++i) {
    uint32_t states = 0;
    if (track && track->owner == w && track->title == int(i)) states = item_state::kSelected;
    else if (!track && hot_window == w && hot_title == int(i)) states = item_state::kHotLight;
    draw(w, s.bar, bar->items[i], *s.canvas, s.titles[i], states);
  }
  s.store->mark_damage(s.store->bounds());
}

// A strip of another height uncovers or covers what was above it.
void MenuHost::Impl::relayout(WindowId w, Strip& s) {
  const int32_t before = s.height;
  lay_out(w, s);
  paint_strip(w, s);
  if (before > s.height) {
    const Rect r = model.client_rect(w).value_or(Rect{});
    const Rect gone{r.left, r.top - before, r.right, r.top - s.height};
    model.backend().present_strip(w, gone, nullptr, Region(gone));
  }
}

// The title under the pointer outside tracking, drawn HotLight.
void MenuHost::Impl::set_hover(WindowId w, int title) {
  if (w == hot_window && title == hot_title) return;
  const WindowId old = hot_window;
  hot_window = title >= 0 ? w : kNoWindow;
  hot_title = title >= 0 ? title : -1;
  for (WindowId x : {old, hot_window})
    if (Strip* s = strip(x)) paint_strip(x, *s);
}

void MenuHost::Impl::detach(WindowId w) {
  Strip* s = strip(w);
  if (!s) return;
  if (track && track->owner == w) finish(std::nullopt);
  if (hot_window == w) hot_window = kNoWindow, hot_title = -1;
  const Rect gone = strip_rect(w, *s);
  strips.erase(w);
  model.backend().present_strip(w, gone, nullptr, Region(gone));
}

// ---------------------------------------------------------------------------

MenuHost::MenuHost(WindowModel& model) : impl_(std::make_unique<Impl>(model)) {}
MenuHost::~MenuHost() = default;

void MenuHost::set_client(MenuClient* client) { impl_->client = client; }

MenuId MenuHost::create_bar() {
  const MenuId m = impl_->next_id++;
  impl_->menus[m].bar = true;
  return m;
}

MenuId MenuHost::create_popup() {
  const MenuId m = impl_->next_id++;
  impl_->menus[m].bar = false;
  return m;
}

bool MenuHost::destroy(MenuId m) {
  Impl::Menu* menu = impl_->find(m);
  if (!menu) return false;
  if (impl_->track) {
    bool open = impl_->track->bar == m;
    for (const auto& l : impl_->track->levels) open = open || l.menu == m;
    if (open) impl_->finish(std::nullopt);
  }
  for (auto it = impl_->strips.begin(); it != impl_->strips.end(); ++it)
    if (it->second.bar == m) {
      impl_->detach(it->first);
      break;
    }
  const std::vector<MenuItem> items = std::move(menu->items);
  impl_->menus.erase(m);
  for (const MenuItem& it : items)
    if ((it.flags & menu_flag::kPopup) && it.submenu != m) destroy(it.submenu);
  return true;
}

// A submenu must be a popup that exists, and not the menu itself.
bool MenuHost::Impl::valid_item(MenuId m, const MenuItem& item) {
  if (!(item.flags & menu_flag::kPopup)) return true;
  const Menu* sub = find(item.submenu);
  return sub && !sub->bar && item.submenu != m;
}

bool MenuHost::append(MenuId m, const MenuItem& item) {
  Impl::Menu* menu = impl_->find(m);
  if (!menu || !impl_->valid_item(m, item)) return false;
  menu->items.push_back(item);
  return true;
}

bool MenuHost::insert(MenuId m, uint32_t position, const MenuItem& item) {
  Impl::Menu* menu = impl_->find(m);
  if (!menu || position > menu->items.size() || !impl_->valid_item(m, item)) return false;
  menu->items.insert(menu->items.begin() + position, item);
  return true;
}

bool MenuHost::modify(MenuId m, uint32_t position, const MenuItem& item) {
  Impl::Menu* menu = impl_->find(m);
  if (!menu || position >= menu->items.size() || !impl_->valid_item(m, item)) return false;
  menu->items[position] = item;
  return true;
}

bool MenuHost::remove_by_id(MenuId m, uint32_t id) {
  Impl::Menu* menu = impl_->find(m);
  if (!menu) return false;
  auto it = std::find_if(menu->items.begin(), menu->items.end(), [&](const MenuItem& i) { return i.id == id; });
  if (it == menu->items.end()) return false;
  menu->items.erase(it);
  return true;
}

bool MenuHost::remove_at(MenuId m, uint32_t position) {
  Impl::Menu* menu = impl_->find(m);
  if (!menu || position >= menu->items.size()) return false;
  menu->items.erase(menu->items.begin() + position);
  return true;
}

std::optional<uint32_t> MenuHost::count(MenuId m) const {
  const Impl::Menu* menu = impl_->find(m);
  if (!menu) return std::nullopt;
  return uint32_t(menu->items.size());
}

bool MenuHost::attach_bar(WindowId w, MenuId bar) {
  if (!impl_->model.client_rect(w)) return false;
  if (bar != kNoMenu) {
    const Impl::Menu* menu = impl_->find(bar);
    if (!menu || !menu->bar) return false;
    for (const auto& [owner, s] : impl_->strips)
      if (s.bar == bar && owner != w) return false;  // one window per bar
  }
  impl_->detach(w);
  if (bar == kNoMenu) return true;
  Impl::Strip& s = impl_->strips[w];
  s.bar = bar;
  impl_->lay_out(w, s);
  impl_->paint_strip(w, s);
  impl_->model.flush();
  return true;
}

MenuId MenuHost::bar_of(WindowId w) const {
  const Impl::Strip* s = impl_->strip(w);
  return s ? s->bar : kNoMenu;
}

std::optional<Rect> MenuHost::bar_item_rect(WindowId w, uint32_t position) const {
  const Impl::Strip* s = impl_->strip(w);
  const Impl::Menu* bar = s ? impl_->find(s->bar) : nullptr;
  if (!bar || position >= std::min(bar->items.size(), s->titles.size())) return std::nullopt;
  const Rect strip = impl_->strip_rect(w, *s);
  return s->titles[position].translated(strip.left, strip.top);
}

bool MenuHost::redraw_bar(WindowId w) {
  Impl::Strip* s = impl_->strip(w);
  if (!s) return false;
  impl_->relayout(w, *s);
  impl_->model.flush();
  return true;
}

bool MenuHost::set_bar_tracking(WindowId w, bool on) {
  Impl::Strip* s = impl_->strip(w);
  if (!s) return false;
  s->track_left = on;
  return true;
}

bool MenuHost::tracking() const { return impl_->track.has_value(); }

int32_t MenuHost::strip_height(WindowId w) const {
  const Impl::Strip* s = impl_->strip(w);
  return s ? s->height : 0;
}

const Surface* MenuHost::strip_store(WindowId w) const {
  const Impl::Strip* s = impl_->strip(w);
  return s ? s->store.get() : nullptr;
}

void MenuHost::window_configured(WindowId w) {
  Impl::Strip* s = impl_->strip(w);
  if (!s || !s->store) return;
  const auto client = impl_->model.client_rect(w);
  if (client && client->width() != s->store->width()) impl_->relayout(w, *s);
}

}  // namespace qe::platform
