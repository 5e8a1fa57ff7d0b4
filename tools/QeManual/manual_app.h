// The manual program's state and the operations its activities share: the
// page view, the toolbar, the fonts, the organiser, events and the copies of
// itself it starts.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "tools/QeManual/book_model.h"
#include "tools/QeManual/manual_options.h"
#include "tools/QeManual/page_layout.h"

namespace qe::manual {

// Objects of the main window (tree 0) and the dialogs.
enum : int {
  kBookshelfButton = 2, kFindButton = 3, kPageView = 6, kBack = 13, kContentsButton = 14, kForward = 20,
  kSizeButton = 22, kSearchButton = 24, kContents = 28, kOrganiser = 31, kIndexList = 48, kDivider = 49,
  kIndexSearch = 51, kMenuButton = 54,
  kFirstStepsTree = 5, kHideSwitch = 46, kFontTree = 6, kFamily = 29, kSize = 30,
  kCantOpenDialog = 1, kNotFoundDialog = 2,
};
// Text pool entries and icons.
enum : int {
  kTextBookshelf = 5, kTextSearch = 6, kTextOpenBook = 7, kTextAbout = 8, kTextFont = 9,
  kIconNormalCursor = 4, kIconLinkCursor = 12, kIconBook = 13,
};
constexpr int kTextList = 6, kGraphicBox = 21;
constexpr int kGoBookshelf = 11000;
constexpr int kNoEvent = -45;

struct ManualState {
  Options options;
  std::vector<std::string> args;
  int rsc = -1;
  std::string install, user_dir;
  Settings settings;
  FontTable fonts = FontTable::from_body(12, 56);
  std::unique_ptr<Metrics> metrics;
  uint8_t widths[256] = {};
  int average_width = 0;
  int background = 15, text_colour = 0;
  int panes = 2;
  bool window_open = false;
  int window = -1;
  bool bookshelf_shown = false;
  int api_mode = 2;
  int view_type = kGraphicBox;  // as the form makes it
  int toolbar_mode = -1;
  std::string book_path, book_dir;
  CoverKeys cover;
  PageLayout layout;
  History history;
  bool walking_history = false;
  int organiser_gap = -1, organiser_left = -1;
  bool section_at_start = false;

  int body_height() const { return fonts.body().height; }
  int body_type() const { return fonts.body().type; }
  LayoutEnv env() const;
};

void read_page_colours(ManualState& s);
void set_page_view(ManualState& s, int type, int colour);
void toolbar_state(ManualState& s, int mode);
void apply_fonts(ManualState& s, int height, int type, bool keep_drawing);
void renew_widths(ManualState& s);
void organiser_layout(ManualState& s, int panes);
int wait_for_event(int timeout_ms);
// An event code: codes that come from other tasks arrive as 16-bit numbers.
int event_code(int code);
void open_window(ManualState& s);
// Lays out a text in the page view; the lowest y, or 0 when nothing was done.
int show_page(ManualState& s, const Text& text, const Text& section, bool force,
              const std::vector<BundleEntry>* bundle);
// Reads the cover keys of the book's directory.
void read_cover_keys(ManualState& s);
// Starts a copy of the manual with these arguments and discards events for 500 ms.
void start_copy(const std::vector<std::string>& args);
void save_settings(ManualState& s);
// The text of a text pool entry.
Text pool_text(int id);
// The menu of object 54: 11000, 3 (search), -10 (fonts changed) or 0.
int run_menu(ManualState& s);
int font_dialog(ManualState& s);
// The focus order of the main window.
int focus_callback(Qe_event* event, intptr_t user, void* data, int32_t length);
void next_body_size(ManualState& s);

// The bookshelf: the chosen book path, or "" when the window was closed.
std::string run_bookshelf(ManualState& s);
// The book viewer: 11000, -8 or -1.
int view_book(ManualState& s, const std::string& book_path, const Text& section);

}  // namespace qe::manual
