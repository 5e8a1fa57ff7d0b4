// The screen and the server's windows on it, with Windows' conventions: every
// window keeps its client area in a backing store in process memory, drawing
// goes there through a Canvas, and the backend only presents what changed.
// Two backends: X11 when an X server answers at DISPLAY, else a display in
// memory named "RAM". Screen coordinates are y down from the top left;
// rectangles are half-open.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/geometry.h"
#include "platform/gfx.h"
#include "platform/message_port.h"

namespace qe::platform {

// Window ids fit an int32 field and are never 0 and never below 2001, so they
// cannot be taken for the small ids that share words with them.
using WindowId = uint32_t;
inline constexpr WindowId kNoWindow = 0;

enum class WindowKind : uint8_t {
  Normal,
  Hidden,  // never mapped (the hidden server window)
  Owned,   // kept above its owner (X11: WM_TRANSIENT_FOR)
  Popup,   // tooltips, drop-downs, menus: no frame, never activated (X11: override-redirect)
};

// Hide; Show activates, ShowNoActivate does not; Minimize, Maximize and
// Restore as SW_MINIMIZE, SW_SHOWMAXIMIZED and SW_RESTORE.
enum class ShowCommand : uint8_t { Hide, Show, ShowNoActivate, Minimize, Maximize, Restore };

// What frames a window: nothing, a plain border, or a caption with the
// buttons asked for and, with `sizing`, a sizing frame.
enum class FrameKind : uint8_t { None, Border, Caption };
struct Decoration {
  FrameKind frame = FrameKind::Caption;
  bool close = true;
  bool minimize = true;
  bool maximize = true;
  bool sizing = true;
  friend bool operator==(const Decoration&, const Decoration&) = default;
};

// How a window is made, beyond its kind.
struct WindowStyle {
  Decoration decoration;
  WindowId owner = kNoWindow;  // for Owned (and Popup) windows
  bool modal = false;
  bool topmost = false;      // in the band above normal windows
  bool bottom = false;       // in the band below normal windows
  bool no_activate = false;  // never activated by a click or by showing
};

// Frame widths around the client area; 0 without a window manager.
struct FrameExtents {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
  friend bool operator==(const FrameExtents&, const FrameExtents&) = default;
};

// GetWindowRect, GetClientRect and GetWindowPlacement in one: all in screen
// coordinates; `normal` is the client area the window has when restored.
struct WindowState {
  bool visible = false;
  bool minimized = false;
  bool maximized = false;
  bool active = false;
  bool focused = false;
  bool enabled = true;
  Rect outer;
  Rect client;
  Rect normal;
};

// restack: to the top or bottom of its band, into or out of the topmost band,
// into the bottom band, or directly above a sibling.
enum class Restack : uint8_t { Top, Bottom, TopmostOn, TopmostOff, BottomBand, AboveSibling };

// What window_at finds: one of ours, another client's window, the desktop,
// or nothing (outside the screen).
enum class HitKind : uint8_t { None, Desktop, Own, Foreign };
struct WindowHit {
  HitKind kind = HitKind::None;
  uint32_t window = 0;  // our id, or the foreign window's id
  friend bool operator==(const WindowHit&, const WindowHit&) = default;
};

// Pointer buttons, and the buttons-held bits as MK_ has them.
enum class MouseButton : uint8_t { None, Left, Middle, Right };
inline constexpr uint32_t kMkLButton = 0x1;
inline constexpr uint32_t kMkRButton = 0x2;
inline constexpr uint32_t kMkMButton = 0x10;
inline constexpr int32_t kWheelDelta = 120;  // one notch; positive: turned away from the user

// The part of a window a pointer event happened over: the client area, or
// the menu bar the window was given (WM_NC* messages with HTMENU).
enum class PointerArea : uint8_t { Client, MenuBar };

// Touch contacts, as WM_POINTERENTER/DOWN/UPDATE/UP/LEAVE carry them.
enum class TouchPhase : uint8_t { Enter, Down, Update, Up, Leave };
inline constexpr size_t kMaxTouches = 10;

// Input method composition: Start, Update (text and caret), Commit (text) and End.
enum class CompositionPhase : uint8_t { Start, Update, Commit, End };

// Modifier bits of Key events.
inline constexpr uint32_t kModShift = 0x1;
inline constexpr uint32_t kModControl = 0x2;
inline constexpr uint32_t kModAlt = 0x4;

// Virtual keys with Windows' numbers, for the keys this system translates.
namespace vk {
inline constexpr uint32_t kBack = 0x08, kTab = 0x09, kReturn = 0x0d, kShift = 0x10, kControl = 0x11,
                          kMenu = 0x12, kPause = 0x13, kCapital = 0x14, kEscape = 0x1b, kSpace = 0x20,
                          kPrior = 0x21, kNext = 0x22, kEnd = 0x23, kHome = 0x24, kLeft = 0x25, kUp = 0x26,
                          kRight = 0x27, kDown = 0x28, kInsert = 0x2d, kDelete = 0x2e, kF1 = 0x70,
                          kF15 = 0x7e, kLMenu = 0xa4, kRMenu = 0xa5;
}  // namespace vk

// The edge or corner an interactive resize drags.
enum class Edge : uint8_t { Left, Top, Right, Bottom, TopLeft, TopRight, BottomLeft, BottomRight };

// X's limits: sides are clamped to 1..kMaxSide, positions to ±kMaxSide.
inline constexpr int32_t kMaxSide = 32767;

struct Monitor {
  Rect area;  // screen coordinates
  Rect work;  // the part not taken by panels; the whole monitor without them
  friend bool operator==(const Monitor&, const Monitor&) = default;
};

struct ScreenInfo {
  Size size;             // HORZRES, VERTRES
  int depth = 32;        // BITSPIXEL
  bool palette = false;  // RC_PALETTE: the 8-bit display with a system palette
  std::vector<Monitor> monitors;
};

// ---------------------------------------------------------------------------
// Events, delivered to an EventSink by the display's dispatch or the EventLoop.
enum class EventType : uint8_t {
  Paint,           // the update region is not empty; rect = update_rect
  Configure,       // someone else moved or resized the window; rect = client area on the screen,
                   // by_user when the user dragged it
  StateChanged,    // minimized or maximized changed; both give the new state
  Activate,        // gained or lost activation; other = the window on the other side, by_user
                   // when a click did it
  Focus,           // gained or lost the focus; other = the other window, 0 for a foreign one
  SizeMove,        // an interactive move or resize began (gained) or ended
  Destroyed,       // the window went with its owner (the caller knows of the others)
  PointerMove,     // screen and client positions, buttons held
  PointerButton,   // button, down or up, buttons held after it; activating when the press
                   // activated the window (the press can be dropped, the activation stays);
                   // area on every pointer event
  PointerWheel,    // wheel = +-120 a notch
  PointerLeave,    // the pointer left the window
  CaptureLost,     // the window lost the pointer capture
  Key,             // key (virtual key, 0 when it has none), scan, down, repeat, alt_context, modifiers
  Text,            // the characters a key produced (UTF-16); alt for WM_SYSCHAR
  Touch,           // touch_id, touch_phase, primary, screen (and client)
  Composition,     // composition phase; text and caret for Update, text for Commit
  CloseRequest,    // the user asked to close the window (WM_CLOSE)
  SessionEnd,      // the display went away (WM_QUERYENDSESSION)
  PaletteChanged,  // the system palette changed; window = the one that caused it
  Timer,           // a window timer ran out; timer = its id
  PortMessage,     // a message of the process's port (EventLoop::wait only)
  TrayClick,       // a press on a notification-area icon: slot, button, screen
  ScreenChanged,   // monitors, work areas or the cursor size changed (WM_SETTINGCHANGE); no window
  MenuCommand,     // a menu item was chosen (WM_COMMAND); command = its id
};

struct Event {
  EventType type = EventType::Paint;
  WindowId window = kNoWindow;
  Rect rect;
  uint32_t timer = 0;
  Message message;
  WindowId other = kNoWindow;
  bool by_user = false;
  bool gained = false;
  bool minimized = false;
  bool maximized = false;
  // Pointer events.
  Point screen;
  Point client;
  MouseButton button = MouseButton::None;
  bool down = false;
  bool activating = false;
  PointerArea area = PointerArea::Client;
  uint32_t buttons = 0;  // kMk* bits
  int32_t wheel = 0;
  // Key and Text events.
  uint32_t key = 0;
  uint32_t scan = 0;
  bool repeat = false;
  bool alt_context = false;  // lParam bit 29: Alt was held
  uint32_t modifiers = 0;    // kMod* bits
  std::u16string text;
  bool alt = false;
  // Touch and Composition events.
  uint16_t touch_id = 0;
  TouchPhase touch_phase = TouchPhase::Enter;
  bool primary = false;
  CompositionPhase composition = CompositionPhase::Start;
  int32_t caret = 0;
  // TrayClick events.
  uint32_t slot = 0;
  // MenuCommand events.
  uint32_t command = 0;
};

class EventSink {
 public:
  virtual ~EventSink() = default;
  virtual void on_event(const Event& e) = 0;
};

// ---------------------------------------------------------------------------
// Logical palettes of the 8-bit display (LOGPALETTE entries).
struct PaletteEntry {
  uint8_t red = 0;
  uint8_t green = 0;
  uint8_t blue = 0;
  uint8_t flags = 0;
  friend bool operator==(PaletteEntry, PaletteEntry) = default;
};
inline constexpr uint8_t kPcReserved = 1;  // animated: gets a slot of its own
inline constexpr uint8_t kPcExplicit = 2;  // red names the system slot
inline constexpr size_t kMaxPaletteEntries = 256;

using PaletteId = uint32_t;

// The clipboard's limit: a text longer than this in UTF-8, the form it
// travels in, is refused both ways.
inline constexpr size_t kMaxClipboardBytes = size_t(16) << 20;
// How long a clipboard read waits by default.
inline constexpr int kClipboardTimeoutMs = 500;

// SetSystemPaletteUse: Static keeps the 20 static colours (slots 0..9 and
// 246..255), NoStatic only black at 0 and white at 255.
enum class PaletteUse : uint8_t { Static, NoStatic };

// ---------------------------------------------------------------------------
// Pointer shapes.

// The standard shapes (LoadCursor's IDC_ cursors).
enum class StandardCursor : uint8_t {
  Arrow, Cross, Hand, Wait, IBeam, SizeAll, SizeWE, SizeNS, SizeNWSE, SizeNESW, Help, No, Icon
};
using CursorId = uint32_t;
inline constexpr CursorId kNoCursor = 0;
inline constexpr int32_t kCursorSide = 32;  // created cursors are this square

// A shape as the display keeps it: a standard one, or an image of
// kCursorSide x kCursorSide Argb8888Premul words (rows top first) with its
// hot spot inside it.
struct PointerShape {
  std::optional<StandardCursor> standard;
  std::vector<uint32_t> pixels;
  Point hot;
  friend bool operator==(const PointerShape&, const PointerShape&) = default;
};

// ---------------------------------------------------------------------------
// The display in memory. Depth 8, 16, 24 or 32.
struct MemoryConfig {
  Size size{1024, 768};
  int depth = 32;
  std::vector<Monitor> monitors;  // empty: one monitor of the screen, work area = screen
  uint16_t keyboard_language = 0x0409;
  std::string layout_language = "en";  // keyboard_layout_language()
  int32_t cursor_size = 32;            // SM_CXCURSOR and SM_CYCURSOR
  // The screen is composed when it is read rather than at every flush, for
  // callers that flush before they read (the server): what a read shows may
  // then hold drawing not yet flushed where a flushed change lies.
  bool compose_on_read = false;
};

// The memory display's configuration from the server's options: "-vga=<w>x<h>"
// (or "/vga=") with an optional "x<depth>", read before any "-e". A value that
// does not parse is reported once on stderr and the default is kept.
MemoryConfig memory_config_from_args(int argc, char** argv);

class DisplayBackend;
class MenuHost;
class WindowModel;
class Display;

// BeginPaint/EndPaint: takes the window's update region (the window is valid
// from here on) and gives its canvas clipped to that region; the clip goes
// when the scope ends. Over an empty region, or for an unknown window, the
// canvas draws nothing. The window's canvas gets its former clip back.
class PaintScope {
 public:
  PaintScope(PaintScope&& o) noexcept;
  PaintScope& operator=(PaintScope&&) = delete;
  ~PaintScope();
  Canvas& canvas() { return canvas_ ? *canvas_ : *null_canvas_; }
  // The painted region's bounds, in client coordinates (PAINTSTRUCT.rcPaint).
  const Rect& rect() const { return rect_; }

 private:
  friend class Display;
  PaintScope(Canvas* canvas, const Region& area);
  Canvas* canvas_ = nullptr;
  std::unique_ptr<Surface> null_surface_;
  std::unique_ptr<Canvas> null_canvas_;
  Region saved_clip_;
  Rect rect_;
};

class Display {
 public:
  ~Display();
  Display(const Display&) = delete;
  Display& operator=(const Display&) = delete;

  // "RAM", or the X display's name.
  const std::string& name() const;
  bool in_memory() const;
  ScreenInfo screen() const;
  uint16_t keyboard_language() const;

  // Readable while events or a Paint wait; for poll() beside other descriptors.
  int fd() const;

  // A window whose client area is `client` (screen coordinates), hidden until
  // show(Show), on top of the others. kNoWindow when it cannot be made.
  WindowId create_window(const Rect& client, WindowKind kind, std::u16string_view title = {});
  WindowId create_window(const Rect& client, WindowKind kind, std::u16string_view title,
                         const WindowStyle& style);
  // The calls below do nothing and answer false (or none) for an unknown id.
  bool destroy_window(WindowId w);
  bool show(WindowId w, ShowCommand cmd);
  bool set_geometry(WindowId w, const Rect& client);
  bool set_title(WindowId w, std::u16string_view title);
  std::optional<std::u16string> title(WindowId w) const;  // the title set last
  // The icon the manager shows for the window (a copy is kept); null
  // removes it. icon_size: the size of the icon set, none without one.
  bool set_icon(WindowId w, const Surface* icon);
  std::optional<Size> icon_size(WindowId w) const;
  // The window's class (X11: WM_CLASS, name and class alike).
  bool set_class_name(WindowId w, std::string_view name);
  std::optional<std::string> class_name(WindowId w) const;
  bool set_word(WindowId w, int32_t value);  // window word 0
  std::optional<int32_t> word(WindowId w) const;
  std::optional<Rect> client_rect(WindowId w) const;
  bool visible(WindowId w) const;
  std::vector<WindowId> windows() const;  // bottom to top

  // Frames and the manager's side. Size limits are client sizes, used by
  // interactive resizes and maximizing (WM_GETMINMAXINFO asked ahead); a
  // minimum above the maximum is reduced to the maximum.
  bool set_decoration(WindowId w, const Decoration& d);
  bool set_size_limits(WindowId w, Size min, Size max);
  bool set_enabled(WindowId w, bool enabled);  // a disabled window gets no input
  bool set_no_activate(WindowId w, bool no_activate);
  // The whole window's opacity, 255 opaque. X11 hands it to the compositor
  // (_NET_WM_WINDOW_OPACITY). The display in memory composes it itself: each
  // channel shows (window x alpha + beneath x (255 - alpha)) / 255, rounded to
  // the nearest; at 8 bits, as without a compositor, it is not shown.
  bool set_opacity(WindowId w, uint8_t alpha);
  // SetWindowRgn: the window shows only inside `shape` (client coordinates);
  // null removes the shape.
  bool set_shape(WindowId w, const Region* shape);
  // UpdateLayeredWindow with per-pixel alpha: `content` (Argb8888, straight,
  // at the client's top left) becomes what the window shows, and the window
  // is there for the pointer only where that alpha is not 0 (elsewhere the
  // window beneath gets it). The window stays layered. Until windows are
  // presented translucent the colours are shown as they are. False for an
  // unknown window or content without alpha.
  //
  // After set_layered the window has per-pixel alpha for good: it shows
  // nothing until its first update, then its content composed over what lies
  // beneath (premultiplied OVER; X11 needs a compositor for that, without one
  // the pixels with alpha above 0 show their colours opaque and the rest is
  // cut away). Such a window covers nothing beneath it, which keeps being
  // painted. `dirty` (content coordinates) limits what changes; `position`
  // moves the client area's top left there first, its size kept.
  bool set_layered(WindowId w);
  bool update_layered(WindowId w, const Surface& content, const Rect* dirty = nullptr,
                      const Point* position = nullptr);
  bool layered(WindowId w) const;
  std::optional<FrameExtents> frame_extents(WindowId w) const;
  std::optional<WindowState> state(WindowId w) const;

  // Stacking. restack with AboveSibling needs a sibling of ours.
  bool restack(WindowId w, Restack how, WindowId sibling = kNoWindow);
  std::vector<WindowId> stacking_order() const;  // our windows, bottom first
  // The window under a screen point; hidden, minimized and disabled windows,
  // the parts outside a shape and the fully transparent pixels of layered
  // windows are looked through.
  WindowHit window_at(Point screen) const;

  // Activation and focus (BringWindowToTop + SetActiveWindow, SetFocus).
  bool activate(WindowId w);
  bool set_focus(WindowId w);
  WindowId focus() const;   // kNoWindow when none of ours has it
  WindowId active() const;

  // Interactive move and resize, started while a pointer button is held (a
  // caption drag): the window follows the pointer until the buttons are up.
  // False, and nothing starts, without a button held.
  bool begin_interactive_move(WindowId w);
  bool begin_interactive_resize(WindowId w, Edge edge);

  // The pointer. Capture sends every pointer event to one window (SetCapture);
  // a press captures its window implicitly until the buttons are up.
  bool capture_pointer(WindowId w);
  bool release_capture();
  WindowId capture() const;
  // A task's grab of the buttons: presses and moves over no window of ours
  // (the desktop, other programs) come as pointer events of window
  // kNoWindow, until it is turned off.
  void grab_buttons(bool on);
  bool buttons_grabbed() const;
  // ClipCursor: the pointer stays inside `screen` (right and bottom
  // excluded); null frees it. False for an empty rectangle.
  bool confine_pointer(const Rect* screen);
  bool warp_pointer(Point screen);  // SetCursorPos: a PointerMove follows
  Point pointer_position() const;
  uint32_t pointer_buttons() const;  // kMk* bits
  bool buttons_swapped() const;      // SM_SWAPBUTTON

  // Keys go to the focus window. key_down: the key is held now (for VK_SHIFT,
  // VK_CONTROL and VK_MENU either side counts).
  bool key_down(uint32_t virtual_key) const;
  // "bn" for a Bengali layout, else "en" (the memory display: its config).
  std::string keyboard_layout_language() const;

  // The input method, per window (ImmAssociateContext and friends). Composition
  // events go to the focus window while its input method is enabled.
  bool ime_available() const;  // X11: XOpenIM succeeded
  bool ime_enable(WindowId w, bool on);
  bool ime_set_spot(WindowId w, Point client);  // the caret: where the composition shows
  bool ime_complete(WindowId w);  // the composition so far is committed
  bool ime_cancel(WindowId w);    // the composition is dropped
  bool ime_set_open(WindowId w, bool open);

  // Painting over the update region.
  [[nodiscard]] PaintScope begin_paint(WindowId w);
  // UpdateWindow: a Paint for a window with a non-empty update region goes to
  // `sink` inside the call. True when one was delivered.
  bool update_now(WindowId w, EventSink& sink);
  // CS_HREDRAW | CS_VREDRAW: a size change invalidates the whole client.
  bool redraw_on_resize(WindowId w, bool on);

  // A Canvas over the window's backing store. It stays valid, and keeps
  // following the store across resizes, until the window is destroyed.
  Canvas* client_canvas(WindowId w);

  // The update region, in client coordinates; null means the whole window.
  bool invalidate(WindowId w, const Rect* client = nullptr);
  bool validate(WindowId w, const Rect* client = nullptr);
  // Bounding box of the update region; none for an unknown window, an empty
  // rectangle for a valid one.
  std::optional<Rect> update_rect(WindowId w) const;

  // Presents every window's damage (GdiFlush).
  void flush();
  // What the screen shows, as Xrgb8888: the whole screen, or the part of
  // `area` on it. Null when that part is empty or the display is gone.
  [[nodiscard]] std::unique_ptr<Surface> read_screen();
  [[nodiscard]] std::unique_ptr<Surface> read_screen(const Rect& area);

  // Event delivery in the order Windows has it: first everything but Paint,
  // then the Paints. Both answer the number delivered.
  int deliver_events(EventSink& sink);
  int deliver_paints(EventSink& sink);
  bool events_pending() const;

  // Palettes. On displays without a system palette the logical palettes keep
  // their entries, realizing maps nothing and palette_color gives the RGB.
  PaletteId create_palette(std::span<const PaletteEntry> entries);  // 0 when refused
  bool destroy_palette(PaletteId p);
  bool select_palette(WindowId w, PaletteId p);
  // Maps the window's palette into the system palette: the number of entries
  // mapped, -1 for an unknown window or none selected.
  int realize_palette(WindowId w);
  bool animate_palette(PaletteId p, uint32_t first, std::span<const PaletteEntry> entries);
  bool set_system_palette_use(PaletteUse use);
  std::array<Rgb, 256> system_palette() const;
  Rgb nearest_color(Rgb c) const;
  // How to draw entry i of the window's logical palette (PALETTEINDEX(i)).
  Color palette_color(WindowId w, uint32_t entry) const;

  // The clipboard's text (CF_UNICODETEXT, UTF-16 as it is: line ends are the
  // callers' business) and the notification area.
  // clipboard_set_text: false, and the clipboard unchanged, when the text is
  // above kMaxClipboardBytes or the clipboard cannot be taken.
  bool clipboard_set_text(std::u16string_view text);
  // Reads synchronously: while it waits only the clipboard's own traffic is
  // read, every other event stays queued. None when there is no text, it is
  // too long, or it did not come within timeout_ms. Bytes that are not UTF-8
  // arrive as U+FFFD.
  std::optional<std::u16string> clipboard_text(int timeout_ms = kClipboardTimeoutMs);
  bool clipboard_has_text();
  // An icon (any size, shown scaled; null: an empty one) in notification
  // slot `slot`, added or changed; a tip of none keeps the one it had. False
  // when the notification area cannot show it (X11: no tray manager).
  // Presses on it come as TrayClick events, and only while it is shown.
  bool tray_set(uint32_t slot, const Surface* icon, std::optional<std::u16string_view> tip);
  bool tray_remove(uint32_t slot);
  // The tip of a shown icon; none when the slot shows nothing.
  std::optional<std::u16string> tray_tip(uint32_t slot) const;

  // --- Pointer shapes, screen outlines and screen changes ---
  // One shape for the whole display: set_cursor puts it on every window of
  // ours, and windows made later take it. Standard cursors are made once and
  // stay; made ones live until cursor_destroy or the display's end.
  CursorId cursor_standard(StandardCursor shape);  // kNoCursor when it cannot be made
  // From a kCursorSide-square Argb8888Premul image; a hot spot outside the
  // image is clamped into it. kNoCursor for any other image.
  CursorId cursor_create(const Surface& image, Point hot);
  // False for standard and unknown cursors. The set one gives way to the arrow.
  bool cursor_destroy(CursorId c);
  bool set_cursor(CursorId c);  // false for an unknown cursor
  CursorId cursor() const;      // kNoCursor while the arrow shows unasked
  PointerShape cursor_shape() const;  // what shows now
  // GetSystemMetrics: the profile's, with this display's cursor size
  // (SM_CXCURSOR, SM_CYCURSOR: 32 on X11, the configured one in memory).
  int system_metric(int index) const;
  // DrawFocusRect on the screen: `rings` nested dotted rectangles, each one
  // pixel further in, across every window and the desktop. Of each ring's
  // one-pixel border the pixels with x + y even (screen coordinates) are
  // inverted; drawn again, the screen is as before. False when nothing can
  // be drawn (an empty rectangle, rings below 1).
  bool screen_xor_outline(const Rect& screen, int rings = 1);
  // The display in memory takes new monitors (or work areas) and a new cursor
  // size from `config`; its size, depth and languages stay. A change gives one
  // ScreenChanged. False on other displays.
  bool reconfigure_memory(const MemoryConfig& config);

  // Menu bars as a strip of the frame above the client area, and popups
  // (platform/menu.h). Pointer events over a strip have the area MenuBar,
  // unless the window holds the capture.
  MenuHost& menus();

 private:
  friend class Injector;
  friend std::unique_ptr<Display> display_open_memory(const MemoryConfig& config);
  friend std::unique_ptr<Display> display_open_x11(const char* name);
  explicit Display(std::unique_ptr<DisplayBackend> backend);
  std::unique_ptr<WindowModel> model_;
  struct Cursors;
  std::unique_ptr<Cursors> cursors_;
};

// X11 when a server answers at DISPLAY and "-ram" (or "/ram") is not among the
// options before any "-e", else the display in memory configured by "-vga=",
// composed when read. A
// DISPLAY that does not answer is reported once on stderr.
std::unique_ptr<Display> display_open(int argc, char** argv);
std::unique_ptr<Display> display_open_memory(const MemoryConfig& config = {});
// Null when no X server answers at `name` (null: DISPLAY).
std::unique_ptr<Display> display_open_x11(const char* name = nullptr);

}  // namespace qe::platform
