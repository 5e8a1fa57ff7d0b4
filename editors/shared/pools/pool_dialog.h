// The resource pool dialog: the pools of the edited resource, the built-in
// symbols and the user character classes on the pages of one register, as a
// manager or as a chooser for the property dialogs.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "library/events/events.h"

namespace qe::pools {

// Trees and messages of the form resource.
inline constexpr int kPoolTree = 27, kUsageTree = 30, kTextEntryTree = 26, kIconEntryTree = 28,
                     kBitmapEntryTree = 6, kFontEntryTree = 23, kVectorEntryTree = 37, kClassTree = 21;
inline constexpr int kOverwriteMessage = 2, kPictureRefused = 14, kNameTaken = 29;
inline constexpr int kRegister = 277, kPicture = 112, kUsageList = 221;
inline constexpr int kSelectMode = 2;

// Pages of the register, by position.
enum Page { kTextPage, kIconPage, kSymbolPage, kBitmapPage, kVectorPage, kClassPage, kFontPage, kPageCount };

struct PageInfo {
  int32_t kinds_bit;
  int pool;  // 0: no pool
  int list;  // -1: none
  int new_button, edit_button, delete_button;
  std::vector<int> need_entry;  // buttons that act on the selected entry
};
const PageInfo& page_info(int page);
// The page of a pool id, or -1.
int page_of_pool(int pool);

// The kinds value the dialog works with: 32 stands for icons and vector objects.
int32_t pool_kinds(int32_t kinds);
// The register position a dialog opens on.
int pool_start_page(int32_t kinds, int start_page, int32_t current);

// The whole dialog; see pool_dialog_open for the arguments. Select mode: the
// chosen number (a symbol as index | 0x8000 with pool -1) or -1. Manage mode:
// 1 after OK on the character-class page, else 0.
int pool_dialog(int32_t kinds, int mode, int32_t current, int start_page, int* pool_out);

// The dialog in steps, as pool_dialog runs it.
void pool_dialog_open(int32_t kinds, int mode, int32_t current, int start_page);
// Makes the buttons that need an entry active while their pool has one.
void pool_dialog_enable_buttons();
// One event; 0 to go on, else the code that ends the dialog (-3 or -2).
int pool_dialog_event(int code, const Qe_event& event);
int pool_dialog_close(int end, int* pool_out);

// Fill the pool lists with the tables and select `position`.
void fill_text_list(int position);
void fill_icon_lists(int position, int symbol);
void fill_bitmap_list(int position);
void fill_font_list(int position);
void fill_vector_list(int position);
// Refills the list of a pool with the entry of `number` selected.
void refill_pool_list(int pool, int32_t number);

// The list line of an entry position (text and font: "number\tname\ttext").
std::u16string pool_list_line(int pool, int position);

// The sort mode after a click on column `column` of the text or font list.
int sort_mode_for_column(int mode, int column);
// The caption of the text list with the sort marker in the current mode's column.
std::u16string sorted_caption(const std::u16string& caption, int mode);

// The usage list of an entry (tree 30) or "Poolobject not used"; the line count.
int show_pool_usage(int pool, int32_t number);
// Shows bitmap-pool entry `number` in picture 112, fitted when larger.
void show_pool_bitmap(int32_t number);
// Deletes the entry at `position` and refills its list; the new count or -1.
int delete_text_entry(int position);
int delete_icon_entry(int position);
int delete_bitmap_entry(int position);
int delete_font_entry(int position);
int delete_vector_entry(int position);

// Fills a parameter selection with the named windows of `resource`, sorted by
// name, values the window numbers: kind 7 only `window`, otherwise every one
// but `window` without a structure; `selected` is preselected. The count.
int fill_window_choice(int tree, int object, int resource, int window, int selected, int kind);
// Sets the work area of the palette's register from the highest object on page `key`.
void set_register_work_area(int key);

// The character-class tables the dialog holds ('0'..'8').
char16_t* class_table(int cls);
bool class_present(int cls);

}  // namespace qe::pools
