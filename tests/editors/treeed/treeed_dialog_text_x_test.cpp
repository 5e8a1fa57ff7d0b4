// The dialog-text editor of a real QeTreeEd "-typ=2" on an Xvfb of the
// test's own: a right click on the preview opens the popup at the pointer,
// OK dropped from the palette joins CANCEL, and the server's screen copy
// shows the symbol and both buttons where the box layout puts them.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "library/connection/connect.h"
#include "library/core/modules.h"
#include "library/events/events.h"
#include "library/images/bitmap.h"
#include "library/images/icon.h"
#include "library/objects/dialogs.h"
#include "library/objects/object_desc.h"
#include "library/objects/objects.h"
#include "library/objects/texts.h"
#include "library/objects/windows.h"
#include "library/resources/design_edit.h"
#include "library/resources/resources.h"
#include "tests/editors/treeed/x_designer.h"
#include "tests/support/bmp_copy.h"
#include "tests/support/child.h"
#include "tests/support/fixtures.h"
#include "tests/support/poll.h"

using namespace qe::test;
using namespace qe::treeed::test;
using qe::Object;

namespace {

constexpr int kWindowRecord = 13, kDialog = 4, kCancelCode = -2, kOkCode = -3, kYesCode = -5, kNoCode = -6;
constexpr int kIconType = 20;
constexpr int kOkFromPalette = 40509;
constexpr uint8_t kMagenta = 13;  // entry of the icons' 16-colour palette
constexpr int kSafetyMs = 100000;  // a net only: every step waits for the one before

// A message dialog of the designer's resource: its symbol byte, its
// standard buttons (by their codes) and its text.
int make_dialog(int rsc, int number, const char* name, int position, std::vector<int> buttons, const char16_t* text) {
  qe__rs_change(rsc);
  const int t = qe_obj_insert(-1, kWindowRecord, 0, number, reinterpret_cast<intptr_t>(name), -1, -1);
  if (t != number) return -1;
  Object w{};
  qe_get_obj_desc(t, -1, &w);
  w.structur = 2, w.position = static_cast<int8_t>(position), w.width = 300, w.height = 120;
  qe_set_obj_desc(t, -1, &w);
  for (int code : buttons) qe_obj_insert(t, code, 0, -1, 0, -1, -1);
  return qe_set_dialog_text(rsc, t, text) < 0 ? -1 : t;
}

// The pixels of a screen rectangle of the copy that are not `background`.
int ink_in(const BmpCopy& c, const ScreenRect& r, uint32_t background) {
  int n = 0;
  for (int y = std::max(0, r.y); y < r.y + r.h && y < c.h; ++y)
    for (int x = std::max(0, r.x); x < r.x + r.w && x < c.w; ++x) n += c.at(x, y) != background;
  return n;
}

// A rectangle's pixels, row by row.
std::vector<uint32_t> pixels_of(const BmpCopy& c, const ScreenRect& r) {
  std::vector<uint32_t> out;
  for (int y = std::max(0, r.y); y < r.y + r.h && y < c.h; ++y)
    for (int x = std::max(0, r.x); x < r.x + r.w && x < c.w; ++x) out.push_back(c.at(x, y));
  return out;
}

bool magenta(uint32_t rgb) { return (rgb >> 16 & 0xFF) >= 200 && (rgb >> 8 & 0xFF) <= 80 && (rgb & 0xFF) >= 200; }

// The server's symbol 0 as a plain magenta square: where the copy shows
// magenta, the symbol is.
bool install_magenta_symbol() {
  std::vector<uint8_t> icon(QE_DESIGN_ICON_SIZE, uint8_t(kMagenta << 4 | kMagenta));
  qe_design_default_icon_header(icon.data());
  std::fill(icon.end() - 128, icon.end(), uint8_t(0));  // the mask: every pixel shown
  return qe_set_iconW(-1, 0, icon.data(), nullptr) == 0;
}

// Answers the editor's synchronisations: its popup waits for one before it opens.
void answer_syncs(pid_t editor) {
  Qe_event ev{};
  for (int code; (code = qe_read_event(&ev)) != -1;)
    if (code == QE_TASK_MESSAGE && ev.object == 50000) qe_send_event(editor, 50000);
}

struct Seen {
  int popup = 0;   // a window mapped on top at the pointer, gone with Escape
  int places = 0;  // icon, CANCEL and OK records at the layout's places
  int drawn = 0;   // the copy shows the symbol and both buttons there
  std::string str() const {
    std::ostringstream s;
    s << popup << " " << places << " " << drawn;
    return s.str();
  }
};

// The records of the editor's window of `tree` once ready(records) holds;
// empty when it does not.
template <typename Ready>
std::vector<ShownObject> window_when(pid_t editor, int tree, Ready ready) {
  std::vector<ShownObject> all;
  const bool held = poll_for(
      [&] {
        answer_syncs(editor);
        all = shown_objects(shown_window(editor, tree));
        return !all.empty() && ready(all);
      },
      std::chrono::seconds(30));
  return held ? all : std::vector<ShownObject>{};
}

// The preview's records once `object` is among them.
std::vector<ShownObject> preview_with(pid_t editor, int object, int tree = kDialog) {
  return window_when(editor, tree, [&](const std::vector<ShownObject>& all) { return shown(all, object) != nullptr; });
}

// A right click inside the preview: a window of its own comes up with its
// corner at the pointer (below and right of it, not above or left), and goes
// again with Escape.
bool popup_at_pointer(pid_t editor, const ScreenRect& window, const ShownObject& cancel) {
  // Above CANCEL, inside the preview.
  const int px = cancel.at.x + 4, py = cancel.at.y - 20;
  if (!window.contains(px, py) || !window.contains(px - 3, py - 3)) return false;
  const std::string inside = x_window_at(px + 10, py + 8), before = x_window_at(px - 3, py - 3);
  xdotool({"mousemove", std::to_string(px), std::to_string(py), "click", "3"});
  std::string now;
  const bool opened = poll_for(
      [&] {
        answer_syncs(editor);
        now = x_window_at(px + 10, py + 8);
        return !now.empty() && now != inside;
      },
      std::chrono::seconds(30));
  const bool at_pointer = opened && x_window_at(px - 3, py - 3) == before;
  xdotool({"key", "Escape"});
  const bool closed = poll_for(
      [&] {
        answer_syncs(editor);
        return x_window_at(px + 10, py + 8) == inside;
      },
      std::chrono::seconds(30));
  return at_pointer && closed;
}

// OK joined CANCEL: the records and the screen copy against the layout the
// server computes for the same text, type and count.
void check_preview(pid_t editor, const std::string& folder, Seen& seen) {
  const std::vector<ShownObject> all = preview_with(editor, kOkCode);
  const ShownObject *cancel = shown(all, kCancelCode), *ok = shown(all, kOkCode);
  const ShownObject* icon = nullptr;
  for (const ShownObject& o : all)
    if (o.type == kIconType) icon = &o;
  if (all.empty() || !cancel || !ok || !icon) return;
  int32_t layout[27] = {};
  qe_calculate_dialogbox(u"Done.", 0x8000, 2, layout);
  // A layout y is an object's lower edge, counted up from the window's top;
  // a window grown for its caption moves the buttons right, not the icon.
  const ScreenRect& w = all[0].at;
  const int grown = w.w - layout[2];
  const ScreenRect want_icon{w.x + layout[4], w.y - layout[5] - layout[7], layout[6], layout[7]};
  const ScreenRect want_cancel{w.x + grown + layout[13], w.y - layout[16] - layout[18], layout[17], layout[18]};
  const ScreenRect want_ok{w.x + grown + layout[14], w.y - layout[16] - layout[18], layout[17], layout[18]};
  auto same = [](const ScreenRect& a, const ScreenRect& b) {
    return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h;
  };
  seen.places = same(icon->at, want_icon) && same(cancel->at, want_cancel) && same(ok->at, want_ok);
  // The pointer away from the buttons: no hover look in the copy.
  xdotool({"mousemove", "0", "0"});
  int sw = 0, sh = 0;
  qe_get_screen_size(&sw, &sh);
  const std::string file = folder + "/screen.bmp";
  if (qe_hardcopyA(0, 0, sw, sh, 24, file.c_str()) != 0) return;
  const BmpCopy c = BmpCopy::read(file);
  if (c.w != sw || c.h != sh) return;
  // Every magenta pixel of the screen lies in the icon rectangle.
  int shown_magenta = 0, outside = 0;
  for (int y = 0; y < c.h; ++y)
    for (int x = 0; x < c.w; ++x)
      if (magenta(c.at(x, y))) ++(want_icon.contains(x, y) ? shown_magenta : outside);
  // The symbol is 32 pixels square; the edit marks may cover a corner of it.
  const bool symbol = shown_magenta >= 32 * 32 / 2 && outside == 0;
  // Both places show a button with its own label; the window's background
  // is the colour just inside its left edge, level with the buttons.
  const uint32_t background = c.at(w.x + 2, want_cancel.y + want_cancel.h / 2);
  const bool buttons = ink_in(c, want_cancel, background) > 0 && ink_in(c, want_ok, background) > 0 &&
                       pixels_of(c, want_cancel) != pixels_of(c, want_ok);
  seen.drawn = symbol && buttons;
}

// Whether a message of the editor holding `words` comes up, and goes with
// `answer`; `before` are X's windows before the step that asks for it. The
// next step waits until X has shown the message and taken it off again.
bool message_shown(pid_t editor, std::u16string_view words, const std::set<std::string>& before,
                   int answer = QE_OK_BOX) {
  ShownWindow message;
  auto message_up = [&] {
    for (const ShownWindow& w : windows_of(editor))
      if (texts_of(w).find(words) != std::u16string::npos) {
        message = w;
        return true;
      }
    return false;
  };
  const bool up = poll_for(
      [&] {
        answer_syncs(editor);
        return message_up();
      },
      std::chrono::seconds(30));
  if (!up) return false;
  const std::vector<ShownObject> all = shown_objects(message);
  std::string id;
  if (all.empty() || !x_new_window_at(before, all[0].at.x + all[0].at.w / 2, all[0].at.y + all[0].at.h / 2, &id))
    return false;
  send_event(editor, answer);
  return poll_for(
             [&] {
               answer_syncs(editor);
               return !message_up();
             },
             std::chrono::seconds(30)) &&
         x_window_gone(id);
}

// A real QeTreeEd "-typ=2" on dialog `tree` of the designer's resource.
pid_t start_dialog_editor(int rsc, int tree) {
  qe_rs_creat_sharedA("gui_clipboard");
  qe_rs_creat_sharedA("CutandPaste");
  qe__rs_change(rsc);
  return start_editor({"-pfad=" + std::to_string(rsc), "-b=" + std::to_string(tree), "-d=-99", "-typ=2",
                       "-p=" + std::to_string(qe_getpid()), "-l=0"});
}

// Plays the designer until the editor ends: its synchronisations answered,
// `steps` run once the editor says it has started, then the editor closed
// (or, with `quit`, ended by the designer) without saving. Killed when it
// outlives the safety net.
template <typename Steps>
void run_editor(pid_t editor, Steps steps, bool quit = false) {
  bool started = false, ended = false;
  int status = 0;
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kSafetyMs);
  while (!ended && std::chrono::steady_clock::now() < until) {
    Qe_event ev{};
    const int code = qe_read_event(&ev);
    if (code == -1) {
      ended = waitpid(editor, &status, WNOHANG) == editor;
      if (!ended) poll_pause();
      continue;
    }
    if (code == QE_TASK_MESSAGE && ev.object == 50000) {
      qe_send_event(editor, 50000);
    } else if (code == QE_TASK_MESSAGE && ev.object >= 30000 && ev.object < 30010 && !started) {
      started = true;
      steps();
      if (quit) {
        send_event(editor, 30001);  // the designer's end: no question, nothing saved
      } else {
        send_event(editor, -8);
        send_event(editor, QE_NO_BOX);  // the save question: leave the resource
      }
    }
  }
  if (!ended) {
    kill(editor, SIGKILL);
    waitpid(editor, &status, 0);
  }
}

// argv: result folder. Writes Seen's numbers on one line.
QE_CHILD(dialog_text_designer) {
  static char name[] = "QeResEd";
  char* own[] = {name, nullptr};
  if (qe_init_appl(1, own) < 1) return 40;
  const std::string folder = argv[0];
  const int rsc = qe_rs_creat_sharedA("designer_dialogs");
  // "Done." of type 0x8000 (symbol byte 0) with CANCEL alone.
  if (make_dialog(rsc, kDialog, "DONE", 0, {kCancelCode}, u"Done.") != kDialog || !install_magenta_symbol()) return 41;
  const pid_t editor = start_dialog_editor(rsc, kDialog);
  if (editor <= 0) return 42;
  Seen seen;
  run_editor(editor, [&] {
    const std::vector<ShownObject> all = preview_with(editor, kCancelCode);
    const ShownObject* cancel = shown(all, kCancelCode);
    if (!cancel) return;
    seen.popup = popup_at_pointer(editor, all[0].at, *cancel);
    qe_send_event(editor, kOkFromPalette);
    check_preview(editor, folder, seen);
  });
  write_file(folder + "/result", seen.str());
  qe_deinit_appl();
  return 0;
}

TEST(DialogTextX, RightClickOpensThePopupAndTheScreenShowsTheLayout) {
  TempDir dir;
  bool no_xvfb = false;
  const int code = run_on_xvfb("treeeddlgtext", "dialog_text_designer", {dir.path()}, 150000, &no_xvfb);
  if (no_xvfb) GTEST_SKIP() << "no Xvfb";
  EXPECT_EQ(code, 0);
  const std::vector<std::string> r = read_lines(dir.file("result"));
  ASSERT_FALSE(r.empty());
  // The popup at the pointer; icon, CANCEL and OK at the layout's places;
  // the copy shows the symbol and both buttons there.
  EXPECT_EQ(r[0], "1 1 1");
}

// ---- The popup's entries and the chooser ----

constexpr int kAsk = 3;  // "Save changes?" of type 0x8001 with YES and NO
constexpr int kPalette = 45, kPaletteOk = 476, kPaletteYes = 478, kPaletteContinue = 480;

// A right click on the preview's icon, then a click on position 0, which
// opens the chooser and lies at the popup's corner, under the pointer (keys
// would depend on which entries are enabled, that is on what the server
// found under the right click while the preview was being rebuilt). True
// when the chooser came up; *before are X's windows before it did.
bool open_chooser(pid_t editor, std::set<std::string>* before) {
  const std::vector<ShownObject> all =
      window_when(editor, kAsk, [](const std::vector<ShownObject>& a) {
        return std::any_of(a.begin(), a.end(), [](const ShownObject& o) { return o.type == kIconType; });
      });
  const auto icon = std::find_if(all.begin(), all.end(), [](const ShownObject& o) { return o.type == kIconType; });
  if (icon == all.end()) return false;
  const int px = icon->at.x + icon->at.w / 2, py = icon->at.y + icon->at.h / 2;
  const std::set<std::string> before_popup = x_top_windows();
  click_middle(*icon, 3);
  // The popup is a new window with its corner at the pointer.
  bool popup = false;
  poll_for(
      [&] {
        answer_syncs(editor);
        const std::string at = x_window_at(px + 10, py + 8);
        int cx = -1, cy = -1;
        return popup = !at.empty() && !before_popup.count(at) && x_window_corner(at, &cx, &cy) &&
                       std::abs(cx - px) <= 4 && std::abs(cy - py) <= 4;
      },
      std::chrono::seconds(30));
  if (!popup) return false;
  *before = x_top_windows();
  xdotool({"mousemove", std::to_string(px + 10), std::to_string(py + 8), "click", "1"});
  return !preview_with(editor, kPaletteOk, kPalette).empty();
}

// Chooses `entry` of the open chooser once X shows it; `before` as
// open_chooser left it. X's windows before the click.
std::set<std::string> choose(pid_t editor, int entry, const std::set<std::string>& before) {
  const std::vector<ShownObject> palette = preview_with(editor, entry, kPalette);
  const ShownObject* o = shown(palette, entry);
  if (!o || !x_new_window_at(before, o->at.x + o->at.w / 2, o->at.y + o->at.h / 2)) return {};
  std::set<std::string> now = x_top_windows();
  click_middle(*o);
  return now;
}

// The preview's standard buttons, by their codes, left to right.
std::vector<int> buttons_shown(const std::vector<ShownObject>& all) {
  std::vector<ShownObject> b;
  for (const ShownObject& o : all)
    if (o.name <= kCancelCode && o.name >= kNoCode && o.type != kWindowRecord) b.push_back(o);
  std::sort(b.begin(), b.end(), [](const ShownObject& l, const ShownObject& r) { return l.at.x < r.at.x; });
  std::vector<int> codes;
  for (const ShownObject& o : b) codes.push_back(o.name);
  return codes;
}

// argv: result folder. Writes one flag per step that held.
QE_CHILD(dialog_menu_designer) {
  static char name[] = "QeResEd";
  char* own[] = {name, nullptr};
  if (qe_init_appl(1, own) < 1) return 40;
  const std::string folder = argv[0];
  const int rsc = qe_rs_creat_sharedA("designer_dialogs");
  if (make_dialog(rsc, kAsk, "ASK", 1, {kYesCode, kNoCode}, u"Save changes?") != kAsk) return 41;
  const pid_t editor = start_dialog_editor(rsc, kAsk);
  if (editor <= 0) return 42;
  std::vector<int> held;
  run_editor(editor, [&] {
    const std::vector<int> three{kNoCode, kYesCode, kOkCode};
    // The preview is rebuilt after each choice: read once the rebuild is through.
    auto shows_buttons = [&](const std::vector<int>& codes) {
      return !window_when(editor, kAsk, [&](const std::vector<ShownObject>& a) { return buttons_shown(a) == codes; })
                  .empty();
    };
    std::set<std::string> before;
    // OK from the chooser: the third button.
    held.push_back(open_chooser(editor, &before));
    choose(editor, kPaletteOk, before);
    held.push_back(shows_buttons(three));
    // YES again: message 33; a fourth button: message 34; the buttons stay.
    held.push_back(open_chooser(editor, &before));
    held.push_back(message_shown(editor, u"has this button already", choose(editor, kPaletteYes, before)));
    held.push_back(open_chooser(editor, &before));
    held.push_back(message_shown(editor, u"three buttons at most", choose(editor, kPaletteContinue, before)));
    held.push_back(shows_buttons(three));
  }, true);
  std::string flags;
  for (int h : held) flags += (flags.empty() ? "" : " ") + std::to_string(h);
  write_file(folder + "/result", flags);
  qe_deinit_appl();
  return 0;
}

TEST(DialogTextX, ThePopupsFirstEntryAddsButtonsThroughTheChooser) {
  TempDir dir;
  bool no_xvfb = false;
  const int code = run_on_xvfb("treeeddlgmenu", "dialog_menu_designer", {dir.path()}, 150000, &no_xvfb);
  if (no_xvfb) GTEST_SKIP() << "no Xvfb";
  EXPECT_EQ(code, 0);
  const std::vector<std::string> r = read_lines(dir.file("result"));
  ASSERT_FALSE(r.empty());
  // Chooser, OK third; chooser, message 33; chooser, message 34, buttons kept.
  EXPECT_EQ(r[0], "1 1 1 1 1 1 1");
}

}  // namespace
