// The X11 backend: one X window per platform window, presented from the
// backing store through MIT-SHM (XPutImage without it). Windows use the
// screen's 32-bit ARGB visual when there is one and are presented opaque, so
// that a window can turn translucent later without a new X window.
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <vector>

#include "platform/display/backend.h"
#include "platform/display/window_model.h"
#include "platform/x11/x11_clipboard.h"
#include "platform/x11/x11_tray.h"
#include "platform/x11/x11_cursors.h"
#include "platform/x11/x11_outline.h"
#include "platform/x11/xi2_touch.h"
#include "platform/x11/xim_preedit.h"

// X's headers come last: they define macros with common names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/XKBlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/shape.h>
#include <X11/extensions/Xrandr.h>

namespace qe::platform {
namespace {

// Protocol errors must not end the process (Xlib's default handler exits);
// the last one is kept for the calls that check.
int g_last_x_error = 0;
int on_x_error(::Display*, XErrorEvent* e) {
  g_last_x_error = e->error_code;
  return 0;
}
int on_io_error(::Display*) { return 0; }

std::string utf8_of(std::u16string_view s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    uint32_t c = s[i];
    if (c >= 0xd800 && c < 0xdc00 && i + 1 < s.size() && s[i + 1] >= 0xdc00 && s[i + 1] < 0xe000)
      c = 0x10000 + ((c - 0xd800) << 10) + (s[++i] - 0xdc00);
    else if (c >= 0xd800 && c < 0xe000)
      c = 0xfffd;  // a lone surrogate
    if (c < 0x80) {
      out += char(c);
    } else if (c < 0x800) {
      out += char(0xc0 | c >> 6), out += char(0x80 | (c & 0x3f));
    } else if (c < 0x10000) {
      out += char(0xe0 | c >> 12), out += char(0x80 | ((c >> 6) & 0x3f)), out += char(0x80 | (c & 0x3f));
    } else {
      out += char(0xf0 | c >> 18), out += char(0x80 | ((c >> 12) & 0x3f));
      out += char(0x80 | ((c >> 6) & 0x3f)), out += char(0x80 | (c & 0x3f));
    }
  }
  return out;
}

// WM_NAME is Latin-1; what it cannot hold becomes '?'.
std::string latin1_of(std::u16string_view s) {
  std::string out;
  for (char16_t c : s) out += c < 0x100 ? char(c) : '?';
  return out;
}

std::u16string utf16_of(const char* s, size_t n) {
  std::u16string out;
  for (size_t i = 0; i < n;) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    uint32_t cp = 0xfffd;
    size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
    if (i + len > n) len = 1;
    if (len == 1) cp = c < 0x80 ? c : 0xfffd;
    else {
      cp = c & (0x7f >> len);
      for (size_t k = 1; k < len; ++k) cp = cp << 6 | (static_cast<unsigned char>(s[i + k]) & 0x3f);
    }
    i += len;
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out += char16_t(0xd800 + (cp >> 10));
      out += char16_t(0xdc00 + (cp & 0x3ff));
    } else {
      out += char16_t(cp);
    }
  }
  return out;
}

// The virtual key of a key's unshifted keysym; 0 when it has none.
uint32_t virtual_key_of(KeySym k) {
  if (k >= XK_a && k <= XK_z) return uint32_t('A' + (k - XK_a));
  if (k >= XK_A && k <= XK_Z) return uint32_t(k);
  if (k >= XK_0 && k <= XK_9) return uint32_t(k);
  if (k >= XK_F1 && k <= XK_F15) return vk::kF1 + uint32_t(k - XK_F1);
  if (k >= XK_KP_0 && k <= XK_KP_9) return 0x60 + uint32_t(k - XK_KP_0);
  struct Pair {
    KeySym sym;
    uint32_t key;
  };
  static constexpr Pair kTable[] = {
      {XK_BackSpace, vk::kBack},   {XK_Tab, vk::kTab},        {XK_ISO_Left_Tab, vk::kTab},
      {XK_Return, vk::kReturn},    {XK_KP_Enter, vk::kReturn}, {XK_Escape, vk::kEscape},
      {XK_space, vk::kSpace},      {XK_Prior, vk::kPrior},    {XK_Next, vk::kNext},
      {XK_End, vk::kEnd},          {XK_Home, vk::kHome},      {XK_Left, vk::kLeft},
      {XK_Up, vk::kUp},            {XK_Right, vk::kRight},    {XK_Down, vk::kDown},
      {XK_Insert, vk::kInsert},    {XK_Delete, vk::kDelete},  {XK_Pause, vk::kPause},
      {XK_Shift_L, vk::kShift},    {XK_Shift_R, vk::kShift},  {XK_Control_L, vk::kControl},
      {XK_Control_R, vk::kControl}, {XK_Caps_Lock, vk::kCapital}, {XK_Alt_L, vk::kLMenu},
      {XK_Alt_R, vk::kRMenu},      {XK_ISO_Level3_Shift, vk::kRMenu}, {XK_Menu, 0x5d},
      {XK_semicolon, 0xba},        {XK_equal, 0xbb},          {XK_comma, 0xbc},
      {XK_minus, 0xbd},            {XK_period, 0xbe},         {XK_slash, 0xbf},
      {XK_grave, 0xc0},            {XK_bracketleft, 0xdb},    {XK_backslash, 0xdc},
      {XK_bracketright, 0xdd},     {XK_apostrophe, 0xde},
  };
  for (const Pair& p : kTable)
    if (p.sym == k) return p.key;
  return 0;
}

// The two images a window is presented through, used in turn so that the
// next frame is written while the X server still reads the previous one.
struct Images {
  Size size;
  XImage* image[2] = {nullptr, nullptr};
  XShmSegmentInfo shm[2]{};
  bool busy[2] = {false, false};
  int next = 0;
};

class X11Backend final : public DisplayBackend, PreeditListener {
 public:
  X11Backend() = default;
  ~X11Backend() override;
  bool open(const char* name);

  const std::string& name() const override { return name_; }
  bool in_memory() const override { return false; }
  ScreenInfo screen() const override;

  int fd() const override { return epoll_fd_; }
  void set_pending(bool pending) override {
    pending_ = pending;
    refresh_fd();
  }

  WindowId create(const Rect& client, WindowKind kind, const WindowStyle& style) override;
  void destroy(WindowId w, const Rect& client, bool was_visible) override;
  void map(WindowId w, bool shown, const Rect& client) override;
  void configure(WindowId w, const Rect& old_client, const Rect& client) override;
  void set_title(WindowId w, std::u16string_view title) override;
  void set_icon(WindowId w, const Surface* icon) override;
  void set_class_name(WindowId w, std::string_view name) override;
  void set_decoration(WindowId w, const Decoration& d) override;
  void set_size_limits(WindowId w, const Rect& client, Size min, Size max) override;
  void set_enabled(WindowId w, bool enabled) override;
  void set_opacity(WindowId w, uint8_t alpha) override;
  void set_shape(WindowId w, const Region* shape) override;
  void set_input_shape(WindowId w, const Region* area) override;
  void set_layered_shape(WindowId w, const Region* shown) override;
  void set_wm_state(WindowId w, const WindowStyle& style, bool maximized) override;
  void set_minimized(WindowId w, bool minimized, const Rect& client) override;
  FrameExtents frame_extents(WindowId w) const override;
  void restack(const std::vector<WindowId>& order, WindowId moved) override;
  void focus(WindowId w) override;
  bool screen_stack(std::vector<std::pair<uint32_t, Rect>>* top_first) const override;
  bool begin_pointer_follow(WindowId w, Point* start) override;
  void end_pointer_follow() override;
  bool grab_pointer(WindowId w) override;
  void ungrab_pointer() override;
  void grab_buttons(bool on) override;
  void base_grab();
  void confine(const Rect* screen) override;
  void warp(Point screen) override;
  Point pointer_position() const override;
  uint32_t pointer_buttons() const override;
  bool buttons_swapped() const override;
  void present(WindowId w, const Rect& client, const Surface& store, const Region& area) override;
  void present_strip(WindowId w, const Rect& strip, const Surface* store, const Region& area) override;
  void grab_menu(WindowId w, bool on) override;
  void put_image(std::map<WindowId, Images>& cache, WindowId w, const Surface& store, const Rect& r, int32_t dy);
  void presented() override;
  std::unique_ptr<Surface> read_screen(const Rect& area) override;
  void poll_input() override;
  // --- Pointer shapes, screen outlines and screen changes ---
  uint64_t make_cursor(const PointerShape& shape) override;
  void free_cursor(uint64_t handle) override;
  void show_cursor(uint64_t handle) override;
  void xor_outline(const std::vector<Rect>& rings) override;

  // The clipboard and the notification area, each in its own helper; a
  // read may take events into Xlib's queue, which the wake-up counter shows.
  bool clipboard_set_text(std::u16string_view text) override {
    const bool ok = alive() && clipboard_->set_text(text);
    refresh_fd();
    return ok;
  }
  std::optional<std::u16string> clipboard_text(int timeout_ms) override {
    auto text = alive() ? clipboard_->text(timeout_ms) : std::nullopt;
    refresh_fd();
    return text;
  }
  bool clipboard_has_text() override {
    const bool has = alive() && clipboard_->has_text(kClipboardTimeoutMs);
    refresh_fd();
    return has;
  }
  bool tray_set(uint32_t slot, const Surface* icon, std::optional<std::u16string_view> tip) override {
    const bool ok = alive() && tray_->set(slot, icon, tip);
    refresh_fd();
    return ok;
  }
  void tray_remove(uint32_t slot) override {
    if (alive()) tray_->remove(slot);
  }
  std::optional<std::u16string> tray_tip(uint32_t slot) const override { return tray_->tip(slot); }

 private:
  void watch_screen_changes();
  std::unique_ptr<X11Cursors> cursors_;
  std::unique_ptr<X11Outline> outline_;
  ::Cursor shown_cursor_ = 0;  // defined on every window of ours; 0: the arrow
  ::Cursor arrow_ = 0;
  int randr_event_base_ = -1;

  static void on_connection_lost(::Display*, void* self) {
    static_cast<X11Backend*>(self)->lost_ = true;
  }
  bool alive() const { return dpy_ && !lost_; }
  void refresh_fd();
  void lose_connection();
  void handle(XEvent& ev);
  XImage* make_shm_image(Visual* visual, int depth, Size size, XShmSegmentInfo* shm);
  void free_shm_image(XImage*& img, XShmSegmentInfo* shm);
  bool make_images(Images& im, Size size);
  void free_images(Images& im);
  XImage* get_root_image(const Rect& area, bool* owned);
  void wait_free(Images& im, int i);
  void copy_rows(const Surface& store, const Rect& r, XImage* img) const;
  Atom atom(const char* n) const { return XInternAtom(dpy_, n, False); }
  void write_normal_hints(WindowId w, const Rect& client);
  void write_wm_hints(WindowId w);
  void send_wm_message(WindowId w, Atom type, long l0, long l1 = 0, long l2 = 0, long l3 = 0, long l4 = 0);
  void handle_focus(const XFocusChangeEvent& e);
  void combine_shape(WindowId w, int kind, const Region* shape);
  bool composited() const;

  // What the manager is told about each window, for rewriting hints.
  struct Hints {
    Size min{1, 1};
    Size max{kMaxSide, kMaxSide};
    bool input = true;
    bool normal = false;  // the manager gets size hints for it
  };
  std::map<WindowId, Hints> hints_;
  bool wm_ = false;  // a window manager runs (_NET_SUPPORTING_WM_CHECK)
  bool following_ = false;
  bool captured_ = false;
  ::Window captured_window_ = 0;
  bool menu_grab_ = false;  // an open menu holds the pointer and the keyboard
  ::Window confine_window_ = 0;  // InputOnly, without input of its own: the confine_to of grabs
  void button_event(const XButtonEvent& e, bool down);
  void key_event(XKeyEvent& e);
  std::string layout_language() const override;
  bool ime_available() const override { return im_ != nullptr; }
  void ime_enable(WindowId w, bool on) override;
  void ime_reset(WindowId w) override;
  void ime_set_spot(WindowId w, Point client) override;
  void preedit_changed(ImeContext& c) override;
  void preedit_done(ImeContext& c) override;
  void finish_preedits();
  void input_method_gone();
  ImeContext* context(WindowId w) {
    auto it = ics_.find(w);
    return it != ics_.end() && alive() ? it->second.get() : nullptr;
  }
  XIM im_ = nullptr;
  XFontSet fontset_ = nullptr;  // for over-the-spot composition
  XIMCallback im_gone_{};
  int xi_opcode_ = -1;  // XInput 2.2 is there: touch events
  void select_touch(::Window w);
  std::map<WindowId, std::unique_ptr<ImeContext>> ics_;
  bool grab(::Window w, bool owner_events);
  void grab_lost();
  void crossing(const XCrossingEvent& e);
  unsigned long grab_serial_ = 0;  // the request of our latest grab

  ::Display* dpy_ = nullptr;
  std::string name_;
  int screen_ = 0;
  ::Window root_ = 0;
  bool buttons_grab_ = false;
  Visual* visual_ = nullptr;
  int depth_ = 0;
  bool argb_ = false;
  Colormap colormap_ = 0;
  GC gc_ = nullptr;
  bool shm_ = false;
  int shm_completion_ = -1;
  bool randr15_ = false;
  Atom wm_protocols_ = 0, wm_delete_ = 0, net_wm_name_ = 0, utf8_string_ = 0;
  Atom net_workarea_ = 0, net_current_desktop_ = 0;
  int epoll_fd_ = -1;
  int wake_fd_ = -1;
  bool pending_ = false;
  bool signalled_ = false;
  bool lost_ = false;
  std::map<WindowId, Images> images_;
  // A menu bar's strip is the top of our X window: its height, and its images.
  std::map<WindowId, int32_t> insets_;
  std::map<WindowId, Images> strip_images_;
  XImage* read_image_ = nullptr;  // screen reads through MIT-SHM, kept for the next read
  XShmSegmentInfo read_shm_{};
  std::map<WindowId, unsigned long> config_serial_;
  std::unique_ptr<X11Clipboard> clipboard_;
  std::unique_ptr<X11Tray> tray_;
};

bool X11Backend::open(const char* name) {
  XSetErrorHandler(on_x_error);
  XSetIOErrorHandler(on_io_error);
  dpy_ = XOpenDisplay(name);
  if (!dpy_) return false;
  XSetIOErrorExitHandler(dpy_, on_connection_lost, this);
  name_ = DisplayString(dpy_);
  screen_ = DefaultScreen(dpy_);
  root_ = RootWindow(dpy_, screen_);

  XVisualInfo vi;
  if (XMatchVisualInfo(dpy_, screen_, 32, TrueColor, &vi) && vi.red_mask == 0xff0000 &&
      vi.green_mask == 0xff00 && vi.blue_mask == 0xff) {
    visual_ = vi.visual, depth_ = 32, argb_ = true;
  } else {
    visual_ = DefaultVisual(dpy_, screen_), depth_ = DefaultDepth(dpy_, screen_);
  }
  colormap_ = XCreateColormap(dpy_, root_, visual_, AllocNone);

  int major = 0, minor = 0, opcode = 0, ev = 0, err = 0;
  Bool pixmaps = False;
  // Asked first, so that Xlib prints nothing about a missing extension.
  shm_ = XQueryExtension(dpy_, "MIT-SHM", &opcode, &ev, &err) && XShmQueryVersion(dpy_, &major, &minor, &pixmaps);
  if (shm_) shm_completion_ = XShmGetEventBase(dpy_) + ShmCompletion;
  if (XRRQueryExtension(dpy_, &ev, &err) && XRRQueryVersion(dpy_, &major, &minor)) {
    randr15_ = major > 1 || (major == 1 && minor >= 5);
    randr_event_base_ = ev;
  }

  {
    // A window manager announces itself on the root.
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(dpy_, root_, atom("_NET_SUPPORTING_WM_CHECK"), 0, 1, False, XA_WINDOW, &type,
                           &format, &count, &after, &data) == Success && data) {
      wm_ = count == 1;
      XFree(data);
    }
  }
  // Held keys repeat as presses without releases. The input method is X's
  // own (dead keys and compose); a server named by XMODIFIERS is used too.
  XkbSetDetectableAutoRepeat(dpy_, True, nullptr);
  XSetLocaleModifiers("");
  im_ = XOpenIM(dpy_, nullptr, nullptr, nullptr);
  if (!im_) {
    XSetLocaleModifiers("@im=none");
    im_ = XOpenIM(dpy_, nullptr, nullptr, nullptr);
  }
  if (im_) {
    // A server that stops takes its contexts along: keys are then X's own.
    im_gone_ = {reinterpret_cast<XPointer>(this), [](XIM, XPointer self, XPointer) {
                  reinterpret_cast<X11Backend*>(self)->input_method_gone();
                }};
    XSetIMValues(im_, XNDestroyCallback, &im_gone_, nullptr);
    // Over-the-spot composition is drawn by the method in a font set of ours.
    char** missing = nullptr;
    int missing_count = 0;
    char* fallback = nullptr;
    fontset_ = XCreateFontSet(dpy_, "-*-*-medium-r-normal--*-*-*-*-*-*-*-*,*", &missing, &missing_count, &fallback);
    if (missing) XFreeStringList(missing);
  }
  {
    int xi_major = 2, xi_minor = 2, first_event = 0, first_error = 0;
    int opcode = 0;
    if (XQueryExtension(dpy_, "XInputExtension", &opcode, &first_event, &first_error) &&
        XIQueryVersion(dpy_, &xi_major, &xi_minor) == Success && (xi_major > 2 || (xi_major == 2 && xi_minor >= 2)))
      xi_opcode_ = opcode;
  }
  wm_protocols_ = atom("WM_PROTOCOLS");
  wm_delete_ = atom("WM_DELETE_WINDOW");
  net_wm_name_ = atom("_NET_WM_NAME");
  utf8_string_ = atom("UTF8_STRING");
  net_workarea_ = atom("_NET_WORKAREA");
  net_current_desktop_ = atom("_NET_CURRENT_DESKTOP");
  watch_screen_changes();
  cursors_ = std::make_unique<X11Cursors>(dpy_, root_, true);
  outline_ = std::make_unique<X11Outline>(dpy_, screen_);

  // The display's descriptor: the X connection, and a wake-up counter that
  // stays readable while events or Paints wait in our own queues.
  epoll_fd_ = epoll_create1(EPOLL_CLOEXEC);
  wake_fd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (epoll_fd_ < 0 || wake_fd_ < 0) return false;
  epoll_event e{};
  e.events = EPOLLIN;
  e.data.fd = ConnectionNumber(dpy_);
  epoll_ctl(epoll_fd_, EPOLL_CTL_ADD, ConnectionNumber(dpy_), &e);
  e.data.fd = wake_fd_;
  epoll_ctl(epoll_fd_, EPOLL_CTL_ADD, wake_fd_, &e);

  auto alive = [this] { return this->alive(); };
  clipboard_ = std::make_unique<X11Clipboard>(dpy_, alive);
  tray_ = std::make_unique<X11Tray>(dpy_, screen_, alive, [this](uint32_t slot, MouseButton b, Point p) {
    model_->on_tray_click(slot, b, p);
  });
  return true;
}

X11Backend::~X11Backend() {
  clipboard_.reset();
  tray_.reset();
  if (dpy_) {
    if (outline_ && !alive()) outline_->detach();
    outline_.reset();
    if (arrow_ && alive()) XFreeCursor(dpy_, arrow_);
    cursors_.reset();
    if (confine_window_ && alive()) XDestroyWindow(dpy_, confine_window_);
    for (auto& [w, c] : ics_)
      if (c->ic) XDestroyIC(c->ic);
    if (im_) XCloseIM(im_);
    if (fontset_) XFreeFontSet(dpy_, fontset_);
    for (auto* cache : {&images_, &strip_images_})
      for (auto& [w, im] : *cache) free_images(im);
    free_shm_image(read_image_, &read_shm_);
    // On a lost connection Xlib sends nothing more but still frees its side.
    if (gc_) XFreeGC(dpy_, gc_);
    if (colormap_ && alive()) XFreeColormap(dpy_, colormap_);
    XCloseDisplay(dpy_);
  }
  if (wake_fd_ >= 0) close(wake_fd_);
  if (epoll_fd_ >= 0) close(epoll_fd_);
}

// Events that Xlib already read sit in its queue, where poll() cannot see
// them; the wake-up counter stands in for them.
void X11Backend::refresh_fd() {
  const bool want = pending_ || (alive() && XEventsQueued(dpy_, QueuedAlready) > 0);
  if (want == signalled_ || wake_fd_ < 0) return;
  uint64_t v = 1;
  if (want)
    (void)!write(wake_fd_, &v, sizeof v);
  else
    (void)!read(wake_fd_, &v, sizeof v);
  signalled_ = want;
}

void X11Backend::lose_connection() {
  // A dead connection stays readable (end of file); it no longer wakes anyone.
  epoll_ctl(epoll_fd_, EPOLL_CTL_DEL, ConnectionNumber(dpy_), nullptr);
  for (auto* cache : {&images_, &strip_images_})
    for (auto& [w, im] : *cache) im.busy[0] = im.busy[1] = false;
  model_->on_session_end();
}

ScreenInfo X11Backend::screen() const {
  ScreenInfo s;
  if (!alive()) return s;
  s.size = {DisplayWidth(dpy_, screen_), DisplayHeight(dpy_, screen_)};
  // BITSPIXEL: the bits per pixel that the screen's depth is stored in.
  s.depth = DefaultDepth(dpy_, screen_);
  int n = 0;
  if (XPixmapFormatValues* f = XListPixmapFormats(dpy_, &n)) {
    for (int i = 0; i < n; ++i)
      if (f[i].depth == DefaultDepth(dpy_, screen_)) s.depth = f[i].bits_per_pixel;
    XFree(f);
  }
  if (randr15_) {
    int count = 0;
    if (XRRMonitorInfo* m = XRRGetMonitors(dpy_, root_, True, &count)) {
      for (int i = 0; i < count; ++i) {
        const Rect r = Rect::from_xywh(m[i].x, m[i].y, m[i].width, m[i].height);
        s.monitors.push_back({r, r});
      }
      XRRFreeMonitors(m);
    }
  }
  if (s.monitors.empty()) s.monitors.push_back({Rect::from_size(s.size), Rect::from_size(s.size)});

  // The work area of the current desktop, as a window manager publishes it.
  auto cardinals = [&](Atom a, std::vector<long>* out) {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(dpy_, root_, a, 0, 1024, False, XA_CARDINAL, &type, &format, &count, &after,
                           &data) != Success || !data) return;
    if (format == 32) out->assign(reinterpret_cast<long*>(data), reinterpret_cast<long*>(data) + count);
    XFree(data);
  };
  std::vector<long> area, desktop;
  cardinals(net_workarea_, &area);
  cardinals(net_current_desktop_, &desktop);
  const size_t d = desktop.empty() ? 0 : size_t(desktop[0]);
  if (area.size() >= 4 * (d + 1)) {
    const Rect work = Rect::from_xywh(int32_t(area[4 * d]), int32_t(area[4 * d + 1]),
                                      int32_t(area[4 * d + 2]), int32_t(area[4 * d + 3]));
    for (auto& m : s.monitors) {
      const Rect part = m.area.intersected(work);
      if (!part.empty()) m.work = part;
    }
  }
  const_cast<X11Backend*>(this)->refresh_fd();
  return s;
}

WindowId X11Backend::create(const Rect& client, WindowKind kind, const WindowStyle& style) {
  if (!alive()) return kNoWindow;
  XSetWindowAttributes a{};
  a.colormap = colormap_;
  a.border_pixel = 0;
  a.background_pixmap = None;
  a.bit_gravity = NorthWestGravity;
  a.event_mask = ExposureMask | StructureNotifyMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask |
                 LeaveWindowMask | EnterWindowMask | FocusChangeMask | KeyPressMask | KeyReleaseMask;
  a.override_redirect = kind == WindowKind::Popup;
  const ::Window w =
      XCreateWindow(dpy_, root_, client.left, client.top, unsigned(client.width()), unsigned(client.height()),
                    0, depth_, InputOutput, visual_,
                    CWColormap | CWBorderPixel | CWBackPixmap | CWBitGravity | CWEventMask | CWOverrideRedirect,
                    &a);
  if (!w) return kNoWindow;
  if (shown_cursor_) XDefineCursor(dpy_, w, shown_cursor_);
  hints_[WindowId(w)].input = !style.no_activate && kind != WindowKind::Popup;
  if (kind != WindowKind::Hidden && kind != WindowKind::Popup) {
    XSetWMProtocols(dpy_, w, &wm_delete_, 1);
    hints_[WindowId(w)].normal = true;
    write_normal_hints(WindowId(w), client);
    write_wm_hints(WindowId(w));
    const long pid = long(getpid());
    XChangeProperty(dpy_, w, atom("_NET_WM_PID"), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&pid), 1);
    if (style.owner != kNoWindow) XSetTransientForHint(dpy_, w, style.owner);
    set_decoration(WindowId(w), style.decoration);
    set_wm_state(WindowId(w), style, false);
    if (wm_) send_wm_message(WindowId(w), atom("_NET_REQUEST_FRAME_EXTENTS"), 0);
  }
  if (kind != WindowKind::Hidden) select_touch(w);
  if (im_ && kind != WindowKind::Hidden) {
    auto ctx = std::make_unique<ImeContext>();
    ctx->listener = this;
    if (open_input_context(im_, w, fontset_, *ctx)) {
      XSetICFocus(ctx->ic);  // the local method filters only for focused contexts
      ics_[WindowId(w)] = std::move(ctx);
    }
  }
  if (!gc_) gc_ = XCreateGC(dpy_, w, 0, nullptr);
  XFlush(dpy_);
  return WindowId(w);
}

void X11Backend::destroy(WindowId w, const Rect&, bool) {
  if (auto it = images_.find(w); it != images_.end()) {
    free_images(it->second);
    images_.erase(it);
  }
  if (auto it = strip_images_.find(w); it != strip_images_.end()) {
    free_images(it->second);
    strip_images_.erase(it);
  }
  insets_.erase(w);
  config_serial_.erase(w);
  hints_.erase(w);
  if (auto it = ics_.find(w); it != ics_.end()) {
    XDestroyIC(it->second->ic);
    ics_.erase(it);
  }
  if (!alive()) return;
  XDestroyWindow(dpy_, w);
  XFlush(dpy_);
}

void X11Backend::map(WindowId w, bool shown, const Rect&) {
  if (!alive()) return;
  if (shown)
    XMapWindow(dpy_, w);
  else
    XUnmapWindow(dpy_, w);
  XFlush(dpy_);
}

void X11Backend::configure(WindowId w, const Rect&, const Rect& client) {
  if (!alive()) return;
  // ConfigureNotify events from before this request describe an older state.
  config_serial_[w] = NextRequest(dpy_);
  const int32_t before = insets_[w];
  const int32_t inset = insets_[w] = model_->strip_height(w);
  XMoveResizeWindow(dpy_, w, client.left, client.top - inset, unsigned(client.width()),
                    unsigned(client.height() + inset));
  if (auto h = hints_.find(w); inset != before && h != hints_.end() && h->second.normal)
    write_normal_hints(w, client);
  XFlush(dpy_);
}

void X11Backend::set_title(WindowId w, std::u16string_view title) {
  if (!alive()) return;
  const std::string utf8 = utf8_of(title), latin1 = latin1_of(title);
  XChangeProperty(dpy_, w, net_wm_name_, utf8_string_, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(utf8.data()), int(utf8.size()));
  XChangeProperty(dpy_, w, XA_WM_NAME, XA_STRING, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(latin1.data()), int(latin1.size()));
  XFlush(dpy_);
}

// Managers pick the size they show from the icons offered: a larger icon
// also gets a 16 x 16 one, each pixel the alpha-weighted mean of its block.
static void append_small_icon(const Surface& icon, std::vector<long>* data) {
  constexpr int32_t kSmall = 16;
  const Size size = icon.size();
  if (size.w <= kSmall || size.h <= kSmall) return;
  data->push_back(kSmall);
  data->push_back(kSmall);
  for (int32_t y = 0; y < kSmall; ++y)
    for (int32_t x = 0; x < kSmall; ++x) {
      uint64_t a = 0, r = 0, g = 0, b = 0, n = 0;
      for (int32_t sy = y * size.h / kSmall; sy < (y + 1) * size.h / kSmall; ++sy)
        for (int32_t sx = x * size.w / kSmall; sx < (x + 1) * size.w / kSmall; ++sx, ++n) {
          const Rgb c = icon.decode(icon.pixel({sx, sy}));
          a += c.a, r += uint64_t(c.r) * c.a, g += uint64_t(c.g) * c.a, b += uint64_t(c.b) * c.a;
        }
      const uint64_t alpha = n ? a / n : 0;
      const auto mean = [&](uint64_t v) { return a ? v / a : 0; };
      data->push_back(long(alpha << 24 | mean(r) << 16 | mean(g) << 8 | mean(b)));
    }
}

void X11Backend::set_icon(WindowId w, const Surface* icon) {
  if (!alive()) return;
  const Atom net_wm_icon = atom("_NET_WM_ICON");
  if (!icon) {
    XDeleteProperty(dpy_, w, net_wm_icon);
    XFlush(dpy_);
    return;
  }
  // Width, height, then one ARGB word a pixel; format 32 travels as longs.
  const Size size = icon->size();
  std::vector<long> data;
  data.reserve(2 + size_t(size.w) * size_t(size.h));
  data.push_back(size.w);
  data.push_back(size.h);
  for (int32_t y = 0; y < size.h; ++y)
    for (int32_t x = 0; x < size.w; ++x) {
      const Rgb c = icon->decode(icon->pixel({x, y}));
      data.push_back(long(uint32_t(c.a) << 24 | uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | c.b));
    }
  append_small_icon(*icon, &data);
  XChangeProperty(dpy_, w, net_wm_icon, XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(data.data()), int(data.size()));
  XFlush(dpy_);
}

// ---------------------------------------------------------------------------
// What the window manager is told, and the manager's part without one.

void X11Backend::send_wm_message(WindowId w, Atom type, long l0, long l1, long l2, long l3, long l4) {
  XEvent ev{};
  ev.xclient.type = ClientMessage;
  ev.xclient.window = w;
  ev.xclient.message_type = type;
  ev.xclient.format = 32;
  ev.xclient.data.l[0] = l0, ev.xclient.data.l[1] = l1, ev.xclient.data.l[2] = l2;
  ev.xclient.data.l[3] = l3, ev.xclient.data.l[4] = l4;
  XSendEvent(dpy_, root_, False, SubstructureRedirectMask | SubstructureNotifyMask, &ev);
}

// StaticGravity: the positions we give and get are those of our X window,
// the client area with the menu bar's strip above it; the limits are the
// client's, the strip added.
void X11Backend::write_normal_hints(WindowId w, const Rect& client) {
  const Hints& h = hints_[w];
  const auto it = insets_.find(w);
  const int32_t inset = it == insets_.end() ? 0 : it->second;
  XSizeHints hints{};
  hints.flags = USPosition | PPosition | PWinGravity;
  hints.x = client.left, hints.y = client.top - inset;
  hints.win_gravity = StaticGravity;
  if (h.min.w > 1 || h.min.h > 1 || h.max.w < kMaxSide || h.max.h < kMaxSide) {
    hints.flags |= PMinSize | PMaxSize;
    hints.min_width = h.min.w, hints.min_height = h.min.h + inset;
    hints.max_width = h.max.w, hints.max_height = h.max.h + inset;
  }
  XSetWMNormalHints(dpy_, w, &hints);
}

void X11Backend::write_wm_hints(WindowId w) {
  XWMHints hints{};
  hints.flags = InputHint | StateHint;
  hints.input = hints_[w].input ? True : False;
  hints.initial_state = NormalState;
  XSetWMHints(dpy_, w, &hints);
}

void X11Backend::set_decoration(WindowId w, const Decoration& d) {
  if (!alive()) return;
  // _MOTIF_WM_HINTS: flags, functions, decorations, input mode, status.
  enum : long { kFunctions = 1, kDecorations = 2 };
  enum : long { kFuncResize = 2, kFuncMove = 4, kFuncMinimize = 8, kFuncMaximize = 16, kFuncClose = 32 };
  enum : long { kDecBorder = 2, kDecResize = 4, kDecTitle = 8, kDecMenu = 16, kDecMinimize = 32, kDecMaximize = 64 };
  long v[5] = {kFunctions | kDecorations, kFuncMove, 0, 0, 0};
  // (X's None macro hides the frame kind's name here.)
  const bool framed = d.frame == FrameKind::Border || d.frame == FrameKind::Caption;
  if (framed) v[2] |= kDecBorder;
  if (d.sizing) v[1] |= kFuncResize, v[2] |= framed ? long(kDecResize) : 0L;
  if (d.frame == FrameKind::Caption) {
    v[2] |= kDecTitle;
    if (d.close) v[1] |= kFuncClose, v[2] |= kDecMenu;
    if (d.minimize) v[1] |= kFuncMinimize, v[2] |= kDecMinimize;
    if (d.maximize) v[1] |= kFuncMaximize, v[2] |= kDecMaximize;
  } else {
    if (d.close) v[1] |= kFuncClose;
  }
  const Atom motif = atom("_MOTIF_WM_HINTS");
  XChangeProperty(dpy_, w, motif, motif, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(v), 5);
  XFlush(dpy_);
}

void X11Backend::set_size_limits(WindowId w, const Rect& client, Size min, Size max) {
  if (!alive()) return;
  hints_[w].min = min, hints_[w].max = max;
  write_normal_hints(w, client);
  XFlush(dpy_);
}

void X11Backend::set_enabled(WindowId w, bool enabled) {
  if (!alive()) return;
  hints_[w].input = enabled;
  write_wm_hints(w);
  XFlush(dpy_);
}

void X11Backend::set_opacity(WindowId w, uint8_t alpha) {
  if (!alive()) return;
  const Atom a = atom("_NET_WM_WINDOW_OPACITY");
  if (alpha == 255) {
    XDeleteProperty(dpy_, w, a);
  } else {
    const long v = long(uint32_t(alpha) * 0x01010101u);
    XChangeProperty(dpy_, w, a, XA_CARDINAL, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(&v), 1);
  }
  XFlush(dpy_);
}

void X11Backend::set_shape(WindowId w, const Region* shape) { combine_shape(w, ShapeBounding, shape); }
void X11Backend::set_input_shape(WindowId w, const Region* area) { combine_shape(w, ShapeInput, area); }

// With a compositor the alpha is presented; without one the window is cut
// to its pixels with alpha.
void X11Backend::set_layered_shape(WindowId w, const Region* shown) {
  if (!alive() || composited()) return;
  const Region none;
  combine_shape(w, ShapeBounding, shown ? shown : &none);
}

bool X11Backend::composited() const {
  const std::string name = "_NET_WM_CM_S" + std::to_string(DefaultScreen(dpy_));
  return XGetSelectionOwner(dpy_, XInternAtom(dpy_, name.c_str(), False)) != None;
}

void X11Backend::combine_shape(WindowId w, int kind, const Region* shape) {
  if (!alive()) return;
  int ev = 0, err = 0;
  if (!XShapeQueryExtension(dpy_, &ev, &err)) return;
  if (!shape) {
    XShapeCombineMask(dpy_, w, kind, 0, 0, None, ShapeSet);
  } else {
    std::vector<XRectangle> rects;
    for (const Rect& r : shape->rects())
      rects.push_back({short(std::clamp(r.left, -32768, 32767)), short(std::clamp(r.top, -32768, 32767)),
                       static_cast<unsigned short>(std::min<int64_t>(r.width(), 65535)),
                       static_cast<unsigned short>(std::min<int64_t>(r.height(), 65535))});
    XShapeCombineRectangles(dpy_, w, kind, 0, 0, rects.data(), int(rects.size()), ShapeSet, YXBanded);
  }
  XFlush(dpy_);
}

void X11Backend::set_wm_state(WindowId w, const WindowStyle& style, bool maximized) {
  if (!alive()) return;
  const std::pair<bool, const char*> wanted[] = {{style.modal, "_NET_WM_STATE_MODAL"},
                                                 {style.topmost, "_NET_WM_STATE_ABOVE"},
                                                 {style.bottom, "_NET_WM_STATE_BELOW"},
                                                 {maximized, "_NET_WM_STATE_MAXIMIZED_VERT"},
                                                 {maximized, "_NET_WM_STATE_MAXIMIZED_HORZ"}};
  const Atom net_state = atom("_NET_WM_STATE");
  std::vector<long> on;
  for (const auto& [set, name] : wanted) {
    if (set) on.push_back(long(atom(name)));
    // A mapped window's state is the manager's: it is asked.
    if (wm_) send_wm_message(w, net_state, set ? 1 : 0, long(atom(name)), 0, 1);
  }
  XChangeProperty(dpy_, w, net_state, XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(on.data()), int(on.size()));
  XFlush(dpy_);
}

// With a manager, XIconifyWindow; without one the window is unmapped and
// WM_STATE says iconic, as a manager would.
void X11Backend::set_minimized(WindowId w, bool minimized, const Rect&) {
  if (!alive()) return;
  if (wm_ && minimized) {
    XIconifyWindow(dpy_, w, screen_);
  } else {
    if (minimized)
      XUnmapWindow(dpy_, w);
    else
      XMapWindow(dpy_, w);
    if (!wm_) {
      const Atom wm_state = atom("WM_STATE");
      const long v[2] = {minimized ? IconicState : NormalState, None};
      XChangeProperty(dpy_, w, wm_state, wm_state, 32, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(v), 2);
    }
  }
  XFlush(dpy_);
}

FrameExtents X11Backend::frame_extents(WindowId w) const {
  FrameExtents f;
  if (!wm_ || !alive()) return f;
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(dpy_, w, atom("_NET_FRAME_EXTENTS"), 0, 4, False, XA_CARDINAL, &type, &format, &count,
                         &after, &data) == Success && data) {
    if (format == 32 && count == 4) {
      const long* v = reinterpret_cast<const long*>(data);
      f = {int32_t(v[0]), int32_t(v[2]), int32_t(v[1]), int32_t(v[3])};  // left, right, top, bottom
    }
    XFree(data);
  }
  return f;
}

// Our windows keep the model's order among themselves, directly below the
// top one; a new top goes above every other client's window.
void X11Backend::restack(const std::vector<WindowId>& order, WindowId moved) {
  if (!alive() || order.empty()) return;
  if (order.back() == moved) XRaiseWindow(dpy_, moved);
  std::vector<::Window> top_first(order.rbegin(), order.rend());
  XRestackWindows(dpy_, top_first.data(), int(top_first.size()));
  XFlush(dpy_);
}

void X11Backend::focus(WindowId w) {
  if (!alive()) return;
  if (wm_)
    send_wm_message(w, atom("_NET_ACTIVE_WINDOW"), 2, CurrentTime, 0);
  else
    XSetInputFocus(dpy_, w, RevertToParent, CurrentTime);
  XFlush(dpy_);
}

bool X11Backend::screen_stack(std::vector<std::pair<uint32_t, Rect>>* top_first) const {
  if (!alive()) return false;
  ::Window root = 0, parent = 0, *children = nullptr;
  unsigned n = 0;
  if (!XQueryTree(dpy_, root_, &root, &parent, &children, &n)) return false;
  for (unsigned i = n; i-- > 0;) {
    XWindowAttributes a;
    if (!XGetWindowAttributes(dpy_, children[i], &a) || a.map_state != IsViewable) continue;
    top_first->push_back({uint32_t(children[i]),
                          Rect::from_xywh(a.x, a.y, a.width + 2 * a.border_width, a.height + 2 * a.border_width)});
  }
  if (children) XFree(children);
  return true;
}

bool X11Backend::begin_pointer_follow(WindowId w, Point* start) {
  if (!alive() || following_) return false;
  ::Window root = 0, child = 0;
  int rx = 0, ry = 0, wx = 0, wy = 0;
  unsigned mask = 0;
  if (!XQueryPointer(dpy_, root_, &root, &child, &rx, &ry, &wx, &wy, &mask)) return false;
  if (!(mask & (Button1Mask | Button2Mask | Button3Mask | Button4Mask | Button5Mask))) return false;
  if (!grab(w, false)) return false;
  *start = {rx, ry};
  following_ = true;
  return true;
}

void X11Backend::end_pointer_follow() {
  if (!following_) return;
  following_ = false;
  ungrab_pointer();
}

// Grabs go through the confinement window when there is one.
bool X11Backend::grab(::Window w, bool owner_events) {
  grab_serial_ = NextRequest(dpy_);
  const unsigned mask = ButtonPressMask | ButtonReleaseMask | PointerMotionMask | LeaveWindowMask | EnterWindowMask;
  const bool ok = XGrabPointer(dpy_, w, owner_events ? True : False, mask, GrabModeAsync, GrabModeAsync,
                               confine_window_ ? confine_window_ : None, None, CurrentTime) == GrabSuccess;
  XFlush(dpy_);
  return ok;
}

// The X server ended our capture's grab (its window went, or another
// client's doing): the model hears of it, and a confinement grabs again.
void X11Backend::grab_lost() {
  if (!captured_) return;
  captured_ = false;
  base_grab();
  model_->on_capture_broken();
}

bool X11Backend::grab_pointer(WindowId w) {
  if (!alive() || (!menu_grab_ && !grab(w, false))) return false;  // after the menu's, see grab_menu
  captured_ = true;
  captured_window_ = ::Window(w);
  return true;
}

// What stays after a capture or a move ends: the confinement's own grab.
void X11Backend::ungrab_pointer() {
  captured_ = false;
  if (!alive() || menu_grab_) return;
  base_grab();
}

// What holds the pointer when no capture, menu or move does: the
// confinement's window, else the root while a task grabs the buttons (with
// owner events, so our own windows still get theirs).
void X11Backend::base_grab() {
  if (confine_window_ && grab(confine_window_, true)) return;
  if (buttons_grab_ && grab(root_, true)) return;
  XUngrabPointer(dpy_, CurrentTime);
  XFlush(dpy_);
}

void X11Backend::grab_buttons(bool on) {
  buttons_grab_ = on;
  if (!alive() || following_ || menu_grab_ || captured_) return;  // the running grab stays; base_grab follows it
  base_grab();
}

// An open menu holds the pointer, so that a press elsewhere closes it
// without reaching another window, and the keyboard, so that keys reach it
// wherever the focus is. A hidden owner cannot be grabbed: the root is.
void X11Backend::grab_menu(WindowId w, bool on) {
  if (!alive() || on == menu_grab_) return;
  menu_grab_ = on;
  if (on) {
    ::Window at = w;
    if (!grab(at, true)) grab(at = root_, true);
    XGrabKeyboard(dpy_, at, False, GrabModeAsync, GrabModeAsync, CurrentTime);
  } else {
    XUngrabKeyboard(dpy_, CurrentTime);
    // A capture taken while the menu was open grabs only now.
    const WindowId held = captured_ ? model_->capture() : kNoWindow;
    if (held == kNoWindow || !grab(held, false)) {
      XUngrabPointer(dpy_, CurrentTime);
      if (captured_) grab_lost();  // which grabs the confinement again
      else base_grab();
    }
  }
  XFlush(dpy_);
}

void X11Backend::confine(const Rect* screen) {
  if (!alive()) return;
  if (confine_window_) {
    XDestroyWindow(dpy_, confine_window_);
    confine_window_ = 0;
  }
  if (screen) {
    XSetWindowAttributes a{};
    a.override_redirect = True;
    confine_window_ = XCreateWindow(dpy_, root_, screen->left, screen->top, unsigned(screen->width()),
                                    unsigned(screen->height()), 0, 0, InputOnly, CopyFromParent,
                                    CWOverrideRedirect, &a);
    // No input shape: the pointer's events still reach the windows below.
    int ev = 0, err = 0;
    if (XShapeQueryExtension(dpy_, &ev, &err))
      XShapeCombineRectangles(dpy_, confine_window_, ShapeInput, 0, 0, nullptr, 0, ShapeSet, Unsorted);
    XMapWindow(dpy_, confine_window_);
  }
  if (following_ || menu_grab_) return;  // the running grab keeps its window
  // A capture keeps its window and takes the new confinement.
  if (captured_) {
    (void)grab(captured_window_, false);
    return;
  }
  base_grab();
}

void X11Backend::warp(Point screen) {
  if (!alive()) return;
  XWarpPointer(dpy_, None, root_, 0, 0, 0, 0, screen.x, screen.y);
  XFlush(dpy_);
}

Point X11Backend::pointer_position() const {
  ::Window root = 0, child = 0;
  int rx = 0, ry = 0, wx = 0, wy = 0;
  unsigned mask = 0;
  if (!alive() || !XQueryPointer(dpy_, root_, &root, &child, &rx, &ry, &wx, &wy, &mask)) return {};
  return {rx, ry};
}

uint32_t X11Backend::pointer_buttons() const {
  ::Window root = 0, child = 0;
  int rx = 0, ry = 0, wx = 0, wy = 0;
  unsigned mask = 0;
  if (!alive() || !XQueryPointer(dpy_, root_, &root, &child, &rx, &ry, &wx, &wy, &mask)) return 0;
  return (mask & Button1Mask ? kMkLButton : 0) | (mask & Button2Mask ? kMkMButton : 0) |
         (mask & Button3Mask ? kMkRButton : 0);
}

bool X11Backend::buttons_swapped() const {
  unsigned char map[8] = {};
  return alive() && XGetPointerMapping(dpy_, map, 8) >= 3 && map[0] == 3;
}

// Touches of every device; the server then sends no pointer events
// emulated from them to us.
void X11Backend::select_touch(::Window w) {
  if (xi_opcode_ < 0) return;
  unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
  XISetMask(bits, XI_TouchBegin);
  XISetMask(bits, XI_TouchUpdate);
  XISetMask(bits, XI_TouchEnd);
  XIEventMask mask{XIAllMasterDevices, int(sizeof bits), bits};
  XISelectEvents(dpy_, w, &mask, 1);
}

// Scan codes are X's keycodes less 8 (the PC set). A press composed by the
// input method comes with keycode 0: its text alone.
void X11Backend::key_event(XKeyEvent& e) {
  const bool down = e.type == KeyPress;
  if (e.keycode != 0) {
    const KeySym base = XkbKeycodeToKeysym(dpy_, KeyCode(e.keycode), 0, 0);
    model_->on_key(virtual_key_of(base), e.keycode >= 8 ? e.keycode - 8 : 0, down);
  }
  if (!down) return;
  std::vector<char> buf(64);
  KeySym sym = 0;
  Status status = 0;
  int n = 0;
  ImeContext* ctx = context(WindowId(e.window));
  if (ctx) {
    n = Xutf8LookupString(ctx->ic, &e, buf.data(), int(buf.size()), &sym, &status);
    if (status == XBufferOverflow) {  // a long commit: asked again with room for it
      buf.resize(size_t(n) + 1);
      n = Xutf8LookupString(ctx->ic, &e, buf.data(), int(buf.size()), &sym, &status);
    }
    if (status != XLookupChars && status != XLookupBoth) n = 0;
  } else {
    n = XLookupString(&e, buf.data(), int(buf.size()), &sym, nullptr);
  }
  if (n <= 0 || sym == XK_ISO_Left_Tab) return;
  // Delete gives DEL through X's table; Windows gives no character for it.
  if (n == 1 && buf[0] == 0x7f && sym == XK_Delete) return;
  const std::u16string text = utf16_of(buf.data(), size_t(n));
  // What ends a composition is its commit, never typed text.
  if (ctx && (ctx->preedit.active() || ctx->done_pending || ctx->empty_pending)) {
    ctx->done_pending = ctx->empty_pending = false;
    ctx->shown.clear();
    ctx->shown_caret = -1;
    model_->on_commit(text);
    return;
  }
  model_->on_text(text);
}

// ---------------------------------------------------------------------------
// The input method's side.

// Only a method that composes is switched off: X's own (dead keys and
// compose) belongs to the keyboard, as on Windows.
void X11Backend::ime_enable(WindowId w, bool on) {
  if (ImeContext* c = context(w)) {
    if (on || !(c->style & (XIMPreeditCallbacks | XIMPreeditPosition)))
      XSetICFocus(c->ic);
    else
      XUnsetICFocus(c->ic);
  }
}

// Our own end of a composition (complete or cancel): what the method says
// while it resets is not news.
void X11Backend::ime_reset(WindowId w) {
  ImeContext* c = context(w);
  if (!c) return;
  c->ignore = true;
  if (char* rest = XmbResetIC(c->ic)) XFree(rest);
  c->ignore = false;
  c->preedit.done();
  c->done_pending = c->empty_pending = false;
  c->shown.clear();
  c->shown_caret = -1;
}

void X11Backend::ime_set_spot(WindowId w, Point client) {
  if (ImeContext* c = context(w)) set_input_spot(*c, client.x, client.y);
}

// Servers clear the text before they commit it, and report the caret apart
// from the text: only changes are passed on, an empty text only when no
// commit came with it.
void X11Backend::preedit_changed(ImeContext& c) {
  c.done_pending = false;
  const std::u16string text = c.preedit.text();
  const int32_t caret = c.preedit.caret();
  c.empty_pending = text.empty() && !c.shown.empty();
  if (text.empty() || (text == c.shown && caret == c.shown_caret)) return;
  c.shown = text;
  c.shown_caret = caret;
  model_->on_preedit(text, caret);
}

// The commit often follows the end of the preedit; the composition ends
// without one only when none came with it.
void X11Backend::preedit_done(ImeContext& c) { c.done_pending = true; }

// Xlib has closed the method and destroyed its contexts itself.
void X11Backend::input_method_gone() {
  for (auto& [w, c] : ics_) c->ic = nullptr;
  ics_.clear();
  im_ = nullptr;
  model_->on_preedit_done();
}

void X11Backend::finish_preedits() {
  for (auto& [w, c] : ics_) {
    if (c->empty_pending && !c->done_pending) {
      c->shown.clear();
      c->shown_caret = 0;
      model_->on_preedit({}, 0);
    }
    c->empty_pending = false;
    if (c->done_pending) {
      c->done_pending = false;
      c->shown.clear();
      c->shown_caret = -1;
      model_->on_preedit_done();
    }
  }
}

// The layout named in the rules the X server keeps on the root.
std::string X11Backend::layout_language() const {
  if (!alive()) return "en";
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::string layout, variant;
  if (XGetWindowProperty(dpy_, root_, atom("_XKB_RULES_NAMES"), 0, 1024, False, AnyPropertyType, &type, &format,
                         &count, &after, &data) == Success && data) {
    // rules, model, layout, variant, options; each ends with a NUL.
    std::vector<std::string> fields;
    std::string cur;
    for (unsigned long i = 0; i < count; ++i) {
      if (data[i] == 0) fields.push_back(cur), cur.clear();
      else cur += char(data[i]);
    }
    if (fields.size() > 2) layout = fields[2];
    if (fields.size() > 3) variant = fields[3];
    XFree(data);
  }
  const std::string first = layout.substr(0, layout.find(','));
  const std::string first_variant = variant.substr(0, variant.find(','));
  if (first == "bd" || (first == "in" && first_variant == "ben")) return "bn";
  return "en";
}

// X's buttons 1-3 are left, middle and right; 4 and 5 a wheel notch away
// from and towards the user; 6 and 7 (horizontal) are not used.
void X11Backend::button_event(const XButtonEvent& e, bool down) {
  const Point p{e.x_root, e.y_root};
  const WindowId hint = WindowId(e.window);
  switch (e.button) {
    case Button1: model_->on_pointer_button(hint, p, MouseButton::Left, down); break;
    case Button2: model_->on_pointer_button(hint, p, MouseButton::Middle, down); break;
    case Button3: model_->on_pointer_button(hint, p, MouseButton::Right, down); break;
    case Button4:
      if (down) model_->on_pointer_wheel(hint, p, kWheelDelta);
      break;
    case Button5:
      if (down) model_->on_pointer_wheel(hint, p, -kWheelDelta);
      break;
    default: break;
  }
}

// An ungrab that we did not ask for, after our latest grab, ended it.
void X11Backend::crossing(const XCrossingEvent& e) {
  if (e.mode == NotifyUngrab && captured_ && e.serial >= grab_serial_) grab_lost();
  if (e.type == LeaveNotify && e.mode == NotifyNormal && e.detail != NotifyInferior)
    model_->on_pointer_leave(WindowId(e.window));
}

void X11Backend::handle_focus(const XFocusChangeEvent& e) {
  // Another client grabbed the keyboard (a menu, a locker): as Windows'
  // WM_CANCELMODE, our capture ends.
  if (e.type == FocusOut && e.mode == NotifyGrab && captured_) model_->release_capture();
  if (e.mode != NotifyNormal && e.mode != NotifyWhileGrabbed) return;
  if (e.detail == NotifyInferior || e.detail == NotifyPointer) return;
  // Focus events may be stale: only where the focus is now counts. Without
  // a manager our own focus changes are already in the model.
  ::Window to = 0;
  int revert = 0;
  XGetInputFocus(dpy_, &to, &revert);
  if (e.type == FocusIn) {
    if (wm_ && to == e.window) model_->on_focus_in(WindowId(e.window));
    return;
  }
  if (!model_->client_rect(WindowId(to))) model_->on_focus_out_to_foreign(WindowId(e.window));
}

void X11Backend::set_class_name(WindowId w, std::string_view name) {
  if (!alive()) return;
  std::string copy(name);
  XClassHint hint{copy.data(), copy.data()};
  XSetClassHint(dpy_, w, &hint);
  XFlush(dpy_);
}

// ---------------------------------------------------------------------------
// Presenting.

// An image in a shared segment that the X server has attached; null when
// the segment cannot be made or attached (a server on another machine).
XImage* X11Backend::make_shm_image(Visual* visual, int depth, Size size, XShmSegmentInfo* shm) {
  *shm = XShmSegmentInfo{};
  XImage* img = XShmCreateImage(dpy_, visual, unsigned(depth), ZPixmap, nullptr, shm, unsigned(size.w),
                                unsigned(size.h));
  if (!img) return nullptr;
  shm->shmid = shmget(IPC_PRIVATE, size_t(img->bytes_per_line) * size_t(img->height), IPC_CREAT | 0600);
  shm->shmaddr = shm->shmid < 0 ? reinterpret_cast<char*>(-1) : static_cast<char*>(shmat(shm->shmid, nullptr, 0));
  if (shm->shmaddr == reinterpret_cast<char*>(-1)) {
    if (shm->shmid >= 0) shmctl(shm->shmid, IPC_RMID, nullptr);
    *shm = XShmSegmentInfo{};
    XDestroyImage(img);
    return nullptr;
  }
  img->data = shm->shmaddr;
  shm->readOnly = False;
  g_last_x_error = 0;
  const bool attached = XShmAttach(dpy_, shm) && (XSync(dpy_, False), g_last_x_error == 0);
  // Marked for removal now: it goes when both sides have detached.
  shmctl(shm->shmid, IPC_RMID, nullptr);
  if (!attached) {
    shmdt(shm->shmaddr);
    *shm = XShmSegmentInfo{};
    img->data = nullptr;
    XDestroyImage(img);
    return nullptr;
  }
  return img;
}

void X11Backend::free_shm_image(XImage*& img, XShmSegmentInfo* shm) {
  if (!img) return;
  if (shm->shmaddr) {
    if (alive()) XShmDetach(dpy_, shm);
    shmdt(shm->shmaddr);
    img->data = nullptr;
  }
  XDestroyImage(img);
  img = nullptr;
  *shm = XShmSegmentInfo{};
}

bool X11Backend::make_images(Images& im, Size size) {
  free_images(im);
  im.size = size;
  for (int i = 0; i < 2 && shm_; ++i) {
    im.image[i] = make_shm_image(visual_, depth_, size, &im.shm[i]);
    if (!im.image[i]) shm_ = false;
  }
  if (shm_) return true;
  free_images(im);
  im.size = size;
  XImage* img = XCreateImage(dpy_, visual_, unsigned(depth_), ZPixmap, 0, nullptr, unsigned(size.w),
                             unsigned(size.h), 32, 0);
  if (!img) return false;
  img->data = static_cast<char*>(std::calloc(size_t(img->bytes_per_line), size_t(size.h)));
  if (!img->data) {
    XDestroyImage(img);
    return false;
  }
  im.image[0] = img;
  return true;
}

void X11Backend::free_images(Images& im) {
  for (int i = 0; i < 2; ++i) {
    free_shm_image(im.image[i], &im.shm[i]);
    im.busy[i] = false;
  }
  im.next = 0;
}
// Waits (a bounded time) until the X server has read image i.
void X11Backend::wait_free(Images& im, int i) {
  XFlush(dpy_);
  for (int round = 0; im.busy[i] && alive() && round < 100; ++round) {
    XEvent ev;
    struct Key {
      int type;
      ShmSeg seg;
    } key{shm_completion_, im.shm[i].shmseg};
    auto done = [](::Display*, XEvent* e, XPointer arg) -> Bool {
      const Key* k = reinterpret_cast<const Key*>(arg);
      return e->type == k->type && reinterpret_cast<XShmCompletionEvent*>(e)->shmseg == k->seg;
    };
    if (XCheckIfEvent(dpy_, &ev, done, reinterpret_cast<XPointer>(&key))) break;
    pollfd p{ConnectionNumber(dpy_), POLLIN, 0};
    poll(&p, 1, 10);
  }
  im.busy[i] = false;
}

void X11Backend::copy_rows(const Surface& store, const Rect& r, XImage* img) const {
  const uint32_t alpha = argb_ && store.format() == PixelFormat::Xrgb8888 ? 0xff000000u : 0;
  const bool direct = img->bits_per_pixel == 32 && img->red_mask == 0xff0000 && img->blue_mask == 0xff &&
                      img->byte_order == LSBFirst;
  for (int32_t y = r.top; y < r.bottom; ++y) {
    const auto* src = reinterpret_cast<const uint32_t*>(store.row(y));
    if (direct) {
      auto* dst = reinterpret_cast<uint32_t*>(img->data + size_t(y) * size_t(img->bytes_per_line));
      for (int32_t x = r.left; x < r.right; ++x) dst[x] = src[x] | alpha;
      continue;
    }
    for (int32_t x = r.left; x < r.right; ++x) {
      const uint32_t p = src[x];
      auto scale = [](uint32_t v, unsigned long mask) {
        if (!mask) return 0ul;
        int shift = 0;
        while (!(mask & 1ul << shift)) ++shift;
        const unsigned long top = mask >> shift;
        return ((v * top + 127) / 255) << shift;
      };
      XPutPixel(img, x, y,
                scale(p >> 16 & 0xff, img->red_mask) | scale(p >> 8 & 0xff, img->green_mask) |
                    scale(p & 0xff, img->blue_mask));
    }
  }
}

void X11Backend::present(WindowId w, const Rect&, const Surface& store, const Region& area) {
  auto it = insets_.find(w);
  const Surface* alpha = argb_ ? model_->layered_pixels(w) : nullptr;
  if (alpha && !composited()) alpha = nullptr;
  put_image(images_, w, alpha ? *alpha : store, area.bounds(), it == insets_.end() ? 0 : it->second);
}

// The strip's height sets the X window's: it grows upwards, the client stays.
void X11Backend::present_strip(WindowId w, const Rect& strip, const Surface* store, const Region& area) {
  const int32_t inset = store ? int32_t(strip.height()) : 0;
  if (insets_[w] != inset) {
    if (auto client = model_->client_rect(w)) configure(w, *client, *client);
    if (auto client = model_->client_rect(w)) model_->on_expose(w, client->translated(-client->left, -client->top));
  }
  if (store) put_image(strip_images_, w, *store, area.bounds(), 0);
  if (alive()) XFlush(dpy_);
}

void X11Backend::put_image(std::map<WindowId, Images>& cache, WindowId w, const Surface& store, const Rect& area,
                           int32_t dy) {
  if (!alive() || (store.format() != PixelFormat::Xrgb8888 && store.format() != PixelFormat::Argb8888Premul)) return;
  const Rect r = area.intersected(store.bounds());
  if (r.empty()) return;
  Images& im = cache[w];
  if (!(im.size == store.size()) || !im.image[0])
    if (!make_images(im, store.size())) return;
  const int i = shm_ ? im.next : 0;
  if (shm_ && im.busy[i]) wait_free(im, i);
  XImage* img = im.image[i];
  copy_rows(store, r, img);
  const unsigned w_ = unsigned(r.width()), h_ = unsigned(r.height());
  if (shm_) {
    XShmPutImage(dpy_, w, gc_, img, r.left, r.top, r.left, r.top + dy, w_, h_, True);
    im.busy[i] = true;
    im.next = 1 - i;
  } else {
    XPutImage(dpy_, w, gc_, img, r.left, r.top, r.left, r.top + dy, w_, h_);
  }
}

void X11Backend::presented() {
  if (!alive()) return;
  XFlush(dpy_);
  refresh_fd();
}

std::unique_ptr<Surface> X11Backend::read_screen(const Rect& area) {
  if (!alive()) return nullptr;
  bool owned = true;
  XImage* img = get_root_image(area, &owned);
  refresh_fd();
  if (!img) return nullptr;
  auto out = Surface::create(PixelFormat::Xrgb8888, {img->width, img->height});
  const bool direct = img->bits_per_pixel == 32 && img->red_mask == 0xff0000 && img->blue_mask == 0xff &&
                      img->byte_order == LSBFirst;
  for (int32_t y = 0; out && y < img->height; ++y) {
    auto* dst = reinterpret_cast<uint32_t*>(out->row(y));
    if (direct) {
      const auto* src = reinterpret_cast<const uint32_t*>(img->data + size_t(y) * size_t(img->bytes_per_line));
      for (int32_t x = 0; x < img->width; ++x) dst[x] = src[x] | 0xff000000u;
      continue;
    }
    for (int32_t x = 0; x < img->width; ++x) {
      const unsigned long p = XGetPixel(img, x, y);
      auto channel = [p](unsigned long mask) -> uint32_t {
        if (!mask) return 0;
        int shift = 0;
        while (!(mask & 1ul << shift)) ++shift;
        const unsigned long top = mask >> shift;
        return uint32_t(((p & mask) >> shift) * 255 / top);
      };
      dst[x] = 0xff000000u | channel(img->red_mask) << 16 | channel(img->green_mask) << 8 |
               channel(img->blue_mask);
    }
  }
  if (owned) XDestroyImage(img);
  return out;
}

// The root's pixels of `area`: through MIT-SHM into a kept image when the
// server has it, else XGetImage (an image the caller destroys).
XImage* X11Backend::get_root_image(const Rect& area, bool* owned) {
  const Size size{int32_t(area.width()), int32_t(area.height())};
  if (shm_) {
    if (read_image_ && !(Size{read_image_->width, read_image_->height} == size))
      free_shm_image(read_image_, &read_shm_);
    if (!read_image_)
      read_image_ = make_shm_image(DefaultVisual(dpy_, screen_), DefaultDepth(dpy_, screen_), size, &read_shm_);
    if (read_image_ && XShmGetImage(dpy_, root_, read_image_, area.left, area.top, AllPlanes)) {
      *owned = false;
      return read_image_;
    }
  }
  *owned = true;
  return XGetImage(dpy_, root_, area.left, area.top, unsigned(size.w), unsigned(size.h), AllPlanes, ZPixmap);
}

// ---------------------------------------------------------------------------
// Input.

void X11Backend::poll_input() {
  if (!dpy_) return;
  if (lost_) {
    lose_connection();
    return;
  }
  // Reading finds a closed connection; Xlib then calls on_connection_lost.
  XEventsQueued(dpy_, QueuedAfterReading);
  while (!lost_ && XPending(dpy_)) {
    XEvent ev;
    XNextEvent(dpy_, &ev);
    if (XFilterEvent(&ev, None)) continue;  // taken by the input method (a dead key)
    handle(ev);
  }
  finish_preedits();
  if (lost_) {
    lose_connection();
    return;
  }
  refresh_fd();
}

void X11Backend::handle(XEvent& ev) {
  if (clipboard_->handle(ev) || tray_->handle(ev)) return;
  if (ev.type == shm_completion_) {
    const ShmSeg seg = reinterpret_cast<XShmCompletionEvent*>(&ev)->shmseg;
    for (auto* cache : {&images_, &strip_images_})
      for (auto& [w, im] : *cache)
        for (int i = 0; i < 2; ++i)
          if (im.image[i] && im.shm[i].shmseg == seg) im.busy[i] = false;
    return;
  }
  if (randr_event_base_ >= 0 && ev.type == randr_event_base_ + RRScreenChangeNotify) {
    XRRUpdateConfiguration(&ev);
    model_->on_screen_changed();
    return;
  }
  switch (ev.type) {
    case PropertyNotify:
      if (ev.xproperty.window == root_ &&
          (ev.xproperty.atom == net_workarea_ || ev.xproperty.atom == net_current_desktop_))
        model_->on_screen_changed();
      break;
    case Expose: {
      const XExposeEvent& e = ev.xexpose;
      const auto inset = insets_.find(WindowId(e.window));
      const int32_t dy = inset == insets_.end() ? 0 : inset->second;
      if (e.y < dy) model_->on_strip_exposed(WindowId(e.window));
      model_->on_expose(WindowId(e.window), Rect::from_xywh(e.x, e.y - dy, e.width, e.height));
      break;
    }
    case ConfigureNotify: {
      const XConfigureEvent& e = ev.xconfigure;
      if (auto it = config_serial_.find(WindowId(e.window)); it != config_serial_.end() && e.serial < it->second)
        break;
      int x = e.x, y = e.y;
      ::Window child = 0;
      if (!e.send_event) XTranslateCoordinates(dpy_, e.window, root_, 0, 0, &x, &y, &child);
      const auto inset = insets_.find(WindowId(e.window));
      const int32_t dy = inset == insets_.end() ? 0 : inset->second;
      model_->on_configure(WindowId(e.window), Rect::from_xywh(x, y + dy, e.width, e.height - dy));
      break;
    }
    case ButtonPress: button_event(ev.xbutton, true); break;
    case ButtonRelease: button_event(ev.xbutton, false); break;
    case MotionNotify: {
      XEvent last = ev;  // only the latest position counts
      while (XCheckTypedWindowEvent(dpy_, ev.xmotion.window, MotionNotify, &last)) {}
      model_->on_pointer_move(WindowId(last.xmotion.window), {last.xmotion.x_root, last.xmotion.y_root});
      break;
    }
    case GenericEvent:
      if (ev.xcookie.extension == xi_opcode_ && XGetEventData(dpy_, &ev.xcookie)) {
        if (auto t = touch_from_xi2(*static_cast<const XIDeviceEvent*>(ev.xcookie.data)))
          model_->on_touch(t->id, t->stage, t->screen);
        XFreeEventData(dpy_, &ev.xcookie);
      }
      break;
    case KeyPress:
    case KeyRelease: key_event(ev.xkey); break;
    case MappingNotify: XRefreshKeyboardMapping(&ev.xmapping); break;
    case EnterNotify:
    case LeaveNotify: crossing(ev.xcrossing); break;
    case UnmapNotify:
      if (captured_ && WindowId(ev.xunmap.window) == model_->capture()) grab_lost();
      break;
    case FocusIn:
    case FocusOut: handle_focus(ev.xfocus); break;
    case ClientMessage: {
      const XClientMessageEvent& e = ev.xclient;
      if (e.message_type == wm_protocols_ && e.format == 32 && Atom(e.data.l[0]) == wm_delete_)
        model_->on_close_request(WindowId(e.window));
      break;
    }
    default: break;
  }
}

// ---------------------------------------------------------------------------
// Pointer shapes, screen outlines and screen changes.

// The root tells of new monitors (RandR) and work areas (_NET_WORKAREA of the
// current desktop). Other parts of the backend may watch the root too: the
// mask is added to, never replaced.
void X11Backend::watch_screen_changes() {
  if (randr_event_base_ >= 0) XRRSelectInput(dpy_, root_, RRScreenChangeNotifyMask);
  XWindowAttributes a{};
  const long mask = XGetWindowAttributes(dpy_, root_, &a) ? a.your_event_mask : 0;
  XSelectInput(dpy_, root_, mask | PropertyChangeMask);
}

uint64_t X11Backend::make_cursor(const PointerShape& shape) {
  if (!alive()) return 0;
  return cursors_->make(shape);
}

void X11Backend::free_cursor(uint64_t handle) {
  if (!alive() || handle == 0) return;
  if (::Cursor(handle) == shown_cursor_) show_cursor(0);
  XFreeCursor(dpy_, ::Cursor(handle));
  XFlush(dpy_);
}

// X cursors belong to windows: the shape goes on each of ours. Without a
// shape of its own a window would show its parent's, the root's, which is
// not the arrow.
void X11Backend::show_cursor(uint64_t handle) {
  if (!alive()) return;
  if (handle == 0 && !arrow_) arrow_ = cursors_->make(PointerShape{StandardCursor::Arrow, {}, {}});
  shown_cursor_ = handle ? ::Cursor(handle) : arrow_;
  for (const auto& [w, h] : hints_) XDefineCursor(dpy_, w, shown_cursor_);
  XSync(dpy_, False);  // shown when the call returns
}

void X11Backend::xor_outline(const std::vector<Rect>& rings) {
  if (alive()) outline_->toggle(rings);
}

}  // namespace

std::unique_ptr<DisplayBackend> make_x11_backend(const char* name) {
  auto b = std::make_unique<X11Backend>();
  if (!b->open(name)) return nullptr;
  return b;
}

}  // namespace qe::platform
