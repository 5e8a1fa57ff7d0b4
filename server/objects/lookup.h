// Finding objects of the current resource by (tree, number), and the small
// helpers the whole server shares around trees: bounds, the drawing-order sort,
// state and pool accessors, font ids, predicates, rectangles, checked copies,
// the blank icon and the server state flags.
#pragma once
#include <cstddef>
#include <cstdint>

#include "object.h"

namespace qe {

// Error words of the lookups.
inline constexpr int32_t kErrNoResource = 0x0F0AF011;
inline constexpr int32_t kErrNotARecord = 0x0F0AFD06;
inline constexpr int32_t kErrBadTree = 0x0F0B0405;
inline constexpr int32_t kErrEmptyTree = 0x0F0B0C05;
inline constexpr int32_t kErrNoObject = 0x0F0B2E06;
inline constexpr int32_t kErrNoObjectAnyTree = 0x0F0B3E06;
inline constexpr int32_t kErrPermission = 0x0F0AC816;
inline constexpr int32_t kErrNoPool = 0x0714F502;
inline constexpr int32_t kErrNoPoolItem = 0x07150106;

// The type-13 record of the tree `find_obj` searched last.
obj_rec* last_tree();

// (tree, number) of the current resource; tree -1 = any tree, number -1 or
// 0x80000000 = the window record. Null with the error word set.
obj_rec* find_obj(int32_t tree, int32_t number);
// A record the server holds, with number -1: itself when it belongs to a tree
// of the current resource.
obj_rec* find_obj(obj_rec* rec);
// As find_obj, and refused (0x0F0AC816) when the resource is shared and the
// tree is shown in a window of a task other than the one served, unless that
// task is the input-method task or "QeResEd".
obj_rec* find_obj_writable(int32_t tree, int32_t number);
obj_rec* find_obj_writable(obj_rec* rec);
// The writable lookup plus a type check.
obj_rec* find_obj_of_type(int32_t tree, int32_t number, int16_t type);

// The type-13 record at or before `rec`, the type-12 record at or after it.
obj_rec* tree_head(obj_rec* rec);
obj_rec* tree_end(obj_rec* rec);
inline int32_t tree_records(obj_rec* head) { return static_cast<int32_t>(tree_end(head) - head) + 1; }

// Sorts the tree of `rec` into drawing order; the record's new address.
obj_rec* sort_tree(obj_rec* rec);
// Suppresses sorting while positive (editors dragging, drawing).
int32_t& no_sort_counter();

int32_t cur_state_index(const obj_rec* rec);
state_entry* get_state_entry(const obj_rec* rec, int32_t i);
char16_t** get_entry_text(const obj_rec* rec, int32_t i);

// Pool `kind` of the current resource's record; false for no pool.
bool get_pool(int32_t kind, pool_entry** table, int32_t* count);
pool_entry* find_pool_item(int32_t kind, int32_t id);

int32_t get_obj_font_id(const obj_rec* rec);
void set_obj_font_id(obj_rec* rec, int32_t id);
// Resource whose font pool holds the font of the object last asked for.
int32_t font_resource();

bool check_line_style(const Object* o);
bool obj_in_group_frame(const Object* frame, const Object* o);

// Frees the run-time record of registers and spin controls, and the marked
// value of edit fields and combo boxes.
void free_obj_data(obj_rec* rec);

struct QeRect {
  int32_t x, y, w, h;
};
int rects_overlap(const QeRect& a, const QeRect& b);
int intersect_rects(const QeRect& a, const QeRect& b, QeRect* out);
int rect_intersection(int32_t ax, int32_t ay, int32_t aw, int32_t ah, int32_t bx, int32_t by,
                      int32_t bw, int32_t bh, int32_t* ox, int32_t* oy, int32_t* ow, int32_t* oh);
void copy_rect(QeRect* out, const QeRect* a);
int32_t inset_rect(const QeRect& a, QeRect* out, int32_t margin);

// Copies into reply buffers; a null source or destination counts as failing
// the check (replies to clients go through Call::resolve first).
int copy_cstr_checked(char* dst, const char* src);
int copy_wstr_checked(char16_t* dst, const char16_t* src);
int32_t copy_bytes_checked(void* dst, const void* src, int32_t n);
int put_word_checked(int32_t* out, int32_t value);
char* mem_strdup(const char* s);
char16_t* mem_wcsdup(const char16_t* s);
// Frees a heap pointer that passes the address check, else reports it.
void checked_free(void* p);

inline constexpr size_t kIconImageBytes = 766;
void init_icon_image(uint8_t* buffer);

// Server state flags 0..319.
inline constexpr int kStateFlags = 320;
inline constexpr int kFlagNoSort = 15;
inline constexpr int kFlagChangeLists = 61;
inline constexpr int kFlagPreferDiskFile = 98;
inline constexpr int kFlagMemlist = 240;
inline constexpr int kFlagScaleOption = 305;  // the option "scale" given without a value
int state_flag(int n, int op);
int set_state_flag(int n);
int clear_state_flag(int n);
int test_state_flag(int n);

// Length of a UTF-16 string in units.
size_t wlen(const char16_t* s);
bool wequal(const char16_t* a, const char16_t* b);

}  // namespace qe
