// Object records, trees and the side records objects point into. `Object` is the
// persistent 80-byte form (memory, .rsc files and object-description calls);
// everything else here lives only in the server's memory.
#pragma once
#include <cstddef>
#include <cstdint>

#include "library/objects/object_desc.h"

namespace qe {

// Object types.
enum : int16_t {
  QE_TEXT = 1, QE_BTEXT = 2, QE_ETEXT = 3, QE_SWITCH = 5, QE_L_BOX = 6, QE_P_BOX = 7,
  QE_SELECTION_BOX = 8, QE_CANCEL_BOX = 9, QE_BICON = 10, QE_END_OF_TREE = 12,
  QE_FIRSTOBJECT = 13, QE_OK_BOX = 14, QE_MAIN_MENU = 15, QE_SUB_MENU = 16,
  QE_CONTINUE_BOX = 17, QE_YES_BOX = 18, QE_NO_BOX = 19, QE_ICON = 20, QE_G_BOX = 21,
  QE_SWITCH_BOX = 22, QE_H_LINE = 23, QE_GROUP_BOX = 24, QE_V_LINE = 25, QE_SLIDER_BOX = 26,
  QE_LEFT_BOX = 27, QE_RIGHT_BOX = 28, QE_UP_BOX = 29, QE_DOWN_BOX = 30, QE_HELP_BOX = 31,
  QE_I_BOX = 32, QE_BITMAP = 33, QE_COMBO_BOX = 34, QE_REGISTER = 35, QE_SPIN_CONTROL = 36,
};
inline constexpr int kObjectTypes = 37;

// The button family: text and image buttons, switches, the dialogue and arrow boxes.
inline bool is_button_like(int32_t type) {
  return type >= 0 && type < 32 && ((0x784E4624u >> type) & 1u) != 0;
}

// Pool kinds (the API's pool ids); -1 stands for the system texts.
enum : int32_t {
  QE_TEXT_POOL = -2, QE_ICON_POOL = -3, QE_BITMAP_POOL = -4, QE_FONT_POOL = -6,
  QE_VECTOR_OBJECT_POOL = -7,
};

// Standard-button numbers (their event codes).
enum : int16_t {
  QE_CANCEL_NUMBER = -2, QE_OK_NUMBER = -3, QE_CONTINUE_NUMBER = -4, QE_YES_NUMBER = -5,
  QE_NO_NUMBER = -6,
};

// attr bits this model gives meaning to.
inline constexpr uint32_t kAttrGeometryTaken = 0x20;
inline constexpr uint32_t kAttrBitmap = 0x800;
inline constexpr uint32_t kAttrPlainText = 0x1000;
inline constexpr uint32_t kAttrClearedOnLoad = 0x2000;
inline constexpr uint32_t kAttrImageFromPool = 1u << 20;
inline constexpr uint32_t kAttrTextFromPool = 1u << 21;
inline constexpr uint32_t kAttrSubMenuNoText = 1u << 24;
inline constexpr uint32_t kAttrBackground = 1u << 26;
inline constexpr uint32_t kAttrVectorFromPool = 1u << 30;

// Object numbers from here on have no name-table entry.
inline constexpr int32_t kUnnamedNumbers = 10000;
// Window kinds (`structur` of a window record) and where their numbers start.
inline constexpr int16_t kDialogueWindow = 2;
inline constexpr int16_t kSpecialWindow = 4;
inline constexpr int32_t kDialogueFirstNumber = 512;
inline constexpr int32_t kSpecialFirstNumber = 1024;


// An object in memory: the Object, then run-time fields. On 64-bit Linux the
// record grows beyond the 192 bytes of the 32-bit layout, because its run-time
// pointer (`ext_rec`, the type-specific record the file word `ext` once held)
// has a field of its own; Object::ext stays 0.
struct obj_rec : Object {
  int32_t design_rect[4];   // x, y, width, height when loaded or created
  int32_t work[2];
  uint8_t flag_a;           // bit 2: already copied during a tree copy
  uint8_t flag_b;           // bit 2: newly inserted; 8: copied from a same-named resource
  uint8_t byte_c;           // source tree number of such a copy
  uint8_t flag_d;           // window record, bit 0: tree changed since loading or saving
  int32_t work2;            // edit fields: set to 1 when placing the cursor drew the field
  int32_t zoom;             // 1/10000; 0 = not zoomed
  uint8_t storage[76];      // working storage of drawing, interaction and vector code
  void* ext_rec;
};

inline constexpr uint8_t kFlagACopied = 0x04;
inline constexpr uint8_t kFlagBInserted = 0x04;
inline constexpr uint8_t kFlagBSameNameCopy = 0x08;
inline constexpr uint8_t kFlagDChanged = 0x01;

// Font id high byte lives in ext_data byte 1 (record byte 73).
inline uint8_t& font_high_byte(Object& o) { return o.ext_data[1]; }

struct state_desc {
  int16_t first;     // first entry index
  int16_t count;
  int16_t current;
  int16_t etext;     // combo box: edit-text index
};
static_assert(sizeof(state_desc) == 8);
using state_entry = int32_t;

// The side records below hold pointers; in memory they grow on 64-bit. Their
// persistent parts are written field by field by the file code.
struct icon_entry {
  int32_t width, height;
  int32_t size;
  uint8_t* data;
};

struct pool_entry {
  int32_t id;
  char name[24];
  int32_t size;      // negative: compressed bitmap data, the absolute value counts
  void* data;        // text and font pools: a UTF-16 string
  int32_t work[2];
  // Bitmap pool: the entry as a BMP image (data itself when the stored bytes
  // already are one) and the number of users handed it.
  uint8_t* bmp;
  int32_t ref_count;
};
// All references handed out from the bitmap pools of every resource.
extern int32_t pool_bitmap_refs;

struct spin_rec {
  int32_t value[2];
  char16_t* format;
  char16_t* text;
};

struct list_rec {
  char16_t** lines;
  int32_t line_count;
  int32_t* tabs;          // tab stops: each below 65536 or -1; their count = columns
  int32_t tab_count;
  // Per line: input templates and character classes of the cells, each with
  // its own entry count (.rsc files keep one entry).
  char16_t** row_templates;
  int32_t row_template_count;
  char16_t** row_classes;
  int32_t row_class_count;
  // Per cell, line x tab_count + column (one row at least; .rsc files keep one).
  int32_t* cell_colors;
  int32_t* cell_frames;
  int32_t* cell_formats;
  int32_t* cell_attrs;
  int32_t v_scroll;       // mirrored into v_step / h_step
  int32_t h_scroll;
  int32_t current;        // cursor
  int32_t second;
  uint8_t* marks;         // selection bits
  int32_t* index_map;
  int32_t ltext;          // linked list-text record, -1 none
  obj_rec* edit_tree;     // in-place edit tree
  int32_t sync[2];        // synchronised partners | 0x80000000, -1 none
  int32_t line_distance[2];  // the second is the spacing between lines
  int32_t max_line_chars;    // the longest line, in characters
  int32_t list_flags;        // kListViewChanged, kListViewStale, kListIsView
  list_rec* tree_view;       // a tree list's view of its shown lines, or null
  int32_t mode;              // the mode of the last whole-list set; 0x100: tree list
  int32_t info[3];           // words a client keeps with the list
  // Text-list state: the current column, a line drawn shaded (-1 none), the
  // typing mode and the character-range selection of plain lists.
  int32_t cur_col;
  int32_t shaded_line;
  int32_t insert_mode;       // 1 insert, 0 overwrite
  int32_t sel_start_col, sel_start_line, sel_end_col, sel_end_line;
  int32_t line_capacity;
  int32_t caret_shown;       // 1 while this list's caret is drawn
  int32_t mode_status_obj, line_status_obj, col_status_obj;  // 0 none
  int32_t cell_padding;      // pixels around a table cell's text
  int32_t linked_obj;        // follows the current line when bit 31 is set
  int32_t visible_rows, visible_cols;  // at the last drawing
  int32_t drawn_bars[4];     // v_pos, v_length, h_pos, h_length the bars last showed
  int32_t drop_row;          // the row a drag would drop on, -1 none
};

// list_flags: the view's selection changed since it was built; the view must
// be rebuilt before use.
inline constexpr int32_t kListViewChanged = 0x1;
inline constexpr int32_t kListViewStale = 0x100;
// The record is a tree list's view: it says which of the two records the
// object holds, whatever their line counts.
inline constexpr int32_t kListIsView = 0x200;

// The per-line text tables (0 templates, 1 classes) and per-cell tables
// (0 colours, 1 frames, 2 formats, 3 attributes) by number.
inline char16_t**& row_texts(list_rec& l, int k) { return k ? l.row_classes : l.row_templates; }
inline int32_t& row_text_count(list_rec& l, int k) { return k ? l.row_class_count : l.row_template_count; }
inline char16_t** row_texts(const list_rec& l, int k) { return k ? l.row_classes : l.row_templates; }
inline int32_t row_text_count(const list_rec& l, int k) { return k ? l.row_class_count : l.row_template_count; }
inline int32_t*& cell_table(list_rec& l, int k) {
  return k == 0 ? l.cell_colors : k == 1 ? l.cell_frames : k == 2 ? l.cell_formats : l.cell_attrs;
}
inline int32_t* cell_table(const list_rec& l, int k) {
  return k == 0 ? l.cell_colors : k == 1 ? l.cell_frames : k == 2 ? l.cell_formats : l.cell_attrs;
}
// Rows of the cell tables.
inline int32_t cell_rows(const list_rec& l) { return l.line_count > 1 ? l.line_count : 1; }

// The record of an icon list (type 32): `lines` are the item labels, `line_count`
// the item count, `values` the image ids, `marks` the selection bits (bit i in
// byte i / 8, least significant first). Words by name below; word 2 == -1
// marks a free slot.
inline constexpr int kIconCurrent = 3;         // -1 none; -2 suppresses the layout
inline constexpr int kIconCurrentColumn = 4;   // grid position of the current item,
inline constexpr int kIconCurrentRow = 5;      // -1 when not set
inline constexpr int kIconHot = 6;             // drawn in the highlight colour; -1 none
inline constexpr int kIconColumns = 7;         // grid of the last layout
inline constexpr int kIconRows = 8;
inline constexpr int kIconLabelSpacing = 9;
inline constexpr int kIconContentWidth = 10;
inline constexpr int kIconContentHeight = 11;
inline constexpr int kIconPitchX = 12;
inline constexpr int kIconPitchY = 13;
inline constexpr int kIconFlags = 14;          // kIconScrollToCurrent
inline constexpr int kIconSize = 15;           // requested image size; up to 32 means 32
inline constexpr int kIconRangeAnchor = 16;    // first item of a Shift range; -1 none
inline constexpr int32_t kIconScrollToCurrent = 0x1;

struct ltext_rec {
  int32_t word[24];       // word 2 == -1: free slot
  char16_t** lines;
  int32_t line_count;
  int32_t* element_rects; // x, y, width, height per element as drawn; null until drawn
  int32_t line_distance[2];
  int32_t* values;        // one per element; null until set
  uint8_t* marks;         // selection bits, line_count / 8 + 1 bytes; null until set
  // Icon-list layout, {x, y, w, h} per item relative to the list's origin
  // (y negative downwards); null until laid out, `rect_count` entries each.
  int32_t* cell_rects;
  int32_t* image_rects;
  int32_t* label_rects;
  int32_t rect_count;
  void** cached_images;   // display images per item, `cached_count` entries
  int32_t cached_count;
  int32_t cached_size;    // the image size they were made for
  uint8_t* drag_marks;    // the selection as a rubber band started; null otherwise
  // Images a client sent with the items (item i shows item_images[i] when it
  // is set, else the image `values[i]` names); heap blocks.
  uint8_t** item_images;
  int32_t item_image_count;
};

struct gbox_name_entry;
struct gbox_anim_record;
struct gbox_sprite;
struct block_cache_entry;
struct shape_cache_entry;

// Stored words: 0 the view type, 1..4 the whole picture, 5..8 the view,
// then grid and information values; 23 the flags (kGboxDrawNew ...), 24 the
// byte length of the vector-object data in files.
inline constexpr int kGboxFlagsWord = 23;
inline constexpr int32_t kGboxDrawNew = 0x1;
inline constexpr int32_t kGboxAnimations = 0x4;  // a named element has a value range

struct gbox_rec {
  int32_t stored[25];     // the part stored in .rsc files
  int32_t ident[2];       // -1 at creation
  int32_t sync[2];
  void* vector_object;    // owned by the vector-graphics code
  void* elements;
  int32_t element_count;
  char16_t* texts[2];
  void* names;            // the name table as the file carried it (rsc_format.h)
  int32_t name_count;
  void* background;
  // Run-time state of the vector-graphics code, never stored.
  gbox_name_entry* entries;  // sorted by name; built at first use
  int32_t entry_count;
  int32_t search_size;
  gbox_anim_record* anim_records;
  int32_t anim_count;
  int32_t changed_elements_room;
  uint8_t* changed_elements;  // one bit per element touched by a setter
  struct gbox_element_box* element_boxes;  // one per element, filled by the drawing pass
  int32_t element_box_count;
  int32_t zoom_pairs[4];   // x numerator, x denominator, y numerator, y denominator
  int32_t view_offset[2];  // horizontal and vertical view offset in pixels
  int32_t raster_width, raster_height;
  void* raster_cache;         // the figure renderer's raster of the box
  block_cache_entry* block_cache;  // the renderer's caches of this box (render_caches.h)
  int32_t block_count;
  shape_cache_entry* shape_cache;
  int32_t shape_count;
  uint64_t animated_attrs;  // attributes with key frames on the figure being drawn
  void* zoomed_raster;      // the pixel-zoom view's scaled raster
  void* accel_snapshot;     // the raster as it was before the animated elements
  int32_t accel_size, accel_count;
  gbox_sprite* accel_sprite;  // the last sprite of the pass the snapshot was taken in
  int32_t zoom_offset[2];     // where the pixel-zoom view's raster starts on the picture
  struct QeRect* refresh_rects;  // pixels of the raster to draw again
  int32_t refresh_count;
  struct image_rec* picture;  // a picture a client gave the box; null none
  uint8_t* extra;             // the client's 500-byte block kept with the box; null none
  char* shared_name;  // the shared block holding the elements (object attr 0x20), owned
  int32_t zoomed_width, zoomed_height, zoomed_depth;  // of zoomed_raster
};

// image_rec.flags
inline constexpr uint16_t kImagePaletteHeld = 0x01;   // server palette entries held
inline constexpr uint16_t kImageSharedModule = 0x02;  // pixels is an attached shared module
inline constexpr uint16_t kImageMapNoFree = 0x04;     // map onto the palette without taking free entries
inline constexpr uint16_t kImageLookedUp = 0x08;      // set by the object-image lookup
inline constexpr uint16_t kImage32Bit = 0x10;         // 32 bits per pixel

struct image_rec {
  int8_t zoom_x, zoom_y;  // of the last drawing
  uint16_t width, height;
  char* file_name;
  uint8_t* pixels;        // a BMP image
  int32_t pixel_size;
  // The picture scaled to the object's box, with the sizes it was made for.
  uint8_t* fit_bmp;
  int32_t fit_width, fit_height, fit_src_width, fit_src_height;
  uint8_t* frames;        // 16-byte frame entries, each with a 1024-byte palette
  int32_t frame_count;
  uint8_t* byte_map;
  uint8_t* masks[2];
  int32_t sync[2];
  int32_t scroll_y_range, scroll_y, scroll_y_step;
  int32_t scroll_x_range, scroll_x, scroll_x_step;
  uint16_t grid_x, grid_y, grid_mode;
  uint16_t flags;
  uint8_t* color_map;     // 256 entries: picture colour -> server palette index
  uint8_t* palette_holds; // 256 entries: palette entries this picture holds
  int32_t map_color;
  uint8_t* alpha_plane;   // width x height alpha values written by pixel editing; null none
  uint64_t shared_sum;    // checksum of a named module's picture when it was set; 0 none
};

// Set by the graphic-box drawing around one call: a 1,078-byte BMP header with
// a 256-colour table read instead of a picture's own (raw pixel rows).
extern const uint8_t* bitmap_header_override;
// x0, y0, x1, y1: the destination columns a smooth enlargement makes; null: all.
extern const int32_t* stretch_window;

// Object types the model treats alike.
bool obj_is_button(const Object* o);
inline bool is_state_type(int16_t t) {
  return t == QE_P_BOX || t == QE_SELECTION_BOX || t == QE_COMBO_BOX || t == QE_REGISTER;
}
inline bool is_standard_button(int16_t t) {
  return t == QE_CANCEL_BOX || t == QE_OK_BOX || t == QE_CONTINUE_BOX || t == QE_YES_BOX ||
         t == QE_NO_BOX;
}
inline bool uses_image_ref(int16_t t) {
  return t == QE_BICON || t == QE_SUB_MENU || t == QE_ICON || t == QE_SLIDER_BOX;
}
// Types that own an entry of the text table (windows own their title).
bool uses_text(const Object* o);

// Pointer-array tables grow in steps of 16 entries; a table's room is its
// count rounded up to 16. Returns false (table unchanged) without memory.
[[nodiscard]] bool grow_table(void** table, size_t item, int32_t count, int32_t needed);
template <typename T>
[[nodiscard]] bool grow_table(T*& table, int32_t count, int32_t needed) {
  void* p = table;
  bool ok = grow_table(&p, sizeof(T), count, needed);
  table = static_cast<T*>(p);
  return ok;
}
inline int32_t table_room(int32_t count) { return count <= 0 ? 16 : (count + 15) / 16 * 16; }

}  // namespace qe
